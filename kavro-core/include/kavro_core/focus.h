// The focus box of a video, found by analysing its picture and kept in its visual's "vision" object under
// "focus": the part of the picture a frame of another shape keeps in view.
#pragma once

#include "kavro_core/json.h"

#include <optional>
#include <string_view>

namespace kavro_core::focus {

/// The keys of the analysis and of its box.
inline constexpr std::string_view VISION = "vision";
inline constexpr std::string_view FOCUS = "focus";

/// Fractions of the picture: the box's left and top edges and its size.
struct FocusBox {
    double x = 0, y = 0, w = 0, h = 0;
    bool operator==(const FocusBox&) const = default;
};

/// The focus box of a visual's kept keys; none unless "x", "y", "w" and "h" are all numbers (taken as they are).
[[nodiscard]] std::optional<FocusBox> focus_of(const json::Object& visual);
/// The same, read the first time it is asked and kept with the keys until they change.
[[nodiscard]] const std::optional<FocusBox>& focus_of(const json::Kept& visual);

}  // namespace kavro_core::focus
