// Four samples worked at once in the CPU drawing's inner loops, through the compiler's vector types: each operation
// is one vector instruction of the build's baseline, lane by lane the same arithmetic as on one sample.
#pragma once

#include <cstdint>
#include <cstring>

namespace kavro_render::frames {

using Four = float __attribute__((vector_size(16)));
using FourInts = std::int32_t __attribute__((vector_size(16)));
using FourWords = std::uint32_t __attribute__((vector_size(16)));
using FourBytes = std::uint8_t __attribute__((vector_size(4)));

/// Four consecutive floats from `p`.
inline Four four_at(const float* p) {
    Four f;
    std::memcpy(&f, p, sizeof f);
    return f;
}

/// Four consecutive bytes from `p` as floats. Each byte is masked out of the four read as one word and converted
/// exactly (the last one shifted, as a whole number of 32 bits holds no top byte); the compiler's own conversion of
/// a vector of bytes goes through one scalar conversion per byte.
inline Four four_of_bytes(const std::uint8_t* p) {
    std::uint32_t word;
    std::memcpy(&word, p, sizeof word);
    const FourWords all = FourWords{} + word;
    const FourWords parts = (all & FourWords{0xFF, 0xFF00, 0xFF0000, 0}) | ((all >> 8) & FourWords{0, 0, 0, 0xFF0000});
    return __builtin_convertvector(__builtin_convertvector(parts, FourInts), Four) *
           Four{1.0f, 1.0f / 256, 1.0f / 65536, 1.0f / 65536};
}

/// Levels in 8-bit code units rounded to the nearest code and clamped, as `code_byte` does each, without a branch.
inline FourInts codes_of(Four v) {
    v += 0.5f;
    v = v < 0.0f ? Four{} : v;
    v = v > 255.0f ? Four{} + 255.0f : v;
    return __builtin_convertvector(v, FourInts);
}

/// `codes_of` as bytes, gathered into one word by shifts (the compiler's own narrowing moves each byte on its own).
inline FourBytes code_bytes(Four v) {
    const FourInts c = codes_of(v);
    const FourInts word = c | __builtin_shufflevector(c, c, 1, 1, 1, 1) << 8 |
                          __builtin_shufflevector(c, c, 2, 2, 2, 2) << 16 |
                          __builtin_shufflevector(c, c, 3, 3, 3, 3) << 24;
    FourBytes out;
    std::memcpy(&out, &word, sizeof out);
    return out;
}

}  // namespace kavro_render::frames
