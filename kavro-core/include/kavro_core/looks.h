// The look of a clip read from its JSON: transform, crop, flips, blend mode, opacity, the canvas behind a cut and
// the motion blur, each under its key, and `Look`, all of them read once per stored tree. Readers never fail: anything
// missing, mistyped or out of range gives "none" or a clamped value by fixed rules, so every caller sees the same
// geometry for the same JSON.
#pragma once

#include "kavro_core/json.h"
#include "kavro_core/looks/mask.h"
#include "kavro_core/motion_blur.h"
#include "kavro_core/style.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

namespace kavro_core::looks {

// The keys of a clip's look in its JSON object.
inline constexpr std::string_view TRANSFORM = "transform";
inline constexpr std::string_view CROP = "crop";
inline constexpr std::string_view FLIP = "flip";
inline constexpr std::string_view BLEND = "blend";
inline constexpr std::string_view OPACITY = "opacity";
inline constexpr std::string_view CANVAS = "canvas";
inline constexpr std::string_view MOTION_BLUR = "motionBlur";
inline constexpr std::string_view KEYS = "keys";
inline constexpr std::string_view MASK = "mask";

/// The transform of a layer; none stands for the identity.
struct Transform {
    std::optional<double> scale_y;  ///< 0.05..5; replaces `scale` vertically when present ("scaleY")
    double scale = 1;               ///< 0.05..5
    double x = 0;                   ///< -2..2, fraction of the frame width from the frame's centre
    double y = 0;                   ///< -2..2, fraction of the frame height (y grows downwards)
    double rotation = 0;            ///< degrees in (-180, 180]

    bool operator==(const Transform&) const = default;
};

/// Fractions of the picture cut away at each edge; each 0..0.9, l + r and t + b at most 0.95.
struct Crop {
    double l = 0, t = 0, r = 0, b = 0;
    bool operator==(const Crop&) const = default;
};

struct Flip {
    bool h = false;
    bool v = false;
    bool operator==(const Flip&) const = default;
};

/// The blend mode of a layer; the value is the mode number the layer shader switches on.
enum class Blend : std::uint8_t {
    Normal = 0,
    Darken = 1,
    Lighten = 2,
    Multiply = 3,
    Screen = 4,
    Overlay = 5,
    HardLight = 6,
    SoftLight = 7,
    ColorBurn = 8,
    ColorDodge = 9,
    Difference = 10,
    Exclusion = 11,
};

/// The JSON name of a blend mode ("hard-light").
[[nodiscard]] std::string_view blend_name(Blend b);

/// A picture behind the cut: the whole "image" object of the canvas ("kind": "image", "id" a string).
struct CanvasImage {
    json::Object image;
    bool operator==(const CanvasImage&) const = default;
};
struct CanvasBlack {
    bool operator==(const CanvasBlack&) const = default;
};
struct CanvasColour {
    std::uint8_t r = 0, g = 0, b = 0;
    bool operator==(const CanvasColour&) const = default;
};
/// The cut's own picture enlarged and blurred behind it.
struct CanvasBlur {
    std::uint8_t level = 2;  ///< 1..4
    bool operator==(const CanvasBlur&) const = default;
};

/// What fills a main-track cut's frame around its picture.
using Canvas = std::variant<CanvasImage, CanvasBlack, CanvasColour, CanvasBlur>;

/// The item's "transform"; none when absent, malformed or the identity.
[[nodiscard]] std::optional<Transform> transform_of(const json::Object& item);
/// The item's stored "transform" holds a vertical scale of its own ("scaleY", whatever its value).
[[nodiscard]] bool holds_scale_y(const json::Object& item);
/// The item's "crop", rounded to 3 decimals; none when absent, malformed or all zero.
[[nodiscard]] std::optional<Crop> crop_of(const json::Object& item);
/// The item's "flip"; a flag is set only by the JSON value true.
[[nodiscard]] Flip flip_of(const json::Object& item);
/// The item's "blend" by its exact name; `Normal` for anything else.
[[nodiscard]] Blend blend_of(const json::Object& item);
/// A canvas object (a cut's "canvas" or the project's canvas setting); none when it names no known background,
/// in which case the caller asks again with the project's canvas.
[[nodiscard]] std::optional<Canvas> canvas_of(const json::Value* canvas);
/// The item's own "canvas" as `canvas_of` reads it, and whether the item holds the key at all.
[[nodiscard]] std::optional<Canvas> item_canvas(const json::Object& item);
[[nodiscard]] bool holds_canvas(const json::Object& item);
/// The item's "motionBlur" as `motion_blur::motion_blur_of` reads it.
[[nodiscard]] std::optional<motion_blur::MotionBlur> item_motion_blur(const json::Object& item);
/// The canvas picture's "creatorName" when it is text, viewed in place; none otherwise.
[[nodiscard]] std::optional<std::string_view> creator_of(const CanvasImage& image);

/// The item's "opacity" clamped to 0..1 and rounded to two decimals; 1 for anything that is not a finite number.
[[nodiscard]] double opacity_of(const json::Object& item);

/// The number under a key of whichever JSON number kind; none when missing or not a number.
[[nodiscard]] std::optional<double> num(const json::Object& o, std::string_view key);

/// Brings one mask value into its range by its key: "x"/"y" -1..1 and "w"/"h" 0.01..4 (4 decimals), "rotation"
/// wrapped into -180..180 (1 decimal), anything else ("feather", "radius") 0..100 whole.
[[nodiscard]] double clamp_value(std::string_view key, double value);

/// Wraps degrees into [-180, 180): ((r + 180) mod 360 + 360) mod 360 - 180.
[[nodiscard]] double wrap_degrees(double r);

/// The look of a clip as its JSON object gives it, every part read by the reader above.
struct Look {
    std::optional<Transform> transform;
    std::optional<Crop> crop;
    Flip flip;
    Blend blend = Blend::Normal;
    double opacity = 1;
    /// The mask, none when absent, malformed or a drawn mask with nothing drawn.
    std::optional<Mask> mask;
    std::optional<style::LayerStyle> style;
    /// The clip's own "canvas"; none when it names no known background.
    std::optional<Canvas> canvas;
    std::optional<motion_blur::MotionBlur> motion_blur;
    /// The clip holds "keys": its values at a moment come from its keyframes.
    bool keyed = false;

    bool operator==(const Look&) const = default;
};

/// Reads every part of the look from a clip's JSON object (a keyed clip's values at one moment, for instance).
[[nodiscard]] Look read_look(const json::Object& item);

/// The look of a clip's kept keys, read the first time it is asked and kept with them until they change, so that
/// drawing a clip frame after frame reads its JSON once. The reference stays valid while the keys are unchanged.
[[nodiscard]] const Look& look(const json::Kept& item);

}  // namespace kavro_core::looks
