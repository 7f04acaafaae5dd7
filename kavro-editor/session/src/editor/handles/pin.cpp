// Corner-pin editing: the pinned corners' geometry and the session side of a corner drag.
#include "kavro_editor/editor/handles/pin.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "kavro_editor/editor/session.h"

namespace kavro_editor::editor::pin_edit {
namespace {

// Unmoved corners in fractions of the box: top left, top right, bottom right, bottom left. Corner
// numbers and `pin.moves` follow this order.
constexpr std::array<Point, 4> REST = {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}};

// A point of the box in fractions of its size, placed on the picture.
Point to_picture(const Placed& p, Point u) {
    const double r = p.rotation * std::numbers::pi / 180;
    const double c = std::cos(r), s = std::sin(r);
    // Measures from the centre so that the turn goes around it. On a 200 by 100 box at rotation
    // 90, (1, 0.5) becomes (100, 0) and lands 100 below the centre.
    const double x = (u.first - 0.5) * p.size.first, y = (u.second - 0.5) * p.size.second;
    return {p.centre.first + c * x - s * y, p.centre.second + s * x + c * y};
}

}  // namespace

Placed placed(const handles::ActiveBox& box, double w, double h) {
    const auto b = kavro_render::placement::frame_box(box.box, box.base, w, h);
    return {b.centre, b.size, box.box.rotation};
}

Corners pin_corners(const Placed& p, const CornerPin& pin) {
    Corners out;
    for (std::size_t i = 0; i < 4; ++i) {
        // Moves are added to the resting corners before the box is turned, so they run along the
        // box's own sides, and a pin of zero moves gives the plain box.
        out[i] = to_picture(p, {REST[i].first + pin.moves[i].first, REST[i].second + pin.moves[i].second});
    }
    return out;
}

std::optional<std::uint8_t> nearest(const Corners& corners, Point q) {
    std::optional<std::uint8_t> best;
    double best_d = GRAB_PT;
    for (std::uint8_t i = 0; i < 4; ++i) {
        const double d = std::hypot(corners[i].first - q.first, corners[i].second - q.second);
        // A corner exactly GRAB_PT away still counts. Later ones must be strictly nearer, so a tie
        // keeps the lower number.
        if (d <= best_d && (!best || d < best_d)) {
            best = i;
            best_d = d;
        }
    }
    return best;
}

CornerPin dragged(const CornerPin& start, std::uint8_t corner, Point q, const Placed& p) {
    CornerPin out = start;
    // The size is divided by below; a flat or NaN size, or a corner above 3, returns the start pin
    // unchanged.
    if (corner > 3 || !(std::abs(p.size.first) > 1e-9) || !(std::abs(p.size.second) > 1e-9)) {
        return out;
    }
    const double r = p.rotation * std::numbers::pi / 180;
    const double c = std::cos(r), s = std::sin(r);
    const double dx = q.first - p.centre.first, dy = q.second - p.centre.second;
    // Undoes to_picture: turns back, divides by the size, then adds the half. Unrotated and 200
    // wide, a point 120 right of the centre gives 1.1, a move of 0.1 for corner 2.
    const double u = (c * dx + s * dy) / p.size.first + 0.5;
    const double v = (-s * dx + c * dy) / p.size.second + 0.5;
    // Must precede the clamp, which would let a NaN through.
    if (!std::isfinite(u) || !std::isfinite(v)) {
        return out;
    }
    out.moves[corner] = {std::clamp(u - REST[corner].first, -MOST_MOVE, MOST_MOVE),
                         std::clamp(v - REST[corner].second, -MOST_MOVE, MOST_MOVE)};
    return out;
}

void write_pin(kavro_core::json::Object& values, const std::optional<CornerPin>& pin) {
    kavro_core::style::put_pin(values, pin);
}

CornerPin pin_now(const Session& s, const details::Target& target) {
    const auto values = s.target_extra(target);
    // No stored values and no stored pin both read as a default CornerPin.
    return values ? kavro_core::style::pin_of(*values).value_or(CornerPin{}) : CornerPin{};
}

bool write(Session& s, const details::Target& target, const CornerPin& pin, const std::string& key) {
    return s.change_extra(target, LABEL, key, [&](kavro_core::json::Object& values) { write_pin(values, pin); });
}

bool still_picked(const Session& s, const details::Target& target) {
    const edit::Pick& pick = s.editing.pick;
    if (const auto* l = std::get_if<details::Layer>(&target)) {
        return pick.overlay == l->id;
    }
    if (const auto* e = std::get_if<details::Effect>(&target)) {
        return pick.effect == e->id;
    }
    const auto& c = std::get<details::Cut>(target);
    // A cut counts as picked only while no overlay is, matching the precedence in handles::active.
    return !pick.overlay && pick.cut == c.index;
}

void grab(PinEditUi& ui, const CornerPin& now, std::uint8_t corner) {
    // Counting up first gives each grab its own key: after four gestures the next is "pin-edit-5".
    ++ui.pin_gestures;
    ui.pin_drag = PinDrag{now, corner, fmt::format("pin-edit-{}", ui.pin_gestures)};
}

}  // namespace kavro_editor::editor::pin_edit
