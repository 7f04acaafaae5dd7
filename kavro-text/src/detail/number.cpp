#include "detail/number.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace kavro_text::detail {

std::optional<float> read_float(std::string_view s) {
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
        if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
            return std::nullopt;
        }
    }
    if (s.empty()) {
        return std::nullopt;
    }
    // Read as a double so that "1e400" overflows to infinity rather than failing; the float cast keeps it.
    double v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
    if (end != s.data() + s.size()) {
        return std::nullopt;
    }
    if (ec == std::errc::result_out_of_range) {
        // from_chars leaves `v` alone on overflow and underflow: tell them apart by the exponent's sign.
        auto e = s.find_first_of("eE");
        bool tiny = e != std::string_view::npos && e + 1 < s.size() && s[e + 1] == '-';
        v = tiny ? 0.0 : INFINITY;
    } else if (ec != std::errc()) {
        return std::nullopt;
    }
    float f = static_cast<float>(v);
    return negative ? -f : f;
}

}  // namespace kavro_text::detail
