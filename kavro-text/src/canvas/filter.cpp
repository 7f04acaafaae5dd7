/*
 * Turns the text of a filter list into typed operations and applies such operations to
 * premultiplied pixels in place. Parsing splits the text at its brackets, and a function that
 * cannot be read is dropped without stopping the rest. Applying walks the operations in order,
 * each working on the bytes the one before left. Apart from blur, every operation becomes a 3x3
 * colour matrix and a constant, which one shared pixel loop runs on unpremultiplied colour.
 */
#include "kavro_text/canvas/filter.h"

#include "detail/number.h"
#include "detail/parallel.h"
#include "detail/unicode.h"
#include "kavro_core/text.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kavro_text::canvas::filter {
namespace {

// A percentage becomes a fraction, so "50%" and "0.5" both give 0.5.
std::optional<float> amount(std::string_view arg) {
    arg = kavro_core::text::trim(arg);
    if (arg.ends_with('%')) {
        if (auto v = detail::read_float(kavro_core::text::trim(arg.substr(0, arg.size() - 1)))) {
            return *v / 100;
        }
    }
    return detail::read_float(arg);
}

std::optional<FilterOp> one(std::string_view name, std::string_view arg) {
    if (name == "blur") {
        // Every trailing "px" goes, so "4px" and "4pxpx" both read as 4; any other unit stays in
        // the text given to the number reader.
        while (arg.ends_with("px")) {
            arg.remove_suffix(2);
        }
        if (auto v = detail::read_float(kavro_core::text::trim(arg))) {
            return Blur{*v};
        }
    } else if (name == "hue-rotate") {
        while (arg.ends_with("deg")) {
            arg.remove_suffix(3);
        }
        if (auto v = detail::read_float(kavro_core::text::trim(arg))) {
            return HueRotate{*v};
        }
    } else if (name == "brightness" || name == "contrast" || name == "grayscale" || name == "sepia") {
        auto v = amount(arg);
        if (!v) {
            return std::nullopt;
        }
        if (name == "brightness") {
            return Brightness{*v};
        }
        if (name == "contrast") {
            return Contrast{*v};
        }
        // Grayscale and sepia blend between the original and the full effect, so their amount must
        // lie in 0 to 1; brightness and contrast above keep larger factors. NaN is tested first
        // because clamp would pass it through.
        float a = std::isnan(*v) ? 0.0f : std::clamp(*v, 0.0f, 1.0f);
        if (name == "grayscale") {
            return Grayscale{a};
        }
        return Sepia{a};
    }
    return std::nullopt;
}

// NaN and out-of-range values are dealt with before the cast, since converting them to an integer
// type is undefined.
std::uint8_t to_byte(float v, float limit) {
    float r = std::round(v);  // half away from zero
    return static_cast<std::uint8_t>(std::clamp(std::isnan(r) ? 0.0f : r, 0.0f, limit));
}

}  // namespace

std::vector<FilterOp> parse_filter(std::string_view text) {
    std::vector<FilterOp> out;
    std::string_view rest = kavro_core::text::trim(text);
    for (;;) {
        auto open = rest.find('(');
        if (open == std::string_view::npos) {
            break;
        }
        auto close = rest.find(')', open + 1);
        if (close == std::string_view::npos) {
            break;
        }
        // All text since the last closing bracket counts as the name, so in "x blur(2px)" the name
        // is "x blur", which matches nothing and is dropped.
        std::string_view name = kavro_core::text::trim(rest.substr(0, open));
        std::string_view arg = kavro_core::text::trim(rest.substr(open + 1, close - open - 1));
        rest = rest.substr(close + 1);
        if (auto f = one(name, arg)) {
            out.push_back(*f);
        }
    }
    return out;
}

