// The check of a call's arguments against its tool's schema, before the call runs: an argument or a key the schema
// does not have, a missing or mistyped value, a number outside its bounds, a word not in its list, a text not of
// its form, a list of too few or too many items, at every depth of the schema, answered with one sentence that
// names the value and what is taken.
#include "kavro_editor/mcp/tools.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>

#include "kavro_ai/tools.h"
#include "kavro_core/json_schema.h"
#include "kavro_core/spoken.h"
#include "kavro_core/utf8.h"
#include "tool_schema.h"

namespace kavro_editor::mcp {

namespace bj = boost::json;

namespace {

// Arguments whose tools refuse a value of another kind themselves, in words that say what they take; the forms of
// the texts they are given are still checked here.
bool own_words(std::string_view tool, std::string_view key) {
    return (tool == "add_text" && key == "text") || (tool == "set_caption_texts" && key == "texts");
}

// What a value of one schema type is called in a refusal.
std::string_view kind_words(std::string_view type) {
    if (type == "number") return "a number";
    if (type == "integer") return "a whole number";
    if (type == "string") return "a text";
    if (type == "boolean") return "true or false";
    if (type == "array") return "a list";
    if (type == "object") return "an object";
    if (type == "null") return "null";
    return "a value";
}

bool of_kind(std::string_view type, const bj::value& v) {
    if (type == "number") return v.is_number();
    if (type == "integer") return v.is_number() && v.to_number<double>() == std::floor(v.to_number<double>());
    if (type == "string") return v.is_string();
    if (type == "boolean") return v.is_bool();
    if (type == "array") return v.is_array();
    if (type == "object") return v.is_object();
    if (type == "null") return v.is_null();
    return true;
}

// What the value must be, when it is none of the kinds the schema's "type" names; none when it is one.
std::optional<std::string> unlike(const bj::object& schema, const bj::value& v) {
    const auto* type = schema.if_contains("type");
    if (type == nullptr) return std::nullopt;
    std::vector<std::string_view> kinds;
    if (type->is_string()) {
        kinds.push_back(type->get_string());
    } else if (type->is_array()) {
        for (const auto& t : type->get_array()) {
            if (t.is_string()) kinds.push_back(t.get_string());
        }
    }
    if (kinds.empty() || std::any_of(kinds.begin(), kinds.end(), [&](auto k) { return of_kind(k, v); })) {
        return std::nullopt;
    }
    // A number with a fraction where a whole one is asked for is said as such.
    if (v.is_number() && std::find(kinds.begin(), kinds.end(), "integer") != kinds.end()) return "a whole number";
    std::string out;
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        out += i == 0 ? "" : i + 1 == kinds.size() ? " or " : ", ";
        out += kind_words(kinds[i]);
    }
    return out;
}

// What a text of each form the table gives is, in words; a pattern not among them is said as itself.
struct Form {
    std::string_view pattern;
    std::string_view words;
};
const Form FORMS[] = {
    {tools::detail::COLOUR_PATTERN, "a colour as #rrggbb"},
    {tools::detail::NAME_PATTERN,
     "a name without control characters or characters that turn the text\u2019s direction (U+061C, U+200E, U+200F, "
     "U+202A\u2013U+202E, U+2066\u2013U+2069)"},
    {tools::detail::WORDS_PATTERN, "words without control characters (line breaks aside)"},
    {tools::detail::SOME_PATTERN, "a text that isn\u2019t empty"},
    {tools::detail::WORD_PATTERN, "a text that isn\u2019t empty, without control characters"},
};

std::string number_text(double v) { return fmt::format("{}", kavro_core::format::spoken(v)); }

// A value as a refusal repeats it: a number as itself, a text in quotes (an empty one too), short and escaped.
std::string shown_value(const bj::value& v) {
    if (v.is_number()) return number_text(v.to_number<double>());
    if (v.is_bool()) return v.get_bool() ? "true" : "false";
    if (v.is_null()) return "null";
    if (v.is_array()) return v.get_array().empty() ? "an empty list" : "a list";
    if (v.is_object()) return v.get_object().empty() ? "an empty object" : "an object";
    return fmt::format("\u201c{}\u201d", kavro_core::utf8::quotable(v.get_string()));
}

std::optional<double> bound(const bj::object& schema, std::string_view key) {
    const auto* b = schema.if_contains(key);
    return b != nullptr && b->is_number() ? std::optional<double>(b->to_number<double>()) : std::nullopt;
}

// Why a number is outside the bounds its schema gives ("from 1 to 36", "at least 16"); none when it is inside.
std::optional<std::string> out_of_bounds(const bj::object& schema, double n) {
    const auto least = bound(schema, "minimum");
    const auto most = bound(schema, "maximum");
    const auto above = bound(schema, "exclusiveMinimum");
    const auto below = bound(schema, "exclusiveMaximum");
    if ((!least || n >= *least) && (!most || n <= *most) && (!above || n > *above) && (!below || n < *below)) {
        return std::nullopt;
    }
    if (least && most) return fmt::format("from {} to {}", number_text(*least), number_text(*most));
    if (above && most) return fmt::format("more than {}, at most {}", number_text(*above), number_text(*most));
    if (least && below) return fmt::format("at least {}, less than {}", number_text(*least), number_text(*below));
    if (above && below) return fmt::format("more than {}, less than {}", number_text(*above), number_text(*below));
    if (above) return "more than " + number_text(*above);
    if (below) return "less than " + number_text(*below);
    return least ? "at least " + number_text(*least) : "at most " + number_text(*most);
}

// The words a schema lists, as a refusal says them ("one of left, right"); none when it lists none.
std::optional<std::string> listed_words(const bj::object& schema) {
    const auto* words = schema.if_contains("enum");
    if (words == nullptr || !words->is_array()) return std::nullopt;
    std::string list;
    for (const auto& w : words->get_array()) {
        list += (list.empty() ? "" : ", ") + (w.is_string() ? std::string(w.get_string()) : shown_value(w));
    }
    return "one of " + list;
}

// What a text of the form its schema's pattern gives is, in words.
std::string form_words(const bj::object& schema) {
    const auto* p = schema.if_contains("pattern");
    const std::string_view pattern = p != nullptr && p->is_string() ? std::string_view(p->get_string()) : "";
    for (const auto& form : FORMS) {
        if (form.pattern == pattern) return std::string(form.words);
    }
    return "a text of the form " + std::string(pattern);
}

std::string join_keys(const bj::object& properties) {
    std::string names;
    for (const auto& p : properties) names += (names.empty() ? "" : ", ") + std::string(p.key());
    return names;
}

// How the tables' words and lengths are read: a word with blanks and case aside (" captions " opens Captions)
// and handed to the tool as the list gives it; a length in UTF-16 units, as every text limit counts it.
constexpr kavro_core::json_schema::Options TABLES{kavro_core::json_schema::Words::CaseAndBlanksAside,
                                                  kavro_core::json_schema::Lengths::Utf16Units};

// The sentence that refuses a value where it breaks its schema ("pointer.size", "zooms[2].end", "times[1]").
std::string refusal(const kavro_core::json_schema::Breach& b) {
    static const bj::object NONE;
    const bj::object& schema = b.schema != nullptr ? *b.schema : NONE;
    const bj::value& v = *b.value;
    const auto refused = [&](const std::string& want) {
        return fmt::format("{}: {} is not taken ({}).", b.path, shown_value(v), want);
    };
    const std::string_view k = b.keyword;
    if (v.is_double() && !std::isfinite(v.get_double())) {
        const auto bounds = out_of_bounds(schema, v.get_double());
        return fmt::format("{}: a number too large to hold is not taken ({}).", b.path,
                           bounds.value_or(std::string("a number a double holds")));
    }
    if (k == "type") return fmt::format("{}: {}.", b.path, unlike(schema, v).value_or("another value"));
    if (k == "minimum" || k == "maximum" || k == "exclusiveMinimum" || k == "exclusiveMaximum") {
        return refused(out_of_bounds(schema, v.to_number<double>()).value_or("another number"));
    }
    if (k == "enum") return refused(listed_words(schema).value_or("another word"));
    if (k == "pattern") return refused(form_words(schema));
    if (k == "minLength") {
        return refused(fmt::format("at least {} characters", number_text(bound(schema, "minLength").value_or(0))));
    }
    if (k == "maxLength") {
        return refused(fmt::format("at most {} characters", number_text(bound(schema, "maxLength").value_or(0))));
    }
    if (k == "minItems") {
        const double least = bound(schema, "minItems").value_or(0);
        return refused(fmt::format("at least {} item{}", number_text(least), least == 1 ? "" : "s"));
    }
    if (k == "maxItems") {
        return fmt::format("{}: {} items are not taken (at most {}).", b.path, v.get_array().size(),
                           number_text(bound(schema, "maxItems").value_or(0)));
    }
    if (k == "additionalProperties") {
        static const bj::object NO_KEYS;
        const auto* props = schema.if_contains("properties");
        const bj::object& properties = props != nullptr && props->is_object() ? props->get_object() : NO_KEYS;
        return fmt::format("{} has no \u201c{}\u201d: {}.", b.path, kavro_core::utf8::quotable(b.member),
                           properties.empty() ? std::string("it takes none") : "use " + join_keys(properties));
    }
    if (k == "required") return fmt::format("{}.{}: missing.", b.path, b.member);
    return fmt::format("{}: {} is not taken.", b.path, shown_value(v));
}

}  // namespace

