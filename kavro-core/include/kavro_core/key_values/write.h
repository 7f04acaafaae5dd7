// Writing key lists and static (un-keyed) values back into a clip's JSON in their exact form. Every function
// changes the object it is given in place and never fails; a property whose container is missing is silently
// not written.
#pragma once

#include "kavro_core/json.h"
#include "kavro_core/key_values/props.h"
#include "kavro_core/looks.h"
#include "kavro_core/looks/mask.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavro_core::key_values {

using keyframes::key_json;
using keyframes::put_keys;

/// Stores one property's list; an empty list removes it and, with a static value, writes that value instead.
void with_prop_keys(json::Object& item, std::string_view name, const Keys& keys, std::optional<double> static_value);
/// Removes the lists of the names.
void without_keys(json::Object& item, const std::vector<std::string>& names);
/// Writes the un-keyed value of a property where it lives (cleaned by the property's reader).
void write_static(json::Object& item, std::string_view name, double value);
/// "opacity" rounded to 2 decimals; removed at 1.
void with_opacity(json::Object& item, double value);
/// "transform" as cleaned by `transform_of`; removed for the identity.
void with_transform(json::Object& item, const looks::Transform& transform);
/// "adjust" as cleaned by `adjust_of`; removed when nothing remains.
void with_adjust(json::Object& item, const json::Object& adjust);
/// "mask" as cleaned by `mask_of`; removed when it does not read.
void with_mask(json::Object& item, const looks::Mask& mask);
/// Sets the mask field named "x", "y", "w", "h", "rotation", "feather" or "radius".
void set_mask_value(looks::Mask& mask, std::string_view field, double value);

}  // namespace kavro_core::key_values
