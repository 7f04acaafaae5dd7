// The line handling both LUT text readers share: lines at any line break, comments cut at "#", words at runs of
// blanks, and plain decimal numbers.
#pragma once

#include "kavro_render/colour/cube.h"

#include <charconv>
#include <limits>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

namespace kavro_render::colour::cube::detail {

inline bool blank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

// The words of a line, into a list kept from line to line.
inline void words_of(std::string_view s, std::vector<std::string_view>& out) {
    out.clear();
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && blank(s[i])) ++i;
        const std::size_t from = i;
        while (i < s.size() && !blank(s[i])) ++i;
        if (i > from) out.push_back(s.substr(from, i - from));
    }
}

// The line that starts at `from`, moving `from` past its line break; none once the text is used up. A text that
// ends with a line break has a final empty line.
inline std::optional<std::string_view> next_line(std::string_view text, std::size_t& from) {
    if (from > text.size()) return std::nullopt;
    std::size_t end = from;
    while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
    const std::string_view line = text.substr(from, end - from);
    from = end + 1;
    if (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n') ++from;
    return line;
}

// The value of a number-shaped token (infinite when too large for a double); none for anything else.
inline std::optional<double> number(std::string_view token) {
    if (!number_shape(token)) return std::nullopt;
    if (token.front() == '+') token.remove_prefix(1);
    double v = 0;
    const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), v);
    if (ec == std::errc::result_out_of_range) return std::numeric_limits<double>::infinity();
    if (ec != std::errc() || end != token.data() + token.size()) return std::nullopt;
    return v;
}

}  // namespace kavro_render::colour::cube::detail
