#include "kavro_ai/tools.h"

#include "kavro_ai/json.h"

#include <fmt/format.h>
#include <boost/json/parse.hpp>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "detail/specs_json.h"
#include "kavro_core/json_schema.h"
#include "kavro_core/utf8.h"

namespace kavro_ai::tools {

namespace json = boost::json;

namespace {

json::array parse_specs() {
    boost::system::error_code ec;
    json::value v = json::parse(detail::SPECS_JSON, ec);
    if (ec || !v.is_array()) {
        // The table is the program's own; one that does not read is a fault of the build.
        std::fprintf(stderr, "specs.json does not parse: %s\n", ec ? ec.message().c_str() : "not an array");
        std::abort();
    }
    return std::move(v.as_array());
}

// The table's words are held as listed and its lengths counted in UTF-16 units, as every text limit counts them.
constexpr kavro_core::json_schema::Options CHAT_TOOLS{kavro_core::json_schema::Words::Exact,
                                                      kavro_core::json_schema::Lengths::Utf16Units};

const json::object* entry_of(std::string_view name) {
    for (const auto& e : *SPECS) {
        if (!e.is_object()) continue;
        const auto* n = e.get_object().if_contains("name");
        if (n != nullptr && n->is_string() && n->get_string() == name) return &e.get_object();
    }
    return nullptr;
}

}  // namespace

const json::array& SpecTable::operator*() const {
    static const json::array specs = parse_specs();
    return specs;
}

bool is_tool(std::string_view name) { return entry_of(name) != nullptr; }

std::chrono::seconds tool_timeout(std::string_view name) {
    if (name == "set_trailer") return std::chrono::seconds(120);
    if (name == "search_again") return std::chrono::seconds(300);
    if (name == "review_video") return std::chrono::seconds(330);
    return std::chrono::seconds(30);
}

std::optional<std::string> unlisted_argument(std::string_view tool, const json::value& schema,
                                             const json::value& args) {
    const auto* given = args.if_object();
    if (given == nullptr) return std::nullopt;
    const auto* schema_object = schema.if_object();
    const auto* props = schema_object != nullptr ? schema_object->if_contains("properties") : nullptr;
    const auto* properties = props != nullptr ? props->if_object() : nullptr;
    for (const auto& member : *given) {
        if (properties != nullptr && properties->contains(member.key())) continue;
        std::string names;
        if (properties != nullptr) {
            for (const auto& p : *properties) names += (names.empty() ? "" : ", ") + std::string(p.key());
        }
        // The name is the caller's: shown short and with nothing in it that breaks or turns the sentence.
        return fmt::format("{} has no argument \u201c{}\u201d: {}.", tool, kavro_core::utf8::quotable(member.key()),
                           names.empty() ? std::string("it takes none") : "use " + names);
    }
    return std::nullopt;
}

tl::expected<json::object, Error> check_args(std::string_view name, const json::value& args) {
    const auto wrong = [&] {
        return tl::make_unexpected(Error{ErrorCode::WrongArguments, fmt::format("Wrong arguments for {}.", name)});
    };
    const json::object* entry = entry_of(name);
    if (entry == nullptr) return wrong();
    static const json::object NO_ARGS;
    if (!args.is_null() && !args.is_object()) return wrong();
    const json::object& given = args.is_object() ? args.get_object() : NO_ARGS;
    const json::value* schema = entry->if_contains("inputSchema");
    // Named before anything else: a misspelt argument explains the required one that then looks missing.
    if (auto unlisted = unlisted_argument(name, schema != nullptr ? *schema : json::value(), args)) {
        return tl::make_unexpected(Error{ErrorCode::WrongArguments, std::move(*unlisted)});
    }
    const json::object* schema_object = schema != nullptr && schema->is_object() ? &schema->get_object() : nullptr;
    const json::value* props = schema_object != nullptr ? schema_object->if_contains("properties") : nullptr;
    const json::object& properties = props != nullptr && props->is_object() ? props->get_object() : NO_ARGS;
    if (const auto* required = schema_object != nullptr ? schema_object->if_contains("required") : nullptr;
        required != nullptr && required->is_array()) {
        for (const auto& r : required->get_array()) {
            if (r.is_string() && !given.contains(r.get_string())) return wrong();
        }
    }
    json::object accepted;
    for (const auto& member : given) {
        const auto* property = properties.if_contains(member.key());
        if (property == nullptr) return wrong();  // named above
        if (!kavro_core::json_schema::holds(*property, member.value(), CHAT_TOOLS)) return wrong();
        accepted.emplace(member.key(), member.value());
    }
    return accepted;
}

}  // namespace kavro_ai::tools
