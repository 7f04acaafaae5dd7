// Small drawing steps of the timeline painters in content coordinates: rectangles, outlines, paths and text,
// each placed at the painter's origin. Included by the timeline sources only.
#pragma once

#include <imgui.h>

#include <initializer_list>
#include <string_view>

#include "detail/draw.h"
#include "kavro_editor/editor/timeline/paint.h"

namespace kavro_editor::editor::timeline::paint::draw {

/// A painter at a content origin.
struct Pen {
    const ui::Ui& ui;
    std::pair<float, float> origin;

    [[nodiscard]] ImVec2 at(double x, double y) const {
        return {origin.first + static_cast<float>(x), origin.second + static_cast<float>(y)};
    }
    [[nodiscard]] ImDrawList* list() const { return ui::detail::draw_list(ui); }
};

/// Radius R kept within half of each side, rounded, at most 255.
[[nodiscard]] float radius_for(double r, double w, double h);

void fill(const Pen& pen, double x, double y, double w, double h, Color c, double radius = 0);
void outline(const Pen& pen, double x, double y, double w, double h, Color c, double radius, double stroke);
/// A box with its top corners rounded by `top` and its bottom ones by `bottom`, filled or outlined.
void fill_head(const Pen& pen, double x, double y, double w, double h, Color c, double top, double bottom);
void outline_head(const Pen& pen, double x, double y, double w, double h, Color c, double top, double bottom,
                  double stroke);
void segment(const Pen& pen, double x0, double y0, double x1, double y1, Color c, double stroke);
void path(const Pen& pen, std::initializer_list<std::pair<double, double>> points, Color c, double stroke, bool closed);
void convex(const Pen& pen, std::initializer_list<std::pair<double, double>> points, Color c);
void disc(const Pen& pen, double x, double y, double r, Color c);
void ring(const Pen& pen, double x, double y, double r, Color c, double stroke);
/// A dashed closed rectangle outline.
void dashed(const Pen& pen, double x0, double y0, double x1, double y1, Color c, double stroke, double dash,
            double gap);
/// Text on one line, left edge at x and vertical centre at y.
void text(const Pen& pen, std::string_view s, const fonts::FontId& font, double x, double y, Color c);
/// One waveform bar at x standing on `bottom`: `level` (1 is full scale) of `height`, at least one point high,
/// in `wave`, its top two points marked hot from 0.75 and clipping from 0.98.
void level_bar(const Pen& pen, double x, double bottom, double height, double level, Color wave, const Colors& c);
/// Limits painting to the content rectangle until `unclip`.
void clip(const Pen& pen, double x, double y, double w, double h);
void unclip(const Pen& pen);

}  // namespace kavro_editor::editor::timeline::paint::draw
