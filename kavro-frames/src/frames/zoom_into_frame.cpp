// A picture (4:2:0 planes or RGBA) scaled into the frame as its layer places it, sampled as the renderer samples it: a
// recording zoomed in to the frame's edges, or a clip or still the CPU scales. Every frame of a zoomed recording's
// export goes through these loops: a 1080p frame's planes zoomed 1.8 times take 1.5–2 ms of processor time in 16-bit
// lanes, where the vectorizer's 32-bit sums took 5, and its RGBA pixels 1.8–2.8 ms where they took 8–9
// (BM_ZoomIntoFrame1080p, on a loaded machine). With AVX2 the planes take 0.9–1.3 ms once the luma and chroma rows
// gather their samples by a shuffle, 1.4–1.7 before.
#include "kavro_render/frames/cpu_draw.h"

#include "kavro_core/buffers.h"
#include "kavro_render/gpu/renderer.h"

#include "by_rows.h"
#include "sampler.h"
#include "thread_keep.h"
#include "zoom_lanes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define KAVRO_WIDE_LANES 1
#include <immintrin.h>
#include <atomic>
#endif

namespace kavro_render::frames {

namespace plan = kavro_render::plan;
using kavro_render::gpu::LEAST_UNMIPPED;
using sources::Pixels;

namespace {

#if defined(KAVRO_WIDE_LANES)
std::atomic<bool> wide_off{false};

bool wide() {
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2 && !wide_off.load(std::memory_order_relaxed);
}
#endif

// The column taps of a row of `N`-byte samples laid out for scaling along it: each tap reads two samples side by side,
// the first at `at` (a tap held at the last sample reads the one before it at weight 0, which gives the same sum), and
// `weights` holds its two weights (summing to 256) once per byte of each sample: g × N then f × N. Empty when the
// row holds fewer than two samples.
template <std::size_t N>
struct RowTaps {
    std::vector<std::uint32_t> at;
    std::vector<std::uint16_t> weights;
    // Single-byte samples only: for each run of eight taps from a multiple of eight, the first byte of the sixteen
    // that hold all their samples (none when they lie further apart, or the sixteen pass the row's end) and where
    // in those sixteen each tap's two samples lie, so that one load and one shuffle gather the run's samples.
    std::vector<std::optional<std::uint32_t>> run_at;
    std::vector<std::array<std::uint8_t, 16>> run_bytes;
};

// The runs of eight taps of `pairs` gathered from one load each, for a row of `size` bytes.
void gathered_runs(RowTaps<1>& pairs, std::uint32_t size) {
    const std::size_t runs = pairs.at.size() / 8;
    pairs.run_at.assign(runs, std::nullopt);
    pairs.run_bytes.assign(runs, {});
    for (std::size_t r = 0; r < runs; ++r) {
        const std::uint32_t first = pairs.at[r * 8];
        if (std::size_t{first} + 16 > size || pairs.at[r * 8 + 7] + 1 - first >= 16) continue;
        for (std::size_t i = 0; i < 8; ++i) {
            const auto k = static_cast<std::uint8_t>(pairs.at[r * 8 + i] - first);
            pairs.run_bytes[r][2 * i] = k;
            pairs.run_bytes[r][2 * i + 1] = static_cast<std::uint8_t>(k + 1);
        }
        pairs.run_at[r] = first;
    }
}

template <std::size_t N>
RowTaps<N> row_taps(const Taps& cols, std::uint32_t size) {
    RowTaps<N> out;
    if (size < 2) return out;
    const std::size_t n = cols.a.size();
    out.at.resize(n);
    out.weights.resize(n * 2 * N);
    for (std::size_t i = 0; i < n; ++i) {
        // b is a + 1, or a itself with no weight on it.
        const bool last = cols.a[i] + 1 == size;
        out.at[i] = last ? cols.a[i] - 1 : cols.a[i];
        const auto f = static_cast<std::uint16_t>(last ? 256 : cols.f256[i]);
        std::fill_n(out.weights.begin() + static_cast<std::ptrdiff_t>(i * 2 * N), N,
                    static_cast<std::uint16_t>(256 - f));
        std::fill_n(out.weights.begin() + static_cast<std::ptrdiff_t>(i * 2 * N + N), N, f);
    }
    if constexpr (N == 1) gathered_runs(out, size);
    return out;
}

#if defined(KAVRO_WIDE_LANES)
// The same loops 32 bytes a step, for processors with AVX2 (chosen at run time: the build's baseline is SSE2). Each
// does as many steps as it can and returns where it stopped; the loops above go on from there.

// The two RGBA pixels from `a` and the two from `b` of a row, in one register.
inline __m128i pixel_pairs(const std::uint8_t* row, std::uint32_t a, std::uint32_t b) {
    const __m128i p = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + std::size_t{a} * 4));
    return _mm_castpd_si128(
        _mm_loadh_pd(_mm_castsi128_pd(p), reinterpret_cast<const double*>(row + std::size_t{b} * 4)));
}

