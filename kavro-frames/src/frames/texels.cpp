// A 4:2:0 picture's colours clamped into RGB as the renderer's texels are, and mixes of planes, in 16-bit whole
// numbers: eight blocks of 2 × 2 pixels a step in SSE2, the same sums one block at a time for the rest. A 1080p test
// pattern of saturated bars (nearly every block beyond RGB) is clamped in about 1 ms on one core.
#include "texels.h"

#include "kavro_core/buffers.h"

#include "by_rows.h"
#include "code_weights.h"

#include <algorithm>
#include <array>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define KAVRO_TEXELS_WIDE 1
#include <immintrin.h>
#endif

namespace kavro_render::frames {

using sources::Pixels;

namespace {

// The conversions of a space in whole numbers. A colour's levels are kept in 1/16 of a level (Q4), its luma in 1/128
// (Q7): a code less its centre, shifted up by 7 bits, times a weight in 1/8192 (`mulhi`, the top 16 bits of the
// product) gives levels in Q4; a clamped level shifted up by 3 bits times a weight in 1/65536 gives Q7.
struct TexelMath {
    std::int16_t y0 = 16;                             // the luma code of black
    std::int16_t ky = 0;                              // levels per luma code, in 1/8192
    std::int16_t krv = 0, kgu = 0, kgv = 0, kbu = 0;  // levels of R, G, B per chroma code, in 1/8192
    std::uint16_t kr = 0, kg = 0, kb = 0;             // the luma weights, in 1/65536
    std::uint16_t kyc = 0;                            // luma codes per level, in 1/32768
    std::int16_t kcb = 0, kcr = 0;                    // chroma codes per level of B − Y' and R − Y', in 1/32768
    bool take_up = true;                              // the chroma takes up the rounding of the luma codes

