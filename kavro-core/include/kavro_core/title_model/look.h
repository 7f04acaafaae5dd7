// How a text is painted apart from its typography: fill, opacity, outlines, shadows, glows, extrusion, bevel,
// texture, shine, glitch and a background box, read tolerantly from a text item's "look" object
// (whose members `text_look::parts_of` finds).
#pragma once

#include "kavro_core/json.h"

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace kavro_core::title_model {

/// One gradient stop: a position from 0 to 1 and a colour text.
struct Stop {
    double at = 0;
    std::string color;
    bool operator==(const Stop&) const = default;
};

struct PaintNone {
    bool operator==(const PaintNone&) const = default;
};
struct PaintSolid {
    std::string color;
    bool operator==(const PaintSolid&) const = default;
};
struct PaintLinear {
    double angle = 0;  ///< degrees, −3600 to 3600
    std::vector<Stop> stops;
    bool operator==(const PaintLinear&) const = default;
};
/// A radial gradient: centre as fractions of the painted box, radius as a fraction of its diagonal.
struct PaintRadial {
    double cx = 0.5, cy = 0.5, radius = 0.5;
    std::vector<Stop> stops;
    bool operator==(const PaintRadial&) const = default;
};
/// A fill: nothing, a colour, or a gradient of 1 to 16 stops.
using Paint = std::variant<PaintNone, PaintSolid, PaintLinear, PaintRadial>;

enum class StrokeStyle { Dashed, Dotted, GlowOut, GlowIn };

/// Sizes of look layers are hundredths of the font size.
struct StrokeLayer {
    std::string color;
    double width = 0;  ///< above 0, at most 400
    std::optional<double> opacity;
    std::optional<StrokeStyle> style;
    bool operator==(const StrokeLayer&) const = default;
};
struct ShadowLayer {
    std::string color;
    std::optional<double> opacity;
    double blur = 0;
    double x = 0;
    double y = 0;
    bool operator==(const ShadowLayer&) const = default;
};
struct GlowLayer {
    std::string color;
    double blur = 0;
    std::optional<double> opacity;
    std::optional<double> strength;  ///< 1 to 4
    bool operator==(const GlowLayer&) const = default;
};
struct Extrude {
    double depth = 0;
    double angle = 45;  ///< degrees
    std::string color;
    std::optional<std::string> end_color;
    std::optional<bool> fade;
    bool operator==(const Extrude&) const = default;
};
struct Bevel {
    double size = 0;
    std::string highlight;
    std::string shadow;
    std::optional<double> opacity;
    bool operator==(const Bevel&) const = default;
};
struct TextureLayer {
    std::string id;  ///< one of the thirteen texture words
    double opacity = 1;
    std::string blend;  ///< a canvas composite name
    std::optional<double> scale;
    bool operator==(const TextureLayer&) const = default;
};
struct Shine {
    std::string color;
    double width = 0.2;
    double angle = 20;
    double opacity = 1;
    double position = 0.5;
    bool operator==(const Shine&) const = default;
};
struct GlitchLook {
    double split = 0;
    double slices = 5;  ///< a whole number, 0 to 40
    double offset = 0;
    std::string color_a;
    std::string color_b;
    bool operator==(const GlitchLook&) const = default;
};
struct TextBackground {
    Paint paint;
    double opacity = 1;
    double radius = 0;
    double pad_x = 0;
    double pad_y = 0;
    bool lines = false;  ///< one box per line instead of one around the whole text
    std::optional<StrokeLayer> stroke;
    std::optional<ShadowLayer> shadow;
    bool operator==(const TextBackground&) const = default;
};

struct TextLook {
    Paint fill = PaintSolid{"#ffffff"};
    double opacity = 1;
    std::vector<StrokeLayer> strokes;  ///< at most 8 of each list
    std::vector<ShadowLayer> shadows;
    std::vector<GlowLayer> glows;
    std::optional<Extrude> extrude;
    std::optional<Bevel> bevel;
    std::optional<TextureLayer> texture;
    std::optional<Shine> shine;
    std::optional<GlitchLook> glitch;
    std::optional<TextBackground> background;
    bool operator==(const TextLook&) const = default;
};

/// A look object; none only when the value is not an object (an empty object is the plain white look).
[[nodiscard]] std::optional<TextLook> look_of(const json::Value& value);
[[nodiscard]] std::optional<Paint> paint_of(const json::Value& value);
[[nodiscard]] std::optional<StrokeLayer> stroke_of(const json::Value& value);
[[nodiscard]] std::optional<ShadowLayer> shadow_of(const json::Value& value);
[[nodiscard]] std::optional<GlowLayer> glow_of(const json::Value& value);
/// The readable stops among the first 16 elements.
[[nodiscard]] std::vector<Stop> stops_of(const json::Array& stops);

}  // namespace kavro_core::title_model
