// CSS colour texts: "#rgb", "#rrggbbaa", rgb()/rgba(), hsl()/hsla() and a fixed set of colour names.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace kavro_text::canvas::color {

/// A colour with straight alpha, each channel from 0 to 1.
struct Rgba {
    float r = 0;
    float g = 0;
    float b = 0;
    float a = 0;
    bool operator==(const Rgba&) const = default;
};

/// The colour a CSS colour text names; none when the text is not a colour. Numbers out of range are clamped.
[[nodiscard]] std::optional<Rgba> parse_color(std::string_view text);
/// "#" followed by 3, 4, 6 or 8 hexadecimal digits; none otherwise.
[[nodiscard]] std::optional<Rgba> hex(std::string_view text);

/// One number of a colour function and whether it had a percent sign.
struct Number {
    float value = 0;
    bool percent = false;
    bool operator==(const Number&) const = default;
};
/// The numbers between the parentheses of a colour function, split at commas, slashes and white space;
/// pieces that do not read are skipped.
[[nodiscard]] std::vector<Number> numbers(std::string_view inner);

}  // namespace kavro_text::canvas::color
