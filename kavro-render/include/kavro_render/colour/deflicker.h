// Deflicker of a clip ("deflicker"): one analysed brightness level per source frame, and the exposure correction
// that evens a frame out against the average of its neighbours.
#pragma once

#include "kavro_core/json.h"

#include <optional>
#include <vector>

namespace kavro_render::colour::deflicker {

namespace json = kavro_core::json;

struct DeflickerData {
    std::vector<double> levels;  ///< one per analysed frame, finite and not negative; at least 2
    double strength = 0;         ///< whole number 0..100
    double fps = 0;              ///< analysed frames per second of source time, (0, 120]
    double t0 = 0;               ///< source seconds of the first level
    bool operator==(const DeflickerData&) const = default;
};

/// The clip's deflicker data; none without a "levels" array of at least two usable numbers or a valid "fps".
[[nodiscard]] std::optional<DeflickerData> deflicker_of(const json::Object& item);

/// The exposure correction in stops (positive brightens, -1..1) for the frame at source time `t`.
[[nodiscard]] double stops_at(const DeflickerData& data, double t);

}  // namespace kavro_render::colour::deflicker
