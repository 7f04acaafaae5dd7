// Writing the parts of a clip's look that its details panel sets: blend mode, flips, crop, rounded corners, drop
// shadows and the corner pin, each under its key in the clip's values object and in the form its reader takes
// back; and the flags that say what kind of recording a clip is. Every function changes the object in place and
// never fails.
#pragma once

#include "kavro_core/json.h"
#include "kavro_core/looks.h"
#include "kavro_core/style.h"

#include <optional>
#include <string_view>

namespace kavro_core::looks {

/// The keys of a clip's shadows.
inline constexpr std::string_view SHADOW = "shadow";
inline constexpr std::string_view MASK_SHADOW = "maskShadow";

/// The blend mode by its JSON name ("hard-light"); none for any other text.
[[nodiscard]] std::optional<Blend> blend_named(std::string_view name);
/// Stores the blend mode; `Normal` removes "blend".
void set_blend(json::Object& item, Blend blend);
/// Stores the flags that are set under "flip"; none set removes it.
void set_flip(json::Object& item, Flip flip);
/// Mirrors the item or mirrors it back: its stored "flip" object loses its "h" when it has one (of any value) and
/// gets "h": true otherwise, its other members kept; a flip left empty is removed.
void toggle_mirror(json::Kept& item);
/// The stored form of a cut's canvas: {"background": "black"}, {"background": "color", "color": "#rrggbb"},
/// {"background": "blur", "blur": 1..4} or {"background": "image", "image": {…}}.
[[nodiscard]] json::Object canvas_value(const Canvas& canvas);
/// Stores the cut's canvas, replacing the whole object; none removes "canvas".
void set_canvas(json::Object& item, const std::optional<Canvas>& canvas);
/// Stores the item's motion blur ({"amount", "direction", "samples"}); none removes "motionBlur".
void set_motion_blur(json::Object& item, const std::optional<motion_blur::MotionBlur>& blur);
/// Stores the crop as `crop_of` would read it back; none, or a crop of all zeros, removes "crop".
void set_crop(json::Object& item, const std::optional<Crop>& crop);
/// The rounding of the picture's corners, 0..100 whole; 0 when absent or not a finite number.
[[nodiscard]] double corners_of(const json::Object& item);
/// Stores the corner rounding rounded to a whole number (halves away from zero); 0 or less removes "corners".
void set_corners(json::Object& item, double corners);
/// Stores the shadow under `key` (`SHADOW` or `MASK_SHADOW`) replacing the old object in place; none removes it.
void set_shadow(json::Object& item, std::string_view key, const std::optional<style::Shadow>& shadow);
/// Removes the corner pin.
void remove_pin(json::Object& item);
/// Stores the mask under "mask" in the form `mask_of` reads back, replacing the old value in place; none removes
/// "mask" (the object's last key taking its place).
void set_mask(json::Object& item, const std::optional<Mask>& mask);
/// Stores the mask that limits the item's grade inside its "grade" object (a new grade object when there is none
/// or it is not an object); none removes that mask and keeps the grade's other keys, or "grade" when nothing stays.
void set_grade_mask(json::Object& item, const std::optional<Mask>& mask);
/// The key of the outline drawn along a clip's mask.
inline constexpr std::string_view MASK_STROKE = "maskStroke";
/// Stores the outline along the mask; none removes "maskStroke".
void set_mask_stroke(json::Object& item, const std::optional<style::MaskStroke>& stroke);

/// The clip is a screen recording (its values hold "screen").
[[nodiscard]] bool is_screen_recording(const json::Object& item);
/// The clip carries a camera recording (its values hold "camera").
[[nodiscard]] bool has_camera(const json::Object& item);

}  // namespace kavro_core::looks