// Four RGBA pixels a step: the pairs of pixels x and x + 2 in one register's halves and x + 1 and x + 3 in the
// other's, their weights gathered to match.
__attribute__((target("avx2"))) std::size_t along_rgba_wide(const std::uint8_t* row, const RowTaps<4>& pairs,
                                                            std::uint16_t* out, std::size_t n) {
    const __m256i zero = _mm256_setzero_si256();
    const std::uint16_t* w = pairs.weights.data();
    const auto two = [&](std::size_t i) { return pixel_pairs(row, pairs.at[i], pairs.at[i + 1]); };
    std::size_t x = 0;
    for (; x + 4 <= n; x += 4) {
        const __m256i p = _mm256_inserti128_si256(_mm256_castsi128_si256(two(x)), two(x + 2), 1);
        const __m256i w01 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w + x * 8));
        const __m256i w23 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w + x * 8 + 16));
        const __m256i m0 = _mm256_mullo_epi16(_mm256_unpacklo_epi8(p, zero), _mm256_permute2x128_si256(w01, w23, 0x20));
        const __m256i m1 = _mm256_mullo_epi16(_mm256_unpackhi_epi8(p, zero), _mm256_permute2x128_si256(w01, w23, 0x31));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x * 4),
                            _mm256_add_epi16(_mm256_unpacklo_epi64(m0, m1), _mm256_unpackhi_epi64(m0, m1)));
    }
    return x;
}

// Sixteen single-byte samples a step, two runs of eight taps each gathered from one load by a shuffle, then summed as
// the 16-byte loop sums them; stops at the first pair of runs not gathered so.
__attribute__((target("avx2"))) std::size_t along_bytes_wide(const std::uint8_t* row, const RowTaps<1>& pairs,
                                                             std::uint16_t* out, std::size_t n) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i half = _mm256_set1_epi32(32768);
    const __m256i top = _mm256_set1_epi16(static_cast<std::int16_t>(0x8000));
    const std::uint16_t* w = pairs.weights.data();
    const auto load = [](const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); };
    std::size_t x = 0;
    for (; x + 16 <= n; x += 16) {
        const auto& a = pairs.run_at[x / 8];
        const auto& b = pairs.run_at[x / 8 + 1];
        if (!a || !b) break;
        const __m256i bytes = _mm256_inserti128_si256(_mm256_castsi128_si256(load(row + *a)), load(row + *b), 1);
        const __m256i order = _mm256_inserti128_si256(_mm256_castsi128_si256(load(pairs.run_bytes[x / 8].data())),
                                                      load(pairs.run_bytes[x / 8 + 1].data()), 1);
        const __m256i p = _mm256_shuffle_epi8(bytes, order);
        // Each half holds one run: its first four taps' samples unpack low, its last four high.
        const __m256i w_low =
            _mm256_inserti128_si256(_mm256_castsi128_si256(load(w + x * 2)), load(w + (x + 8) * 2), 1);
        const __m256i w_high =
            _mm256_inserti128_si256(_mm256_castsi128_si256(load(w + (x + 4) * 2)), load(w + (x + 12) * 2), 1);
        const __m256i s0 = _mm256_madd_epi16(_mm256_unpacklo_epi8(p, zero), w_low);
        const __m256i s1 = _mm256_madd_epi16(_mm256_unpackhi_epi8(p, zero), w_high);
        _mm256_storeu_si256(
            reinterpret_cast<__m256i*>(out + x),
            _mm256_xor_si256(_mm256_packs_epi32(_mm256_sub_epi32(s0, half), _mm256_sub_epi32(s1, half)), top));
    }
    return x;
}

