// The graphics of shape layers: a live shape ("glyphworks-shape": its outline, paint, stroke and shadow, drawn by
// the text library) and a shape picture from the stickers ("shape": a named shape in one colour). Members are
// viewed in place as stored, so what is read lives as long as the graphic; a member of another form reads as absent.
// The stroke and shadow objects are kept as views too, since their edits keep every stored member.
#pragma once

#include "kavro_core/json.h"

#include <optional>
#include <string_view>

namespace kavro_core::shape_graphic {

/// The graphic kinds.
inline constexpr std::string_view LIVE_KIND = "glyphworks-shape";
inline constexpr std::string_view PICTURE_KIND = "shape";

/// One stop of a gradient paint.
struct Stop {
    std::optional<std::string_view> color;  ///< "color"
};

/// A live shape's "paint".
struct Paint {
    std::string_view kind = "none";         ///< "kind"; "none" when it is not text
    std::optional<std::string_view> color;  ///< "color" of a solid paint
    std::optional<double> angle;            ///< "angle" of a linear gradient, degrees
    /// The first and last of "stops" when it is a list and they are objects.
    std::optional<Stop> first_stop;
    std::optional<Stop> last_stop;
};

/// A live shape's "stroke".
struct Stroke {
    const json::Object* stored = nullptr;   ///< the stroke as stored, never null in a read stroke
    std::optional<std::string_view> color;  ///< "color"
    std::optional<double> width;            ///< "width", pixels
    std::optional<std::string_view> style;  ///< "style": "solid", "dashed" or "dotted"
    std::optional<double> opacity;          ///< "opacity", 0..1
    std::optional<std::string_view> start;  ///< "start", the line's cap there ("arrow" …)
    std::optional<std::string_view> end;    ///< "end"
};

/// A live shape's "texture", the pattern that fills it.
struct Texture {
    const json::Object* stored = nullptr;     ///< the texture as stored, never null in a read texture
    std::optional<std::string_view> pattern;  ///< "pattern": "dots", "stripes", "checks" …
    std::optional<std::string_view> color;    ///< "color", the pattern's colour
    std::optional<std::string_view> back;     ///< "back", the colour behind it
    std::optional<double> scale;              ///< "scale", pixels of one repeat
    std::optional<double> angle;              ///< "angle", degrees
};

/// A live shape's "shadow".
struct Shadow {
    const json::Object* stored = nullptr;   ///< the shadow as stored, never null in a read shadow
    std::optional<std::string_view> color;  ///< "color"
    std::optional<double> opacity;          ///< "opacity", 0..1
    std::optional<double> angle;            ///< "angle", degrees
    std::optional<double> distance;         ///< "distance"
    std::optional<double> blur;             ///< "blur"
};

/// A live shape's graphic.
struct LiveShape {
    std::optional<std::string_view> label;  ///< "label", the name the user gave it
    std::optional<std::string_view> shape;  ///< "shape": "rect", "ellipse", "path" or a named outline
    bool closed = false;                    ///< "closed" is true (a path drawn round)
    std::optional<double> radius;           ///< "radius", pixels
    std::optional<double> fill_opacity;     ///< "fillOpacity"
    std::optional<Paint> paint;             ///< when "paint" is an object
    std::optional<Stroke> stroke;           ///< when "stroke" is an object
    std::optional<Texture> texture;         ///< when "texture" is an object
    std::optional<Shadow> shadow;           ///< when "shadow" is an object
};

[[nodiscard]] LiveShape live_shape_of(const json::Object& graphic);

/// A shape picture's graphic.
struct ShapePicture {
    std::optional<std::string_view> shape;  ///< "shape": "square", "rounded", "circle", "line" or a named outline
    std::optional<std::string_view> color;  ///< "color"
    bool outline = false;                   ///< "outline" is true
};

[[nodiscard]] ShapePicture shape_picture_of(const json::Object& graphic);

/// Where a layer's stored "transform" object places it, as stored (no clamping): "scale" (1 when not a number),
/// "x" and "y" (0).
struct Placed {
    double scale = 1;
    double x = 0;
    double y = 0;
};

/// A layer's "transform" object among its kept keys; null when absent or not an object.
[[nodiscard]] const json::Object* stored_transform(const json::Kept& layer_extra);
[[nodiscard]] Placed placed_of(const json::Object& transform);

}  // namespace kavro_core::shape_graphic