namespace {

// Why `args` can't be taken by the tool of table entry `entry`; none when they can.
std::optional<std::string> wrong_for(std::string_view tool, const bj::object& entry, const bj::value& args) {
    const auto* given = args.if_object();
    if (auto unlisted = kavro_ai::tools::unlisted_argument(tool, entry.at("inputSchema"), args)) {
        return unlisted;
    }
    const auto& schema = entry.at("inputSchema").get_object();
    for (const auto& property : schema.at("properties").get_object()) {
        const std::string key(property.key());
        const auto* v = given->if_contains(key);
        // An argument given as null is one left out.
        if (v == nullptr || v->is_null()) {
            continue;
        }
        if (own_words(tool, key) && unlike(property.value().get_object(), *v)) {
            continue;
        }
        if (const auto breach = kavro_core::json_schema::first_breach(property.value(), *v, TABLES, key)) {
            return refusal(*breach);
        }
    }
    for (const auto& needed : schema.at("required").get_array()) {
        const std::string_view key = needed.get_string();
        const auto* v = given->if_contains(key);
        if (!own_words(tool, key) && (v == nullptr || v->is_null())) {
            return fmt::format("{}: missing.", key);
        }
    }
    return std::nullopt;
}

}  // namespace

tl::expected<bj::value, std::string> tools::checked_arguments(std::string_view tool, bj::value args) {
    // Only an object names its arguments: a text, a number, a list or null would be read as no arguments at all
    // and answered as done. Every key of it is checked, whatever its name: a waiting call keeps what it needs of
    // its own, so no key a caller sends may pass over the checks.
    if (!args.is_object()) {
        return tl::make_unexpected(std::string(NOT_AN_OBJECT));
    }
    const bj::array table = detail::table();
    for (const auto& e : table) {
        const auto& entry = e.get_object();
        if (entry.at("name").get_string() != tool) {
            continue;
        }
        if (auto why = wrong_for(tool, entry, args)) {
            return tl::make_unexpected(std::move(*why));
        }
        // The tool reads each word as the list gives it, however the caller cased or spaced it.
        kavro_core::json_schema::as_listed(entry.at("inputSchema"), args, TABLES);
        return args;
    }
    return args;
}

std::optional<std::string> tools::wrong_argument(std::string_view tool, const bj::value& args) {
    auto checked = checked_arguments(tool, args);
    return checked ? std::nullopt : std::optional<std::string>(std::move(checked.error()));
}

}  // namespace kavro_editor::mcp
