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
#include <regex>

#include "kavro_ai/tools.h"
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

// A name shown in lists and used for a folder: no control character (NUL, line breaks, escapes) in it.
bool is_name(std::string_view text) {
    return std::none_of(text.begin(), text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7f;
    });
}

// Words shown in the picture: each of their lines holds to the rule of a name (a line break starts a line of the
// text; any other control character would be drawn as a box).
bool is_words(std::string_view text) {
    return std::none_of(text.begin(), text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return (u < 0x20 && c != '\n' && c != '\r') || u == 0x7f;
    });
}

bool blank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

bool is_colour(std::string_view text) {
    text = trimmed(text);
    return text.size() == 7 && text[0] == '#' && std::all_of(text.begin() + 1, text.end(), [](char c) {
               return std::isxdigit(static_cast<unsigned char>(c)) != 0;
           });
}

// The forms of texts the table gives: each pattern as the schema publishes it, read here by its own test (a text
// is bytes of UTF-8, which the standard regex would read a byte at a time) and said in words.
struct Form {
    std::string_view pattern;
    bool (*holds)(std::string_view);
    std::string_view words;
};
const Form FORMS[] = {
    {tools::detail::COLOUR_PATTERN, is_colour, "a colour as #rrggbb"},
    {tools::detail::NAME_PATTERN, is_name, "a name without control characters"},
    {tools::detail::WORDS_PATTERN, is_words, "words without control characters (line breaks aside)"},
    {tools::detail::SOME_PATTERN, [](std::string_view t) { return !trimmed(t).empty(); },
     "a text that isn\u2019t empty"},
    {tools::detail::WORD_PATTERN, [](std::string_view t) { return is_name(t) && !trimmed(t).empty(); },
     "a text that isn\u2019t empty, without control characters"},
};

std::string number_text(double v) { return fmt::format("{}", v); }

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
    if ((!least || n >= *least) && (!most || n <= *most) && (!above || n > *above)) return std::nullopt;
    if (least && most) return fmt::format("from {} to {}", number_text(*least), number_text(*most));
    if (above && most) return fmt::format("more than {}, at most {}", number_text(*above), number_text(*most));
    if (above) return "more than " + number_text(*above);
    return least ? "at least " + number_text(*least) : "at most " + number_text(*most);
}