    TexelMath(const kavro_media::yuv::Space& space, Feeds feeds) : take_up(feeds == Feeds::Sampled) {
        const kavro_media::yuv::Conversion c(space);
        const auto black = c.to_codes(0, 0, 0);
        const auto fixed = [](double v, double one) {
            return static_cast<std::int16_t>(std::clamp<long>(std::lround(v * one), -32768, 32767));
        };
        const auto ufixed = [](double v, double one) {
            return static_cast<std::uint16_t>(std::clamp<long>(std::lround(v * one), 0, 65535));
        };
        const LevelWeights levels = level_weights(space);
        y0 = static_cast<std::int16_t>(levels.y0);
        ky = fixed(levels.ky, 8192);
        kgu = fixed(levels.kgu, 8192);
        kbu = fixed(levels.kbu, 8192);
        krv = fixed(levels.krv, 8192);
        kgv = fixed(levels.kgv, 8192);
        const double per_level = (c.to_codes(100, 100, 100)[0] - black[0]) / 100.0;
        const double wr = (c.to_codes(100, 0, 0)[0] - black[0]) / (100 * per_level);
        const double wb = (c.to_codes(0, 0, 100)[0] - black[0]) / (100 * per_level);
        kr = ufixed(wr, 65536);
        kb = ufixed(wb, 65536);
        kg = ufixed(1 - wr - wb, 65536);
        kyc = fixed(per_level, 32768);
        kcb = fixed((c.to_codes(0, 0, 100)[1] - black[1]) / (100 * (1 - wb)), 32768);
        kcr = fixed((c.to_codes(100, 0, 0)[2] - black[2]) / (100 * (1 - wr)), 32768);
    }
};

// SSE2's 16-bit products' top halves, for the one-block sums to match the eight-block ones.
inline std::int32_t mulhi(std::int32_t a, std::int32_t b) { return (a * b) >> 16; }
inline std::int32_t mulhi_u(std::uint32_t a, std::uint32_t b) { return static_cast<std::int32_t>((a * b) >> 16); }

// Half a level (in Q4) past either end of the cube reads as out of it; 255 levels in Q4.
constexpr std::int32_t SLACK = 8, TOP = 255 * 16;

// SSE2's saturating 16-bit difference.
inline std::int32_t subs(std::int32_t a, std::int32_t b) { return std::clamp(a - b, -32768, 32767); }

// The block of chroma (cb, cr) whose `n` pixels' luma codes `ys` point at, clamped into RGB: each pixel out of it
// moves its luma by what the clamp moves its colour's luma, and the block's chroma moves by the mean of what it
// moves its pixels' colour differences. A pixel within RGB moves nothing, and keeps its code exactly.
void clamp_block(const TexelMath& m, std::array<std::uint8_t*, 4> ys, std::size_t n, std::uint8_t& cb,
                 std::uint8_t& cr) {
    const std::int32_t u7 = (cb - 128) * 128, v7 = (cr - 128) * 128;
    const std::int32_t off_r = mulhi(v7, m.krv), off_g = mulhi(u7, m.kgu) + mulhi(v7, m.kgv), off_b = mulhi(u7, m.kbu);
    std::int32_t sum_b = 0, sum_r = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::int32_t l = mulhi((*ys[i] - m.y0) * 128, m.ky);
        const std::int32_t r = l + off_r, g = l + off_g, b = l + off_b;
        bool out = false;
        for (const std::int32_t c : {r, g, b}) out = out || c < -SLACK || c > TOP + SLACK;
        if (!out) continue;
        const std::int32_t rc = std::clamp(r, 0, TOP), gc = std::clamp(g, 0, TOP), bc = std::clamp(b, 0, TOP);
        const std::int32_t l7 = mulhi_u(rc * 8, m.kr) + mulhi_u(gc * 8, m.kg) + mulhi_u(bc * 8, m.kb);
        // What the clamp moves the luma by, in 1/64 of a level; a colour difference moves by what it moves the colour
        // less that, or, where it clamps the colour (blue for Cb, red for Cr) and the codes are sampled into the frame,
        // less what the luma's code moves it once rounded, so that the chroma takes up the luma's rounding: a flat
        // colour clamped to the cube's edge then stays on it, where it came up to 1.8 levels inside. A mix rounds the
        // luma afresh, and the chroma taking up this rounding there would move the mixed colour off the renderer's;
        // codes that are the frame's texel for pixel are those the export makes of the renderer's frame without it.
        const std::int32_t moved = (l7 >> 1) - l * 4;
        *ys[i] = static_cast<std::uint8_t>(std::clamp((*ys[i] * 32 + mulhi(moved, m.kyc) + 16) >> 5, 0, 255));
        const std::int32_t rounded = m.take_up ? (mulhi((*ys[i] - m.y0) * 128, m.ky) - l) * 4 : moved;
        sum_b += subs((bc - b) * 4, bc != b ? rounded : moved);
        sum_r += subs((rc - r) * 4, rc != r ? rounded : moved);
    }
    // The means, rounded down as the eight-block sums' shift rounds them.
    const auto mean = [&](std::int32_t sum) {
        const auto d = static_cast<std::int32_t>(n);
        return sum >= 0 ? sum / d : -((-sum + d - 1) / d);
    };
    cb = static_cast<std::uint8_t>(std::clamp((cb * 32 + mulhi(mean(sum_b), m.kcb) + 16) >> 5, 0, 255));
    cr = static_cast<std::uint8_t>(std::clamp((cr * 32 + mulhi(mean(sum_r), m.kcr) + 16) >> 5, 0, 255));
}

#if defined(__SSE2__)
// Eight pixels' luma codes (16-bit lanes), clamped into RGB by their blocks' colour offsets (each twice, Q4), as
// `clamp_block` clamps them: the codes, and what the clamp moves the pixels' colour differences by, summed over pairs
// of pixels (32-bit lanes, 1/64 of a level).
struct Eight {
    __m128i luma, sum_b, sum_r;
};

inline Eight clamp_eight(const TexelMath& m, __m128i codes, __m128i off_r, __m128i off_g, __m128i off_b) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i l =
        _mm_mulhi_epi16(_mm_slli_epi16(_mm_sub_epi16(codes, _mm_set1_epi16(m.y0)), 7), _mm_set1_epi16(m.ky));
    const __m128i r = _mm_add_epi16(l, off_r), g = _mm_add_epi16(l, off_g), b = _mm_add_epi16(l, off_b);
    // Out of the cube by more than the slack: above it, or below it (a negative sum reads as a large one).
    const __m128i slack = _mm_set1_epi16(SLACK), span = _mm_set1_epi16(TOP + 2 * SLACK);
    const __m128i in = _mm_cmpeq_epi16(_mm_or_si128(_mm_or_si128(_mm_subs_epu16(_mm_add_epi16(r, slack), span),
                                                                 _mm_subs_epu16(_mm_add_epi16(g, slack), span)),
                                                    _mm_subs_epu16(_mm_add_epi16(b, slack), span)),
                                       zero);
    const __m128i top = _mm_set1_epi16(TOP);
    const __m128i rc = _mm_min_epi16(_mm_max_epi16(r, zero), top), gc = _mm_min_epi16(_mm_max_epi16(g, zero), top),
                  bc = _mm_min_epi16(_mm_max_epi16(b, zero), top);
    const __m128i l7 =
        _mm_add_epi16(_mm_add_epi16(_mm_mulhi_epu16(_mm_slli_epi16(rc, 3), _mm_set1_epi16(std::int16_t(m.kr))),
                                    _mm_mulhi_epu16(_mm_slli_epi16(gc, 3), _mm_set1_epi16(std::int16_t(m.kg)))),
                      _mm_mulhi_epu16(_mm_slli_epi16(bc, 3), _mm_set1_epi16(std::int16_t(m.kb))));
    const __m128i moved = _mm_sub_epi16(_mm_srli_epi16(l7, 1), _mm_slli_epi16(l, 2));
    const __m128i made = _mm_srai_epi16(
        _mm_add_epi16(_mm_add_epi16(_mm_slli_epi16(codes, 5), _mm_mulhi_epi16(moved, _mm_set1_epi16(m.kyc))),
                      _mm_set1_epi16(16)),
        5);
    const __m128i luma = _mm_or_si128(
        _mm_and_si128(in, codes), _mm_andnot_si128(in, _mm_min_epi16(_mm_max_epi16(made, zero), _mm_set1_epi16(255))));
    // What the luma's rounded code moves the colour by, which the chroma takes up where the colour was clamped, as
    // `clamp_block` works it.
    const __m128i rounded =
        m.take_up
            ? _mm_slli_epi16(_mm_sub_epi16(_mm_mulhi_epi16(_mm_slli_epi16(_mm_sub_epi16(luma, _mm_set1_epi16(m.y0)), 7),
                                                           _mm_set1_epi16(m.ky)),
                                           l),
                             2)
            : moved;
    const __m128i ones = _mm_set1_epi16(1);
    const auto shift = [&](__m128i clamped, __m128i level) {
        // Rounded where the clamp moved this colour, else as the clamp moved the luma.
        const __m128i kept = _mm_cmpeq_epi16(clamped, level);
        const __m128i by = _mm_or_si128(_mm_and_si128(kept, moved), _mm_andnot_si128(kept, rounded));
        return _mm_madd_epi16(
            _mm_andnot_si128(in, _mm_subs_epi16(_mm_slli_epi16(_mm_sub_epi16(clamped, level), 2), by)), ones);
    };
    return {luma, shift(bc, b), shift(rc, r)};
}