// Sixteen 16-bit sums of two kept rows mixed by the weights `g` and `f`, as `mix_rows` mixes them.
__attribute__((target("avx2"))) inline __m256i mixed16(const std::uint16_t* top, const std::uint16_t* bottom, __m256i g,
                                                       __m256i f) {
    const __m256i t = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(top));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bottom));
    const __m256i tl = _mm256_mullo_epi16(t, g), bl = _mm256_mullo_epi16(b, f);
    const __m256i low = _mm256_add_epi16(tl, bl);
    const __m256i carry = _mm256_srli_epi16(
        _mm256_or_si256(_mm256_and_si256(tl, bl), _mm256_andnot_si256(low, _mm256_or_si256(tl, bl))), 15);
    const __m256i high = _mm256_add_epi16(_mm256_mulhi_epu16(t, g), _mm256_mulhi_epu16(b, f));
    return _mm256_add_epi16(high, _mm256_add_epi16(carry, _mm256_srli_epi16(low, 15)));
}

// Thirty-two bytes a step, as `mix_rows` works sixteen.
__attribute__((target("avx2"))) std::size_t mix_rows_wide(const std::uint16_t* __restrict top,
                                                          const std::uint16_t* __restrict bottom, std::uint32_t fy,
                                                          std::uint8_t* __restrict out, std::size_t n) {
    const __m256i g = _mm256_set1_epi16(static_cast<std::int16_t>(256 - fy));
    const __m256i f = _mm256_set1_epi16(static_cast<std::int16_t>(fy));
    std::size_t x = 0;
    for (; x + 32 <= n; x += 32)
        // The pack works within each 128-bit half: the quarters are put back in order.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x),
                            _mm256_permute4x64_epi64(_mm256_packus_epi16(mixed16(top + x, bottom + x, g, f),
                                                                         mixed16(top + x + 16, bottom + x + 16, g, f)),
                                                     0xD8));
    return x;
}
#endif

// A row of `N`-byte samples scaled along it into `n` samples of 16-bit sums of their two taps (at most 255 × 256).
template <std::size_t N>
void along_row(const std::uint8_t* row, const Taps& cols, const RowTaps<N>& pairs, std::uint16_t* out, std::size_t n) {
    std::size_t x = 0;
#if defined(__SSE2__)
    if (!pairs.at.empty()) {
        const __m128i zero = _mm_setzero_si128();
        const std::uint16_t* w = pairs.weights.data();
        if constexpr (N == 4) {
#if defined(KAVRO_WIDE_LANES)
            if (wide()) x = along_rgba_wide(row, pairs, out, n);
#endif
            // Two pixels a step: each tap's two neighbouring pixels in one 8-byte load, the products in 16-bit lanes
            // (below 65536, so the lanes keep them whole), the first pixel's products added to the second's.
            for (; x + 2 <= n; x += 2) {
                __m128i p = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + std::size_t{pairs.at[x]} * 4));
                p = _mm_castpd_si128(_mm_loadh_pd(
                    _mm_castsi128_pd(p), reinterpret_cast<const double*>(row + std::size_t{pairs.at[x + 1]} * 4)));
                const __m128i m0 = _mm_mullo_epi16(_mm_unpacklo_epi8(p, zero),
                                                   _mm_loadu_si128(reinterpret_cast<const __m128i*>(w + x * 8)));
                const __m128i m1 = _mm_mullo_epi16(_mm_unpackhi_epi8(p, zero),
                                                   _mm_loadu_si128(reinterpret_cast<const __m128i*>(w + x * 8 + 8)));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x * 4),
                                 _mm_add_epi16(_mm_unpacklo_epi64(m0, m1), _mm_unpackhi_epi64(m0, m1)));
            }
        } else if constexpr (N == 1) {
            // Eight samples a step: each tap's two neighbouring bytes in one 16-bit load, multiplied by its two
            // weights and added in 32 bits (`madd`), then narrowed to 16 through a signed pack of the sums less
            // 32768, which all fit, and that half added back.
#if defined(KAVRO_WIDE_LANES)
            if (wide()) x = along_bytes_wide(row, pairs, out, n);
#endif
            const __m128i half = _mm_set1_epi32(32768);
            const __m128i top = _mm_set1_epi16(static_cast<std::int16_t>(0x8000));
            const auto two = [&](std::size_t i) {
                std::uint16_t v;
                std::memcpy(&v, row + pairs.at[i], 2);
                return static_cast<int>(v);
            };
            for (; x + 8 <= n; x += 8) {
                __m128i p = _mm_cvtsi32_si128(two(x));
                p = _mm_insert_epi16(p, two(x + 1), 1);
                p = _mm_insert_epi16(p, two(x + 2), 2);
                p = _mm_insert_epi16(p, two(x + 3), 3);
                p = _mm_insert_epi16(p, two(x + 4), 4);
                p = _mm_insert_epi16(p, two(x + 5), 5);
                p = _mm_insert_epi16(p, two(x + 6), 6);
                p = _mm_insert_epi16(p, two(x + 7), 7);
                const __m128i s0 = _mm_madd_epi16(_mm_unpacklo_epi8(p, zero),
                                                  _mm_loadu_si128(reinterpret_cast<const __m128i*>(w + x * 2)));
                const __m128i s1 = _mm_madd_epi16(_mm_unpackhi_epi8(p, zero),
                                                  _mm_loadu_si128(reinterpret_cast<const __m128i*>(w + (x + 4) * 2)));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x),
                                 _mm_xor_si128(_mm_packs_epi32(_mm_sub_epi32(s0, half), _mm_sub_epi32(s1, half)), top));
            }
        }
    }
