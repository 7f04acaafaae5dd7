// Deflicker of a clip ("deflicker"): one analysed brightness level per source frame, and the exposure correction
// that evens a frame out against the average of its neighbours.
#pragma once

#include "kavro_core/deflicker.h"
#include "kavro_core/json.h"

#include <optional>
#include <vector>

namespace kavro_render::colour::deflicker {

namespace json = kavro_core::json;

// The analysis itself is a record of the core.
using kavro_core::deflicker::deflicker_of;
using kavro_core::deflicker::DeflickerData;

/// The exposure correction in stops (positive brightens, -1..1) for the frame at source time `t`.
[[nodiscard]] double stops_at(const DeflickerData& data, double t);

}  // namespace kavro_render::colour::deflicker