// The chroma of eight blocks moved by their pixels' sums over the two rows (four blocks a register, 1/64 of a level
// times four).
inline __m128i chroma_of(__m128i codes, __m128i low, __m128i high, std::int16_t k) {
    const __m128i mean = _mm_packs_epi32(_mm_srai_epi32(low, 2), _mm_srai_epi32(high, 2));
    return _mm_srai_epi16(
        _mm_add_epi16(_mm_add_epi16(_mm_slli_epi16(codes, 5), _mm_mulhi_epi16(mean, _mm_set1_epi16(k))),
                      _mm_set1_epi16(16)),
        5);
}

// Eight blocks a step along a row of blocks; returns the blocks done.
std::size_t clamp_row_sse2(const TexelMath& m, const std::array<const std::uint8_t*, 4>& in,
                           const std::array<std::uint8_t*, 4>& out, std::size_t blocks) {
    const __m128i zero = _mm_setzero_si128(), centre = _mm_set1_epi16(128);
    std::size_t x = 0;
    for (; x + 8 <= blocks; x += 8) {
        const auto load = [](const std::uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
        const __m128i top = load(in[0] + 2 * x), bottom = load(in[1] + 2 * x);
        const __m128i cb = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(in[2] + x)), zero);
        const __m128i cr = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(in[3] + x)), zero);
        const __m128i u7 = _mm_slli_epi16(_mm_sub_epi16(cb, centre), 7),
                      v7 = _mm_slli_epi16(_mm_sub_epi16(cr, centre), 7);
        const __m128i off_r = _mm_mulhi_epi16(v7, _mm_set1_epi16(m.krv));
        const __m128i off_g =
            _mm_add_epi16(_mm_mulhi_epi16(u7, _mm_set1_epi16(m.kgu)), _mm_mulhi_epi16(v7, _mm_set1_epi16(m.kgv)));
        const __m128i off_b = _mm_mulhi_epi16(u7, _mm_set1_epi16(m.kbu));
        // Each block's offsets twice over, for its two pixels of a row: blocks 0–3, then 4–7.
        const __m128i low[3]{_mm_unpacklo_epi16(off_r, off_r), _mm_unpacklo_epi16(off_g, off_g),
                             _mm_unpacklo_epi16(off_b, off_b)};
        const __m128i high[3]{_mm_unpackhi_epi16(off_r, off_r), _mm_unpackhi_epi16(off_g, off_g),
                              _mm_unpackhi_epi16(off_b, off_b)};
        const Eight t0 = clamp_eight(m, _mm_unpacklo_epi8(top, zero), low[0], low[1], low[2]);
        const Eight t1 = clamp_eight(m, _mm_unpackhi_epi8(top, zero), high[0], high[1], high[2]);
        const Eight b0 = clamp_eight(m, _mm_unpacklo_epi8(bottom, zero), low[0], low[1], low[2]);
        const Eight b1 = clamp_eight(m, _mm_unpackhi_epi8(bottom, zero), high[0], high[1], high[2]);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out[0] + 2 * x), _mm_packus_epi16(t0.luma, t1.luma));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out[1] + 2 * x), _mm_packus_epi16(b0.luma, b1.luma));
        const __m128i new_cb =
            chroma_of(cb, _mm_add_epi32(t0.sum_b, b0.sum_b), _mm_add_epi32(t1.sum_b, b1.sum_b), m.kcb);
        const __m128i new_cr =
            chroma_of(cr, _mm_add_epi32(t0.sum_r, b0.sum_r), _mm_add_epi32(t1.sum_r, b1.sum_r), m.kcr);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out[2] + x), _mm_packus_epi16(new_cb, zero));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out[3] + x), _mm_packus_epi16(new_cr, zero));
    }
    return x;
}
#endif