#endif
    for (; x < n; ++x) {
        const std::uint32_t fx = cols.f256[x], gx = 256 - fx;
        const std::uint8_t* a = row + std::size_t{cols.a[x]} * N;
        const std::uint8_t* b = row + std::size_t{cols.b[x]} * N;
        for (std::size_t c = 0; c < N; ++c) out[x * N + c] = static_cast<std::uint16_t>(a[c] * gx + b[c] * fx);
    }
}

// A row of `to` mixed from the two kept rows it reads: (top · (256 − fy) + bottom · fy + 32768) >> 16 for each byte.
void mix_rows(const std::uint16_t* __restrict top, const std::uint16_t* __restrict bottom, std::uint32_t fy,
              std::uint8_t* __restrict out, std::size_t n) {
    const std::uint32_t gy = 256 - fy;
    std::size_t x = 0;
#if defined(KAVRO_WIDE_LANES)
    if (wide()) x = mix_rows_wide(top, bottom, fy, out, n);
#endif
#if defined(__SSE2__)
    // Sixteen bytes a step in 16-bit lanes: each product's low and high halves (`mullo`, `mulhi`), the low halves
    // added with their carry and the rounding half, the high halves then taking both carries.
    const __m128i g = _mm_set1_epi16(static_cast<std::int16_t>(gy)), f = _mm_set1_epi16(static_cast<std::int16_t>(fy));
    const auto eight = [&](std::size_t i) {
        const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + i));
        const __m128i tl = _mm_mullo_epi16(t, g), bl = _mm_mullo_epi16(b, f);
        const __m128i low = _mm_add_epi16(tl, bl);
        const __m128i carry =
            _mm_srli_epi16(_mm_or_si128(_mm_and_si128(tl, bl), _mm_andnot_si128(low, _mm_or_si128(tl, bl))), 15);
        const __m128i high = _mm_add_epi16(_mm_mulhi_epu16(t, g), _mm_mulhi_epu16(b, f));
        return _mm_add_epi16(high, _mm_add_epi16(carry, _mm_srli_epi16(low, 15)));
    };
    for (; x + 16 <= n; x += 16)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(eight(x), eight(x + 8)));
#endif
    for (; x < n; ++x)
        out[x] = static_cast<std::uint8_t>((std::uint32_t{top[x]} * gy + std::uint32_t{bottom[x]} * fy + 32768) >> 16);
}

