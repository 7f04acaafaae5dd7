// CSS filters on canvas drawing (blur, hue rotation, brightness, contrast, grayscale, sepia) and the Gaussian
// blur shadows use.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

namespace kavro_text::canvas::filter {

struct Blur {
    float sigma = 0;  ///< standard deviation in pixels
    bool operator==(const Blur&) const = default;
};
struct HueRotate {
    float degrees = 0;
    bool operator==(const HueRotate&) const = default;
};
struct Brightness {
    float factor = 1;
    bool operator==(const Brightness&) const = default;
};
struct Contrast {
    float factor = 1;
    bool operator==(const Contrast&) const = default;
};
struct Grayscale {
    float amount = 0;  ///< 0 to 1
    bool operator==(const Grayscale&) const = default;
};
struct Sepia {
    float amount = 0;  ///< 0 to 1
    bool operator==(const Sepia&) const = default;
};
using FilterOp = std::variant<Blur, HueRotate, Brightness, Contrast, Grayscale, Sepia>;

/// Premultiplied 8-bit pixels with four channels, rows packed; `alpha` says which channel holds alpha and
/// `red`/`blue` where those are, so the canvas's own pixel order can be filtered in place.
struct Pixels {
    std::uint8_t* data = nullptr;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int red = 0;
    int green = 1;
    int blue = 2;
    int alpha = 3;
};

/// One 8-bit channel with rows `stride` bytes apart: the coverage of a picture painted in one colour.
struct Plane {
    std::uint8_t* data = nullptr;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t stride = 0;
};

/// The filters of a CSS filter text, in order; unknown or unreadable functions are left out.
[[nodiscard]] std::vector<FilterOp> parse_filter(std::string_view text);
/// Applies the filters in order, in place.
void apply_filters(const Pixels& image, std::span<const FilterOp> filters);
/// Gaussian blur in place with standard deviation `sigma` pixels. Works on the box of visible pixels only; a
/// `sigma` that is not a number, at most 0.01 or infinite changes nothing.
void blur(const Pixels& image, float sigma);
/// `blur` of one channel. A picture of one colour blurred is that colour at its blurred coverage, so blurring
/// the coverage alone and tinting it after gives what `blur` gives the four channels (the alpha exactly, each
/// colour channel within one step of rounding) at a quarter of the work.
void blur_plane(const Plane& plane, float sigma);
/// A 3×3 colour matrix (rows for red, green, blue) and an offset on every unpremultiplied channel.
void color_offset(const Pixels& image, const float (&m)[3][3], float offset);
/// The normalised Gaussian weights `blur` convolves with: 2·ceil(3·sigma) + 1 of them.
[[nodiscard]] std::vector<float> kernel(float sigma);

}  // namespace kavro_text::canvas::filter
