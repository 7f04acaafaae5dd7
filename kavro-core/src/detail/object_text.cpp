#include "detail/object_text.h"

namespace kavro_core::json::detail {

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::size_t skip_space(std::string_view t, std::size_t i) {
    while (i < t.size() && is_space(t[i])) ++i;
    return i;
}

// `i` is at an opening quote; returns the index just past the closing one.
std::size_t skip_string(std::string_view t, std::size_t i) {
    for (++i; i < t.size(); ++i) {
        if (t[i] == '\\') {
            ++i;
        } else if (t[i] == '"') {
            return i + 1;
        }
    }
    return t.size();
}

// `i` is at the first character of a value; returns the index just past its last one.
std::size_t skip_value(std::string_view t, std::size_t i) {
    int depth = 0;
    while (i < t.size()) {
        const char c = t[i];
        if (c == '"') {
            i = skip_string(t, i);
            if (depth == 0) return i;
            continue;
        }
        if (c == '{' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ']') {
            if (depth == 0) return i;
            if (--depth == 0) return i + 1;
        } else if (depth == 0 && (c == ',' || is_space(c))) {
            return i;
        }
        ++i;
    }
    return i;
}

}  // namespace

Read<std::vector<MemberText>> object_members(std::string_view text, std::string_view expected) {
    // The whole parse first: syntax, nesting and encoding faults are reported as the parser words them,
    // and the scan below may then trust the text to be well formed.
    auto whole = parse(text);
    if (!whole) return tl::make_unexpected(whole.error());
    if (!whole->is_object()) return tl::make_unexpected(wrong_type(*whole, expected));

    std::vector<MemberText> members;
    members.reserve(whole->get_object().size());
    std::size_t i = skip_space(text, 0) + 1;  // past '{'
    while (true) {
        i = skip_space(text, i);
        if (i >= text.size() || text[i] == '}') break;
        if (text[i] == ',') {
            ++i;
            continue;
        }
        const std::size_t key_end = skip_string(text, i);
        auto key = parse(text.substr(i, key_end - i));
        if (!key || !key->is_string()) break;  // unreachable for text that parsed
        i = skip_space(text, key_end) + 1;     // past ':'
        i = skip_space(text, i);
        const std::size_t value_end = skip_value(text, i);
        members.push_back({std::string(key->get_string()), text.substr(i, value_end - i)});
        i = value_end;
    }
    return members;
}

}  // namespace kavro_core::json::detail
