// A recording zoomed in to the frame's edges scaled from its picture (4:2:0 planes or RGBA) into the frame's, sampled
// as the renderer samples it. Built with the compiler's loop vectorizer on (frames.cmake): every frame of a zoomed
// recording's export goes through these loops, a 1080p frame's planes in about 3.5 ms of processor time where
// scaling each pixel from its four samples took 8.
#include "kavro_render/frames/cpu_draw.h"

#include "kavro_core/buffers.h"

#include "by_rows.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kavro_render::frames {

namespace plan = kavro_render::plan;
using sources::Pixels;

namespace {

// Where each of a line of `n` samples, spaced `step` frame pixels apart from `first`, reads a line of the picture's
// `size` samples spread over [at, at + extent) of the frame: the two samples it mixes and the weight of the second,
// in 1/256, the edges held as the renderer's sampler holds them.
struct Taps {
    std::vector<std::uint32_t> a, b;
    std::vector<std::uint32_t> f;
};

Taps taps(std::size_t n, double first, double step, double at, double extent, std::uint32_t size) {
    Taps t;
    t.a.resize(n);
    t.b.resize(n);
    t.f.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        // The sample's centre in the picture's samples, whose centres lie half a sample in from its edges.
        const double u = (first + step * static_cast<double>(i) - at) / extent * size;
        const double s = std::clamp(u - 0.5, 0.0, static_cast<double>(size - 1));
        const auto a = static_cast<std::uint32_t>(s);
        t.a[i] = a;
        t.b[i] = std::min(a + 1, size - 1);
        t.f[i] = static_cast<std::uint32_t>(std::lround((s - a) * 256));
        if (t.f[i] == 256) {
            t.a[i] = t.b[i];
            t.f[i] = 0;
        }
    }
    return t;
}

// One plane scaled: `to` (`dw` × `dh`) from `from` (`sw` samples a row), by the column and row taps. Each row of
// `from` that a row of `to` reads is first scaled along the row, into the 16-bit sums of its two taps (at most
// 255 × 256), and kept while the next rows read it: a plane enlarged k times reads each of its rows for about k rows
// of `to`, and the rows of `to` are then straight mixes of two kept rows.
// `N` bytes make a sample (4 for RGBA pixels): `sw` and `dw` count bytes, the column taps samples.
template <std::size_t N = 1>
void scale_plane(const std::uint8_t* from, std::size_t sw, std::uint8_t* to, std::size_t dw, std::size_t dh,
                 const Taps& cols, const Taps& rows) {
    by_rows(dh, [&](std::size_t first, std::size_t end) {
        std::array<std::vector<std::uint16_t>, 2> kept{std::vector<std::uint16_t>(dw), std::vector<std::uint16_t>(dw)};
        std::array<std::int64_t, 2> which{-1, -1};
        // The row `r` of `from` scaled along the row, made in the slot that does not hold `keep`.
        const auto along = [&](std::uint32_t r, const std::uint16_t* keep) -> const std::uint16_t* {
            for (std::size_t i = 0; i < 2; ++i)
                if (which[i] == r) return kept[i].data();
            const std::size_t i = kept[0].data() == keep ? 1 : kept[1].data() == keep ? 0 : which[0] < which[1] ? 0 : 1;
            which[i] = r;
            const std::uint8_t* row = from + std::size_t{r} * sw;
            std::uint16_t* out = kept[i].data();
            for (std::size_t x = 0; x < dw / N; ++x) {
                const std::uint32_t fx = cols.f[x], gx = 256 - fx;
                const std::uint8_t* a = row + std::size_t{cols.a[x]} * N;
                const std::uint8_t* b = row + std::size_t{cols.b[x]} * N;
#if defined(__SSE2__)
                if constexpr (N == 4) {
                    // The four bytes of a pixel at once, in 16-bit lanes: each product and their sum stay below
                    // 65536, so the low halves the lanes keep are the whole values.
                    std::int32_t pa = 0, pb = 0;
                    std::memcpy(&pa, a, 4);
                    std::memcpy(&pb, b, 4);
                    const __m128i zero = _mm_setzero_si128();
                    const __m128i va = _mm_unpacklo_epi8(_mm_cvtsi32_si128(pa), zero);
                    const __m128i vb = _mm_unpacklo_epi8(_mm_cvtsi32_si128(pb), zero);
                    const __m128i sum =
                        _mm_add_epi16(_mm_mullo_epi16(va, _mm_set1_epi16(static_cast<std::int16_t>(gx))),
                                      _mm_mullo_epi16(vb, _mm_set1_epi16(static_cast<std::int16_t>(fx))));
                    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x * N), sum);
                    continue;
                }
#endif
                for (std::size_t c = 0; c < N; ++c) out[x * N + c] = static_cast<std::uint16_t>(a[c] * gx + b[c] * fx);
            }
            return out;
        };
        for (std::size_t y = first; y < end; ++y) {
            const std::uint16_t* __restrict top = along(rows.a[y], nullptr);
            const std::uint16_t* __restrict bottom = along(rows.b[y], top);
            const auto fy = static_cast<std::uint16_t>(rows.f[y]), gy = static_cast<std::uint16_t>(256 - fy);
            std::uint8_t* __restrict out = to + y * dw;
            // The length in a local: the stores through `out` could otherwise reach it.
            const std::size_t n = dw;
            for (std::size_t x = 0; x < n; ++x)
                out[x] = static_cast<std::uint8_t>(
                    (std::uint32_t{top[x]} * gy + std::uint32_t{bottom[x]} * fy + 32768) >> 16);
        }
    });
}

}  // namespace

