#include "sampler.h"

#include <algorithm>
#include <cmath>

namespace kavro_render::frames {

namespace {

std::uint32_t halves(std::uint32_t n) { return (n + 1) / 2; }

// The taps of `n` samples, the first centred at `first` target pixels and the rest `step` apart, over a texture of
// `size` texels spread over [at, at + extent).
Taps line(std::size_t n, double first, double step, double at, double extent, std::uint32_t size) {
    Taps t;
    t.a.resize(n);
    t.b.resize(n);
    t.f.resize(n);
    t.f256.resize(n);
    t.cover.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double p = first + step * static_cast<double>(i) - at;
        const Tap one = tap(p / extent * size, size);
        t.a[i] = one.a;
        t.b[i] = one.b;
        t.f[i] = one.f;
        t.f256[i] = static_cast<std::uint32_t>(std::lround(one.f * 256));
        if (t.f256[i] == 256) {
            t.a[i] = t.b[i];
            t.f256[i] = 0;
        }
        t.cover[i] = std::clamp(std::min(p, extent - p) + 0.5, 0.0, 1.0);
    }
    return t;
}

}  // namespace

Tap tap(double u, std::uint32_t size) {
    // Below the first texel's centre or past the last one's, both texels are the edge's.
    const double s = std::clamp(u - 0.5, 0.0, static_cast<double>(size) - 1);
    const auto a = static_cast<std::uint32_t>(s);
    return Tap{a, std::min(a + 1, size - 1), s - a};
}

Sampling Sampling::chroma() const { return Sampling{at, halves(w), halves(h), x0 / 2, y0 / 2, step * 2}; }

Taps columns(const Sampling& s, std::uint32_t texels) {
    return line(s.w, (s.x0 + 0.5) * s.step, s.step, s.at.x, s.at.w, texels);
}

Taps rows(const Sampling& s, std::uint32_t texels) {
    return line(s.h, (s.y0 + 0.5) * s.step, s.step, s.at.y, s.at.h, texels);
}

}  // namespace kavro_render::frames
