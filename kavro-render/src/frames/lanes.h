// Four samples worked at once in the CPU drawing's inner loops, through the compiler's vector types: each operation
// is one vector instruction of the build's baseline, lane by lane the same arithmetic as on one sample.
#pragma once

#include <cstdint>
#include <cstring>

namespace kavro_render::frames {

using Four = float __attribute__((vector_size(16)));
using FourInts = std::int32_t __attribute__((vector_size(16)));
using FourBytes = std::uint8_t __attribute__((vector_size(4)));

/// Four consecutive floats from `p`.
inline Four four_at(const float* p) {
    Four f;
    std::memcpy(&f, p, sizeof f);
    return f;
}

/// Four consecutive bytes from `p` as floats.
inline Four four_of_bytes(const std::uint8_t* p) {
    FourBytes b;
    std::memcpy(&b, p, sizeof b);
    return __builtin_convertvector(b, Four);
}

/// Levels in 8-bit code units rounded to the nearest code and clamped, as `code_byte` does each, without a branch.
inline FourBytes code_bytes(Four v) {
    v += 0.5f;
    v = v < 0.0f ? Four{} : v;
    v = v > 255.0f ? Four{} + 255.0f : v;
    return __builtin_convertvector(__builtin_convertvector(v, FourInts), FourBytes);
}

}  // namespace kavro_render::frames