void color_offset(const Pixels& img, const float (&m)[3][3], float k) {
    std::size_t n = std::size_t{img.width} * img.height;
    detail::parallel_rows(img.height, img.width, [&](std::size_t y0, std::size_t y1) {
        for (std::size_t i = y0 * img.width; i < y1 * img.width && i < n; ++i) {
            std::uint8_t* p = img.data + i * 4;
            std::uint8_t a = p[img.alpha];
            // Leaves clear pixels alone, as the division by alpha below needs a nonzero value.
            if (a == 0) {
                continue;
            }
            float fa = a;
            float rgb[3] = {p[img.red] / fa, p[img.green] / fa, p[img.blue] / fa};
            int idx[3] = {img.red, img.green, img.blue};
            for (int c = 0; c < 3; ++c) {
                float v = k + m[c][0] * rgb[0] + m[c][1] * rgb[1] + m[c][2] * rgb[2];
                // Holding the colour to 0 to 1 keeps each stored channel at or below its alpha, as
                // premultiplied pixels require. With alpha 128 and red 64, red is 0.5; brightness
                // 1.5 makes it 0.75, stored as 96.
                v = std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
                p[idx[c]] = to_byte(v * fa, 255);
            }
        }
    });
}

void apply_filters(const Pixels& img, std::span<const FilterOp> filters) {
    for (const FilterOp& f : filters) {
        if (const auto* b = std::get_if<Blur>(&f)) {
            blur(img, b->sigma);
        } else if (const auto* br = std::get_if<Brightness>(&f)) {
            float v = br->factor;
            const float m[3][3] = {{v, 0, 0}, {0, v, 0}, {0, 0, v}};
            color_offset(img, m, 0);
        } else if (const auto* ct = std::get_if<Contrast>(&f)) {
            float v = ct->factor;
            const float m[3][3] = {{v, 0, 0}, {0, v, 0}, {0, 0, v}};
            // The constant keeps mid-grey fixed: at factor 2 it is -0.5, so 0.5 stays 0.5 while
            // 0.75 becomes 1.
            color_offset(img, m, 0.5f - 0.5f * v);
        } else if (const auto* g = std::get_if<Grayscale>(&f)) {
            // The share of the original colour kept: at amount 0 the matrix is the identity, at
            // amount 1 all three rows are the same luminance weights.
            float a = 1 - g->amount;
            const float m[3][3] = {{0.2126f + 0.7874f * a, 0.7152f - 0.7152f * a, 0.0722f - 0.0722f * a},
                                   {0.2126f - 0.2126f * a, 0.7152f + 0.2848f * a, 0.0722f - 0.0722f * a},
                                   {0.2126f - 0.2126f * a, 0.7152f - 0.7152f * a, 0.0722f + 0.9278f * a}};
            color_offset(img, m, 0);
        } else if (const auto* s = std::get_if<Sepia>(&f)) {
            float a = 1 - s->amount;
            // At full amount the first two rows add up to more than 1, so bright pixels rely on
            // the clamp in `color_offset`.
            const float m[3][3] = {{0.393f + 0.607f * a, 0.769f - 0.769f * a, 0.189f - 0.189f * a},
                                   {0.349f - 0.349f * a, 0.686f + 0.314f * a, 0.168f - 0.168f * a},
                                   {0.272f - 0.272f * a, 0.534f - 0.534f * a, 0.131f + 0.869f * a}};
            color_offset(img, m, 0);
        } else if (const auto* h = std::get_if<HueRotate>(&f)) {
            float t = h->degrees * std::numbers::pi_v<float> / 180;
            float c = std::cos(t), s = std::sin(t);
            // Each row sums to 1 at any angle, so greys keep their value; at 0 degrees this is the
            // identity.
            const float m[3][3] = {
                {0.213f + c * 0.787f - s * 0.213f, 0.715f - c * 0.715f - s * 0.715f, 0.072f - c * 0.072f + s * 0.928f},
                {0.213f - c * 0.213f + s * 0.143f, 0.715f + c * 0.285f + s * 0.140f, 0.072f - c * 0.072f - s * 0.283f},
                {0.213f - c * 0.213f - s * 0.787f, 0.715f - c * 0.715f + s * 0.715f, 0.072f + c * 0.928f + s * 0.072f}};
            color_offset(img, m, 0);
        }
    }
}

}  // namespace kavro_text::canvas::filter