// One plane scaled: `to` (`dw` × `dh`) from `from` (`sw` samples a row), by the column and row taps. Each row of
// `from` that a row of `to` reads is first scaled along the row, into the 16-bit sums of its two taps (at most
// 255 × 256), and kept while the next rows read it: a plane enlarged k times reads each of its rows for about k rows
// of `to`, and the rows of `to` are then straight mixes of two kept rows.
// `N` bytes make a sample (4 for RGBA pixels): `sw` and `dw` count bytes, the column taps samples.
template <std::size_t N = 1>
void scale_plane(const std::uint8_t* from, std::size_t sw, std::uint8_t* to, std::size_t dw, std::size_t dh,
                 const Taps& cols, const Taps& rows) {
    const RowTaps<N> pairs = row_taps<N>(cols, static_cast<std::uint32_t>(sw / N));
    by_rows(dh, [&](std::size_t first, std::size_t end) {
        std::array<std::vector<std::uint16_t>, 2> kept{std::vector<std::uint16_t>(dw), std::vector<std::uint16_t>(dw)};
        std::array<std::int64_t, 2> which{-1, -1};
        // The row `r` of `from` scaled along the row, made in the slot that does not hold `keep`.
        const auto along = [&](std::uint32_t r, const std::uint16_t* keep) -> const std::uint16_t* {
            for (std::size_t i = 0; i < 2; ++i)
                if (which[i] == r) return kept[i].data();
            const std::size_t i = kept[0].data() == keep ? 1 : kept[1].data() == keep ? 0 : which[0] < which[1] ? 0 : 1;
            which[i] = r;
            along_row<N>(from + std::size_t{r} * sw, cols, pairs, kept[i].data(), dw / N);
            return kept[i].data();
        };
        for (std::size_t y = first; y < end; ++y) {
            const std::uint16_t* top = along(rows.a[y], nullptr);
            const std::uint16_t* bottom = along(rows.b[y], top);
            mix_rows(top, bottom, rows.f256[y], to + y * dw, dw);
        }
    });
}

}  // namespace

void zoom_lanes_wide(bool on) {
#if defined(KAVRO_WIDE_LANES)
    wide_off.store(!on, std::memory_order_relaxed);
#else
    (void)on;
#endif
}

