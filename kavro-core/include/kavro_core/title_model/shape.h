// The typed model of shape items read from a layer's visual JSON ("glyphworks-shape"): a rectangle, line, star,
// heart, arrow, ellipse, triangle or free path with its fill, outline, pattern, shadow, label and motion slots.
// The reader never fails with an error: an unusable visual gives none, bad settings fall back or are clamped.
#pragma once

#include "kavro_core/json.h"
#include "kavro_core/title_model/look.h"
#include "kavro_core/title_model/text.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kavro_core::title_model {

struct ShapeStroke {
    std::string color;
    double width = 1;                  ///< above 0, at most 200
    std::optional<std::string> style;  ///< "dashed" or "dotted"; none draws a solid line
    std::optional<double> opacity;     ///< 0 to 1
    std::optional<std::string> start;  ///< cap of an open path's first point: "round" or "arrow"
    std::optional<std::string> end;
    bool operator==(const ShapeStroke&) const = default;
};

struct ShapeTexture {
    std::string pattern;  ///< "stripes", "checks", "dots" or "grid"
    std::string color;
    std::string back;
    double scale = 24;  ///< 4 to 400: the size of one tile
    double angle = 0;   ///< degrees, −360 to 360
    bool operator==(const ShapeTexture&) const = default;
};

struct ShapeShadow {
    std::string color;
    double opacity = 0.5;
    double angle = 45;  ///< degrees
    double distance = 10;
    double blur = 8;
    bool operator==(const ShapeShadow&) const = default;
};

/// A shape item.
struct GlyphworksShapeGraphic {
    std::string shape;  ///< "rect", "line", "star", "path", "heart", "arrow", "ellipse" or "triangle"
    std::vector<std::pair<double, double>> points;  ///< a path's points as fractions of the box; empty otherwise
    bool closed = false;
    Paint paint;
    std::optional<ShapeTexture> texture;
    std::optional<double> fill_opacity;
    double opacity = 1;
    double radius = 0;  ///< corner radius in pixels, 0 to 2000
    std::optional<ShapeStroke> stroke;
    std::optional<ShapeShadow> shadow;
    std::optional<std::string> label;
    std::optional<PhaseSlot> in_;
    std::optional<LoopSlot> loop_;
    std::optional<PhaseSlot> out;
    bool operator==(const GlyphworksShapeGraphic&) const = default;
};

[[nodiscard]] std::optional<GlyphworksShapeGraphic> glyphworks_shape_of(const json::Value& value);

}  // namespace kavro_core::title_model
