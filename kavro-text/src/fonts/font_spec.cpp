// Reading a CSS font shorthand (style and weight keywords, a size in pixels, the family list) into a font request.
#include "kavro_text/fonts/book.h"

#include "detail/number.h"
#include "detail/unicode.h"
#include "kavro_core/text.h"

#include <algorithm>
#include <cmath>

namespace kavro_text::fonts::book {

namespace {

/// Splits a family list at commas outside quotes; quote characters are dropped, names trimmed, empty ones left out.
std::vector<std::string> split_families(std::string_view s) {
    std::vector<std::string> out;
    std::string name;
    char quote = 0;
    auto flush = [&] {
        std::string_view t = kavro_core::text::trim(name);
        if (!t.empty()) {
            out.emplace_back(t);
        }
        name.clear();
    };
    for (char c : s) {
        if (quote) {
            if (c == quote) {
                quote = 0;
            } else {
                name.push_back(c);
            }
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == ',') {
            flush();
        } else {
            name.push_back(c);
        }
    }
    flush();
    return out;
}

/// The first white-space character at or after `from`: its byte offset and the offset after it.
std::optional<std::pair<std::size_t, std::size_t>> next_space(std::string_view s) {
    for (std::size_t at = 0; at < s.size();) {
        auto d = detail::decode(s, at);
        if (detail::is_white_space(d.c)) {
            return std::make_pair(at, d.next);
        }
        at = d.next;
    }
    return std::nullopt;
}

}  // namespace

std::optional<FontSpec> parse_font(std::string_view text) {
    std::string_view rest = kavro_core::text::trim(text);
    FontSpec spec;
    for (;;) {
        auto space = next_space(rest);
        if (!space) {
            return std::nullopt;
        }
        std::string_view token = rest.substr(0, space->first);
        rest.remove_prefix(space->second);
        std::string_view size = token.substr(0, token.find('/'));
        if (size.size() >= 2 && size.ends_with("px")) {
            auto v = detail::read_float(size.substr(0, size.size() - 2));
            if (!v) {
                return std::nullopt;
            }
            spec.size = *v;
            break;
        }
        if (token == "bold") {
            spec.weight = 700;
        } else if (token == "bolder") {
            spec.weight = 900;
        } else if (token == "lighter") {
            spec.weight = 100;
        } else if (token == "italic" || token == "oblique") {
            spec.italic = true;
        } else if (auto w = detail::read_float(token)) {
            spec.weight = *w;
        }
    }
    // Trim the start of the family list.
    while (!rest.empty()) {
        auto d = detail::decode(rest, 0);
        if (!detail::is_white_space(d.c)) {
            break;
        }
        rest.remove_prefix(d.next);
    }
    if (rest.starts_with("/")) {
        auto space = next_space(rest);
        rest = space ? rest.substr(space->second) : std::string_view();
    }
    spec.families = split_families(rest);
    return spec;
}

}  // namespace kavro_text::fonts::book
