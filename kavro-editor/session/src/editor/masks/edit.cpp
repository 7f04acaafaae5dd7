// Mask editing on the picture: the session side of a press and a drag, and the one write of a mask.
#include "kavro_editor/editor/masks/edit.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "kavro_core/look_num.h"
#include "kavro_core/looks.h"
#include "kavro_core/looks/edit.h"
#include "kavro_editor/editor/masks/paint.h"
#include "kavro_editor/editor/session.h"
#include "kavro_render/placement.h"

namespace kavro_editor::editor::mask_edit {
namespace {

namespace looks = kavro_core::looks;
namespace geo = mask_geometry;

// Turns presses and drags on the picture into mask changes on the session's target. A press
// converts the frame point into the layer's own box, decides what was grabbed and leaves a Drag in
// the UI state; drag_to works from that Drag until start, end or an alt removal clears it. Brush
// and pen masks are rewritten whole through write, while moves and handle drags of other shapes
// send only their changed values through write_values. The writes of one gesture carry the key
// made at its press.
double handle(double v) { return kavro_core::look_num::round_away(std::clamp(v, -1.0, 1.0), 10000); }

}  // namespace

// Drops a drag left from the earlier target, because it holds that target's mask and point index.
void MaskEditUi::start(details::Target t) {
    target = std::move(t);
    drag.reset();
}

void MaskEditUi::end() {
    target.reset();
    drag.reset();
}

std::string mask_label(const Session& s, const details::Target& target) {
    return fmt::format("Mask of {}", s.key_what(target));
}

std::optional<Mask> stored_mask(const Session& s, const details::Target& target) {
    const auto values = s.target_extra(target);
    return values ? looks::mask_of(*values) : std::nullopt;
}

// Falls back on the stored mask both when nothing is shown for the target and when the shown
// values hold no mask.
std::optional<Mask> shown_mask(const Session& s, const details::Target& target) {
    if (const auto values = s.shown_extra(target)) {
        if (auto m = looks::mask_of(*values)) return m;
    }
    return stored_mask(s, target);
}

bool write(Session& s, const details::Target& target, std::string_view key, const std::optional<Mask>& mask) {
    return s.change_extra(target, mask_label(s, target), key,
                          [&mask](kavro_core::json::Object& values) { looks::set_mask(values, mask); });
}

// Builds on the stored mask, not the shown one. Without a stored mask, change is not called and
// the result is false.
bool change_mask(Session& s, const details::Target& target, std::string_view key,
                 const std::function<Mask(const Mask&)>& change) {
    const auto now = stored_mask(s, target);
    return now && write(s, target, key, change(*now));
}

std::optional<LayerPlace> place(const Session& s, const details::Target& target,
                                const std::optional<handles::ActiveBox>& box, double w, double h) {
    if (std::holds_alternative<details::Effect>(target)) {
        // An effect covers the whole frame, so layer and frame points are the same: at 1920 by
        // 1080 the centre is (960, 540) and the scale is 1.
        return LayerPlace{{w / 2, h / 2}, {w, h}, 0, false, false, {w, h}};
    }
    if (!box || !(box->target == target)) return std::nullopt;
    const auto frame = kavro_render::placement::frame_box(box->box, box->base, w, h);
    const auto values = s.target_extra(target);
    const looks::Flip flip = values ? looks::flip_of(*values) : looks::Flip{};
    return LayerPlace{frame.centre, frame.size, box->box.rotation, flip.h, flip.v, box->base.value_or(Point{w, h})};
}

// Maps a brush size of 1 to 100 onto 0.003 to 0.3: 50 gives 0.15, and 0 is raised to 1 first.
double stroke_size(double brush_size) {
    return kavro_core::look_num::round_away(std::clamp(brush_size, 1.0, 100.0) / 100 * 0.3, 10000);
}

void press(Session& s, MaskEditUi& ui, const Mask& shown, const LayerPlace& place, Point p, bool alt) {
    if (!ui.target) return;
    const details::Target target = *ui.target;
    ++ui.gesture;
    Drag drag{shown, fmt::format("mask-edit-{}", ui.gesture), 0, {}, DragKind::Move};
    const auto [W, H] = place.layer_size;
    const Point layer = geo::frame_to_layer(place, p, W, H);
    // Shares of the layer's box, 0 to 1 inside it. A side without length gives 0 instead of a
    // division by zero.
    const Point u{W > 0 ? layer.first / W : 0, H > 0 ? layer.second / H : 0};
    if (shown.shape == "pen") {
        // Brings the grab distance into the same shares as u, measured on the shorter drawn side;
        // the floor of 1 keeps the divisor from reaching zero.
        const double radius = GRAB_PT / std::max(std::min(place.size.first, place.size.second), 1.0);
        if (const auto hit = mask_paint::pen_hit(shown, u, radius)) {
            if (alt) {
                write(s, target, drag.key, mask_paint::pen_remove(shown, *hit));
                // The point is gone, so the rest of this gesture must not move anything.
                ui.drag.reset();
                return;
            }
            drag.kind = DragKind::PenMove;
            drag.index = *hit;
        } else {
            drag.mask = mask_paint::pen_add(shown, u);
            write(s, target, drag.key, drag.mask);
            drag.kind = DragKind::PenNew;
            drag.index = drag.mask.pen.empty() ? 0 : drag.mask.pen.size() - 1;
        }
        drag.start = u;
    } else if (shown.shape == "brush") {
        drag.mask = mask_paint::brush_start(shown, ui.erase, stroke_size(ui.brush_size), u);
        write(s, target, drag.key, drag.mask);
        drag.kind = DragKind::Brush;
        drag.start = u;
    } else {
        const geo::MaskHandles hs = geo::mask_handles(shown, W, H);
        // The first handle in reach wins, so size goes before rotate and feather where they
        // overlap. With none in reach the drag stays a Move.
        const std::array<std::pair<std::optional<Point>, DragKind>, 3> order = {
            {{hs.size, DragKind::Size}, {hs.rotate, DragKind::Rotate}, {hs.feather, DragKind::Feather}}};
        for (const auto& [at, kind] : order) {
            if (!at) continue;
            const Point q = geo::layer_to_frame(place, *at, W, H);
            if (std::hypot(q.first - p.first, q.second - p.second) <= GRAB_PT) {
                drag.kind = kind;
                break;
            }
        }
        // Here the start is in layer units, while pen and brush drags keep it in shares of the
        // box; drag_to reads it by kind.
        drag.start = layer;
    }
    ui.drag = std::move(drag);
}

void drag_to(Session& s, MaskEditUi& ui, const LayerPlace& place, Point p, bool shift) {
    if (!ui.target || !ui.drag) return;
    const details::Target target = *ui.target;
    const Drag& d = *ui.drag;
    const auto [W, H] = place.layer_size;
    const Point layer = geo::frame_to_layer(place, p, W, H);
    const Point u{W > 0 ? layer.first / W : 0, H > 0 ? layer.second / H : 0};
    switch (d.kind) {
        case DragKind::Move:
        case DragKind::Size:
        case DragKind::Rotate:
        case DragKind::Feather: {
            std::vector<std::pair<std::string, double>> values;
            // Values are worked out from the mask as it was at the press, so repeated calls
            // replace each other instead of adding up.
            for (auto& [k, v] : geo::mask_drag(d.kind, d.mask, shift, d.start, layer, W, H)) {
                values.emplace_back(fmt::format("mask.{}", k), v);
            }
            s.write_values(target, values, mask_label(s, target), d.key);
            return;
        }
        case DragKind::Brush: {
            // A stroke grows call by call, so it must continue from the stored mask; the mask of
            // the press would lose the points added since.
            const Mask now = stored_mask(s, target).value_or(d.mask);
            const Mask next = mask_paint::brush_point(now, u);
            if (!(next == now)) write(s, target, d.key, next);
            return;
        }
        case DragKind::PenNew: {
            // Up to CURVE_FROM the new point stays a corner, so a slightly shaky click makes no
            // curve.
            if (std::hypot(u.first - d.start.first, u.second - d.start.second) <= CURVE_FROM ||
                d.index >= d.mask.pen.size()) {
                return;
            }
            Mask next = d.mask;
            auto& point = next.pen[d.index];
            // The two handles mirror each other around the point: pressed at (0.5, 0.5) and
            // dragged to (0.6, 0.45), o is (0.1, -0.05) and i is (-0.1, 0.05).
            point.o = std::pair{handle(u.first - d.start.first), handle(u.second - d.start.second)};
            point.i = std::pair{handle(d.start.first - u.first), handle(d.start.second - u.second)};
            write(s, target, d.key, next);
            return;
        }
        case DragKind::PenMove:
            write(s, target, d.key, mask_paint::pen_move(d.mask, d.index, u));
            return;
    }
}

}  // namespace kavro_editor::editor::mask_edit
