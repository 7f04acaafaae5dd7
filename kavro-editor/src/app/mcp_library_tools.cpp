// The outside tools over the library's items: the list of what the item tools take, by kind, and a transition
// put on a cut point by its name through the editor's command table, one undo step with its length.
#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <utility>
#include <vector>

#include "kavro_core/edits/transitions.h"
#include "kavro_editor/app/app.h"
#include "kavro_editor/editor/lifecycle.h"
#include "kavro_editor/editor/state.h"
#include "kavro_editor/editor/transitions.h"
#include "kavro_editor/mcp/tools.h"
#include "mcp_kit.h"

namespace kavro_editor::app::mcp_tools::kit {

namespace bj = boost::json;
using kavro_os::window::Context;
using mcp::Call;
using mcp::Reply;
using mcp::direct::Entry;

namespace library_items {
namespace {

constexpr std::string_view KINDS = "kind: transition (the other kinds of the library come later).";
constexpr std::uint64_t DEFAULT_LIMIT = 80;

std::string lower_ascii(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

// The catalogue of a kind; empty for the kinds not listed yet.
std::vector<Entry> entries(std::string_view kind) {
    std::vector<Entry> out;
    if (kind == "transition") {
        for (auto& t : editor::transitions::tiles()) {
            out.push_back(Entry{std::move(t.id), std::move(t.name), std::move(t.group), true});
        }
    }
    return out;
}

std::optional<Wait> list_library(KavroApp&, Context&, Call call) {
    const std::string kind = word_arg(call, "kind").value_or("");
    if (kind != "transition") {
        return now(call, fail(KINDS));
    }
    const auto all = entries(kind);
    const std::string search = lower_ascii(word_arg(call, "search").value_or(""));
    const std::uint64_t limit = std::clamp<std::uint64_t>(whole_arg(call, "limit").value_or(DEFAULT_LIMIT), 1, 1000);
    std::size_t found = 0;
    bj::array items;
    for (const auto& e : all) {
        const bool match = search.empty() || lower_ascii(e.name).find(search) != std::string::npos ||
                           lower_ascii(e.id).find(search) != std::string::npos ||
                           lower_ascii(e.group).find(search) != std::string::npos;
        if (!match) {
            continue;
        }
        ++found;
        if (items.size() < limit) {
            items.emplace_back(mcp::direct::entry_json(e));
        }
    }
    return now(call, Reply::json(bj::object{
                         {"kind", kind}, {"found", found}, {"of", all.size()}, {"items", std::move(items)}}));
}

// The query of an item tool: its name, else its id (each trimmed).
std::string query_of(const Call& call) {
    if (auto name = word_arg(call, "name")) {
        return *name;
    }
    return word_arg(call, "id").value_or("");
}

std::string not_found(std::string_view kind, std::string_view query) {
    return fmt::format("No {0} named \u201c{1}\u201d \u2014 list_library (kind {0}) gives the names.", kind, query);
}

std::optional<Wait> apply_transition(KavroApp& app, Context&, Call call) {
    auto* ed = app.editor();
    if (ed == nullptr) {
        return now(call, fail(NO_PROJECT));
    }
    const std::string query = query_of(call);
    const auto entry = mcp::direct::find(entries("transition"), query);
    if (!entry) {
        return now(call, fail(not_found("transition", query)));
    }
    const auto& items = ed->doc.project.items;
    if (items.size() < 2) {
        return now(call, fail("A transition goes between two cuts \u2014 the main track has fewer."));
    }
    std::optional<std::size_t> point;
    if (const auto n = whole_arg(call, "cut_point")) {
        point = static_cast<std::size_t>(std::min<std::uint64_t>(*n, items.size()));
    } else {
        point = ed->transition_target();
    }
    if (!point || *point == 0 || *point >= items.size()) {
        return now(call,
                   fail(fmt::format("cut_point is 1 \u2026 {} (between cut index N-1 and N).", items.size() - 1)));
    }
    const std::size_t mark = ed->editing.history.undo_steps().size();
    const auto has_it = [&] {
        const auto t = kavro_core::edits::transitions::CutTransition::of(ed->doc.project.items.at(*point));
        return t && t->type == entry->id;
    };
    if (!has_it()) {
        auto& table = editor::lifecycle::commands(*ed);
        editor::commands::Args args;
        const std::string tail = fmt::format("{}:{}", *point, entry->id);
        args.tail = tail;
        const auto ran = table.run(*ed, "applyTransition", args);
        if (!ran || !has_it()) {
            const std::string why = !ran                   ? ran.error().sentence
                                    : ed->messages.empty() ? std::string("The transition couldn't be put there.")
                                                           : ed->messages.back();
            return now(call, fail(why));
        }
    }
    if (const auto seconds = number_arg(call, "seconds")) {
        (void)ed->change_transition_length(*seconds, *point);
    }
    const std::string place = fmt::format("cut point {} \u2192 {}", *point, *point + 1);
    ed->editing.history.fold_since(mark, fmt::format("{} on {}", entry->name, place));
    const auto now_there = kavro_core::edits::transitions::CutTransition::of(ed->doc.project.items.at(*point));
    return after_frames(std::move(call), Reply::text(fmt::format("{} on {} ({:.1f} s).", entry->name, place,
                                                                 now_there ? now_there->length : 0.0)));
}

constexpr Tool TOOLS[] = {
    {"list_library", list_library},
    {"apply_transition", apply_transition},
};

}  // namespace
}  // namespace library_items

std::span<const Tool> library_tools() { return library_items::TOOLS; }

}  // namespace kavro_editor::app::mcp_tools::kit
