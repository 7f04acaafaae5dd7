// The Adjust sliders of a clip ("adjust"): the table of adjustments, cleaning and writing the object, the twenty
// numbers of the colour pass, one-click enhance and the shader's scaled parameters.
#pragma once

#include "kavro_core/adjust.h"
#include "kavro_core/json.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>

namespace kavro_render::colour::adjust {

namespace json = kavro_core::json;

// The keys, their positions and ranges are the core's.
using kavro_core::adjust::index;
using kavro_core::adjust::KEYS;
using kavro_core::adjust::range;

/// The adjustment values in position order, as the colour pass reads them.
using Values = std::array<double, 20>;
/// The values scaled for the shader into 0..1 or -1..1.
using Params = std::array<float, 20>;

/// The cleaned "adjust" of an item: non-zero whole numbers in range, table order, "brilliance" last; none when
/// the item has no "adjust" object or nothing non-zero remains.
[[nodiscard]] std::optional<json::Object> adjust_of(const json::Object& item);
/// Stores the cleaned form under "adjust", or removes the key (swap removal) when nothing non-zero remains.
void set_adjust(json::Object& item, const json::Object* adjust);
/// The numbers of an "adjust" value, clamped but not rounded, with brilliance spread over four others.
[[nodiscard]] Values adjust_values(const json::Value* adjust);
[[nodiscard]] Values adjust_values(const kavro_core::adjust::Adjust& adjust);
/// Adds the one-click enhance (0..100, clamped) to the values.
[[nodiscard]] Values with_enhance(Values values, double enhance);
/// Each value divided by the upper end of its range, as 32-bit floats.
[[nodiscard]] Params params(const Values& values);
/// The label shown for a key ("Colour boost"); empty for a key outside the table.
[[nodiscard]] std::string_view adjust_label(std::string_view key);

}  // namespace kavro_render::colour::adjust