// A word as the tools read it: blanks at its ends and the case of its letters aside (" captions " opens Captions).
bool same_word(std::string_view listed, std::string_view given) {
    given = trimmed(given);
    return listed.size() == given.size() && std::equal(listed.begin(), listed.end(), given.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
}

// Why a value is none of the words its schema lists ("one of left, right"); none when it is one, or none are listed.
std::optional<std::string> unlisted_word(const bj::object& schema, const bj::value& v) {
    const auto* words = schema.if_contains("enum");
    if (words == nullptr || !words->is_array()) return std::nullopt;
    std::string list;
    for (const auto& w : words->get_array()) {
        if (w.is_string() && v.is_string() && same_word(w.get_string(), v.get_string())) return std::nullopt;
        if (!w.is_string() && w == v) return std::nullopt;
        list += (list.empty() ? "" : ", ") + (w.is_string() ? std::string(w.get_string()) : shown_value(w));
    }
    return "one of " + list;
}

// Why a text is not of the form its schema's pattern gives; none when it is.
std::optional<std::string> unformed(const bj::object& schema, std::string_view text) {
    const auto* p = schema.if_contains("pattern");
    if (p == nullptr || !p->is_string()) return std::nullopt;
    const std::string_view pattern = p->get_string();
    for (const auto& form : FORMS) {
        if (form.pattern == pattern) {
            return form.holds(text) ? std::nullopt : std::optional<std::string>(form.words);
        }
    }
    const std::regex re{std::string(pattern), std::regex::ECMAScript};
    return std::regex_search(text.begin(), text.end(), re)
               ? std::nullopt
               : std::optional<std::string>("a text of the form " + std::string(pattern));
}

std::string join_keys(const bj::object& properties) {
    std::string names;
    for (const auto& p : properties) names += (names.empty() ? "" : ", ") + std::string(p.key());
    return names;
}

// Why `v` breaks `schema`, as the sentence that refuses it, naming it by `path` ("pointer.size", "zooms[2].end",
// "times[1]"); none when it keeps it at every depth.
std::optional<std::string> broken(const std::string& path, const bj::object& schema, const bj::value& v) {
    const auto refused = [&](const bj::value& value, const std::string& want) {
        return fmt::format("{}: {} is not taken ({}).", path, shown_value(value), want);
    };
    if (const auto want = unlike(schema, v)) {
        return fmt::format("{}: {}.", path, *want);
    }
    if (v.is_number()) {
        if (auto want = out_of_bounds(schema, v.to_number<double>())) return refused(v, *want);
    }
    if (auto want = unlisted_word(schema, v)) return refused(v, *want);
    if (v.is_string()) {
        if (auto want = unformed(schema, v.get_string())) return refused(v, *want);
    }
    if (const auto* list = v.if_array()) {
        const auto least = bound(schema, "minItems");
        const auto most = bound(schema, "maxItems");
        if (least && static_cast<double>(list->size()) < *least) {
            return fmt::format("{}: {} is not taken (at least {} item{}).", path, shown_value(v), number_text(*least),
                               *least == 1 ? "" : "s");
        }
        if (most && static_cast<double>(list->size()) > *most) {
            return fmt::format("{}: {} items are not taken (at most {}).", path, list->size(), number_text(*most));
        }
        const auto* items = schema.if_contains("items");
        if (items != nullptr && items->is_object()) {
            for (std::size_t i = 0; i < list->size(); ++i) {
                if (auto why = broken(fmt::format("{}[{}]", path, i), items->get_object(), (*list)[i])) return why;
            }
        }
    }
    if (const auto* given = v.if_object()) {
        static const bj::object NONE;
        const auto* props = schema.if_contains("properties");
        const bj::object& properties = props != nullptr && props->is_object() ? props->get_object() : NONE;
        const auto* extra = schema.if_contains("additionalProperties");
        if (extra != nullptr && extra->is_bool() && !extra->get_bool()) {
            for (const auto& member : *given) {
                if (properties.contains(member.key())) continue;
                return fmt::format("{} has no \u201c{}\u201d: {}.", path, kavro_core::utf8::quotable(member.key()),
                                   properties.empty() ? std::string("it takes none") : "use " + join_keys(properties));
            }
        }
        for (const auto& property : properties) {
            const auto* inner = given->if_contains(property.key());
            if (inner == nullptr || !property.value().is_object()) continue;
            const std::string at = fmt::format("{}.{}", path, std::string_view(property.key()));
            if (auto why = broken(at, property.value().get_object(), *inner)) return why;
        }
        if (const auto* needed = schema.if_contains("required"); needed != nullptr && needed->is_array()) {
            for (const auto& key : needed->get_array()) {
                if (key.is_string() && !given->contains(key.get_string())) {
                    return fmt::format("{}.{}: missing.", path, std::string_view(key.get_string()));
                }
            }
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> tools::wrong_argument(std::string_view tool, const bj::value& args) {
    // Only an object names its arguments: a text, a number, a list or null would be read as no arguments at all
    // and answered as done. Every key of it is checked, whatever its name: a waiting call keeps what it needs of
    // its own, so no key a caller sends may pass over the checks.
    const auto* given = args.if_object();
    if (given == nullptr) {
        return std::string(NOT_AN_OBJECT);
    }
    for (const auto& entry : detail::table()) {
        const auto& object = entry.get_object();
        if (object.at("name").get_string() != tool) {
            continue;
        }
        if (auto unlisted = kavro_ai::tools::unlisted_argument(tool, object.at("inputSchema"), args)) {
            return unlisted;
        }
        const auto& schema = object.at("inputSchema").get_object();
        for (const auto& property : schema.at("properties").get_object()) {
            const std::string key(property.key());
            const auto* v = given->if_contains(key);
            // An argument given as null is one left out.
            if (v == nullptr || v->is_null()) {
                continue;
            }
            const auto& p = property.value().get_object();
            if (own_words(tool, key) && unlike(p, *v)) {
                continue;
            }
            if (auto why = broken(key, p, *v)) {
                return why;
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
    return std::nullopt;
}

}  // namespace kavro_editor::mcp
