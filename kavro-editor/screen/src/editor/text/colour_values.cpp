// The colour arithmetic behind the colour box: reading and writing "#rrggbb" and the HSV of a colour.
#include "kavro_core/look_num.h"
#include "kavro_editor/editor/text/colour.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

#include <fmt/format.h>

namespace kavro_editor::editor::text::colour {
namespace {

using kavro_core::look_num::hex_digit;

}  // namespace

// Surrounding spaces and leading "#" signs are dropped first. Three characters are the short form,
// and from six on the first six count, so "#1a2b3c80" reads as 1a2b3c. Other lengths, including
// empty text, give nullopt.
std::optional<Rgb> parse_hex(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    while (!text.empty() && text.front() == '#') text.remove_prefix(1);
    std::string six;
    if (text.size() == 3) {
        // Each digit is doubled: "fa0" becomes "ffaa00".
        for (const char c : text) {
            six += c;
            six += c;
        }
    } else if (text.size() >= 6) {
        six = std::string(text.substr(0, 6));
    } else {
        return std::nullopt;
    }
    Rgb out{};
    for (std::size_t i = 0; i < 3; ++i) {
        const int hi = hex_digit(six[2 * i]);
        const int lo = hex_digit(six[2 * i + 1]);
        if (hi < 0 || lo < 0) {
            return std::nullopt;
        }
        // Two digits make one byte: "1a" is 1 * 16 + 10 = 26.
        out[i] = static_cast<std::uint8_t>(hi * 16 + lo);
    }
    return out;
}

// Lower case with two digits per channel, so 7 is written "07" and the length is constant.
std::string hex_of(const Rgb& c) { return fmt::format("#{:02x}{:02x}{:02x}", c[0], c[1], c[2]); }

std::string upper_hex(std::string_view hex) {
    std::string out(hex);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::toupper(c); });
    return out;
}

// The hue depends on which channel is largest and how the other two differ, measured against the
// spread d. A grey has d = 0 and keeps hue 0, which also avoids dividing by zero.
Hsv to_hsv(const Rgb& c) {
    const float r = static_cast<float>(c[0]) / 255, g = static_cast<float>(c[1]) / 255,
                b = static_cast<float>(c[2]) / 255;
    const float mx = std::max({r, g, b});
    const float mn = std::min({r, g, b});
    const float d = mx - mn;
    float hue = 0;
    if (d != 0) {
        if (mx == r) {
            float m = std::fmod((g - b) / d, 6.0f);
            // fmod keeps the sign, so a red leaning to blue comes out negative: {255, 0, 128}
            // gives about -0.5, moved to 5.5, a hue near 330.
            if (m < 0) m += 6;
            hue = 60 * m;
        } else if (mx == g) {
            hue = 60 * ((b - r) / d + 2);
        } else {
            hue = 60 * ((r - g) / d + 4);
        }
    }
    hue = std::fmod(hue + 360, 360.0f);
    // Black has mx = 0, so its saturation is set to 0 instead of being divided.
    return {hue, mx == 0 ? 0 : d / mx, mx};
}

// c is the spread between the largest and smallest channel, x the middle channel's share and m the
// amount added to all three. {210, 0.5, 0.8} gives c = 0.4, x = 0.2, m = 0.4 in sector 3, hence
// {102, 153, 204}.
Rgb to_rgb(const Hsv& hsv) {
    const float c = hsv.val * hsv.sat;
    const float h = hsv.hue / 60;
    const float x = c * (1 - std::abs(std::fmod(h, 2.0f) - 1));
    const int sector = static_cast<int>(h);
    const float m = hsv.val - c;
    float r = 0, g = 0, b = 0;
    switch (sector) {
        case 0:
            r = c, g = x;
            break;
        case 1:
            r = x, g = c;
            break;
        case 2:
            g = c, b = x;
            break;
        case 3:
            g = x, b = c;
            break;
        case 4:
            r = x, b = c;
            break;
        default:
            r = c, b = x;
            break;
    }
    const auto byte = [&](float v) {
        // The clamp comes before the cast, since converting a float outside the byte's range is
        // undefined.
        return static_cast<std::uint8_t>(std::clamp(std::round((v + m) * 255), 0.0f, 255.0f));
    };
    return {byte(r), byte(g), byte(b)};
}

}  // namespace kavro_editor::editor::text::colour
