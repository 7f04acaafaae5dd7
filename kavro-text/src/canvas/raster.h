// Cairo behind the canvas: handles, paths, paint sources, coverage masks and the one compositing step every
// layer, tile and picture goes through.
#pragma once

#include "kavro_text/canvas.h"

#include <cairo.h>

#include <memory>

namespace kavro_text::canvas::raster {

struct SurfaceFree {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct CairoFree {
    void operator()(cairo_t* c) const { cairo_destroy(c); }
};
struct PatternFree {
    void operator()(cairo_pattern_t* p) const { cairo_pattern_destroy(p); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceFree>;
using CairoPtr = std::unique_ptr<cairo_t, CairoFree>;
using PatternPtr = std::unique_ptr<cairo_pattern_t, PatternFree>;

/// A transparent image surface (premultiplied ARGB32, or A8 for `alpha_only`); null when Cairo refuses.
[[nodiscard]] SurfacePtr new_surface(std::uint32_t w, std::uint32_t h, bool alpha_only = false);
/// The canvas's pixel order inside Cairo's ARGB32 words on this (little-endian) machine.
[[nodiscard]] filter::Pixels pixels_of(cairo_surface_t* s);
/// Copies pixels between the canvas's RGBA byte order and Cairo's ARGB32 words (B, G, R, A in memory on this
/// little-endian machine): the same exchange of the first and third byte either way.
void swap_red_blue(const std::uint8_t* from, std::uint8_t* to, std::size_t pixels);
/// A Cairo copy of a premultiplied RGBA picture with every channel multiplied by `opacity`.
[[nodiscard]] SurfacePtr surface_of(const Pixmap& image, float opacity = 1);
/// A Cairo view of a coverage mask (read only).
[[nodiscard]] SurfacePtr mask_view(const Mask& mask);
/// Copies an image surface.
[[nodiscard]] SurfacePtr copy_of(cairo_surface_t* s);

/// A view of an A8 surface's bytes as one channel.
[[nodiscard]] filter::Plane plane_of(cairo_surface_t* s);
/// A premultiplied picture of `color` (cleaned as a paint colour is) at each coverage byte of an A8 surface: what
/// painting the coverage in that colour gives. Null when Cairo refuses.
[[nodiscard]] SurfacePtr tinted(cairo_surface_t* coverage, Rgba color);
/// A paint colour made safe: a colour with a component that is not a number becomes transparent, components are
/// clamped to 0 to 1 and alpha multiplied by `opacity`.
[[nodiscard]] Rgba clean(Rgba c, float opacity);

/// Appends a path to Cairo's current path (quadratic curves raised to cubics).
void append(cairo_t* cr, const Path& path);
[[nodiscard]] cairo_operator_t operator_of(Composite c);
[[nodiscard]] Affine inverse(const Affine& m, bool* ok);

/// The Cairo source of a style in device space: gradients and patterns through `transform`, every colour's
/// alpha multiplied by `opacity`. Null when nothing is to be painted (no stops, a transform that cannot be
/// inverted).
[[nodiscard]] PatternPtr source_of(const Style& style, const Affine& transform, float opacity);

/// Draws `src` onto `target` with its top-left corner at device (x, y): nearest-pixel sampling, opacity, a
/// composite operation and an optional coverage mask of the target's size. Operations that reach outside the
/// drawn picture still leave pixels outside the mask alone; modulate is done here by hand.
void composite(cairo_surface_t* target, cairo_surface_t* src, double x, double y, Composite op, float opacity,
               const Mask* mask);

}  // namespace kavro_text::canvas::raster
