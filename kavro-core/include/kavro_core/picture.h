// How a clip's picture is treated before its look: frames blended between source frames, denoise, one-click
// enhance and cutting the subject out, each under its key of the clip's JSON object. Reading never fails: a value
// missing, mistyped or out of range is the treatment that is off.
#pragma once

#include "kavro_core/json.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace kavro_core::picture {

// The keys of the treatments.
inline constexpr std::string_view FRAME_BLEND = "frameBlend";
inline constexpr std::string_view DENOISE = "pictureDenoise";
inline constexpr std::string_view ENHANCE = "enhance";
inline constexpr std::string_view CUTOUT = "cutout";

/// How the subject is cut out of the picture.
enum class Cutout : std::uint8_t { None = 0, Fast = 1, Better = 2 };

struct Picture {
    bool frame_blend = false;  ///< "frameBlend" is true
    double denoise = 0;        ///< "pictureDenoise" 0..100; 0 for anything not above 0
    /// "enhance" 1..100; none for anything below 1 or not a finite number.
    std::optional<double> enhance;
    Cutout cutout = Cutout::None;  ///< true is `Fast`, "better" is `Better`

    bool operator==(const Picture&) const = default;
};

/// The treatments of a clip's JSON object.
[[nodiscard]] Picture picture_of(const json::Object& item);

}  // namespace kavro_core::picture
