/*
 * Checks the geometry behind dragging a layer or its crop box, with pointer positions in pixels
 * going in and stored values coming out. The placement tests work on a 1920 x 1080 frame whose
 * centre is (960, 540); a Transform keeps its offset as a share of the frame, with y growing
 * downwards. The crop tests use rectangles in shares of the picture, and turn them between the
 * kept part of the source and what is seen after flips and turns.
 */
#include "kavro_render/crop_box.h"
#include "kavro_render/placement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <sstream>

namespace kavro_render {
namespace {

using kavro_core::looks::Transform;
using placement::Point;

// Transform starts with the optional vertical scale, whereas this helper takes it last so that
// most calls can leave it out. Without it, one scale serves both directions.
Transform tr(double scale, double x = 0, double y = 0, double rotation = 0, std::optional<double> sy = std::nullopt) {
    return Transform{sy, scale, x, y, rotation};
}

TEST(FrameBox, PlacesAndTurnsTheBox) {
    auto id = placement::frame_box(tr(1), std::nullopt, 1920, 1080);
    EXPECT_EQ(id.corners[0], (Point{0, 0}));
    EXPECT_EQ(id.corners[2], (Point{1920, 1080}));
    EXPECT_EQ(id.min, (Point{0, 0}));
    EXPECT_EQ(id.max, (Point{1920, 1080}));

    auto turned = placement::frame_box(tr(0.5, 0.25, 0, 90, 1.0), Point{400, 200}, 1920, 1080);
    EXPECT_EQ(turned.size, (Point{200, 200}));
    // The offset 0.25 is a share of the frame width: 960 + 0.25 · 1920 = 1440. Scales of 0.5
    // across and 1 down turn 400 x 200 into a 200 x 200 box.
    EXPECT_EQ(turned.centre, (Point{1440, 540}));
    EXPECT_NEAR(turned.max.first - turned.centre.first, 100, 1e-9);  // ex = h / 2
    EXPECT_NEAR(turned.corners[0].first, 1540, 1e-9);                // top-left turned a quarter clockwise
    EXPECT_NEAR(turned.corners[0].second, 440, 1e-9);
}

TEST(Drags, ScaleAndRotateSnap) {
    const Point c{960, 540};
    struct Case {
        double to;
        double want;
    };
    // The drag starts 100 pixels from the centre, so the new scale is the end distance over 100.
    // 1.01 is close enough to snap to 1, 1.03 is not; 100 is held at 5 and 0.01 at 0.05.
    for (const Case& k : {Case{101, 1}, Case{103, 1.03}, Case{10000, 5}, Case{1, 0.05}}) {
        SCOPED_TRACE(k.to);
        EXPECT_DOUBLE_EQ(
            placement::scale_by_drag(tr(1), {c.first + 100, c.second}, {c.first + k.to, c.second}, 1920, 1080).scale,
            k.want);
    }
    // Starting half a pixel from the centre would give a factor of 180, so the transform comes
    // back unchanged.
    EXPECT_EQ(placement::scale_by_drag(tr(2), {c.first + 0.5, c.second}, {c.first + 90, c.second}, 1920, 1080), tr(2));
    auto split = placement::scale_by_drag(tr(1, 0, 0, 0, 1.0), {c.first + 100, c.second + 100},
                                          {c.first + 101, c.second + 50}, 1920, 1080);
    EXPECT_DOUBLE_EQ(split.scale, 1.01);  // no snap with a separate vertical scale
    EXPECT_DOUBLE_EQ(*split.scale_y, 0.5);

    struct Turn {
        double deg;
        double want;
    };
    // Two degrees from a quarter turn snaps, four does not. -178.5 snaps to the half turn, which
    // is written as 180 and not -180. Other angles are rounded to two decimals.
    for (const Turn& k : {Turn{88, 90}, Turn{86, 86}, Turn{180, 180}, Turn{-178.5, 180}, Turn{45.123, 45.12}}) {
        SCOPED_TRACE(k.deg);
        const double r = k.deg * std::numbers::pi / 180;
        auto out = placement::rotate_by_drag(tr(1), {c.first + 100, c.second},
                                             {c.first + 100 * std::cos(r), c.second + 100 * std::sin(r)}, 1920, 1080);
        EXPECT_NEAR(out.rotation, k.want, 1e-9);
    }
}

TEST(SnapMoveLines, NearestEdgeWithinTheThreshold) {
    // A box of 400 x 200 at the centre, moved so its left edge lands 5 pixels right of the frame's left edge.
    auto s = placement::snap_move_lines(tr(1), Point{400, 200}, {}, {}, -755, 0, 1920, 1080, 8);
    EXPECT_EQ(s.x_lines, std::vector<double>{0});
    // The left edge lands at 960 - 200 - 755 = 5, within the threshold of 8, and is pulled to 0,
    // which puts the centre at 200.
    EXPECT_NEAR(s.transform.x, (200 - 960) / 1920.0, 1e-6);
    EXPECT_TRUE(s.y_lines.size() == 1 && s.y_lines[0] == 540);  // the centre stays on the middle line
    // A guide 5 pixels away on the other side ties with the frame edge: the edge comes first and wins.
    auto tie = placement::snap_move_lines(tr(1), Point{400, 200}, {-10}, {}, -755, 0, 1920, 1080, 8);
    EXPECT_EQ(tie.x_lines, std::vector<double>{0});
    auto none = placement::snap_move_lines(tr(1), Point{400, 200}, {}, {}, -700, 33, 1920, 1080, 8);
    EXPECT_TRUE(none.x_lines.empty());
    EXPECT_TRUE(none.y_lines.empty());
    EXPECT_NEAR(none.transform.x, -700 / 1920.0, 1e-6);
}

TEST(AlignTransform, SetsOneAxis) {
    auto right = placement::align_transform(tr(1, 0.1, 0.2), 2, Point{400, 100}, 1920, 1080);
    // The right edge at 1920 puts the centre at 1720, and 760 / 1920 is stored rounded to six
    // decimals.
    EXPECT_DOUBLE_EQ(right.x, 0.395833);
    EXPECT_DOUBLE_EQ(right.y, 0.2);
    auto middle = placement::align_transform(tr(1, 0.1, 0.2), 4, Point{400, 100}, 1920, 1080);
    EXPECT_EQ(middle.y, 0);
    // -0.0 compares equal to 0, so the check above would let it pass; the sign needs its own test.
    EXPECT_FALSE(std::signbit(middle.y));
    EXPECT_DOUBLE_EQ(middle.x, 0.1);
}

TEST(DragBox, EdgesCornersAndLockedAspect) {
    using crop_box::Handle;
    struct Case {
        rects::Rect in;
        Handle handle;
        std::optional<double> lock;
        double dx, dy;
        rects::Rect want;
    };
    // A drag keeps the opposite side in place and stops at the picture's edge or at a width of
    // 0.05. In the W case the right side stays at 0.6, so x ends at 0.55. With a locked shape,
    // dragging a side grows the other direction evenly about its middle: in the E case the height
    // goes from 0.4 to 0.5 and y moves from 0.2 to 0.15.
    const Case cases[] = {
        {{0.1, 0.1, 0.5, 0.5}, Handle::Move, std::nullopt, 0.6, -0.3, {0.5, 0, 0.5, 0.5}},
        {{0.1, 0.1, 0.5, 0.5}, Handle::W, std::nullopt, 0.9, 0, {0.55, 0.1, 0.05, 0.5}},
        {{0.1, 0.1, 0.5, 0.5}, Handle::Se, std::nullopt, 0.1, 0.9, {0.1, 0.1, 0.6, 0.9}},
        {{0.1, 0.1, 0.5, 0.5}, Handle::N, std::nullopt, 0, -0.5, {0.1, 0, 0.5, 0.6}},
        // Locked 1:1 on a square picture: the larger change wins and the nearer limit stops it.
        {{0.1, 0.1, 0.4, 0.4}, Handle::Se, 1.0, 0.1, 0.3, {0.1, 0.1, 0.7, 0.7}},
        {{0.1, 0.2, 0.4, 0.4}, Handle::Se, 1.0, 0.9, 0.1, {0.1, 0.2, 0.8, 0.8}},
        {{0.2, 0.2, 0.4, 0.4}, Handle::E, 1.0, 0.1, 0, {0.2, 0.15, 0.5, 0.5}},
        {{0.2, 0.2, 0.4, 0.4}, Handle::N, 1.0, 0, -0.1, {0.15, 0.1, 0.5, 0.5}},
    };
    for (const Case& c : cases) {
        std::ostringstream name;
        name << c.handle << " " << c.in;
        SCOPED_TRACE(name.str());
        rects::Rect got = crop_box::drag_box(c.in, c.handle, c.lock, c.dx, c.dy, 1000, 1000);
        EXPECT_NEAR(got.x, c.want.x, 1e-9);
        EXPECT_NEAR(got.y, c.want.y, 1e-9);
        EXPECT_NEAR(got.w, c.want.w, 1e-9);
        EXPECT_NEAR(got.h, c.want.h, 1e-9);
    }
}

}  // namespace
}  // namespace kavro_render

