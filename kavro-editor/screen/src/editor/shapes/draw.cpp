/*
 * Runs the pen that draws a shape over the player's picture: clicks collect points, and finishing
 * turns them into a shape layer. layer() is the per-frame entry; it handles Escape and playback
 * first, then sends each click through step(), and paints last. The points are kept as fractions
 * of the picture's width and height, so the path follows the picture when its size changes. The
 * caller's slot holds the tool while the pen is on, and emptying it turns the pen off.
 */
#include "kavro_editor/editor/shapes/draw.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/shapes/edits.h"
#include "kavro_editor/editor/stickers/ui.h"
#include "kavro_editor/editor/text/colour.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/widgets.h"

namespace kavro_editor::editor::shapes::draw {
namespace {

// Turns the tool off and adds the path as a shape layer; with too few points nothing happens and it stays on. The
// path is a copy: turning the tool off destroys the one in `slot`, which "Done" passes in.
void finish(Session& state, std::optional<stickers::DrawShape>& slot, const stickers::DrawShape tool, bool closed) {
    if (tool.points.size() < 2 || (closed && tool.points.size() < 3)) return;
    slot.reset();
    std::vector<Point2> points;
    points.reserve(tool.points.size());
    for (const auto& [x, y] : tool.points) points.push_back({x, y});
    (void)add_drawn_shape(state, points, closed, tool.colour, tool.outline);
}

// A colour that does not parse as hex paints white.
ui::Color colour_of(std::string_view hex) {
    if (const auto rgb = text::colour::parse_hex(hex)) return {(*rgb)[0], (*rgb)[1], (*rgb)[2], 255};
    return ui::WHITE;
}

void paint(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& picture, const stickers::DrawShape& tool,
           bool hovered) {
    const ui::Color colour = colour_of(tool.colour);
    // Fractions to screen points: with the picture's left edge at 100 and a width of 800, 0.25
    // lands at 300.
    const auto at = [&](const std::pair<double, double>& p) {
        return std::pair{picture.min_x + static_cast<float>(p.first) * picture.width(),
                         picture.min_y + static_cast<float>(p.second) * picture.height()};
    };
    ui::push_clip(ui, picture);
    for (std::size_t i = 1; i < tool.points.size(); ++i) {
        const auto [x0, y0] = at(tool.points[i - 1]);
        const auto [x1, y1] = at(tool.points[i]);
        ui::line(ui, x0, y0, x1, y1, colour, 2);
    }
    if (!tool.points.empty() && hovered) {
        if (const auto p = ui::pointer()) {
            const auto [x0, y0] = at(tool.points.back());
            const float dx = p->first - x0, dy = p->second - y0;
            const float len = std::hypot(dx, dy);
            // Dashes of 6 points with gaps of 4, the last one cut at the pointer: a length of 23
            // gives 0–6, 10–16 and 20–23. At length 0 the loop does not run, so nothing is divided
            // by zero.
            for (float s = 0; s < len; s += 10) {
                const float e = std::min(s + 6, len);
                ui::line(ui, x0 + dx * s / len, y0 + dy * s / len, x0 + dx * e / len, y0 + dy * e / len, ui::WHITE,
                         1.5f);
            }
        }
    }
    for (std::size_t i = 0; i < tool.points.size(); ++i) {
        const auto [x, y] = at(tool.points[i]);
        // The first point grows once there are three, the count from which step() lets a click on
        // it close the path.
        const float r = i == 0 && tool.points.size() >= 3 ? 7 : 4.5f;
        ui::fill_rect(ui, {x - r - 1.5f, y - r - 1.5f, x + r + 1.5f, y + r + 1.5f}, {0, 0, 0, 140}, r + 1.5f);
        ui::fill_rect(ui, {x - r, y - r, x + r, y + r}, i == 0 ? colour : ed.text, r);
    }
    // A picture 300 wide wraps the hint at 268; the clamp holds the width between 80 and 600.
    const float wrap = std::clamp(picture.width() - 32, 80.0f, 600.0f);
    const fonts::FontId font = fonts::sf(400, 11.5f);
    const auto size = widgets::wrapped_size(font, HINT, wrap);
    const float bw = size.first + 20, bh = size.second + 10;
    const float bx = picture.center_x() - bw / 2, by = picture.min_y + 10;
    ui::fill_rect(ui, {bx, by, bx + bw, by + bh}, {0, 0, 0, 180}, 10);
    widgets::paint_wrapped(ui, font, bx + 10, by + 5, ui::WHITE, HINT, wrap);
    ui::pop_clip(ui);
}

}  // namespace

// Distances are measured in screen points, so the reach is the same on any picture size: at width
// 800, a click 0.01 beside the first point is 8 away and closes the path. Close is tested before
// Full, so a path at MAX_POINTS can still be closed.
Step step(const std::vector<std::pair<double, double>>& points, double x, double y, double width, double height) {
    const auto dist = [&](const std::pair<double, double>& p) {
        return std::hypot(width * (x - p.first), height * (y - p.second));
    };
    if (points.size() >= 3 && dist(points.front()) <= 12) return Step::Close;
    if (!points.empty() && dist(points.back()) <= 3) return Step::Skip;
    return points.size() >= MAX_POINTS ? Step::Full : Step::Add;
}

bool layer(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& picture, Session& state,
           std::optional<stickers::DrawShape>& slot, bool playing, Keys keys) {
    if (!slot) return false;
    const stickers::DrawShape tool = *slot;
    // Playback or Escape drops the path without adding a layer.
    if (playing || keys.escape) {
        slot.reset();
        return false;
    }
    // Keeps the pen on but leaves before the divisions by width and height below.
    if (picture.width() <= 0 || picture.height() <= 0) return true;
    // Below the Done button drawn over its corner, which takes the pointer from it.
    const auto r = widgets::hit_below(ui, picture, ui.id_of("ed-pen-layer"), "Pen drawing area");
    ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    // Tested before the single click, so the second press of a double click ends the path and adds
    // no further point.
    if (keys.enter || r.double_clicked) {
        finish(state, slot, tool, false);
    } else if (r.clicked) {
        if (const auto p = ui::pointer()) {
            const double x = (p->first - picture.min_x) / picture.width();
            const double y = (p->second - picture.min_y) / picture.height();
            switch (step(tool.points, x, y, picture.width(), picture.height())) {
                case Step::Close:
                    finish(state, slot, tool, true);
                    break;
                case Step::Add:
                    slot->points.emplace_back(x, y);
                    break;
                case Step::Skip:
                case Step::Full:
                    break;
            }
        }
    }
    // finish() may have emptied the slot, which paint() is about to read.
    if (!slot) return false;
    // Takes the slot, not the copy made above, so a point added in this frame already shows.
    paint(ui, ed, picture, *slot, r.hovered);
    const ui::Rect done{picture.max_x - 70, picture.max_y - 40, picture.max_x - 10, picture.max_y - 12};
    if (view::btn(ui, ed, done, "Done", std::nullopt, "ed-pen-done").clicked) {
        // finish() would refuse so short a path and leave the pen on, so Done turns it off here.
        if (slot->points.size() < 2) {
            slot.reset();
        } else {
            finish(state, slot, *slot, false);
        }
    }
    return true;
}

}  // namespace kavro_editor::editor::shapes::draw