namespace {

// A picture's samples, one level of the chain the renderer makes of it: 4:2:0 planes or RGBA pixels.
struct Level {
    std::vector<std::uint8_t> bytes;
    std::uint32_t w = 0, h = 0;
};

// A level's samples read where they lie: the picture's own bytes or a level made of them.
struct Texels {
    const std::uint8_t* bytes = nullptr;
    std::uint32_t w = 0, h = 0;
    bool rgba = false;
};

Texels texels_of(const Level& level, bool rgba) { return {level.bytes.data(), level.w, level.h, rgba}; }

std::uint32_t chroma(std::uint32_t n) { return (n + 1) / 2; }

std::size_t level_bytes(bool rgba, std::uint32_t w, std::uint32_t h) {
    return rgba ? std::size_t{w} * h * 4 : sources::yuv420_bytes(w, h);
}

// The chroma plane `k` (0 for Cb, 1 for Cr) of a `w` × `h` 4:2:0 picture laid out in `bytes`.
template <class Byte>
Byte* chroma_plane(Byte* bytes, std::uint32_t w, std::uint32_t h, std::size_t k) {
    return bytes + std::size_t{w} * h + k * std::size_t{chroma(w)} * chroma(h);
}

// The picture sampled into a frame laid out alike, `s.w` × `s.h` (its frame): each pixel its bilinear sample at the
// pixel's centre, the chroma of each 2 × 2 block at the block's centre.
void sample_into(const Texels& from, std::uint8_t* out, const Sampling& s) {
    const Taps cols = columns(s, from.w), lines = rows(s, from.h);
    if (from.rgba) {
        scale_plane<4>(from.bytes, std::size_t{from.w} * 4, out, std::size_t{s.w} * 4, s.h, cols, lines);
        return;
    }
    scale_plane(from.bytes, from.w, out, s.w, s.h, cols, lines);
    const Sampling blocks = s.chroma();
    const std::uint32_t scw = chroma(from.w);
    const Taps chroma_cols = columns(blocks, scw), chroma_rows = rows(blocks, chroma(from.h));
    for (std::size_t k = 0; k < 2; ++k)
        scale_plane(chroma_plane(from.bytes, from.w, from.h, k), scw, chroma_plane(out, s.w, s.h, k), blocks.w,
                    blocks.h, chroma_cols, chroma_rows);
}

// The next level of the chain after one `w` × `h`: half its size (at least one sample), each sample the bilinear
// sample of the level before at its centre, as the renderer's level pass takes it (a 2 × 2 mean where the sizes are
// even). The chroma planes are halved alike.
Level halved(const Texels& from) {
    Level next;
    next.w = std::max(from.w / 2, 1u);
    next.h = std::max(from.h / 2, 1u);
    next.bytes.resize(level_bytes(from.rgba, next.w, next.h));
    const Sampling whole{rects::Rect{0, 0, double(next.w), double(next.h)}, next.w, next.h};
    if (from.rgba) {
        sample_into(from, next.bytes.data(), whole);
        return next;
    }
    scale_plane(from.bytes, from.w, next.bytes.data(), next.w, next.h, columns(whole, from.w), rows(whole, from.h));
    // The halved chroma: the chroma planes' own halving, not the luma's size's.
    const std::uint32_t dcw = chroma(next.w), dch = chroma(next.h);
    const Sampling blocks{rects::Rect{0, 0, double(dcw), double(dch)}, dcw, dch};
    const Taps cols = columns(blocks, chroma(from.w)), lines = rows(blocks, chroma(from.h));
    for (std::size_t k = 0; k < 2; ++k)
        scale_plane(chroma_plane(from.bytes, from.w, from.h, k), chroma(from.w),
                    chroma_plane(next.bytes.data(), next.w, next.h, k), dcw, dch, cols, lines);
    return next;
}

// One plane of a level read through the taps of the samples drawn from it.
struct PlaneRead {
    const std::uint8_t* bytes;
    std::size_t row;  // samples a row
    Taps cols, rows;
};

// A plane of `w` × `h` samples being written.
struct PlaneWrite {
    std::uint8_t* bytes;
    std::size_t w, h;
};

// One plane of `N`-byte samples drawn from two levels at once: each sample the bilinear sample of the finer level
// and of the coarser, each by its own taps, mixed by `f` of 256 and rounded once, as the sampler mixes two levels'
// samples before the frame keeps them in bytes.
template <std::size_t N = 1>
void mix_planes(const PlaneRead& fine, const PlaneRead& coarse, std::uint32_t f, const PlaneWrite& to) {
    const std::uint64_t g = 256 - f;
    by_rows(to.h, [&](std::size_t first, std::size_t end) {
        for (std::size_t y = first; y < end; ++y) {
            const std::uint8_t* fa = fine.bytes + std::size_t{fine.rows.a[y]} * fine.row * N;
            const std::uint8_t* fb = fine.bytes + std::size_t{fine.rows.b[y]} * fine.row * N;
            const std::uint8_t* ca = coarse.bytes + std::size_t{coarse.rows.a[y]} * coarse.row * N;
            const std::uint8_t* cb = coarse.bytes + std::size_t{coarse.rows.b[y]} * coarse.row * N;
            const std::uint32_t ffy = fine.rows.f256[y], fgy = 256 - ffy, cfy = coarse.rows.f256[y], cgy = 256 - cfy;
            std::uint8_t* out = to.bytes + y * to.w * N;
            for (std::size_t x = 0; x < to.w; ++x) {
                const std::size_t f0 = std::size_t{fine.cols.a[x]} * N, f1 = std::size_t{fine.cols.b[x]} * N;
                const std::size_t c0 = std::size_t{coarse.cols.a[x]} * N, c1 = std::size_t{coarse.cols.b[x]} * N;
                const std::uint32_t ffx = fine.cols.f256[x], fgx = 256 - ffx, cfx = coarse.cols.f256[x],
                                    cgx = 256 - cfx;
                for (std::size_t c = 0; c < N; ++c) {
                    const std::uint64_t a =
                        (fa[f0 + c] * fgx + fa[f1 + c] * ffx) * fgy + (fb[f0 + c] * fgx + fb[f1 + c] * ffx) * ffy;
                    const std::uint64_t b =
                        (ca[c0 + c] * cgx + ca[c1 + c] * cfx) * cgy + (cb[c0 + c] * cgx + cb[c1 + c] * cfx) * cfy;
                    out[x * N + c] = static_cast<std::uint8_t>((a * g + b * f + (1u << 23)) >> 24);
                }
            }
        }
    });
}

// Two levels of a picture (`fine`, then the level after it, `coarse`) sampled into the frame as `sample_into`
// samples one, mixed by `f` of 256.
void sample_two_into(const Texels& fine, const Texels& coarse, std::uint32_t f, std::uint8_t* out, const Sampling& s) {
    const auto read = [](const std::uint8_t* bytes, std::uint32_t w, std::uint32_t h, const Sampling& at) {
        return PlaneRead{bytes, w, columns(at, w), rows(at, h)};
    };
    if (fine.rgba) {
        mix_planes<4>(read(fine.bytes, fine.w, fine.h, s), read(coarse.bytes, coarse.w, coarse.h, s), f,
                      {out, s.w, s.h});
        return;
    }
    mix_planes(read(fine.bytes, fine.w, fine.h, s), read(coarse.bytes, coarse.w, coarse.h, s), f, {out, s.w, s.h});
    const Sampling blocks = s.chroma();
    for (std::size_t k = 0; k < 2; ++k)
        mix_planes(read(chroma_plane(fine.bytes, fine.w, fine.h, k), chroma(fine.w), chroma(fine.h), blocks),
                   read(chroma_plane(coarse.bytes, coarse.w, coarse.h, k), chroma(coarse.w), chroma(coarse.h), blocks),
                   f, {chroma_plane(out, s.w, s.h, k), blocks.w, blocks.h});
}

// The level of detail the software device's sampler takes for a shrink of `rho` (the picture's texels a frame pixel
// spans, > 1): half the log2 of its square, the log2 worked out as the exponent plus the mantissa less one, which is
// exact at powers of two and up to 0.086 less between (0.68 where log2 gives 0.74, a 0.6 × shrink). A level of
// detail from log2 itself mixes the two levels by that much more, up to four codes off where the picture is sharp.
double level_of_detail(double rho) {
    int exponent = 0;
    const double mantissa = 2 * std::frexp(rho * rho, &exponent);
    return 0.5 * ((exponent - 1) + (mantissa - 1));
}

// A frame laid out as `sample_into` lays it (`rgba`, else 4:2:0) mirrored in place, across where `across` says and
// down where `down` says: a frame of even sides, so that each 2 × 2 block of chroma goes to a block.
void mirror(std::vector<std::uint8_t>& bytes, bool rgba, std::uint32_t w, std::uint32_t h, bool across, bool down) {
    const auto plane = [&](std::uint8_t* at, std::size_t cols, std::size_t lines) {
        const std::size_t row_bytes = cols * (rgba ? 4 : 1);
        const auto reverse = [&](std::uint8_t* row) {
            if (!rgba) {
                std::reverse(row, row + cols);
                return;
            }
            for (std::size_t a = 0, b = cols - 1; a < b; ++a, --b) {
                std::uint32_t pa = 0, pb = 0;
                std::memcpy(&pa, row + a * 4, 4);
                std::memcpy(&pb, row + b * 4, 4);
                std::memcpy(row + a * 4, &pb, 4);
                std::memcpy(row + b * 4, &pa, 4);
            }
        };
        // Down, each row of the upper half trades places with its mirror: both are then reversed across.
        by_rows(down ? (lines + 1) / 2 : lines, [&](std::size_t first, std::size_t end) {
            for (std::size_t y = first; y < end; ++y) {
                std::uint8_t* row = at + y * row_bytes;
                std::uint8_t* other = down ? at + (lines - 1 - y) * row_bytes : row;
                if (other != row) std::swap_ranges(row, row + row_bytes, other);
                if (!across) continue;
                reverse(row);
                if (other != row) reverse(other);
            }
        });
    };
    plane(bytes.data(), w, h);
    if (rgba) return;
    for (std::size_t k = 0; k < 2; ++k) plane(chroma_plane(bytes.data(), w, h, k), chroma(w), chroma(h));
}

// The halved levels of the last picture that serves many frames (a still) this thread drew smaller, finest first:
// a photo in its slow zoom drawn smaller than it is reads the same levels at every frame, made once. Kept while the
// picture is held elsewhere: a picture let go gives no levels again.
std::vector<Level>& kept_levels(const Pixels& picture) {
    struct LevelsOf {
        MadeOf picture;
        Pixels::Format format = Pixels::Format::Rgba;
        std::uint32_t w = 0, h = 0;
        bool operator==(const LevelsOf&) const = default;
        [[nodiscard]] bool gone() const { return picture.gone(); }
    };
    thread_local ThreadKeep<LevelsOf, std::vector<Level>, 1> kept;
    return *kept.of(LevelsOf{MadeOf(picture.bytes), picture.format, picture.width, picture.height},
                    [] { return std::vector<Level>{}; });
}

}  // namespace

