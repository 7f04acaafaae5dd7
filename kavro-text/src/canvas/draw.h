// Painting one shape with a Cairo source onto a surface, through a composite operation and a coverage mask.
#pragma once

#include "canvas/raster.h"

#include <functional>

namespace kavro_text::canvas::draw {

enum class Kind { Fill, Stroke };
/// Adds the shape to Cairo's path (multiplying the transform it needs onto the current one, setting the fill
/// rule or line settings) and says whether it is filled or stroked.
using Build = std::function<Kind(cairo_t*)>;

/// Paints the shape with `source` (a device-space pattern). Without a mask it is drawn straight into the
/// target with the operation; with one (or for modulate) it is drawn into a tile of its own extent first and
/// the tile composited through the mask.
void shape(cairo_surface_t* target, cairo_pattern_t* source, Composite op, const Mask* mask, const Build& build);

/// Fills glyphs: plain glyphs directly, widened ones (darkened small text, synthetic bold) through a tile of
/// fill and stroke coverage.
void glyphs(cairo_surface_t* target, const std::vector<DrawnGlyph>& glyphs, cairo_pattern_t* source, Composite op,
            const Mask* mask);

}  // namespace kavro_text::canvas::draw