#if defined(KAVRO_TEXELS_WIDE)
// The same sums sixteen blocks a step, for processors with AVX2 (chosen at run time: the build's baseline is SSE2).
// Unpacking works within each 128-bit half, so each half holds the pixels of its own eight blocks, as the 16-byte
// loop's registers do.
struct Sixteen {
    __m256i luma, sum_b, sum_r;
};

__attribute__((target("avx2"))) inline Sixteen clamp_sixteen(const TexelMath& m, __m256i codes, __m256i off_r,
                                                             __m256i off_g, __m256i off_b) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i l = _mm256_mulhi_epi16(_mm256_slli_epi16(_mm256_sub_epi16(codes, _mm256_set1_epi16(m.y0)), 7),
                                         _mm256_set1_epi16(m.ky));
    const __m256i r = _mm256_add_epi16(l, off_r), g = _mm256_add_epi16(l, off_g), b = _mm256_add_epi16(l, off_b);
    const __m256i slack = _mm256_set1_epi16(SLACK), span = _mm256_set1_epi16(TOP + 2 * SLACK);
    const __m256i in =
        _mm256_cmpeq_epi16(_mm256_or_si256(_mm256_or_si256(_mm256_subs_epu16(_mm256_add_epi16(r, slack), span),
                                                           _mm256_subs_epu16(_mm256_add_epi16(g, slack), span)),
                                           _mm256_subs_epu16(_mm256_add_epi16(b, slack), span)),
                           zero);
    const __m256i top = _mm256_set1_epi16(TOP);
    const __m256i rc = _mm256_min_epi16(_mm256_max_epi16(r, zero), top),
                  gc = _mm256_min_epi16(_mm256_max_epi16(g, zero), top),
                  bc = _mm256_min_epi16(_mm256_max_epi16(b, zero), top);
    const __m256i l7 = _mm256_add_epi16(
        _mm256_add_epi16(_mm256_mulhi_epu16(_mm256_slli_epi16(rc, 3), _mm256_set1_epi16(std::int16_t(m.kr))),
                         _mm256_mulhi_epu16(_mm256_slli_epi16(gc, 3), _mm256_set1_epi16(std::int16_t(m.kg)))),
        _mm256_mulhi_epu16(_mm256_slli_epi16(bc, 3), _mm256_set1_epi16(std::int16_t(m.kb))));
    const __m256i moved = _mm256_sub_epi16(_mm256_srli_epi16(l7, 1), _mm256_slli_epi16(l, 2));
    const __m256i made = _mm256_srai_epi16(
        _mm256_add_epi16(
            _mm256_add_epi16(_mm256_slli_epi16(codes, 5), _mm256_mulhi_epi16(moved, _mm256_set1_epi16(m.kyc))),
            _mm256_set1_epi16(16)),
        5);
    const __m256i luma = _mm256_or_si256(
        _mm256_and_si256(in, codes),
        _mm256_andnot_si256(in, _mm256_min_epi16(_mm256_max_epi16(made, zero), _mm256_set1_epi16(255))));
    const __m256i rounded =
        m.take_up ? _mm256_slli_epi16(
                        _mm256_sub_epi16(
                            _mm256_mulhi_epi16(_mm256_slli_epi16(_mm256_sub_epi16(luma, _mm256_set1_epi16(m.y0)), 7),
                                               _mm256_set1_epi16(m.ky)),
                            l),
                        2)
                  : moved;
    const __m256i ones = _mm256_set1_epi16(1);
    const __m256i kept_b = _mm256_cmpeq_epi16(bc, b), kept_r = _mm256_cmpeq_epi16(rc, r);
    const __m256i by_b = _mm256_or_si256(_mm256_and_si256(kept_b, moved), _mm256_andnot_si256(kept_b, rounded));
    const __m256i by_r = _mm256_or_si256(_mm256_and_si256(kept_r, moved), _mm256_andnot_si256(kept_r, rounded));
    const __m256i shift_b =
        _mm256_andnot_si256(in, _mm256_subs_epi16(_mm256_slli_epi16(_mm256_sub_epi16(bc, b), 2), by_b));
    const __m256i shift_r =
        _mm256_andnot_si256(in, _mm256_subs_epi16(_mm256_slli_epi16(_mm256_sub_epi16(rc, r), 2), by_r));
    return {luma, _mm256_madd_epi16(shift_b, ones), _mm256_madd_epi16(shift_r, ones)};
}

