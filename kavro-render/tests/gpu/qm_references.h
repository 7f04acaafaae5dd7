#pragma once
// The engine programs' pieces as CPU references use them: a pixel's uv and centred place, the picture read by the
// linear filter with the programs' edge rules, a table of cases drawn and compared, the light program's last
// steps, and the programs' seeded hash and value noise worked in single precision.

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>

#include "gpu/qm_support.h"

namespace kavro_render::gpu::qm_testing {

using Rgb = std::array<double, 3>;
using V2 = std::array<double, 2>;
using S = std::string;
using Texel = std::function<double(int, int, int)>;

inline constexpr double PI = std::numbers::pi;
inline constexpr double ASPECT = double(QW) / QH;

inline double glsl_mod(double x, double y) { return x - y * std::floor(x / y); }
inline V2 rot(const V2& p, double a) {
    return {std::cos(a) * p[0] - std::sin(a) * p[1], std::sin(a) * p[0] + std::cos(a) * p[1]};
}
inline double len(const V2& p) { return std::hypot(p[0], p[1]); }

// The programs' coordinates of pixel (x, y) counted from the top: uv with v up, and the centred place in frame
// heights.
inline V2 uv_of(int x, int y) { return {(x + 0.5) / QW, 1 - (y + 0.5) / QH}; }
inline V2 to_aspect(const V2& uv) { return {(uv[0] - 0.5) * ASPECT, uv[1] - 0.5}; }
inline V2 from_aspect(const V2& p) { return {p[0] / ASPECT + 0.5, p[1] + 0.5}; }

// The picture read at uv by the linear filter, coordinates clamped to the picture.
inline Rgb sample(const Texel& texel, V2 uv) {
    uv = {std::clamp(uv[0], 0.0, 1.0), std::clamp(uv[1], 0.0, 1.0)};
    return bilinear(texel, uv[0] * QW - 0.5, (1 - uv[1]) * QH - 0.5);
}

// The picture read with an edge rule: 0 clamp, 1 mirror, 2 black outside, 3 repeat.
inline Rgb sample_edge(const Texel& texel, V2 uv, int edge) {
    if (edge == 1) {
        for (auto& v : uv) v = 1 - std::abs(1 - std::abs(glsl_mod(v, 2)));
    } else if (edge == 2) {
        if (uv[0] < 0 || uv[0] > 1 || uv[1] < 0 || uv[1] > 1) return {0, 0, 0};
    } else if (edge == 3) {
        uv = {fract(uv[0]), fract(uv[1])};
    }
    return sample(texel, uv);
}

// A CPU reference worked out from each pixel's uv and the picture.
inline std::vector<std::uint8_t> at_uv(const Picture& pic, const std::function<Rgb(const Texel&, V2)>& f) {
    return per_xy(pic, [&](auto texel, int x, int y) { return f(Texel(texel), uv_of(x, y)); });
}

struct Case {
    const char* name;
    ResolvedItem item;
    std::vector<std::uint8_t> want;
    double min_psnr;
};

inline void expect_cases(Renderer& renderer, const Picture& pic, const std::vector<Case>& cases) {
    const auto unchanged = per_pixel(pic, [](auto c) { return c; });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_LT(psnr(c.want, unchanged), 40) << "the mode shows on the picture";
        bool drew = false;
        EXPECT_GE(psnr(draw_items(renderer, pic, {c.item}, &drew), c.want), c.min_psnr);
        EXPECT_TRUE(drew);
    }
}

// The light program's last steps: the light scaled by the intensity, the picture darkened, and the two screened.
inline Rgb screened(Rgb c, Rgb light, double dark, double intensity) {
    Rgb o{};
    for (std::size_t k = 0; k < 3; ++k) {
        const double base = c[k] * (1 - dark * std::clamp(intensity, 0.0, 1.0));
        o[k] = 1 - (1 - base) * (1 - std::clamp(light[k] * intensity, 0.0, 1.0));
    }
    return o;
}

inline double lum(const Texel& texel, V2 uv) { return luma(sample(texel, uv)); }
inline double box_distance(V2 q, V2 b, double r) {
    const V2 e{std::abs(q[0]) - b[0] + r, std::abs(q[1]) - b[1] + r};
    return len({std::max(e[0], 0.0), std::max(e[1], 0.0)}) + std::min(std::max(e[0], e[1]), 0.0) - r;
}

inline double sign(double x) { return x > 0 ? 1 : x < 0 ? -1 : 0; }
inline double dot2(V2 a, V2 b) { return a[0] * b[0] + a[1] * b[1]; }

// The programs' seeded hash and value noise, worked in single precision as the programs work them, for layer seed 1.
struct Noise {
    float sx, sy;  // the seed's offset

    Noise() {
        std::uint32_t x = 1;
        x ^= x >> 16, x *= 0x7feb352du, x ^= x >> 15, x *= 0x846ca68bu, x ^= x >> 16;
        const auto seed = float((x % 100000) / 100.0);
        sx = f(seed * 0.1031f) * 41.3f, sy = f(seed * 0.0973f) * 29.7f;
    }
    static float f(float v) { return v - std::floor(v); }
    static float hash(float px, float py) {
        float qx = f(px * 0.1031f), qy = f(py * 0.1031f), qz = f(px * 0.1031f);
        const float d = qx * (qy + 33.33f) + qy * (qz + 33.33f) + qz * (qx + 33.33f);
        qx += d, qy += d, qz += d;
        return f((qx + qy) * qz);
    }
    [[nodiscard]] double rand(V2 p) const { return hash(float(p[0]) + sx, float(p[1]) + sy); }
    [[nodiscard]] V2 rand2(V2 p) const { return {rand(p), rand({p[0] + 17.17, p[1] + 17.17})}; }
    [[nodiscard]] double noise(V2 p) const {
        const auto px = float(p[0]), py = float(p[1]);
        const float ix = std::floor(px), iy = std::floor(py), fx = px - ix, fy = py - iy;
        const float ux = fx * fx * (3 - 2 * fx), uy = fy * fy * (3 - 2 * fy);
        const auto r = [&](float dx, float dy) { return hash(ix + dx + sx, iy + dy + sy); };
        const float a = r(0, 0), b = r(1, 0), c = r(0, 1), d = r(1, 1);
        return (a + (b - a) * ux) + ((c + (d - c) * ux) - (a + (b - a) * ux)) * uy;
    }
    [[nodiscard]] double fbm(V2 p) const {
        double sum = 0, a = 0.5;
        for (int i = 0; i < 5; ++i) sum += a * noise(p), p = {p[0] * 2.03 + 17.1, p[1] * 2.03 + 9.2}, a *= 0.5;
        return sum;
    }
    [[nodiscard]] double fbm3(V2 p) const {
        double sum = 0, a = 0.5;
        for (int i = 0; i < 3; ++i) sum += a * noise(p), p = {p[0] * 2.07 + 11.3, p[1] * 2.07 + 5.7}, a *= 0.5;
        return sum / 0.875;
    }
};

inline V2 add2(V2 a, V2 b) { return {a[0] + b[0], a[1] + b[1]}; }
inline V2 mul2(V2 a, double k) { return {a[0] * k, a[1] * k}; }

}  // namespace kavro_render::gpu::qm_testing
