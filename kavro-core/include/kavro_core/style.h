// A layer's style beyond its picture: rounded corners, a drop shadow, an outline along its mask, a shadow of
// what its mask shows, and a corner pin (also the one that shows a box turned in 3D).
#pragma once

#include "kavro_core/json.h"

#include <array>
#include <optional>
#include <string_view>
#include <utility>

namespace kavro_core::style {

struct Shadow {
    std::array<double, 3> rgb{};  ///< 0..1
    double alpha = 50;            ///< 0..100 whole, percent
    double angle = 45;            ///< degrees, whole, -180..180: the direction the shadow falls
    double distance = 30;         ///< 0..100 whole
    double blur = 40;             ///< 0..100 whole
    bool operator==(const Shadow&) const = default;
};

struct MaskStroke {
    std::array<double, 3> rgb{1, 1, 1};
    double alpha = 100;  ///< 0..100 whole
    double size = 30;    ///< 0..100 whole: width of the outline
    bool operator==(const MaskStroke&) const = default;
};

/// Moves of the box's corners (top-left, top-right, bottom-right, bottom-left) in box widths and heights.
struct CornerPin {
    std::array<std::pair<double, double>, 4> moves{};  ///< each value -2..2
    bool operator==(const CornerPin&) const = default;
};

struct LayerStyle {
    double corners = 0;  ///< 0..100 whole
    std::optional<Shadow> shadow;
    std::optional<MaskStroke> mask_stroke;
    std::optional<Shadow> mask_shadow;
    std::optional<CornerPin> pin;
    bool operator==(const LayerStyle&) const = default;
};

/// The item's style; none when nothing of it would show.
[[nodiscard]] std::optional<LayerStyle> style_of(const json::Object& item);
/// The shadow under "shadow" or "maskShadow".
[[nodiscard]] std::optional<Shadow> shadow_at(const json::Object& item, std::string_view key);
[[nodiscard]] std::optional<MaskStroke> mask_stroke_of(const json::Object& item);
[[nodiscard]] std::optional<CornerPin> pin_of(const json::Object& item);
[[nodiscard]] json::Object shadow_json(const Shadow& shadow);
[[nodiscard]] json::Object mask_stroke_json(const MaskStroke& stroke);
[[nodiscard]] json::Object pin_json(const CornerPin& pin);
/// Stores a pin in the item as `pin_json` writes it; a pin that would not show (none, or every move below 1e-9)
/// removes "cornerPin" instead.
void put_pin(json::Object& item, const std::optional<CornerPin>& pin);
/// "#rrggbb" (either case) as three levels 0..1.
[[nodiscard]] std::optional<std::array<double, 3>> hex_rgb(std::string_view text);
/// The 3x3 matrix (row order) taking a point of the pinned box (fractions, homogeneous) to the unpinned picture.
[[nodiscard]] std::array<double, 9> pin_inverse(const CornerPin& pin);
/// The corner pin that shows a box of width x height turned by three angles (degrees); none when unturned.
[[nodiscard]] std::optional<CornerPin> tilt_pin(const std::array<double, 3>& angles, double width, double height);

}  // namespace kavro_core::style