__attribute__((target("avx2"))) inline __m256i chroma_of_sixteen(__m256i codes, __m256i low, __m256i high,
                                                                 std::int16_t k) {
    const __m256i mean = _mm256_packs_epi32(_mm256_srai_epi32(low, 2), _mm256_srai_epi32(high, 2));
    return _mm256_srai_epi16(
        _mm256_add_epi16(_mm256_add_epi16(_mm256_slli_epi16(codes, 5), _mm256_mulhi_epi16(mean, _mm256_set1_epi16(k))),
                         _mm256_set1_epi16(16)),
        5);
}

__attribute__((target("avx2"))) std::size_t clamp_row_wide(const TexelMath& m,
                                                           const std::array<const std::uint8_t*, 4>& in,
                                                           const std::array<std::uint8_t*, 4>& out,
                                                           std::size_t blocks) {
    const __m256i zero = _mm256_setzero_si256(), centre = _mm256_set1_epi16(128);
    std::size_t x = 0;
    for (; x + 16 <= blocks; x += 16) {
        const __m256i top = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in[0] + 2 * x));
        const __m256i bottom = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in[1] + 2 * x));
        // Each half's eight blocks of chroma in 16-bit lanes: blocks 0–7, then 8–15, in order.
        const __m256i cb = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in[2] + x)));
        const __m256i cr = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in[3] + x)));
        const __m256i u7 = _mm256_slli_epi16(_mm256_sub_epi16(cb, centre), 7),
                      v7 = _mm256_slli_epi16(_mm256_sub_epi16(cr, centre), 7);
        const __m256i off_r = _mm256_mulhi_epi16(v7, _mm256_set1_epi16(m.krv));
        const __m256i off_g = _mm256_add_epi16(_mm256_mulhi_epi16(u7, _mm256_set1_epi16(m.kgu)),
                                               _mm256_mulhi_epi16(v7, _mm256_set1_epi16(m.kgv)));
        const __m256i off_b = _mm256_mulhi_epi16(u7, _mm256_set1_epi16(m.kbu));
        // Blocks 0–3 and 8–11 twice over (the pixels unpacked low), then 4–7 and 12–15.
        const __m256i low[3]{_mm256_unpacklo_epi16(off_r, off_r), _mm256_unpacklo_epi16(off_g, off_g),
                             _mm256_unpacklo_epi16(off_b, off_b)};
        const __m256i high[3]{_mm256_unpackhi_epi16(off_r, off_r), _mm256_unpackhi_epi16(off_g, off_g),
                              _mm256_unpackhi_epi16(off_b, off_b)};
        const Sixteen t0 = clamp_sixteen(m, _mm256_unpacklo_epi8(top, zero), low[0], low[1], low[2]);
        const Sixteen t1 = clamp_sixteen(m, _mm256_unpackhi_epi8(top, zero), high[0], high[1], high[2]);
        const Sixteen b0 = clamp_sixteen(m, _mm256_unpacklo_epi8(bottom, zero), low[0], low[1], low[2]);
        const Sixteen b1 = clamp_sixteen(m, _mm256_unpackhi_epi8(bottom, zero), high[0], high[1], high[2]);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out[0] + 2 * x), _mm256_packus_epi16(t0.luma, t1.luma));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out[1] + 2 * x), _mm256_packus_epi16(b0.luma, b1.luma));
        const __m256i new_cb =
            chroma_of_sixteen(cb, _mm256_add_epi32(t0.sum_b, b0.sum_b), _mm256_add_epi32(t1.sum_b, b1.sum_b), m.kcb);
        const __m256i new_cr =
            chroma_of_sixteen(cr, _mm256_add_epi32(t0.sum_r, b0.sum_r), _mm256_add_epi32(t1.sum_r, b1.sum_r), m.kcr);
        // The pack works within each half: the quarters are put back in order.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out[2] + x),
                         _mm256_castsi256_si128(_mm256_permute4x64_epi64(_mm256_packus_epi16(new_cb, zero), 0xD8)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out[3] + x),
                         _mm256_castsi256_si128(_mm256_permute4x64_epi64(_mm256_packus_epi16(new_cr, zero), 0xD8)));
    }
    return x;
}

