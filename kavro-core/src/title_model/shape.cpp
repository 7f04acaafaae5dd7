// Reading shape items.
#include "kavro_core/title_model/shape.h"

#include "kavro_core/utf8.h"

#include <algorithm>
#include <array>

namespace kavro_core::title_model {

using detail::field;
using detail::number;
using detail::text;

namespace {

// Limits how many stored points are examined; unreadable ones count towards it.
constexpr std::size_t MAX_SHAPE_POINTS_READ = 200;
constexpr std::size_t MAX_SHAPE_LABEL_CHARS = 60;

// Returns nullopt for an unlisted word, leaving the caller to treat it as unset or as a reason to
// refuse. The result is a copy of its own and doesn't point into the JSON.
std::optional<std::string> shape_word(const json::Value* v, std::initializer_list<std::string_view> words) {
    const auto s = text(v);
    if (!s) return std::nullopt;
    for (const auto w : words)
        if (*s == w) return std::string(w);
    return std::nullopt;
}

std::optional<ShapeStroke> shape_stroke_of(const json::Value* v) {
    if (v == nullptr || !v->is_object()) return std::nullopt;
    const auto& o = v->get_object();
    const auto w = number(field(o, "width"));
    auto color = is_colour(field(o, "color"));
    // Same rule as stroke_of: no positive width or no colour means no stroke, and NaN fails the
    // comparison too.
    if (!w || !(*w > 0) || !color) return std::nullopt;
    ShapeStroke s;
    s.color = std::move(*color);
    s.width = std::min(*w, 200.0);
    // An unknown style or line end becomes unset rather than rejecting the stroke.
    s.style = shape_word(field(o, "style"), {"dashed", "dotted"});
    s.opacity = opt(field(o, "opacity"));
    s.start = shape_word(field(o, "start"), {"round", "arrow"});
    s.end = shape_word(field(o, "end"), {"round", "arrow"});
    return s;
}

std::optional<ShapeTexture> shape_texture_of(const json::Value* v) {
    if (v == nullptr || !v->is_object()) return std::nullopt;
    const auto& o = v->get_object();
    auto pattern = shape_word(field(o, "pattern"), {"stripes", "checks", "dots", "grid"});
    auto color = is_colour(field(o, "color"));
    auto back = is_colour(field(o, "back"));
    // The pattern and both colours are required, as none of them has a default; scale and angle
    // do.
    if (!pattern || !color || !back) return std::nullopt;
    return ShapeTexture{std::move(*pattern), std::move(*color), std::move(*back), clamp(field(o, "scale"), 4, 400, 24),
                        clamp(field(o, "angle"), -360, 360, 0)};
}

// A colour alone is enough, since opacity, angle, distance and blur each have a default.
std::optional<ShapeShadow> shape_shadow_of(const json::Value* v) {
    if (v == nullptr || !v->is_object()) return std::nullopt;
    const auto& o = v->get_object();
    auto color = is_colour(field(o, "color"));
    if (!color) return std::nullopt;
    return ShapeShadow{std::move(*color), clamp(field(o, "opacity"), 0, 1, 0.5),
                       clamp(field(o, "angle"), -360, 360, 45), clamp(field(o, "distance"), 0, 500, 10),
                       clamp(field(o, "blur"), 0, 200, 8)};
}

}  // namespace

// Kind, shape and paint must be readable, and a path needs its points as well. An unreadable
// stroke, texture or shadow is left unset and the shape is still returned.
std::optional<GlyphworksShapeGraphic> glyphworks_shape_of(const json::Value& value) {
    if (!value.is_object()) return std::nullopt;
    const auto& o = value.get_object();
    if (text(field(o, "kind")) != std::optional<std::string_view>("glyphworks-shape")) return std::nullopt;
    auto shape =
        shape_word(field(o, "shape"), {"rect", "line", "star", "path", "heart", "arrow", "ellipse", "triangle"});
    if (!shape) return std::nullopt;
    const auto* paint = field(o, "paint");
    if (paint == nullptr) return std::nullopt;
    auto p = paint_of(*paint);
    if (!p) return std::nullopt;
    GlyphworksShapeGraphic g;
    // Points and closed are read for a path alone; the other shapes keep the defaults even if the
    // item stores them.
    if (*shape == "path") {
        const auto* pts = field(o, "points");
        if (pts != nullptr && pts->is_array()) {
            const auto& list = pts->get_array();
            for (std::size_t i = 0; i < std::min(list.size(), MAX_SHAPE_POINTS_READ); ++i) {
                // Elements after the first two are ignored, and both coordinates are limited to 0
                // to 1, so [1.4, -0.2, 9] is read as the point (1, 0).
                if (!list[i].is_array() || list[i].get_array().size() < 2) continue;
                const auto x = number(&list[i].get_array()[0]), y = number(&list[i].get_array()[1]);
                if (!x || !y) continue;
                g.points.emplace_back(std::clamp(*x, 0.0, 1.0), std::clamp(*y, 0.0, 1.0));
            }
        }
        // Counted after the unreadable points are left out, since a path with fewer than two has
        // no segment to draw.
        if (g.points.size() < 2) return std::nullopt;
        g.closed = detail::is_true(field(o, "closed"));
    }
    // Moved out here, after the last comparison that reads it.
    g.shape = std::move(*shape);
    g.paint = std::move(*p);
    g.stroke = shape_stroke_of(field(o, "stroke"));
    g.texture = shape_texture_of(field(o, "texture"));
    g.shadow = shape_shadow_of(field(o, "shadow"));
    g.fill_opacity = opt(field(o, "fillOpacity"));
    g.opacity = clamp(field(o, "opacity"), 0, 1, 1);
    g.radius = clamp(field(o, "radius"), 0, 2000, 0);
    // A label over 60 decoded characters is dropped whole, not cut short.
    if (const auto label = text(field(o, "label")); label && utf8::decoded_count(*label) <= MAX_SHAPE_LABEL_CHARS)
        g.label = std::string(*label);
    // Both ends use the same slot reader and name the direction, while the loop has a reader of
    // its own.
    g.in_ = phase_slot_of(field(o, "in"), "in");
    g.loop_ = loop_slot_of(field(o, "loop"));
    g.out = phase_slot_of(field(o, "out"), "out");
    return g;
}

}  // namespace kavro_core::title_model
