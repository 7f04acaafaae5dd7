#pragma once
// The engine tests' small fixture and CPU references: a 64 × 36 test picture and one of sharp tiles, an item of one
// primitive, the picture drawn through items and read back, PSNR, and references made per pixel or from the picture's
// texels.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "gpu/support.h"
#include "kavro_qm/effects/registry.h"
#include "kavro_qm/effects/resolve.h"
#include "kavro_render/gpu/renderer.h"

namespace kavro_render::gpu::qm_testing {

using kavro_qm::effects::ResolvedItem;
using kavro_qm::effects::ResolvedLayer;
using kavro_qm::effects::Values;

inline constexpr std::uint32_t QW = 64, QH = 36;

// A fixed test picture: smooth colour ramps with a seeded speckle, opaque.
inline Picture test_picture() {
    std::uint32_t state = 12345;
    return testing::picture(7, QW, QH, [&](std::uint32_t x, std::uint32_t y) {
        state = state * 1664525u + 1013904223u;
        const int speckle = int(state >> 28);
        return std::array<std::uint8_t, 4>{std::uint8_t(std::min(255u, x * 4 + speckle)),
                                           std::uint8_t(std::min(255u, y * 7)), std::uint8_t(128 + speckle * 4), 255};
    });
}

// Tiles of 8 × 6 pixels in colours far apart, so the edges between them are strong.
inline Picture tile_picture(std::uint32_t w = QW, std::uint32_t h = QH) {
    return testing::picture(11, w, h, [](std::uint32_t x, std::uint32_t y) {
        const std::uint32_t t = (x / 8) * 7 + (y / 6) * 13;
        return std::array<std::uint8_t, 4>{std::uint8_t((t * 53) % 256), std::uint8_t((t * 97 + 40) % 256),
                                           std::uint8_t((t * 31 + 90) % 256), 255};
    });
}

inline ResolvedItem item_of(std::string_view prim, Values overrides, std::string blend = "normal", double opacity = 1) {
    auto p = kavro_qm::effects::by_id(prim);
    EXPECT_TRUE(p) << prim;
    Values values = kavro_qm::effects::resolve::param_defaults(p->params());
    for (auto& [k, v] : overrides) values[k] = v;
    return ResolvedItem{{ResolvedLayer{p, std::move(values), 1, 1}}, std::move(blend), opacity};
}

// The picture drawn through the items, read back.
inline std::vector<std::uint8_t> draw_items(Renderer& r, const Picture& picture, const std::vector<ResolvedItem>& items,
                                            bool* drew = nullptr) {
    auto e = r.begin();
    auto tex = r.upload(e, picture, 1);
    auto target = r.target(e, picture.width, picture.height);
    r.draw(
        e, target, nullptr, tex,
        LayerDraw::frame_filling(picture.width, picture.height, {0, 0, double(picture.width), double(picture.height)}),
        picture.width, picture.height, Colour{0, 0, 0, 0});
    const bool ok = r.qm_items(e, target, target, items, QmMoment{0.5, 2, 30, {}}, picture.width, picture.height);
    if (drew) *drew = ok;
    return r.finish_read(std::move(e), target);
}

inline double psnr(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    double sum = 0;
    std::size_t n = 0;
    for (std::size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4) {
        for (int c = 0; c < 3; ++c) {
            const double d = double(a[i + c]) - double(b[i + c]);
            sum += d * d;
            ++n;
        }
    }
    const double mse = sum / std::max<std::size_t>(n, 1);
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

// A CPU reference that maps every pixel's colour (0..1) on its own.
template <class F>
std::vector<std::uint8_t> per_pixel(const Picture& p, F f) {
    std::vector<std::uint8_t> out(p.pixels->size());
    for (std::size_t i = 0; i < out.size(); i += 4) {
        std::array<double, 3> c{(*p.pixels)[i] / 255.0, (*p.pixels)[i + 1] / 255.0, (*p.pixels)[i + 2] / 255.0};
        const auto o = f(c);
        for (int k = 0; k < 3; ++k) out[i + k] = std::uint8_t(std::lround(std::clamp(o[k], 0.0, 1.0) * 255));
        out[i + 3] = 255;
    }
    return out;
}

inline double luma(const std::array<double, 3>& c) { return 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2]; }

// A CPU reference made pixel by pixel from the picture's texels (x, y from the top, clamped at the edges).
template <class F>
std::vector<std::uint8_t> per_xy(const Picture& p, F f) {
    std::vector<std::uint8_t> out(p.pixels->size());
    // Read straight from the bytes: references read every texel many times over, and a call per clamp and per
    // look through the shared pointer cost most of their time under the sanitizers.
    const std::uint8_t* const bytes = p.pixels->data();
    const int last_x = int(p.width) - 1, last_y = int(p.height) - 1;
    const std::size_t row = p.width;
    auto texel = [bytes, last_x, last_y, row](int x, int y, int c) {
        x = x < 0 ? 0 : (x > last_x ? last_x : x);
        y = y < 0 ? 0 : (y > last_y ? last_y : y);
        return bytes[(std::size_t(y) * row + std::size_t(x)) * 4 + std::size_t(c)] / 255.0;
    };
    for (int y = 0; y < int(p.height); ++y) {
        for (int x = 0; x < int(p.width); ++x) {
            const std::array<double, 3> o = f(texel, x, y);
            for (int k = 0; k < 3; ++k)
                out[(std::size_t(y) * p.width + std::size_t(x)) * 4 + std::size_t(k)] =
                    std::uint8_t(std::lround(std::clamp(o[std::size_t(k)], 0.0, 1.0) * 255));
            out[(std::size_t(y) * p.width + std::size_t(x)) * 4 + 3] = 255;
        }
    }
    return out;
}

// The picture read between texels as a linear filter does (x, y in texels from the top left, clamped at the edges).
template <class Texel>
std::array<double, 3> bilinear(Texel texel, double x, double y) {
    const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    const double fx = x - x0, fy = y - y0;
    std::array<double, 3> o{};
    for (int k = 0; k < 3; ++k)
        o[std::size_t(k)] = (texel(x0, y0, k) * (1 - fx) + texel(x0 + 1, y0, k) * fx) * (1 - fy) +
                            (texel(x0, y0 + 1, k) * (1 - fx) + texel(x0 + 1, y0 + 1, k) * fx) * fy;
    return o;
}

inline double smooth(double a, double b, double x) {
    const double t = std::clamp((x - a) / (b - a), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

inline double fract(double x) { return x - std::floor(x); }

inline std::array<double, 3> mix(const std::array<double, 3>& a, const std::array<double, 3>& b, double t) {
    return {a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t};
}

inline std::array<double, 3> scaled(const std::array<double, 3>& c, double k) { return {c[0] * k, c[1] * k, c[2] * k}; }
inline std::array<double, 3> plus(const std::array<double, 3>& a, const std::array<double, 3>& b) {
    return {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
}

// The programs' HSV conversions, hue in 0..1.
inline std::array<double, 3> hsv_to_rgb(const std::array<double, 3>& h) {
    std::array<double, 3> out{};
    const double k[3] = {1.0, 2.0 / 3, 1.0 / 3};
    for (std::size_t i = 0; i < 3; ++i) {
        const double p = std::abs(fract(h[0] + k[i]) * 6 - 3);
        out[i] = h[2] * (1 + (std::clamp(p - 1, 0.0, 1.0) - 1) * h[1]);
    }
    return out;
}
inline std::array<double, 3> rgb_to_hsv(const std::array<double, 3>& c) {
    const double hi = std::max({c[0], c[1], c[2]}), lo = std::min({c[0], c[1], c[2]}), d = hi - lo;
    double h = 0;
    if (d > 0) {
        if (hi == c[0])
            h = (c[1] - c[2]) / d;
        else if (hi == c[1])
            h = 2 + (c[2] - c[0]) / d;
        else
            h = 4 + (c[0] - c[1]) / d;
        h = fract(h / 6);
    }
    return {h, hi > 0 ? d / hi : 0, hi};
}

}  // namespace kavro_render::gpu::qm_testing
