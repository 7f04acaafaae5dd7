// The deflicker analysis of a clip ("deflicker"): one brightness level per analysed source frame, the rate of
// those frames, where they start and how strongly the correction applies.
#pragma once

#include "kavro_core/json.h"

#include <optional>
#include <string_view>
#include <vector>

namespace kavro_core::deflicker {

/// The key of the analysis in a clip's JSON object.
inline constexpr std::string_view DEFLICKER = "deflicker";

struct DeflickerData {
    std::vector<double> levels;  ///< one per analysed frame, finite and not negative; at least 2
    double strength = 0;         ///< whole number 0..100
    double fps = 0;              ///< analysed frames per second of source time, (0, 120]
    double t0 = 0;               ///< source seconds of the first level
    bool operator==(const DeflickerData&) const = default;
};

/// The clip's deflicker data; none without a "levels" array of at least two usable numbers (finite, not negative;
/// others are skipped) or a valid "fps". "strength" is clamped and rounded (halves away from zero), 0 when not a
/// finite number; "t0" is at least 0.
[[nodiscard]] std::optional<DeflickerData> deflicker_of(const json::Object& item);
/// The stored form ("strength", "fps", "t0", "levels"): the strength a whole number, "t0" and the levels brought
/// to 4 decimals and kept as floating-point numbers (a value that is not finite becomes null).
[[nodiscard]] json::Object deflicker_json(const DeflickerData& data);

}  // namespace kavro_core::deflicker
