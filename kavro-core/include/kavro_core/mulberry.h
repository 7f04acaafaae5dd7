// The mulberry32 generator: the repeatable random draws of edits, seeded from a call's own arguments so that
// the same edit always gives the same result.
#pragma once

#include <cstdint>

namespace kavro_core::mulberry {

/// The amount the state advances by on each draw.
inline constexpr std::uint32_t STEP = 0x6D2B79F5u;

/// Advances `state` once and gives the draw of the new state, in [0, 1).
[[nodiscard]] inline double next(std::uint32_t& state) {
    state += STEP;
    std::uint32_t t = state;
    t = (t ^ (t >> 15)) * (t | 1u);
    t ^= t + (t ^ (t >> 7)) * (t | 61u);
    return static_cast<double>(t ^ (t >> 14)) / 4294967296.0;
}

}  // namespace kavro_core::mulberry