bool wide() {
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
}
#endif

}  // namespace

void clamp_to_rgb(const std::uint8_t* planes, std::uint8_t* out, std::uint32_t w, std::uint32_t h,
                  const kavro_media::yuv::Space& space, Feeds feeds) {
    if (w == 0 || h == 0) return;
    const TexelMath m(space, feeds);
    const std::size_t cw = (std::size_t{w} + 1) / 2, ch = (std::size_t{h} + 1) / 2, luma = std::size_t{w} * h;
    by_rows(
        ch,
        [&](std::size_t first, std::size_t end) {
            for (std::size_t cy = first; cy < end; ++cy) {
                const std::size_t y0 = 2 * cy, y1 = std::min<std::size_t>(2 * cy + 1, h - 1);
                const bool pair = y1 != y0;
                const std::array<const std::uint8_t*, 4> from{planes + y0 * w, planes + y1 * w, planes + luma + cy * cw,
                                                              planes + luma + (ch + cy) * cw};
                const std::array<std::uint8_t*, 4> to{out + y0 * w, out + y1 * w, out + luma + cy * cw,
                                                      out + luma + (ch + cy) * cw};
                std::size_t x = 0;
#if defined(KAVRO_TEXELS_WIDE)
                if (pair && wide()) x = clamp_row_wide(m, from, to, w / 2);
#endif
#if defined(__SSE2__)
                if (pair) {
                    // The SSE2 loop goes on where the wide one stopped, with the row's pointers moved there.
                    const std::array<const std::uint8_t*, 4> rest{from[0] + 2 * x, from[1] + 2 * x, from[2] + x,
                                                                  from[3] + x};
                    x += clamp_row_sse2(m, rest, {to[0] + 2 * x, to[1] + 2 * x, to[2] + x, to[3] + x}, w / 2 - x);
                }
#endif
                if (out != planes) {
                    // The rest of the row as it is, then clamped in place.
                    for (std::size_t k = 0; k < 2; ++k) std::copy(from[k] + 2 * x, from[k] + w, to[k] + 2 * x);
                    std::copy(from[2] + x, from[2] + cw, to[2] + x);
                    std::copy(from[3] + x, from[3] + cw, to[3] + x);
                }
                for (; x < cw; ++x) {
                    const bool wide = 2 * x + 1 < w;
                    std::array<std::uint8_t*, 4> ys{to[0] + 2 * x, to[0] + 2 * x + 1, to[1] + 2 * x, to[1] + 2 * x + 1};
                    std::size_t n = 0;
                    std::array<std::uint8_t*, 4> at{};
                    for (std::size_t k = 0; k < 4; ++k) {
                        if ((k % 2 == 1 && !wide) || (k >= 2 && !pair)) continue;
                        at[n++] = ys[k];
                    }
                    clamp_block(m, at, n, to[2][x], to[3][x]);
                }
            }
        },
        8);
}

