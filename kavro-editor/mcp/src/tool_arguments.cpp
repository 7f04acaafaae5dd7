// The check of a call's arguments against its tool's schema, before the call is queued: an argument the tool does
// not have, a missing or mistyped one, a colour or a name that can't be one, answered with one sentence.
#include "kavro_editor/mcp/tools.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <optional>

#include "kavro_ai/tools.h"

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

// What the tool table's schemas leave to words in their descriptions (clients are shown types, lists and enums
// only): the ranges of numbers and the forms of texts that every call is checked against.
struct Rule {
    std::string_view tool;
    std::string_view key;
    std::optional<double> least;
    std::optional<double> most;
    Form form = Form::Any;
};
const Rule RULES[] = {
    {"new_project", "name", std::nullopt, std::nullopt, Form::Name},
    // A length or size of 0 (or too short to see) leaves the text's own, as the tool's description has it.
    {"add_text", "at", 0.0, std::nullopt},
    {"add_text", "length", 0.0, std::nullopt},
    {"add_text", "size", 0.0, 2000.0},
    {"add_text", "color", std::nullopt, std::nullopt, Form::Colour},
    {"add_text", "text", std::nullopt, std::nullopt, Form::Words},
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

// Why the value breaks the argument's rule; none when it keeps it.
std::optional<std::string> broken(const Rule& rule, const bj::value& v) {
    if (v.is_number()) {
        const double n = v.to_number<double>();
        const bool low = rule.least && !(n >= *rule.least);
        const bool high = rule.most && !(n <= *rule.most);
        if (low || high) {
            if (rule.least && rule.most) {
                return fmt::format("from {} to {}", number_text(*rule.least), number_text(*rule.most));
            }
            return low ? "at least " + number_text(*rule.least) : "at most " + number_text(*rule.most);
        }
    }
    if (v.is_string()) {
        const std::string_view text = v.get_string();
        if (rule.form == Form::Colour && !is_colour(text)) return std::string("a colour as #rrggbb");
        if (rule.form == Form::Name && !is_name(text)) return std::string("a name without control characters");
        if (rule.form == Form::Words && !is_words(text)) {
            return std::string("words without control characters (line breaks aside)");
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
    for (const auto& entry : list()) {
        const auto& object = entry.get_object();
        if (object.at("name").get_string() != tool) {
            continue;
        }
        if (auto unlisted = kavro_ai::tools::unlisted_argument(tool, object.at("inputSchema"), args)) {
            return unlisted;
        }
        const auto& schema = object.at("inputSchema").get_object();
        for (const auto& property : schema.at("properties").get_object()) {
            const auto* v = given->if_contains(property.key());
            const auto* type = property.value().get_object().if_contains("type");
            if (v == nullptr || v->is_null() || type == nullptr || !type->is_string()) {
                continue;
            }
            if (text_or_number(tool, property.key()) && (v->is_string() || v->is_number())) {
                continue;
            }
            if (const auto want = unlike(type->get_string(), *v)) {
                if (own_words(tool, property.key())) continue;
                return fmt::format("{}: {}.", std::string_view(property.key()), *want);
            }
            for (const auto& rule : RULES) {
                if (rule.tool != tool || rule.key != property.key()) continue;
                if (const auto want = broken(rule, *v)) {
                    return fmt::format("{}: {}.", std::string_view(property.key()), *want);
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
