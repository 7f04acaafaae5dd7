// Painting one laid-out, motion-planned text with its whole look onto a canvas. The pass order is the design of
// the look: bubble, background, extrusion, shadows, glows, outlines, faces with their fill effects, cursor; the
// finished text layer is laid on the target over its tinted glitch copies.
#pragma once

#include "kavro_text/canvas.h"
#include "kavro_text/engine/compose.h"
#include "kavro_text/engine/place.h"
#include "kavro_text/layout.h"
#include "kavro_text/model.h"
#include "kavro_text/model/shape.h"

#include <optional>
#include <string>
#include <vector>

namespace kavro_text::engine::paint {

struct TextPaintInput {
    const model::TextLook* look = nullptr;
    const layout::Layout* layout = nullptr;
    double letter_spacing = 0;  ///< fraction of the font size
    std::optional<std::string> bubble;
    place::Warps warps;
    bool underline = false;
};

/// The boxes behind a text whose look has a background: one per line, or one around the whole text, padded.
[[nodiscard]] std::vector<layout::Rect> background_rects(const model::TextBackground& bg, const layout::Layout& layout);

/// Whether extrusion steps are capped low for quick previews.
enum class Quick { No, Yes };

/// Paints the plan on `target` through `base` (layout units to canvas pixels). The target's state is unchanged;
/// `t` seeds the glitch slices, `pixel_scale` is canvas pixels per layout unit.
void paint_planned_text(canvas::Canvas& target, const TextPaintInput& input, const compose::TextPlan& plan,
                        const canvas::Affine& base, Quick quick, double t, double pixel_scale);

/// Paints a planned shape under its motions and opacity; `base` maps the shape's box units to canvas pixels and the
/// reference size sets the unit of its motions (a tenth of the smaller side). The canvas state is unchanged.
void paint_planned_shape(canvas::Canvas& target, const model::GlyphworksShapeGraphic& shape,
                         const compose::ShapePlan& plan, const canvas::Affine& base, double ref_width,
                         double ref_height);

}  // namespace kavro_text::engine::paint
