/*
 * Turns a JSON list into scripted steps; the file reader only puts a size-limited read before the
 * same parser, and both report failure as an empty optional.
 */
#include "kavro_editor/chat/script.h"

#include <boost/json/value.hpp>

#include "kavro_core/fsx.h"
#include "kavro_core/json.h"

namespace kavro_editor::chat::script {

namespace bj = boost::json;

std::optional<std::vector<agent_chat::Step>> parse_script(std::string_view text) {
    auto v = kavro_core::json::parse(text);
    if (!v || !v->is_array()) return std::nullopt;
    std::vector<agent_chat::Step> steps;
    for (const auto& e : v->get_array()) {
        // One bad element rejects the whole list, while `[]` gives an empty list of steps.
        if (!e.is_object()) return std::nullopt;
        const auto& o = e.get_object();
        // The first matching key wins: an object with string `text` and `tool` becomes a text
        // step.
        if (const auto* t = o.if_contains("text"); t != nullptr && t->is_string()) {
            steps.push_back({agent_chat::Step::Text{std::string(t->get_string())}});
        } else if (const auto* n = o.if_contains("tool"); n != nullptr && n->is_string()) {
            const auto* a = o.if_contains("args");
            steps.push_back({agent_chat::Step::Tool{std::string(n->get_string()), a != nullptr ? *a : bj::value()}});
        } else if (o.contains("end")) {
            // Only the key's presence counts; its value is ignored.
            steps.push_back({agent_chat::Step::End{agent_run::TurnEnd{agent_run::TurnEnd::Done{}}}});
        } else {
            return std::nullopt;
        }
    }
    return steps;
}

std::optional<std::vector<agent_chat::Step>> read_script(const std::filesystem::path& path) {
    auto bytes = kavro_core::fsx::read_file(path, 1u << 20);
    if (!bytes) return std::nullopt;
    return parse_script(*bytes);
}

}  // namespace kavro_editor::chat::script