namespace kavro_render {
namespace {

// A crop cuts the box as the flip leaves it and turns with the box: a quarter turn clockwise shows its left side at
// the top; a flip moves no side of it, only the picture under it.
TEST(CropFacing, TheKeptPartTurnsWithTheBoxAndThePictureMirrorsUnderIt) {
    using crop_box::Facing;
    // The angle goes to the nearest quarter turn and wraps into 0..3: 44 gives 0, -90 gives 3, and
    // 540 is a turn and a half, so 2. NaN counts as no turn.
    EXPECT_EQ(crop_box::facing_of(false, false, 0).quarter_turns, 0);
    EXPECT_EQ(crop_box::facing_of(true, false, 44).quarter_turns, 0);
    EXPECT_EQ(crop_box::facing_of(false, false, 90).quarter_turns, 1);
    EXPECT_EQ(crop_box::facing_of(false, false, -90).quarter_turns, 3);
    EXPECT_EQ(crop_box::facing_of(false, false, 540).quarter_turns, 2);
    EXPECT_EQ(crop_box::facing_of(false, false, std::nan("")).quarter_turns, 0);
    EXPECT_TRUE(crop_box::facing_of(true, false, 0).flip_h);

    // 25 % cut at the left, 15 % at the right.
    const rects::Rect kept{0.25, 0, 0.6, 1};
    struct Case {
        Facing facing;
        rects::Rect shown;
        std::pair<double, double> top_left_from;  ///< the source point seen at the shown picture's top-left corner
    };
    // After three quarter turns the source's right side is on top, so its 15 % cut becomes y =
    // 0.15. In the last case the corner is first turned back to (0, 1), then mirrored both ways to
    // (1, 0).
    const Case cases[] = {
        {{false, false, 0}, {0.25, 0, 0.6, 1}, {0, 0}}, {{true, false, 0}, {0.25, 0, 0.6, 1}, {1, 0}},
        {{false, false, 1}, {0, 0.25, 1, 0.6}, {0, 1}}, {{false, false, 2}, {0.15, 0, 0.6, 1}, {1, 1}},
        {{false, false, 3}, {0, 0.15, 1, 0.6}, {1, 0}}, {{true, true, 1}, {0, 0.25, 1, 0.6}, {1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.facing.flip_h << c.facing.flip_v << c.facing.quarter_turns);
        const rects::Rect shown = crop_box::shown_of(kept, c.facing);
        EXPECT_NEAR(shown.x, c.shown.x, 1e-9);
        EXPECT_NEAR(shown.y, c.shown.y, 1e-9);
        EXPECT_NEAR(shown.w, c.shown.w, 1e-9);
        EXPECT_NEAR(shown.h, c.shown.h, 1e-9);
        // kept_of must undo shown_of, or a crop box would shift when it is shown and stored again.
        const rects::Rect back = crop_box::kept_of(shown, c.facing);
        EXPECT_NEAR(back.x, kept.x, 1e-9);
        EXPECT_NEAR(back.w, kept.w, 1e-9);
        const auto [u, v] = crop_box::source_at({0, 0}, c.facing);
        EXPECT_NEAR(u, c.top_left_from.first, 1e-12);
        EXPECT_NEAR(v, c.top_left_from.second, 1e-12);
        const auto size = crop_box::shown_size(1600, 900, c.facing);
        EXPECT_EQ(size, c.facing.quarter_turns % 2 ? std::pair(900.0, 1600.0) : std::pair(1600.0, 900.0));
    }
}

}  // namespace
}  // namespace kavro_render