Pixels as_texels(const Pixels& picture, const kavro_media::yuv::Space& space, Feeds feeds) {
    if (picture.format != Pixels::Format::Yuv420 || !picture.bytes ||
        picture.bytes->size() < sources::yuv420_bytes(picture.width, picture.height))
        return picture;
    auto& buffers = kavro_core::buffers::pictures();
    std::vector<std::uint8_t> bytes = buffers.take(picture.bytes->size());
    clamp_to_rgb(picture.bytes->data(), bytes.data(), picture.width, picture.height, space, feeds);
    // Past the planes (none, as pictures are made), the bytes as they were.
    const std::size_t planes = sources::yuv420_bytes(picture.width, picture.height);
    std::copy(picture.bytes->begin() + static_cast<std::ptrdiff_t>(planes), picture.bytes->end(),
              bytes.begin() + static_cast<std::ptrdiff_t>(planes));
    Pixels out = picture;
    out.bytes = buffers.share(std::move(bytes));
    return out;
}

Pixels rgba_as_texels(const Pixels& picture, const kavro_media::yuv::Space& space) {
    const std::uint32_t w = picture.width, h = picture.height;
    if (picture.format != Pixels::Format::Yuv420 || !picture.bytes || w == 0 || h == 0 ||
        picture.bytes->size() < sources::yuv420_bytes(w, h))
        return picture;
    // Levels in 1/65536: a code less its centre times a weight in 1/65536.
    const LevelWeights levels = level_weights(space);
    const auto fixed = [](double v) { return static_cast<std::int32_t>(std::lround(v * 65536)); };
    const std::int32_t ky = fixed(levels.ky), kgu = fixed(levels.kgu), kbu = fixed(levels.kbu), krv = fixed(levels.krv),
                       kgv = fixed(levels.kgv);
    const std::int32_t black = levels.y0;
    const std::size_t cw = (std::size_t{w} + 1) / 2, ch = (std::size_t{h} + 1) / 2, luma = std::size_t{w} * h;
    const std::uint8_t* planes = picture.bytes->data();
    auto& buffers = kavro_core::buffers::pictures();
    std::vector<std::uint8_t> out = buffers.take(luma * 4);
    // A level in 1/65536 to the nearest byte, within RGB.
    const auto byte = [](std::int32_t level) {
        return static_cast<std::uint8_t>(std::clamp((level + 32768) >> 16, 0, 255));
    };
    by_rows(
        ch,
        [&](std::size_t first, std::size_t end) {
            for (std::size_t cy = first; cy < end; ++cy) {
                const std::uint8_t* cb = planes + luma + cy * cw;
                const std::uint8_t* cr = planes + luma + (ch + cy) * cw;
                for (std::size_t y = 2 * cy; y < std::min<std::size_t>(2 * cy + 2, h); ++y) {
                    const std::uint8_t* row = planes + y * w;
                    std::uint8_t* to = out.data() + y * w * 4;
                    for (std::size_t x = 0; x < w; ++x, to += 4) {
                        const std::int32_t uu = cb[x / 2] - 128, vv = cr[x / 2] - 128;
                        const std::int32_t l = (row[x] - black) * ky;
                        to[0] = byte(l + vv * krv);
                        to[1] = byte(l + uu * kgu + vv * kgv);
                        to[2] = byte(l + uu * kbu);
                        to[3] = 255;
                    }
                }
            }
        },
        8);
    return Pixels{Pixels::Format::Rgba, buffers.share(std::move(out)), w, h, std::nullopt};
}

