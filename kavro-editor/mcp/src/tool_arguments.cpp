// The check of a call's arguments against its tool's entry of the table, before the call runs: an argument the tool
// does not have, a missing or mistyped one, a number outside its declared bounds, a word not in its list, a colour
// or a name that can't be one, answered with one sentence that names the value and what is taken.
#include "kavro_editor/mcp/tools.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>

#include "kavro_ai/tools.h"
#include "kavro_core/utf8.h"
#include "tool_schema.h"

namespace kavro_editor::mcp {

namespace bj = boost::json;

namespace {

// The export window's options take a text or a number alike (1080 and "1080" are the same).
bool text_or_number(std::string_view tool, std::string_view key) {
    return tool == "export" &&
           (key == "resolution" || key == "fps" || key == "format" || key == "codec" || key == "bitrate");
}

// Arguments whose tools refuse a value of another kind themselves, in words that say what they take; the forms of
// the texts they are given are still checked here.
bool own_words(std::string_view tool, std::string_view key) {
    return (tool == "add_text" && key == "text") || (tool == "set_caption_texts" && key == "texts");
}

// What a value of schema type `type` must be, when `v` is not one; none when it is (or the type is none we know).
std::optional<std::string_view> unlike(std::string_view type, const bj::value& v) {
    if (type == "number" || type == "integer") {
        if (v.is_number()) {
            return std::nullopt;
        }
        return type == "number" ? "a number" : "a whole number";
    }
    if (type == "string") {
        return v.is_string() ? std::nullopt : std::optional<std::string_view>("a text");
    }
    if (type == "boolean") {
        return v.is_bool() ? std::nullopt : std::optional<std::string_view>("true or false");
    }
    if (type == "array") {
        return v.is_array() ? std::nullopt : std::optional<std::string_view>("a list");
    }
    if (type == "object") {
        return v.is_object() ? std::nullopt : std::optional<std::string_view>("an object");
    }
    return std::nullopt;
}

// The forms a text argument may have to take.
enum class Form { Any, Colour, Name, Words };

// What the tool table's schemas can't say of a text (clients are shown types, lists and enums only): the forms of
// the texts that every call is checked against. Ranges of numbers and lists of words are the schemas' own.
struct Rule {
    std::string_view tool;
    std::string_view key;
    Form form = Form::Any;
};
const Rule RULES[] = {
    {"new_project", "name", Form::Name},
    {"add_text", "color", Form::Colour},
    {"add_text", "text", Form::Words},
};

bool is_colour(std::string_view text) {
    return text.size() == 7 && text[0] == '#' && std::all_of(text.begin() + 1, text.end(), [](char c) {
               return std::isxdigit(static_cast<unsigned char>(c)) != 0;
           });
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
    std::size_t from = 0;
    while (true) {
        const std::size_t brk = text.find_first_of("\r\n", from);
        if (!is_name(text.substr(from, brk == std::string_view::npos ? std::string_view::npos : brk - from))) {
            return false;
        }
        if (brk == std::string_view::npos) return true;
        from = brk + 1;
    }
}

std::string number_text(double v) { return fmt::format("{}", v); }

// Why the text breaks the argument's form; none when it keeps it.
std::optional<std::string_view> broken(const Rule& rule, const bj::value& v) {
    if (!v.is_string()) return std::nullopt;
    const std::string_view text = v.get_string();
    if (rule.form == Form::Colour && !is_colour(text)) return "a colour as #rrggbb";
    if (rule.form == Form::Name && !is_name(text)) return "a name without control characters";
    if (rule.form == Form::Words && !is_words(text)) return "words without control characters (line breaks aside)";
    return std::nullopt;
}

std::optional<double> bound(const bj::object& schema, std::string_view key) {
    const auto* b = schema.if_contains(key);
    return b != nullptr && b->is_number() ? std::optional<double>(b->to_number<double>()) : std::nullopt;
}

// Why a number is outside the bounds its schema declares ("from 1 to 36", "at least 16"); none when it is inside. A
// whole-number argument is a count, a size or an index: none takes less than 0.
std::optional<std::string> out_of_bounds(const bj::object& schema, std::string_view type, double n) {
    auto least = bound(schema, "minimum");
    const auto most = bound(schema, "maximum");
    if (!least && type == "integer") least = 0.0;
    if ((!least || n >= *least) && (!most || n <= *most)) return std::nullopt;
    if (least && most) return fmt::format("from {} to {}", number_text(*least), number_text(*most));
    return least && !(n >= *least) ? "at least " + number_text(*least) : "at most " + number_text(*most);
}

// A word as the tools read it: blanks at its ends and the case of its letters aside (" captions " opens Captions).
bool same_word(std::string_view listed, std::string_view given) {
    const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!given.empty() && blank(given.front())) given.remove_prefix(1);
    while (!given.empty() && blank(given.back())) given.remove_suffix(1);
    return listed.size() == given.size() && std::equal(listed.begin(), listed.end(), given.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
}

// Why a text is none of the words its schema lists ("one of left, right"); none when it is one, or none are listed.
std::optional<std::string> unlisted_word(const bj::object& schema, const bj::value& v) {
    const auto* words = schema.if_contains("enum");
    if (words == nullptr || !words->is_array() || !v.is_string()) return std::nullopt;
    std::string list;
    for (const auto& w : words->get_array()) {
        if (w.is_string() && same_word(w.get_string(), v.get_string())) return std::nullopt;
        list += (list.empty() ? "" : ", ") + std::string(w.is_string() ? std::string_view(w.get_string()) : "");
    }
    return "one of " + list;
}

// A value as a refusal repeats it: a number as itself, a text in quotes, short and escaped.
std::string shown_value(const bj::value& v) {
    if (v.is_number()) return number_text(v.to_number<double>());
    return fmt::format("\u201c{}\u201d", kavro_core::utf8::quotable(v.is_string() ? std::string_view(v.get_string())
                                                                                  : std::string_view()));
}

// Why a value of the schema's kind is not one it takes: a number outside its bounds, a whole number with a
// fraction, a word not in its list, a list holding one. None when it is taken.
std::optional<std::string> not_taken(std::string_view key, const bj::object& schema, std::string_view type,
                                     const bj::value& v) {
    const auto refused = [&](const bj::value& value, const std::string& want) {
        return fmt::format("{}: {} is not taken ({}).", key, shown_value(value), want);
    };
    if (v.is_number()) {
        const double n = v.to_number<double>();
        if (type == "integer" && n != std::floor(n)) return fmt::format("{}: a whole number.", key);
        if (auto want = out_of_bounds(schema, type, n)) return refused(v, *want);
    }
    if (auto want = unlisted_word(schema, v)) return refused(v, *want);
    const auto* items = schema.if_contains("items");
    if (v.is_array() && items != nullptr && items->is_object()) {
        for (const auto& item : v.get_array()) {
            if (auto want = unlisted_word(items->get_object(), item)) return refused(item, *want);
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
            const std::string_view key = property.key();
            const auto* v = given->if_contains(key);
            const auto& p = property.value().get_object();
            const auto* type = p.if_contains("type");
            if (v == nullptr || v->is_null() || type == nullptr || !type->is_string()) {
                continue;
            }
            if (text_or_number(tool, key) && (v->is_string() || v->is_number())) {
                continue;  // the export settings' own check takes these
            }
            if (const auto want = unlike(type->get_string(), *v)) {
                if (own_words(tool, key)) continue;
                return fmt::format("{}: {}.", key, *want);
            }
            if (auto why = not_taken(key, p, type->get_string(), *v)) {
                return why;
            }
            for (const auto& rule : RULES) {
                if (rule.tool != tool || rule.key != key) continue;
                if (const auto want = broken(rule, *v)) {
                    return fmt::format("{}: {}.", key, *want);
                }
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
