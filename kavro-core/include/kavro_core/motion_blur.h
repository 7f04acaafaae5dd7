// Motion blur of a cut or layer, kept under the clip's "motionBlur": the moving picture is smeared along its motion
// by drawing several samples spread over a fraction of the frame time.
#pragma once

#include "kavro_core/json.h"

#include <cstdint>
#include <optional>

namespace kavro_core::motion_blur {

/// Where the samples lie in time around the frame's moment.
enum class Direction : std::uint8_t { Both = 0, Forward = 1, Backward = 2 };

struct MotionBlur {
    double amount = 50;         ///< whole percent, 1..100
    std::uint32_t samples = 4;  ///< 2, 4 or 6
    Direction direction = Direction::Both;
    bool operator==(const MotionBlur&) const = default;
};

/// The setting under a clip's "motionBlur"; none unless the value is an object with a finite "amount" (clamped to
/// 1..100 and rounded), a "direction" of exactly "both", "forward" or "backward" and "samples" equal to 2, 4 or 6.
[[nodiscard]] std::optional<MotionBlur> motion_blur_of(const json::Value* value);

/// {"amount", "direction", "samples"}, in that order.
[[nodiscard]] json::Object motion_blur_value(const MotionBlur& blur);

}  // namespace kavro_core::motion_blur