std::vector<std::uint16_t> fine_codes(const std::uint8_t* rgba, std::uint32_t w, std::uint32_t h,
                                      const kavro_media::yuv::Space& space) {
    const std::size_t cw = (std::size_t{w} + 1) / 2, ch = (std::size_t{h} + 1) / 2, luma = std::size_t{w} * h;
    std::vector<std::uint16_t> out(luma + 2 * cw * ch);
    if (w == 0 || h == 0) return out;
    const std::array<CodeWeights, 3> k = code_weights(space);
    // The codes of `n` pixels' summed levels (1, 2 or 4 of them) in 1/64 of a code, as a frame's planes are made of it.
    const auto code = [&](std::size_t i, std::int32_t r, std::int32_t g, std::int32_t b, std::int32_t n) {
        return static_cast<std::uint16_t>(k[i].code<6>(r, g, b, n == 4 ? 2 : n == 2 ? 1 : 0));
    };
    by_rows(
        ch,
        [&](std::size_t first, std::size_t end) {
            for (std::size_t cy = first; cy < end; ++cy)
                for (std::size_t cx = 0; cx < cw; ++cx) {
                    std::int32_t r = 0, g = 0, b = 0, n = 0;
                    for (std::size_t y = 2 * cy; y < std::min<std::size_t>(2 * cy + 2, h); ++y)
                        for (std::size_t x = 2 * cx; x < std::min<std::size_t>(2 * cx + 2, w); ++x) {
                            const std::uint8_t* p = rgba + (y * w + x) * 4;
                            out[y * w + x] = code(0, p[0], p[1], p[2], 1);
                            r += p[0];
                            g += p[1];
                            b += p[2];
                            ++n;
                        }
                    out[luma + cy * cw + cx] = code(1, r, g, b, n);
                    out[luma + cw * ch + cy * cw + cx] = code(2, r, g, b, n);
                }
        },
        8);
    return out;
}

void mix_over_fine(std::uint8_t* to, const std::uint8_t* over, const std::uint16_t* under, double k, std::size_t n) {
    const auto k15 = static_cast<std::int32_t>(std::lround(std::clamp(k, 0.0, 1.0) * 32768));
    if (k15 >= 32768) {
        std::copy(over, over + n, to);
        return;
    }
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128(), weight = _mm_set1_epi16(static_cast<std::int16_t>(k15)),
                  half = _mm_set1_epi16(32);
    for (; i + 16 <= n; i += 16) {
        const __m128i o = _mm_loadu_si128(reinterpret_cast<const __m128i*>(over + i));
        const auto half_of = [&](__m128i a, const std::uint16_t* b) {
            const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
            const __m128i d = _mm_mulhi_epi16(_mm_slli_epi16(_mm_sub_epi16(_mm_slli_epi16(a, 6), u), 1), weight);
            return _mm_srai_epi16(_mm_add_epi16(_mm_add_epi16(u, d), half), 6);
        };
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i),
                         _mm_packus_epi16(half_of(_mm_unpacklo_epi8(o, zero), under + i),
                                          half_of(_mm_unpackhi_epi8(o, zero), under + i + 8)));
    }
#endif
    for (; i < n; ++i) {
        const std::int32_t d = mulhi((over[i] * 64 - under[i]) * 2, k15);
        to[i] = static_cast<std::uint8_t>(std::clamp((under[i] + d + 32) >> 6, 0, 255));
    }
}

}  // namespace kavro_render::frames
