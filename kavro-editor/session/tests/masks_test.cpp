// Mask editing without a window: where a mask's handles sit and how it is outlined in a layer box, what a drag of
// it or of one of its handles gives, how a picture point maps into a turned and flipped layer, and the limits of
// brush strokes and pen points.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kavro_core/adjust.h"
#include "kavro_core/editor_doc.h"
#include "kavro_core/json.h"
#include "kavro_core/looks.h"
#include "kavro_core/model.h"
#include "kavro_editor/editor/look_work.h"
#include "kavro_editor/editor/masks/edit.h"
#include "kavro_editor/editor/masks/geometry.h"
#include "kavro_editor/editor/masks/paint.h"
#include "kavro_editor/editor/session.h"
#include "kavro_os/folders.h"
#include "kavro_os/process.h"
#include "kavro_test/ffmpeg.h"

namespace masks_test {
namespace {

namespace fs = std::filesystem;
namespace geo = kavro_editor::editor::mask_geometry;
namespace paint = kavro_editor::editor::mask_paint;
using geo::DragKind;
using geo::Mask;
using geo::Point;
using Values = std::vector<std::pair<std::string, double>>;

Mask shape(const char* s, double w = 0.5, double h = 0.25) {
    // With the default sizes the shape is 100 × 50 points in the 400 × 200 box used below, since
    // both are fractions of the box's shorter side: 0.5 × 200 and 0.25 × 200.
    Mask m = Mask::of_shape(s, w, h);
    return m;
}

void expect_near(Point a, Point b, const char* what) {
    // Both coordinates are checked without stopping the test, so one wrong point shows how far it
    // is off each way.
    EXPECT_NEAR(a.first, b.first, 1e-9) << what;
    EXPECT_NEAR(a.second, b.second, 1e-9) << what;
}

// A 400 × 200 layer box: m = 200, the centre (200, 100).
constexpr double W = 400, H = 200;

TEST(MaskHandles, SitOnTheShapeTheTurnAboveAndTheFeatherBelow) {
    struct Case {
        const char* what;
        Mask mask;
        // Empty for a line, which has no size to drag.
        std::optional<Point> size;
        Point rotate, feather;
    };
    // A quarter turn takes an offset (x, y) from the centre to (-y, x) on a screen whose y runs
    // down: the corner at (50, 25) goes to (-25, 50), which is the point (175, 150).
    Mask turned = shape("rect", 0.5, 0.25);
    turned.rotation = 90;
    Mask feathered = shape("circle", 0.5, 0.5);
    feathered.feather = 40;  // 200 × 0.4 × 0.25 = 20 points more
    feathered.x = 0.25;      // 100 points right
    // The turn handle sits 28 points above the shape's top and the feather handle 14 below its
    // bottom, plus what the feather adds. The feathered circle has its centre at (300, 100) and a
    // half height of 50, so they come to 100 - 50 - 28 = 22 and 100 + 50 + 14 + 20 = 184.
    const Case cases[] = {
        // w 0.5 → half width 50, h 0.25 → half height 25.
        {"a rectangle's corner", shape("rect"), Point{250, 125}, {200, 100 - 25 - 28}, {200, 100 + 25 + 14}},
        {"a band sizes on its lower line", shape("band"), Point{200, 125}, {200, 47}, {200, 139}},
        {"a line has no size handle and no height", shape("line"), std::nullopt, {200, 72}, {200, 114}},
        // Turned a quarter, the mask's down points left.
        {"turned a quarter", turned, Point{175, 150}, {253, 100}, {161, 100}},
        {"the feather moves its handle", feathered, Point{350, 150}, {300, 22}, {300, 184}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const geo::MaskHandles h = geo::mask_handles(c.mask, W, H);
        // Must stop the case on a mismatch, because the next line reads the handle whenever one is
        // expected.
        ASSERT_EQ(h.size.has_value(), c.size.has_value());
        if (c.size) expect_near(*h.size, *c.size, "size");
        expect_near(h.rotate, c.rotate, "rotate");
        expect_near(h.feather, c.feather, "feather");
    }
}

TEST(MaskOutline, PolylinesOfEachShape) {
    struct Case {
        const char* what;
        Mask mask;
        std::vector<std::size_t> points;  // the points of each polyline
    };
    Mask round = shape("rect");
    round.radius = 50;
    // A closed outline repeats its first point at the end, so its count is one more than its
    // corners: the star has 10 + 1, and a rectangle has four arcs of nine points each, 36 + 1.
    const Case cases[] = {
        {"a line runs past the box", shape("line"), {2}},
        {"a band is two lines", shape("band"), {2, 2}},
        {"a circle closes 72 points", shape("circle"), {73}},
        {"a sharp rectangle still has four arcs", shape("rect"), {37}},
        {"a rounded rectangle", round, {37}},
        {"a heart", shape("heart"), {kavro_core::looks::HEART().size() + 1}},
        {"a star", shape("star"), {11}},
        {"a brush is drawn otherwise", shape("brush"), {}},
        {"so is a pen", shape("pen"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto lines = geo::mask_outline(c.mask, W, H);
        std::vector<std::size_t> sizes;
        for (const auto& l : lines) sizes.push_back(l.size());
        EXPECT_EQ(sizes, c.points);
        for (const auto& l : lines) {
            // Two-point polylines are the open ones, the line and the two edges of the band, so
            // only longer ones must end where they began.
            if (l.size() > 2) expect_near(l.front(), l.back(), "closed");
        }
    }
    // The line runs 2 × hypot(W, H) either side of the centre.
    const auto line = geo::mask_outline(shape("line"), W, H)[0];
    // hypot(400, 200) is 447.2, so the line reaches 894.4 points from the centre, far beyond the
    // box edge at 200.
    EXPECT_NEAR(line[1].first - 200, 2 * std::hypot(W, H), 1e-9);
    // A sharp rectangle's arcs collapse on its corners; a round one keeps the corners away.
    const auto sharp = geo::mask_outline(shape("rect"), W, H)[0];
    expect_near(sharp[0], {250, 75}, "the top-right corner");
    // Points 0 to 8 are the first arc. With no radius its nine points fall together, so the number
    // of points does not depend on the radius.
    expect_near(sharp[8], {250, 75}, "the whole first arc");
    const auto soft = geo::mask_outline(round, W, H)[0];
    // r = min(50, 25) × 0.5 = 12.5: the first arc starts at the top edge, 12.5 in from the corner.
    expect_near(soft[0], {237.5, 75}, "the first arc begins");
    // The corner is at (250, 75), so the arc ends 12.5 below it, as far from the corner as it
    // began.
    expect_near(soft[8], {250, 87.5}, "and ends on the right edge");
}

TEST(MaskDrag, EachKindWritesItsValues) {
    // For the turned case the pointer's offset from the centre, (-50, 100), is turned back a
    // quarter to (100, 50) before it is measured, which gives the same values as the free size.
    Mask turned = shape("rect", 0.5, 0.25);
    turned.rotation = 90;
    struct Case {
        const char* what;
        DragKind kind;
        Mask mask;
        bool shift;
        Point start, current;
        // Only the values the drag writes, in the order they come back: the names are compared
        // position by position.
        Values want;
    };
    const Point centre{200, 100};
    // A size is twice the pointer's distance from the centre over the shorter side: 100 points
    // across give 2 × 100 / 200 = 1, and 50 down give 0.5. A move divides by the box's own sides
    // instead, 40 / 400 and 20 / 200. The rotate and feather cases start at (0, 0) because their
    // results follow from where the pointer is now.
    const Case cases[] = {
        {"a move by fractions of the box",
         DragKind::Move,
         shape("rect"),
         false,
         {10, 10},
         {50, 30},
         {{"x", 0.1}, {"y", 0.1}}},
        {"a move is clamped", DragKind::Move, shape("rect"), false, {0, 0}, {1000, -1000}, {{"x", 1}, {"y", -1}}},
        {"a free size", DragKind::Size, shape("rect"), false, {250, 125}, {300, 150}, {{"w", 1}, {"h", 0.5}}},
        {"either side of the centre",
         DragKind::Size,
         shape("circle"),
         false,
         {250, 125},
         {100, 50},
         {{"w", 1}, {"h", 0.5}}},
        {"a band only changes its width", DragKind::Size, shape("band"), false, {200, 125}, {200, 50}, {{"h", 0.5}}},
        {"shift keeps the proportions",
         DragKind::Size,
         shape("rect"),
         true,
         {250, 125},
         {300, 150},
         {{"w", 1}, {"h", 0.5}}},
        {"a star only writes its width",
         DragKind::Size,
         shape("star", 0.5, 0.5),
         false,
         {250, 150},
         {300, 200},
         {{"w", 1}}},
        {"in the turned mask's own axes", DragKind::Size, turned, false, centre, {150, 200}, {{"w", 1}, {"h", 0.5}}},
        {"a press on the centre divides by almost nothing",
         DragKind::Size,
         shape("heart"),
         true,
         centre,
         {300, 100},
         {{"w", 4}}},
        {"straight above is no turn", DragKind::Rotate, shape("rect"), false, {0, 0}, {200, 0}, {{"rotation", 0}}},
        {"straight below is half a turn",
         DragKind::Rotate,
         shape("rect"),
         false,
         {0, 0},
         {200, 300},
         {{"rotation", 180}}},
        {"to the left", DragKind::Rotate, shape("rect"), false, {0, 0}, {0, 100}, {{"rotation", -90}}},
        {"shift turns in steps of 15 degrees",
         DragKind::Rotate,
         shape("rect"),
         true,
         {0, 0},
         {300, 0},
         {{"rotation", 45}}},
        // hh 25 + 14 + 200 × 0.25 × 0.4 = 59 below the centre gives 40.
        {"the feather follows its handle",
         DragKind::Feather,
         shape("rect"),
         false,
         {0, 0},
         {200, 159},
         {{"feather", 40}}},
        {"onto the edge is no feather", DragKind::Feather, shape("rect"), false, {0, 0}, {200, 110}, {{"feather", 0}}},
        {"a line's feather counts from the line",
         DragKind::Feather,
         shape("line"),
         false,
         {0, 0},
         {200, 164},
         {{"feather", 100}}},
        {"later kinds soften too", DragKind::PenMove, shape("rect"), false, {0, 0}, {200, 159}, {{"feather", 40}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Values got = geo::mask_drag(c.kind, c.mask, c.shift, c.start, c.current, W, H);
        // The lengths must agree before the loop indexes the expected values with the result's
        // positions.
        ASSERT_EQ(got.size(), c.want.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].first, c.want[i].first);
            EXPECT_NEAR(got[i].second, c.want[i].second, 1e-9) << got[i].first;
        }
    }
}

TEST(FrameToLayer, UndoesThePlacementOfTheLayer) {
    struct Case {
        const char* what;
        geo::LayerPlace place;
        Point on_picture, in_layer;
    };
    // A 400 × 200 layer drawn half size around (300, 150) of the picture.
    const geo::LayerPlace plain{{300, 150}, {200, 100}, 0, false, false, {W, H}};
    geo::LayerPlace turned = plain;
    // The turn is undone before the scaling: (300, 200) is (0, 50) from the centre, turns back to
    // (50, 0), doubles to (100, 0) and lands on (300, 100).
    turned.rotation = 90;
    geo::LayerPlace flipped = plain;
    flipped.flip_h = true;
    flipped.flip_v = true;
    const Case cases[] = {
        {"the centre", plain, {300, 150}, {200, 100}},
        {"scaled up to the layer's size", plain, {350, 175}, {300, 150}},
        {"turned a quarter, the layer's right is the picture's down", turned, {300, 200}, {300, 100}},
        {"flipped both ways", flipped, {350, 175}, {100, 50}},
        {"the centre of a turned and flipped layer",
         [] {
             // The centre stays put under a turn, a flip and a scaling, so 33 degrees with one
             // flip must still give the exact middle.
             geo::LayerPlace p{{300, 150}, {200, 100}, 33, true, false, {W, H}};
             return p;
         }(),
         {300, 150},
         {200, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expect_near(geo::frame_to_layer(c.place, c.on_picture, W, H), c.in_layer, "to the layer");
        // The same pair is run the other way, so the two mappings must undo each other in each
        // case.
        expect_near(geo::layer_to_frame(c.place, c.in_layer, W, H), c.on_picture, "and back");
    }
    // A drawn size of 0 leaves nothing to divide by; the answer is the layer's middle and not an
    // infinite or NaN point.
    const geo::LayerPlace none{{300, 150}, {0, 0}, 0, false, false, {W, H}};
    expect_near(geo::frame_to_layer(none, {10, 10}, W, H), {200, 100}, "a layer of no size");
}

TEST(BrushStrokes, StepsLimitsAndEdges) {
    const Mask empty = shape("brush", 1, 1);
    // The paint functions return a changed mask and leave the one passed in alone, which is why
    // empty can be used again below.
    Mask m = paint::brush_start(empty, false, 0.09, {-0.2, 1.5});
    ASSERT_EQ(m.brush.size(), 1u);
    EXPECT_EQ(m.brush[0].points[0], (Point{0, 1})) << "a press outside paints at the nearest edge";
    EXPECT_EQ(m.brush[0].size, 0.09);
    // Measured from the last point of the stroke in fractions of the mask. A refused point gives
    // back an equal mask, so a caller can compare the two to see whether anything was added.
    EXPECT_EQ(paint::brush_point(m, {0.002, 1}), m) << "0.002 from the last point is dropped";
    EXPECT_EQ(paint::brush_point(m, {0.004, 1}).brush[0].points.size(), 2u) << "0.004 from it is added";
    EXPECT_EQ(paint::brush_point(empty, {0.5, 0.5}), empty) << "no stroke to carry on";
    // Points are kept to four decimals, 0.123456 becoming 0.1235.
    EXPECT_EQ(paint::brush_point(m, {0.123456, 0.5}).brush[0].points[1], (Point{0.1235, 0.5}));

    Mask full = empty;
    full.brush.assign(paint::MOST_STROKES, {{{0.5, 0.5}}, 0.1, false});
    EXPECT_EQ(paint::brush_start(full, false, 0.1, {0.1, 0.1}), full) << "a 101st stroke is refused";
    Mask crowded = empty;
    crowded.brush.resize(1);
    // Put straight into the vector, because brush_point() drops points as close together as these
    // and the stroke would never fill up.
    for (std::size_t i = 0; i < paint::MOST_BRUSH_POINTS; ++i) crowded.brush[0].points.emplace_back(0.5, 0.5);
    EXPECT_EQ(paint::brush_point(crowded, {0.9, 0.9}), crowded) << "the 4,001st point is refused";
    // A new stroke is refused here too, although only one stroke exists: its first point would
    // already be one too many for the mask.
    EXPECT_EQ(paint::brush_start(crowded, true, 0.1, {0.9, 0.9}), crowded);

    EXPECT_TRUE(paint::clear_drawn(m).brush.empty());
    const Mask circle = shape("circle");
    // A shape that is not drawn by hand has nothing to clear and comes back as it was.
    EXPECT_EQ(paint::clear_drawn(circle), circle);

    struct Case {
        double size, stroke;
    };
    // The brush size is held to 1–100 and multiplied by 0.003: 30 gives 0.09, 0 counts as 1 and
    // gives 0.003, 500 counts as 100 and gives 0.3.
    for (const Case c : {Case{30, 0.09}, Case{100, 0.3}, Case{0, 0.003}, Case{500, 0.3}, Case{33.3, 0.0999}}) {
        SCOPED_TRACE(c.size);
        EXPECT_EQ(kavro_editor::editor::mask_edit::stroke_size(c.size), c.stroke);
    }
}

TEST(PenPoints, AddHitMoveAndRemove) {
    Mask m = shape("pen", 1, 1);
    m = paint::pen_add(m, {0.25, 0.25});
    m = paint::pen_add(m, {0.75, 0.25});
    // Each coordinate is held to 0–1 by itself, so (1.7, -3) becomes (1, 0).
    m = paint::pen_add(m, {1.7, -3});
    ASSERT_EQ(m.pen.size(), 3u);
    EXPECT_EQ(std::pair(m.pen[2].x, m.pen[2].y), (Point{1, 0}));
    EXPECT_FALSE(m.pen[2].o || m.pen[2].i) << "a new point has no handles";

    struct Hit {
        const char* what;
        Point at;
        double radius;
        std::optional<std::size_t> want;
    };
    // (0.5, 0.25) is 0.25 from both the first and the second point, inside the radius of 0.3, and
    // the tie goes to index 1. The third point, at (1, 0), is 0.56 away and out of reach.
    const Hit hits[] = {
        {"the nearest point", {0.26, 0.25}, 0.05, 0},
        {"an equal distance goes to the later point", {0.5, 0.25}, 0.3, 1},
        {"nothing within the radius", {0.5, 0.8}, 0.05, std::nullopt},
    };
    for (const Hit& h : hits) {
        SCOPED_TRACE(h.what);
        EXPECT_EQ(paint::pen_hit(m, h.at, h.radius), h.want);
    }
    // A pen without points gives no hit even with a radius of 1, where index 0 would name a point
    // that does not exist.
    EXPECT_EQ(paint::pen_hit(shape("pen", 1, 1), {0.5, 0.5}, 1), std::nullopt);

    m.pen[1].o = std::pair{0.1, 0.0};
    const Mask moved = paint::pen_move(m, 1, {0.5, 0.5});
    EXPECT_EQ(std::pair(moved.pen[1].x, moved.pen[1].y), (Point{0.5, 0.5}));
    EXPECT_EQ(moved.pen[1].o, m.pen[1].o) << "the handles go with the point";
    // An index past the last point changes nothing, here and for a removal.
    EXPECT_EQ(paint::pen_move(m, 9, {0.5, 0.5}), m);
    const Mask removed = paint::pen_remove(m, 0);
    ASSERT_EQ(removed.pen.size(), 2u);
    // The later points close up after a removal, so what was index 1 is now index 0; an index kept
    // from before names another point.
    EXPECT_EQ(removed.pen[0], m.pen[1]);
    EXPECT_EQ(paint::pen_remove(m, 3), m);

    Mask full = shape("pen", 1, 1);
    // Repeated points are accepted, unlike in a brush stroke. Were they dropped, the pen would not
    // be full and the next check would fail.
    for (std::size_t i = 0; i < paint::MOST_PEN_POINTS; ++i) full = paint::pen_add(full, {0.5, 0.5});
    EXPECT_EQ(paint::pen_add(full, {0.1, 0.1}), full) << "a 65th point is refused";
    EXPECT_TRUE(paint::clear_drawn(full).pen.empty());
}

// An effect clip over the first ten seconds whose values hold `mask` (JSON), in a session with no window.
std::unique_ptr<kavro_editor::editor::Session> effect_session(std::string_view mask) {
    // The effect is the only thing on this project's timeline, and the folder need not exist
    // because the mask gestures read no files.
    kavro_core::model::Project project;
    project.name = "Masks";
    project.duration = 10;
    project.extra["effects"] = *kavro_core::json::parse(
        fmt::format(R"([{{"id": "e1", "lane": 0, "start": 0, "end": 10, "effect": "warm-glow", "intensity": 100,
                         "mask": {}}}])",
                    mask));
    return std::make_unique<kavro_editor::editor::Session>(
        "p", kavro_core::editor_doc::EditorDoc::make(std::move(project), "/nowhere"));
}

namespace edit = kavro_editor::editor::mask_edit;
using kavro_editor::editor::details::Effect;

std::size_t steps(const kavro_editor::editor::Session& s) { return s.editing.history.undo_steps().size(); }

// Gestures on an effect's mask, which covers the whole 400 × 200 picture: each press begins a step of its own, the
// drag that follows folds into it, and undo gives back the mask as it was.
TEST(MaskGestures, PenPointsAreAddedCurvedAndRemovedOneStepEach) {
    auto s = effect_session(R"({"shape": "pen", "x": 0, "y": 0, "w": 1, "h": 1, "rotation": 0, "feather": 0})");
    const Effect target{"e1"};
    // For an effect the place is the whole picture, so a pointer position divided by 400 and 200
    // gives the mask's fractions directly.
    const auto place = edit::place(*s, target, std::nullopt, W, H);
    ASSERT_TRUE(place);
    EXPECT_EQ(*place, (geo::LayerPlace{{200, 100}, {W, H}, 0, false, false, {W, H}})) << "the whole picture";
    edit::MaskEditUi ui;
    ui.start(target);

    // A click adds a corner point; a drag from the next press bends the new point with mirrored handles.
    edit::press(*s, ui, *edit::shown_mask(*s, target), *place, {100, 50}, false);
    // With a pen the press itself writes, so the step is there before the pointer has moved.
    EXPECT_EQ(steps(*s), 1u);
    EXPECT_EQ(s->editing.history.undo_steps().back().label, edit::mask_label(*s, target));
    // Half a point of 400 is 0.00125, under the 0.004 a drag needs before it bends the new point.
    edit::drag_to(*s, ui, *place, {100.5, 50}, false);
    // Dropping the drag stands for letting the button go; the next press then begins a gesture,
    // and a step, of its own.
    ui.drag.reset();
    ASSERT_EQ(edit::stored_mask(*s, target)->pen.size(), 1u);
    EXPECT_FALSE(edit::stored_mask(*s, target)->pen[0].o) << "moved less than 0.004: still a corner";

    edit::press(*s, ui, *edit::shown_mask(*s, target), *place, {300, 50}, false);
    // The pointer goes 40 of 400 across and 20 of 200 down, which is 0.1 both ways, and the
    // opposite side gets the same with its signs turned.
    edit::drag_to(*s, ui, *place, {340, 70}, false);
    ui.drag.reset();
    EXPECT_EQ(steps(*s), 2u) << "the press and its drag are one step";
    const auto bent = *edit::stored_mask(*s, target);
    ASSERT_EQ(bent.pen.size(), 2u);
    EXPECT_EQ(bent.pen[1].o, (Point{0.1, 0.1}));
    EXPECT_EQ(bent.pen[1].i, (Point{-0.1, -0.1}));

    // A press on a point drags it; with Alt it removes it.
    edit::press(*s, ui, bent, *place, {105, 52}, false);
    // The press was 5 points right of and 2 below the pen point, yet the point lands exactly under
    // the pointer, 120 / 400 = 0.3 and 100 / 200 = 0.5: the distance at the press is not carried
    // along.
    edit::drag_to(*s, ui, *place, {120, 100}, false);
    ui.drag.reset();
    EXPECT_EQ(steps(*s), 3u);
    EXPECT_EQ(std::pair(edit::stored_mask(*s, target)->pen[0].x, edit::stored_mask(*s, target)->pen[0].y),
              (Point{0.3, 0.5}));
    // The last argument is Alt. The removal is written by the press, so it makes a step without
    // any drag.
    edit::press(*s, ui, *edit::stored_mask(*s, target), *place, {120, 100}, true);
    EXPECT_FALSE(ui.drag) << "a removal drags nothing";
    EXPECT_EQ(edit::stored_mask(*s, target)->pen.size(), 1u);
    EXPECT_EQ(steps(*s), 4u);

    // Four steps to take back: the first point, the bent second point, the move and the removal.
    // The mask itself stays, with no points in it.
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(s->undo());
    EXPECT_TRUE(edit::stored_mask(*s, target)->pen.empty());
}

TEST(MaskGestures, BrushStrokesAndShapeDragsAreOneStepPerGesture) {
    auto s = effect_session(R"({"shape": "brush", "x": 0, "y": 0, "w": 1, "h": 1, "rotation": 0, "feather": 0})");
    const Effect target{"e1"};
    const auto place = *edit::place(*s, target, std::nullopt, W, H);
    edit::MaskEditUi ui;
    ui.start(target);
    // Set before the press, since the stroke takes the erase flag when it begins.
    ui.erase = true;
    edit::press(*s, ui, *edit::shown_mask(*s, target), place, {40, 20}, false);
    // One pixel is 1 / 400 = 0.0025, less than the least distance between points, so 41 is dropped
    // and 42 is kept, and so on up to 80: 20 points after the first one at 40.
    for (double x = 41; x <= 80; x += 1) edit::drag_to(*s, ui, place, {x, 20}, false);
    ui.drag.reset();
    EXPECT_EQ(steps(*s), 1u) << "a whole stroke is one step";
    const auto painted = *edit::stored_mask(*s, target);
    ASSERT_EQ(painted.brush.size(), 1u);
    EXPECT_TRUE(painted.brush[0].erase);
    EXPECT_EQ(painted.brush[0].size, 0.09) << "brush size 30";
    EXPECT_EQ(painted.brush[0].points.size(), 21u) << "points at least 0.003 apart: every second pixel of 400";

    // A shape dragged from anywhere moves; its turn handle, 28 points above its top, turns it.
    ASSERT_TRUE(edit::write(*s, target, "set", kavro_core::looks::mask_with_shape("circle", std::nullopt)));
    // Counted after the circle is written, so the counts below cover only the gestures.
    const std::size_t before = steps(*s);
    const Mask circle = *edit::shown_mask(*s, target);
    // (10, 10) is far from the circle's handles, and a press that takes no handle moves the mask
    // wherever it lands.
    edit::press(*s, ui, circle, place, {10, 10}, false);
    EXPECT_EQ(ui.drag->kind, DragKind::Move);
    EXPECT_EQ(steps(*s), before) << "a press writes nothing";
    edit::drag_to(*s, ui, place, {50, 30}, false);
    // A move counts from the press and not from the drag before it: 80 / 400 and 40 / 200 both
    // give 0.2. Adding this to the 0.1 already written by the first drag would give 0.3.
    edit::drag_to(*s, ui, place, {90, 50}, false);
    ui.drag.reset();
    EXPECT_EQ(steps(*s), before + 1);
    EXPECT_EQ(edit::stored_mask(*s, target)->x, 0.2);
    EXPECT_EQ(edit::stored_mask(*s, target)->y, 0.2);

    const Mask moved = *edit::shown_mask(*s, target);
    const auto turn = geo::mask_handles(moved, W, H).rotate;
    // Pressed 5 points beside the handle, so a near miss still takes hold of it and does not start
    // a move.
    edit::press(*s, ui, moved, place, {turn.first + 5, turn.second}, false);
    ASSERT_TRUE(ui.drag);
    EXPECT_EQ(ui.drag->kind, DragKind::Rotate);
    // The circle was moved by 0.2 from the middle, so its centre is at 0.5 + 0.2 = 0.7 of each
    // side, (280, 140). The turn is measured around this point.
    const Point centre{W * 0.7, H * 0.7};
    // Straight to the right of the centre is 90 degrees. That is a multiple of 15, so the step
    // held by shift leaves it unchanged.
    edit::drag_to(*s, ui, place, {centre.first + 50, centre.second}, true);
    EXPECT_EQ(edit::stored_mask(*s, target)->rotation, 90);
    EXPECT_EQ(steps(*s), before + 2);
    ASSERT_TRUE(s->undo());
    ASSERT_TRUE(s->undo());
    // Two undos take back the turn and the move and stop at the circle, before the step that
    // replaced the brush.
    EXPECT_EQ(edit::stored_mask(*s, target), circle);
}

// Three still cuts: a dark gradient, a missing file and a flat grey, in a project folder made for the test.
class LookWorkTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folder = kavro_os::folders::fresh_temp_dir("kavro-looks");
        fs::create_directories(folder / "media");
        // The gradient rises from 0 on the left to just under 80 of 255 on the right, so it is
        // dark but has tones to stretch; the grey has a single tone. missing.png is left out on
        // purpose so that cut 1 cannot be read.
        for (const auto& [name, source] : {std::pair{"dark.png", "nullsrc=s=160x90,format=gray,geq=lum='X*80/W'"},
                                           std::pair{"grey.png", "color=c=0x808080:s=160x90"}}) {
            const auto made = kavro_os::process::run_output(
                kavro_test::ffmpeg::reproducible({"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y",
                                                  "-f", "lavfi", "-i", source, "-frames:v", "1",
                                                  (folder / "media" / name).string()}),
                1 << 16);
            ASSERT_TRUE(made && made->exit_code == 0);
        }
        std::string items;
        const char* files[] = {"dark.png", "missing.png", "grey.png"};
        for (int i = 0; i < 3; ++i) {
            items += fmt::format(
                R"({}{{"index":{},"start":{},"end":{},"phraseIndex":0,"visual":{{"id":"v{}","kind":"image","pexelsId":0,)"
                R"("sourceUrl":"media/{}","localPath":"media/{}","width":160,"height":90}},"videoOffset":0,)"
                R"("motion":{{"zoomFrom":1,"zoomTo":1,"panX":0,"panY":0}},"keyword":""}})",
                i == 0 ? "" : ",", i, i * 2, i * 2 + 2, i, files[i], files[i]);
        }
        auto project = kavro_core::model::read_project(*kavro_core::json::parse(fmt::format(
            R"({{"schemaVersion":5,"kind":"own","id":"p1","name":"Looks","createdAt":"2026-01-01T10:00:00.000Z",)"
            R"("updatedAt":"2026-01-02T10:00:00.000Z","script":"","options":{{"orientation":"landscape",)"
            R"("quality":"1080p","mix":"videos","voice":null,"cutLengthMode":"free","frameRate":30}},)"
            R"("phrases":[],"keywords":[],"words":[],"candidatesByPhrase":[],"seed":1,"items":[{}],"duration":6}})",
            items)));
        ASSERT_TRUE(project.has_value());
        s = std::make_unique<kavro_editor::editor::Session>(
            "p1", kavro_core::editor_doc::EditorDoc::make(std::move(*project), folder));
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    // Runs the read to its end and takes it; what the session said.
    std::vector<std::string> finish() {
        work.finish();
        // The messages are copied only after poll(), which is what brings the outcome to the
        // session. EXPECT is used because the function returns a value.
        EXPECT_TRUE(work.poll(*s));
        auto said = s->messages;
        s->messages.clear();
        return said;
    }
    double exposure(std::uint64_t cut) const {
        // Read from the cut's stored values and not from the work, so this sees what was really
        // written. The cut must exist.
        const auto a = kavro_core::adjust::adjust_of(s->doc.project.items[cut].extra);
        return a.values[*kavro_core::adjust::index("exposure")];
    }
    fs::path folder;
    std::unique_ptr<kavro_editor::editor::Session> s;
    // Declared after the session, so it goes first when the test object is destroyed.
    kavro_editor::editor::look_work::LookWork work;
};

using kavro_editor::editor::details::Cut;
using Said = std::vector<std::string>;

TEST_F(LookWorkTest, EveryCutIsOneStepAndTheUnreadOnesAreSaid) {
    namespace lw = kavro_editor::editor::look_work;
    EXPECT_EQ(lw::every_cut(*s).size(), 3u);
    // A missing file does not make auto_adjust() refuse: it starts, and the cut it could not read
    // is only counted and reported at the end, while the readable ones are still written.
    ASSERT_TRUE(work.auto_adjust(*s, lw::every_cut(*s), "Auto adjust: every cut"));
    EXPECT_EQ(finish(), (Said{"1 cut couldn’t be read; the others are adjusted."}));
    EXPECT_EQ(steps(*s), 1u);
    EXPECT_EQ(s->editing.history.undo_steps().back().label, "Auto adjust: every cut");
    EXPECT_GT(exposure(0), 10) << "the dark cut is brightened";
    EXPECT_EQ(exposure(2), 0);

    struct Case {
        const char* what;
        std::vector<kavro_editor::editor::details::Target> targets;
        Said said;
    };
    // One target or none is spoken of as a picture, several as cuts. Cut 7 does not exist and
    // counts as one that could not be read.
    const Case cases[] = {
        {"a flat picture", {Cut{2}}, {"This picture needs no change."}},
        {"a missing file", {Cut{1}}, {"Auto adjust couldn’t read this picture."}},
        {"nothing asked", {}, {"Auto adjust couldn’t read this picture."}},
        {"no cut read", {Cut{1}, Cut{7}}, {"Auto adjust couldn’t read any cut."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(work.auto_adjust(*s, c.targets, "Auto adjust"));
        EXPECT_EQ(finish(), c.said);
        // The one step is the pass over the three cuts above, so an outcome without a change adds
        // nothing to undo.
        EXPECT_EQ(steps(*s), 1u) << "nothing more is written";
    }

    // The last argument is the cut to match to, and cut 1 has no file. This is refused at once, so
    // the message is read without finish() and cleared by hand for the checks that follow.
    EXPECT_FALSE(work.colour_match(*s, Cut{0}, 1));
    EXPECT_EQ(s->messages, (Said{"Colour match couldn’t read the pictures."}));
    s->messages.clear();
    ASSERT_TRUE(work.colour_match(*s, Cut{2}, 0));
    EXPECT_EQ(finish(), (Said{"The colours already match."})) << "a flat picture matches nothing";
    ASSERT_TRUE(work.colour_match(*s, Cut{0}, 0));
    EXPECT_EQ(finish(), (Said{"The colours already match."})) << "a cut matched to itself";
}

}  // namespace
}  // namespace masks_test
