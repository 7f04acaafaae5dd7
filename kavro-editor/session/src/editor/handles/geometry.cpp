// The on-picture handles' geometry and the session side of their gestures.
#include "kavro_editor/editor/handles/geometry.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "detail/overloaded.h"
#include "kavro_core/model.h"
#include "kavro_editor/editor/session.h"
#include "kavro_render/plan/planner.h"

namespace kavro_editor::editor::handles {
namespace {

using kavro_editor::detail::Overloaded;
using TrackKind = kavro_core::timeline::scene::TrackId::Kind;

double distance(Point a, Point b) { return std::hypot(a.first - b.first, a.second - b.second); }

Point in_points(Point fraction, double w, double h) { return {fraction.first * w, fraction.second * h}; }

const kavro_core::overlays::Overlay* overlay_by_id(const Session& s, std::string_view id) {
    for (const auto& o : s.doc.overlays) {
        if (o.id == id) {
            return &o;
        }
    }
    return nullptr;
}

// Compares addresses, so `o` must be the element inside `s.doc.overlays`; a copy of it would never
// be found.
bool shows_at(const Session& s, const kavro_core::overlays::Overlay& o, std::int64_t frame) {
    const auto shown = kavro_render::plan::overlays_on_frame(s.doc.overlays, frame, s.doc.frame_rate());
    return std::find(shown.begin(), shown.end(), &o) != shown.end();
}

// Drawn texts and shapes are edited on the picture like pictures; other drawn graphics (charts, stickers) are not.
bool clickable(const kavro_core::overlays::Overlay& o) {
    const auto kind = kavro_core::model::graphic_kind(o.visual);
    return !kind || *kind == "glyphworks" || *kind == "glyphworks-shape";
}

bool has_picture(const kavro_core::model::Item& item) {
    return item.shot().visual.has_value() && !kavro_core::model::is_gap(item);
}

// Falls back to a default Transform when the session has no box for the target, so callers always
// have one to work with.
Transform box_of(const Session& s, const details::Target& target) { return s.box_now(target).value_or(Transform{}); }

// The main-track cut shown at a frame, when the main track shows and the cut has a picture.
std::optional<std::size_t> shown_cut(const Session& s, std::int64_t frame) {
    // A hidden main track counts as showing no cut, so its cuts can be neither active nor picked
    // on the picture.
    if (s.editing.hidden.contains(edit::TrackId{TrackKind::Main, 0})) {
        return std::nullopt;
    }
    const auto& items = s.doc.project.items;
    const auto cut = kavro_render::plan::cut_at_frame(items, frame, s.doc.frame_rate(), s.doc.project.duration);
    if (!cut || !has_picture(items[*cut])) {
        return std::nullopt;
    }
    return cut;
}

// Where the centre of what a box shows lies from the box's centre (points): its offset scaled and turned with it.
Point shift_of(const Transform& box, Point offset) {
    // Without a height scale of its own the box uses `scale` both ways. An offset of (10, 0) at
    // scale 2 and rotation 90 becomes (20, 0), then turns to (0, 20).
    const double ox = offset.first * box.scale, oy = offset.second * box.scale_y.value_or(box.scale);
    const double r = box.rotation * std::numbers::pi / 180;
    return {std::cos(r) * ox - std::sin(r) * oy, std::sin(r) * ox + std::cos(r) * oy};
}

// Rounds to six decimals, 0.1234567 to 0.123457, and makes tiny values exactly zero; the final +
// 0.0 turns a negative zero into a plain one.
double round6(double v) { return std::abs(v) < 1e-9 ? 0.0 : std::floor(v * 1e6 + 0.5) / 1e6 + 0.0; }

}  // namespace

// Starts from the corners of the box itself and moves all of them by the same shift, so they
// enclose what shows when that lies off the box's centre.
Corners corners(const ActiveBox& box, double w, double h) {
    Corners c = kavro_render::placement::frame_box(box.box, box.base, w, h).corners;
    const Point shift = shift_of(box.box, box.offset);
    for (Point& p : c) p = {p.first + shift.first, p.second + shift.second};
    return c;
}

Point turn_handle(const Corners& c, double rotation) {
    const double r = rotation * std::numbers::pi / 180;
    // The arm starts midway between corners 2 and 3. At rotation 0 the handle lies TURN_ARM_PT
    // further along y; at 90 it lies that far towards smaller x.
    const Point mid{(c[2].first + c[3].first) / 2, (c[2].second + c[3].second) / 2};
    return {mid.first - std::sin(r) * TURN_ARM_PT, mid.second + std::cos(r) * TURN_ARM_PT};
}

bool inside(const Corners& c, Point p) {
    bool in = false;
    for (std::size_t i = 0, j = c.size() - 1; i < c.size(); j = i++) {
        const auto [xi, yi] = c[i];
        const auto [xj, yj] = c[j];
        // Even-odd test: each edge crossed to the right of the point flips the answer. The first
        // half lets through only edges whose ends lie on different sides of the point's height, so
        // yj - yi is never zero here and a corner shared by two edges isn't counted twice.
        if ((yi > p.second) != (yj > p.second) && p.first < (xj - xi) * (p.second - yi) / (yj - yi) + xi) {
            in = !in;
        }
    }
    return in;
}

std::optional<Kind> grab(const ActiveBox& box, Point p, double w, double h) {
    const Corners c = corners(box, w, h);
    // The order decides overlaps: the turn handle wins over a corner, and a corner wins over the
    // inside. On a small box, whose grab circles cover it, a press therefore scales or turns
    // instead of moving.
    if (distance(turn_handle(c, box.box.rotation), p) <= GRAB_PT) {
        return Kind::Rotate;
    }
    if (std::any_of(c.begin(), c.end(), [&](Point k) { return distance(k, p) <= GRAB_PT; })) {
        return Kind::Scale;
    }
    if (inside(c, p)) {
        return Kind::Move;
    }
    return std::nullopt;
}

Dragged drag_to(const BoxDrag& drag, Point q, double w, double h, const std::vector<double>& x_guides,
                const std::vector<double>& y_guides) {
    namespace placement = kavro_render::placement;
    // Every kind works from the box and point at the start of the drag, not from the previous
    // step, so rounding and snapping don't add up as the pointer moves. Only a move returns guide
    // lines.
    switch (drag.kind) {
        case Kind::Rotate:
            return {placement::rotate_by_drag(drag.start_box, drag.start, q, w, h), {}, {}};
        case Kind::Scale:
            return {placement::scale_by_drag(drag.start_box, drag.start, q, w, h), {}, {}};
        case Kind::Move:
            break;
    }
    // The edges and centre that snap are those of what shows: the box is snapped as if it were centred there.
    const Point shift = shift_of(drag.start_box, drag.offset);
    Transform shown = drag.start_box;
    // The box position is in fractions of the picture, so the shift in points is divided by its
    // size: 96 points on a width of 960 add 0.1 to x.
    shown.x += shift.first / w;
    shown.y += shift.second / h;
    auto snapped = placement::snap_move_lines(shown, drag.base, x_guides, y_guides, q.first - drag.start.first,
                                              q.second - drag.start.second, w, h, SNAP_PT);
    // Takes the shift off again so the returned transform is the box's own. Adding and subtracting
    // it can leave floating point residue, which the rounding removes; without a shift the snapped
    // values stay as they are.
    if (shift != Point{0, 0}) {
        snapped.transform.x = round6(snapped.transform.x - shift.first / w);
        snapped.transform.y = round6(snapped.transform.y - shift.second / h);
    }
    return {snapped.transform, std::move(snapped.x_lines), std::move(snapped.y_lines)};
}

// After a first write `moved` stays true, so a drag brought back to its start still counts as a
// change and the start box can be written again.
bool unchanged(const BoxDrag& drag, const Transform& box) { return !drag.moved && box == drag.start_box; }

std::string label(const kavro_core::editor_doc::EditorDoc& doc, Kind kind, const details::Target& target) {
    static constexpr const char* VERBS[] = {"Move", "Resize", "Rotate"};
    // The enum value is the index, so VERBS must stay in the numeric order of Kind.
    const char* verb = VERBS[static_cast<int>(kind)];
    return std::visit(Overloaded{[&](const details::Cut& c) { return fmt::format("{} cut {}", verb, c.index + 1); },
                                 [&](const details::Layer& l) {
                                     // Lanes count from zero and labels from one: lane 2 reads
                                     // "track 3". A layer that isn't found is labelled as track 1.
                                     std::uint64_t lane = 0;
                                     for (const auto& o : doc.overlays) {
                                         if (o.id == l.id) {
                                             lane = o.lane;
                                             break;
                                         }
                                     }
                                     return fmt::format("{} picture on track {}", verb, lane + 1);
                                 },
                                 [&](const details::Effect&) { return fmt::format("{} the effect", verb); }},
                      target);
}

std::optional<ActiveBox> active(const Session& s, const DrawnSizes& drawn, std::int64_t frame, double w, double h) {
    const edit::Pick& pick = s.editing.pick;
    // A picked overlay settles the answer: if it isn't on this frame or has no drawn size, the
    // result is empty and the cut isn't tried.
    if (pick.overlay) {
        const auto* o = overlay_by_id(s, *pick.overlay);
        const auto size = drawn.layers.find(*pick.overlay);
        if (o == nullptr || size == drawn.layers.end() || !shows_at(s, *o, frame)) {
            return std::nullopt;
        }
        const details::Target target = details::Layer{o->id};
        return ActiveBox{box_of(s, target), target, in_points(size->second.size, w, h),
                         in_points(size->second.offset, w, h)};
    }
    if (pick.cut) {
        const auto cut = shown_cut(s, frame);
        const auto size = drawn.cuts.find(*pick.cut);
        // The picked cut must be the very one on screen at this frame; a pick elsewhere on the
        // track gets no handles.
        if (!cut || *cut != *pick.cut || size == drawn.cuts.end()) {
            return std::nullopt;
        }
        const details::Target target = details::Cut{*cut};
        return ActiveBox{box_of(s, target), target, in_points(size->second.size, w, h),
                         in_points(size->second.offset, w, h)};
    }
    return std::nullopt;
}

std::optional<edit::Pick> under(const Session& s, const DrawnSizes& drawn, std::int64_t frame, Point p, double w,
                                double h) {
    const auto shown = kavro_render::plan::overlays_on_frame(s.doc.overlays, frame, s.doc.frame_rate());
    // The list runs by lane, ties in document order, which is the order they are drawn in: the last drawn is on top.
    for (auto it = shown.rbegin(); it != shown.rend(); ++it) {
        const auto& o = **it;
        if (s.editing.hidden.contains(edit::TrackId{TrackKind::Overlay, o.lane}) || !clickable(o)) {
            continue;
        }
        const auto size = drawn.layers.find(o.id);
        // Without a drawn size there is no outline to test, so the search goes on to the layer
        // below.
        if (size == drawn.layers.end()) {
            continue;
        }
        const details::Target target = details::Layer{o.id};
        const ActiveBox box{box_of(s, target), target, in_points(size->second.size, w, h),
                            in_points(size->second.offset, w, h)};
        // Tests the turned and shifted outline, the same one grab() uses, so a click and a drag
        // agree on where the layer is.
        if (inside(corners(box, w, h), p)) {
            return edit::Pick::of_overlay(o.id);
        }
    }
    // The cut is the backdrop: it is picked when no layer was hit, without testing `p` against its
    // box.
    if (const auto cut = shown_cut(s, frame)) {
        edit::Pick pick;
        pick.cut = *cut;
        return pick;
    }
    return std::nullopt;
}

bool write(Session& s, BoxDrag& drag, const Transform& box) {
    if (!s.write_box(drag.target, box, label(s.doc, drag.kind, drag.target), MERGE_KEY)) {
        return false;
    }
    // Set only after the session took the write, so a refused one leaves the drag as unmoved as it
    // was.
    drag.moved = true;
    return true;
}

void end_gesture(Session& s, HandlesUi& ui) {
    ui.drag.reset();
    // Each box drag writes under the same MERGE_KEY, so the session's key is cleared here to keep
    // the next drag from finding it still set.
    s.editing.merge_key.reset();
}

}  // namespace kavro_editor::editor::handles