std::optional<Pixels> zoom_into_frame(const Pixels& picture, const plan::Layer& layer, std::uint32_t w, std::uint32_t h,
                                      Levels levels, Serves serves) {
    const std::uint32_t sw = picture.width, sh = picture.height;
    const bool rgba = picture.format == Pixels::Format::Rgba;
    const std::size_t in_bytes = level_bytes(rgba, sw, sh);
    if (!picture.bytes || sw == 0 || sh == 0 || w == 0 || h == 0 || picture.origin || picture.bytes->size() < in_bytes)
        return std::nullopt;
    const auto [across, down] = layer.flip;
    if ((across && w % 2 != 0) || (down && h % 2 != 0)) return std::nullopt;
    // A flipped picture is sampled as it is into its rectangle mirrored about the frame's centre, and that frame then
    // mirrored: each pixel reads what the renderer reads at the pixel mirrored about the layer's centre.
    rects::Rect r = layer.picture;
    if (across) r.x = w - r.x - r.w;
    if (down) r.y = h - r.y - r.h;
    // The renderer gives a picture its halved levels when it is drawn narrower than it decides by; a picture only
    // flattened is drawn from its full size alone, which the scaling here does not sample so.
    const bool mipped = levels == Levels::Chain ? r.w < sw || r.h < sh : r.w < LEAST_UNMIPPED * sw;
    if (!(r.w > 0) || !(r.h > 0) || (!mipped && r.h < LEAST_UNMIPPED * sh)) return std::nullopt;
    // Every byte is written: a recycled buffer spares fresh memory's page faults and zeroing at every frame.
    auto& buffers = kavro_core::buffers::pictures();
    std::vector<std::uint8_t> out = buffers.take(level_bytes(rgba, w, h));
    const Sampling into{r, w, h};
    const Texels whole{picture.bytes->data(), sw, sh, rgba};
    if (!mipped) {
        sample_into(whole, out.data(), into);
    } else {
        const double detail = level_of_detail(std::max(sw / r.w, sh / r.h));
        const auto below = static_cast<std::uint32_t>(std::floor(detail));
        const auto f = static_cast<std::uint32_t>(std::lround((detail - below) * 256));
        const std::uint32_t first = f == 256 ? below + 1 : below;
        // The levels the renderer makes of the picture, down to the coarser one read: level k halved from the one
        // before, level 0 the picture itself. A moved level keeps its bytes where they are.
        std::vector<Level> own;
        std::vector<Level>& chain = serves == Serves::Frames ? kept_levels(picture) : own;
        const auto level = [&](std::uint32_t k) {
            while (chain.size() < k) chain.push_back(halved(chain.empty() ? whole : texels_of(chain.back(), rgba)));
            return k == 0 ? whole : texels_of(chain[k - 1], rgba);
        };
        if (f == 0 || f == 256) {
            sample_into(level(first), out.data(), into);
        } else {
            const Texels coarse = level(first + 1);
            sample_two_into(level(first), coarse, f, out.data(), into);
        }
    }
    if (across || down) mirror(out, rgba, w, h, across, down);
    return Pixels{rgba ? Pixels::Format::Rgba : Pixels::Format::Yuv420, buffers.share(std::move(out)), w, h,
                  std::nullopt};
}

}  // namespace kavro_render::frames