std::optional<Pixels> zoom_into_frame(const Pixels& picture, const plan::Layer& layer, std::uint32_t w,
                                      std::uint32_t h) {
    const std::uint32_t sw = picture.width, sh = picture.height;
    const bool rgba = picture.format == Pixels::Format::Rgba;
    const std::size_t in_bytes = rgba ? std::size_t{sw} * sh * 4 : sources::yuv420_bytes(sw, sh);
    if (!picture.bytes || sw == 0 || sh == 0 || w == 0 || h == 0 || picture.origin || picture.bytes->size() < in_bytes)
        return std::nullopt;
    const auto& r = layer.picture;
    if (r.w < 0.75 * sw || r.h < 0.75 * sh) return std::nullopt;
    // Every byte is written: a recycled buffer spares fresh memory's page faults and zeroing at every frame.
    auto& buffers = kavro_core::buffers::pictures();
    const std::uint8_t* src = picture.bytes->data();
    // Luma (or each pixel) at each pixel's centre; chroma at the centre of each 2 × 2 block, in samples twice as wide.
    const Taps cols = taps(w, 0.5, 1, r.x, r.w, sw), rows = taps(h, 0.5, 1, r.y, r.h, sh);
    if (rgba) {
        std::vector<std::uint8_t> out = buffers.take(std::size_t{w} * h * 4);
        scale_plane<4>(src, std::size_t{sw} * 4, out.data(), std::size_t{w} * 4, h, cols, rows);
        return Pixels{Pixels::Format::Rgba, buffers.share(std::move(out)), w, h, std::nullopt};
    }
    std::vector<std::uint8_t> out = buffers.take(sources::yuv420_bytes(w, h));
    const std::uint32_t scw = (sw + 1) / 2, sch = (sh + 1) / 2, dcw = (w + 1) / 2, dch = (h + 1) / 2;
    scale_plane(src, sw, out.data(), w, h, cols, rows);
    const Taps chroma_cols = taps(dcw, 1, 2, r.x, r.w, scw), chroma_rows = taps(dch, 1, 2, r.y, r.h, sch);
    const std::size_t su = std::size_t{sw} * sh, du = std::size_t{w} * h;
    scale_plane(src + su, scw, out.data() + du, dcw, dch, chroma_cols, chroma_rows);
    scale_plane(src + su + std::size_t{scw} * sch, scw, out.data() + du + std::size_t{dcw} * dch, dcw, dch, chroma_cols,
                chroma_rows);
    return Pixels{Pixels::Format::Yuv420, buffers.share(std::move(out)), w, h, std::nullopt};
}

}  // namespace kavro_render::frames
