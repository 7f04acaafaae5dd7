// The on-picture handles' geometry without a window: which handle a press grabs on turned, scaled and degenerate
// boxes, the snapping of a move, what scale and turn drags make, which layer a click selects, the corner pin's
// dots and drags, and the writes of a gesture as undo steps.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "edit_fixture.h"
#include "kavro_editor/editor/handles/geometry.h"
#include "kavro_editor/editor/handles/pin.h"
#include "kavro_render/keys.h"

namespace handles_geometry_test {

using namespace edit_fixture;
namespace json = kavro_core::json;
using handles::ActiveBox;
using handles::Corners;
using handles::Kind;
using handles::Point;
using kavro_core::looks::Transform;

namespace {

// The picture's size in points. Its middle is (800, 450), so an upright 400 by 200 box at scale 1
// has its corners at x 600 and 1000, y 350 and 550; the numbers in the cases below build on this.
constexpr double W = 1600, H = 900;

// Puts the scale first and the vertical scale last, unlike the order of Transform's own fields.
// `x` and `y` are shifts of the centre as fractions of the picture (0.1 in x is 160 points), and
// leaving `sy` empty means the height follows `scale`.
Transform tr(double scale, double x = 0, double y = 0, double rotation = 0, std::optional<double> sy = std::nullopt) {
    return Transform{sy, scale, x, y, rotation};
}

// `base` is the size in picture points at scale 1, before the turn. It stays optional because a
// box can be without a known size.
ActiveBox box_of(Transform t, std::optional<Point> base = Point{400, 200}) {
    return ActiveBox{t, details::Layer{"o1"}, base};
}

// Corners 0 and 2 lie opposite each other, so their midpoint is the centre however the box is
// turned, squashed or mirrored.
Point centre_of(const Corners& c) { return {(c[0].first + c[2].first) / 2, (c[0].second + c[2].second) / 2}; }

// The point `d` points from `from` away from `to`.
Point away(Point from, Point to, double d) {
    // The two points must differ: a length of zero would make the result not a number.
    const double len = std::hypot(from.first - to.first, from.second - to.second);
    // A negative `d` goes towards `to` instead. The grab test uses that to step from a corner into
    // the box.
    return {from.first + (from.first - to.first) / len * d, from.second + (from.second - to.second) / len * d};
}

}  // namespace

// Probes the order in which grab decides: the turn handle, the corner dots, then the inside. Each
// probe lies on a line through the centre, so one loop serves boxes of every turn.
TEST(HandlesGrab, TurnHandleThenCornersThenTheInsideOnTurnedAndScaledBoxes) {
    struct Box {
        const char* what;
        Transform t;
    };
    // The vertical scale of 0.4 makes the fourth box 320 by 80, so its corners stay far enough
    // apart for a probe 12 points in to be clear of them. The last box has its centre at x 1520
    // and reaches past the right edge at 1600.
    const Box boxes[] = {
        {"plain", tr(1)},
        {"scaled and moved", tr(1.5, 0.1, -0.05)},
        {"turned 30 degrees", tr(1, 0, 0, 30)},
        {"turned and squashed", tr(0.8, -0.2, 0.1, -135, 0.4)},
        {"partly off the picture", tr(1, 0.45, 0.3, 10)},
    };
    for (const Box& b : boxes) {
        SCOPED_TRACE(b.what);
        const ActiveBox box = box_of(b.t);
        const Corners c = handles::corners(box, W, H);
        const Point mid = centre_of(c);
        const Point turn = handles::turn_handle(c, b.t.rotation);
        EXPECT_EQ(handles::grab(box, mid, W, H), Kind::Move);
        EXPECT_EQ(handles::grab(box, turn, W, H), Kind::Rotate);
        // 8.99 rather than 9, because the rounding in turned coordinates could push a distance of
        // exactly 9 over the limit.
        EXPECT_EQ(handles::grab(box, away(turn, mid, 8.99), W, H), Kind::Rotate) << "9 points away still grabs";
        for (const Point& k : c) {
            EXPECT_EQ(handles::grab(box, k, W, H), Kind::Scale);
            EXPECT_EQ(handles::grab(box, away(k, mid, 8.99), W, H), Kind::Scale) << "9 points outside the corner";
            // Going straight out from the centre leaves the box as well, so neither the dot nor
            // the inside can claim this point.
            EXPECT_EQ(handles::grab(box, away(k, mid, 9.1), W, H), std::nullopt) << "just outside the reach";
            // Inside the box and 9 points from a corner: the corner wins over the move.
            EXPECT_EQ(handles::grab(box, away(k, mid, -8.99), W, H), Kind::Scale);
            // 12 points in is beyond the dot's reach of 9 but still within the box.
            EXPECT_EQ(handles::grab(box, away(k, mid, -12), W, H), Kind::Move);
        }
    }
    // Exactly 9 points, where the sums are exact: on an upright box, straight out from a corner and the handle.
    const ActiveBox upright = box_of(tr(1));
    const Corners u = handles::corners(upright, W, H);
    // The corner is (600, 350) and the press (591, 350): a distance of exactly 9 counts as a hit.
    EXPECT_EQ(handles::grab(upright, {u[0].first - 9, u[0].second}, W, H), Kind::Scale);
    // The press at (1000, 359) is on the box's right side, 9 points below its top right corner.
    EXPECT_EQ(handles::grab(upright, {u[1].first, u[1].second + 9}, W, H), Kind::Scale) << "inside: scale wins";
    const Point handle = handles::turn_handle(u, 0);
    EXPECT_EQ(handles::grab(upright, {handle.first, handle.second + 9}, W, H), Kind::Rotate);

    // The bounding rectangle of a turned box holds points outside the box itself: they grab nothing.
    const ActiveBox turned = box_of(tr(1, 0, 0, 45));
    // Turned 45 degrees, the 400 by 200 box has bounds reaching about 212 points from the centre
    // both ways, so they start near (588, 238). The probe 20 points in from there is still some 70
    // points from the nearest side and over 100 from the nearest corner.
    const auto bounds = kavro_render::placement::frame_box(turned.box, turned.base, W, H);
    EXPECT_FALSE(handles::grab(turned, {bounds.min.first + 20, bounds.min.second + 20}, W, H));
}

TEST(HandlesGrab, DegenerateBoxesHoldNoInsideButKeepTheirDots) {
    struct Case {
        const char* what;
        Transform t;
        std::optional<Point> base;
        bool centre_inside;
    };
    // No scale puts the corners on one point and no width puts them on one line, so neither
    // encloses an area. A negative vertical scale alone mirrors the box, which reverses the way
    // its corners run round; the inside test must therefore accept both directions. With a scale
    // that is not a number the answer has to be no rather than an accidental yes.
    const Case cases[] = {
        {"no scale", tr(0), Point{400, 200}, false},
        {"no width", tr(1), Point{0, 200}, false},
        {"negative scale turns the box inside out but keeps its inside", tr(-1), Point{400, 200}, true},
        {"negative vertical scale", tr(1, 0, 0, 0, -0.5), Point{400, 200}, true},
        {"not a number", tr(std::nan("")), Point{400, 200}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ActiveBox box = box_of(c.t, c.base);
        const Corners k = handles::corners(box, W, H);
        EXPECT_EQ(handles::inside(k, {W / 2, H / 2}), c.centre_inside);
        EXPECT_FALSE(handles::inside(k, {10, 10}));
    }
    // A box of no size has its four dots on its centre: a press there scales it, and the drag grows it from the
    // smallest scale rather than staying at nothing.
    const ActiveBox none = box_of(tr(0));
    EXPECT_EQ(handles::grab(none, {W / 2, H / 2}, W, H), Kind::Scale);
    // The press is 5 points from the centre and the drag ends 50 away, ten times as far. Ten times
    // a scale of 0 would still be 0, so the result has to be held at a smallest scale of 0.05 for
    // the box to become usable again.
    const handles::BoxDrag drag{tr(0), details::Layer{"o1"}, Point{400, 200}, {W / 2 + 5, H / 2}, false, Kind::Scale};
    const auto grown = handles::drag_to(drag, {W / 2 + 50, H / 2}, W, H, {}, {});
    EXPECT_GE(grown.box.scale, 0.05);
    EXPECT_TRUE(std::isfinite(grown.box.scale));
}

// A move compares the left, middle and right of the box's bounds with the picture's own left,
// middle and right, and likewise down the picture. The line that was hit comes back with the box
// so that it can be drawn.
TEST(HandlesDrag, AMoveSnapsToTheCentreLinesAndEdgesWithinEightPoints) {
    const Point start{W / 2, H / 2};
    struct Case {
        const char* what;
        Transform from;
        Point by;
        std::optional<double> x_line, y_line;
        double want_x_px;  // the box centre's x after the move, picture points
    };
    // The shifts in y of the first four cases keep the box clear of the horizontal lines. In the
    // third case a shift of -594 puts the centre at 206 and the left edge at 6; snapping that edge
    // to 0 moves the centre to 200. In the fifth the top edge lands at 893 and snaps to 900. In
    // the last the quarter turn makes the bounds 200 wide, so the left edge at 3 snaps to 0 and
    // the centre ends at 100.
    const Case cases[] = {
        {"8 points right of the middle snaps back", tr(1), {8, 40}, W / 2, std::nullopt, W / 2},
        {"8.5 points does not", tr(1), {8.5, 40}, std::nullopt, std::nullopt, W / 2 + 8.5},
        {"the left edge 6 points in snaps to the picture's edge",
         tr(1),
         {-(W / 2 - 200) + 6, 37},
         0.0,
         std::nullopt,
         200},
        {"the right edge lands on the left edge of the picture: mostly off-screen",
         tr(1),
         {-W / 2 - 200 + 5, 41},
         0.0,
         std::nullopt,
         -200},
        {"the top edge past the bottom edge snaps to it", tr(1), {33, H / 2 + 100 - 7}, std::nullopt, H, W / 2 + 33},
        {"a turned box snaps its turned bounds", tr(1, 0, 0, 90), {-(W / 2 - 100) + 3, 51}, 0.0, std::nullopt, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const handles::BoxDrag drag{c.from, details::Layer{"o1"}, Point{400, 200}, start, false, Kind::Move};
        const auto d = handles::drag_to(drag, {start.first + c.by.first, start.second + c.by.second}, W, H, {}, {});
        EXPECT_EQ(d.x_lines, c.x_line ? std::vector<double>{*c.x_line} : std::vector<double>{});
        if (c.y_line) {
            EXPECT_EQ(d.y_lines, std::vector<double>{*c.y_line});
        }
        // Turns the stored fraction back into points: the centre lies at half the width plus `x`
        // widths.
        EXPECT_NEAR(W / 2 + W * d.box.x, c.want_x_px, 1e-3);
        EXPECT_EQ(d.box.scale, c.from.scale) << "a move changes nothing but the place";
        EXPECT_EQ(d.box.rotation, c.from.rotation);
    }
}

// A cropped picture shows off its box's centre: a move snaps the edges and centre of what shows, not the box's.
TEST(HandlesDrag, AMoveSnapsThePartThatShows) {
    const Point start{W / 2, H / 2};
    struct Case {
        const char* what;
        Transform from;
        Point offset;  // where the shown part's centre lies from the box's, at scale 1
        double by;
        std::vector<double> x_lines;
        double want_x_px;  // the box centre's x after the move, picture points
    };
    // The part that shows is 200 by 200 at scale 1. In the first case it runs from 905 to 1105,
    // clear of the middle at 800, while the box's own left edge at 805 would have snapped. In the
    // third the offset shrinks to 100 and the half width to 50, so the left edge lies at 806 and
    // the 6 points of snap take the centre from 756 to 750. In the last the quarter turn swings an
    // offset of 100 up into 100 right, which gives the first case's numbers again.
    const Case cases[] = {
        {"the box's left edge near the middle does not snap", tr(1), {100, 0}, 105, {}, W / 2 + 105},
        {"the shown part's left edge near the middle does", tr(1), {100, 0}, 5, {W / 2}, W / 2},
        {"at half the scale the offset halves too", tr(0.5), {200, 0}, -44, {W / 2}, W / 2 - 50},
        {"turned, the offset turns with the box", tr(1, 0, 0, 90), {0, -100}, 105, {}, W / 2 + 105},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        handles::BoxDrag drag{c.from, details::Layer{"o1"}, Point{200, 200}, start, false, Kind::Move};
        // The offset is given at scale 1 and before the turn; drag_to applies the start box's
        // scale and rotation to it.
        drag.offset = c.offset;
        const auto d = handles::drag_to(drag, {start.first + c.by, start.second}, W, H, {}, {});
        EXPECT_EQ(d.x_lines, c.x_lines);
        EXPECT_NEAR(W / 2 + W * d.box.x, c.want_x_px, 1e-3);
    }
}

// Scale and turn are both measured around the box's centre, here (960, 540), so neither may change
// the box's place.
TEST(HandlesDrag, ScaleKeepsTheAspectAndTurnSnapsToQuarterTurns) {
    const ActiveBox box = box_of(tr(1, 0.1, 0.1));
    const Corners c = handles::corners(box, W, H);
    const Point mid = centre_of(c);
    // Dragging a corner to twice its distance from the centre doubles the uniform scale; a separate vertical
    // scale follows the pointer's vertical distance on its own.
    const Point far{mid.first + 2 * (c[2].first - mid.first), mid.second + 2 * (c[2].second - mid.second)};
    const handles::BoxDrag scale{box.box, box.target, box.base, c[2], false, Kind::Scale};
    const auto doubled = handles::drag_to(scale, far, W, H, {}, {});
    EXPECT_DOUBLE_EQ(doubled.box.scale, 2);
    EXPECT_FALSE(doubled.box.scale_y.has_value());
    EXPECT_DOUBLE_EQ(doubled.box.x, 0.1);
    // One point further out both ways makes the ratio about 1.006, near enough to 1 to be taken as
    // exactly 1.
    const auto near_one = handles::drag_to(scale, {c[2].first + 1, c[2].second + 1}, W, H, {}, {});
    EXPECT_DOUBLE_EQ(near_one.box.scale, 1) << "snaps within 2 % of 100 %";

    handles::BoxDrag split = scale;
    // Having a value here at all, even one equal to `scale`, switches the drag from one shared
    // ratio to a ratio for each direction.
    split.start_box.scale_y = 1;
    // The pointer goes from 200 to 400 points right of the centre but stays 100 below it, so the
    // horizontal ratio is 2 and the vertical one 1.
    const auto squashed = handles::drag_to(split, {far.first, c[2].second}, W, H, {}, {});
    EXPECT_DOUBLE_EQ(squashed.box.scale, 2);
    EXPECT_DOUBLE_EQ(*squashed.box.scale_y, 1);

    // Turning: the angle the pointer swept around the box centre, snapped within 3 degrees of a quarter turn.
    const Point turn = handles::turn_handle(c, 0);
    struct Case {
        double sweep, want;
    };
    // 88 is 2 degrees from a quarter turn and snaps; 86.5 is 3.5 away and stays. -92.5 keeps its
    // sign and becomes -90, and 179 becomes 180 rather than -180.
    for (const Case& k : {Case{40, 40}, Case{88, 90}, Case{86.5, 86.5}, Case{-92.5, -90}, Case{179, 180}}) {
        SCOPED_TRACE(k.sweep);
        const double r = k.sweep * std::numbers::pi / 180;
        const double dx = turn.first - mid.first, dy = turn.second - mid.second;
        // Rotates the handle about the centre by `r`. As y grows downwards, a positive angle turns
        // clockwise on the screen, the same sense as the box's rotation.
        const Point to{mid.first + std::cos(r) * dx - std::sin(r) * dy,
                       mid.second + std::sin(r) * dx + std::cos(r) * dy};
        const handles::BoxDrag rotate{box.box, box.target, box.base, turn, false, Kind::Rotate};
        EXPECT_NEAR(handles::drag_to(rotate, to, W, H, {}, {}).box.rotation, k.want, 1e-9);
    }
}

TEST(HandlesDrag, OnlyAGestureThatWroteWritesItsStartBoxAgain) {
    handles::BoxDrag drag{tr(1), details::Layer{"o1"}, std::nullopt, {10, 10}, false, Kind::Move};
    // Until the gesture has written something, a box equal to the start box needs no write, so a
    // plain click leaves no undo step.
    EXPECT_TRUE(handles::unchanged(drag, tr(1)));
    EXPECT_FALSE(handles::unchanged(drag, tr(1, 0.01)));
    EXPECT_FALSE(handles::unchanged(drag, tr(1, 0, 0, 0, 1.0))) << "a separate vertical scale is a change";
    // From here on equality with the start box no longer counts. The document holds an earlier
    // position of the drag, and skipping the write would leave it there.
    drag.moved = true;
    EXPECT_FALSE(handles::unchanged(drag, tr(1))) << "dragged back to the start: written, so the start returns";
}

TEST(PinGeometry, DotsSitOnTheDrawnCornersAndADragFollowsThePointer) {
    struct Case {
        const char* what;
        Transform t;
    };
    const Case cases[] = {
        {"plain", tr(1)},
        {"turned and scaled", tr(1.3, 0.1, -0.1, 37)},
        {"squashed and turned back", tr(0.7, -0.3, 0.2, -120, 1.6)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ActiveBox box = box_of(c.t);
        // Holds the box's centre, size and rotation. The pin functions work from these to convert
        // between points on the picture and moves stored as fractions of the box's size.
        const auto where = pin_edit::placed(box, W, H);
        const Corners rest = pin_edit::pin_corners(where, {});
        const Corners outline = handles::corners(box, W, H);
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_NEAR(rest[i].first, outline[i].first, 1e-9);
            EXPECT_NEAR(rest[i].second, outline[i].second, 1e-9);
        }
        for (std::uint8_t corner = 0; corner < 4; ++corner) {
            // On the plain box, 37 points right and 21 up are stored as 37 / 400 = 0.0925 and -21
            // / 200 = -0.105. On a turned box the shift must first be turned back into the box's
            // own axes.
            const Point to{rest[corner].first + 37, rest[corner].second - 21};
            const auto pin = pin_edit::dragged({}, corner, to, where);
            const Corners moved = pin_edit::pin_corners(where, pin);
            EXPECT_NEAR(moved[corner].first, to.first, 1e-6);
            EXPECT_NEAR(moved[corner].second, to.second, 1e-6);
            for (std::uint8_t other = 0; other < 4; ++other) {
                if (other != corner) {
                    // Compared exactly, not nearly: the corners that are not dragged must keep
                    // their values untouched, without a round trip through the conversion.
                    EXPECT_EQ(pin.moves[other], (std::pair<double, double>{0, 0}));
                }
            }
        }
    }
}

TEST(PinGeometry, GrabReachTheLimitOfAMoveAndTheRestState) {
    const auto where = pin_edit::placed(box_of(tr(1)), W, H);
    const Corners c = pin_edit::pin_corners(where, {});
    struct Grab {
        Point at;
        std::optional<std::uint8_t> corner;
    };
    // The pin's dots reach 14 points, the limit included. The third press is 6 right and 8 down,
    // thus 10 points away; the centre is over 200 points from every dot.
    const Grab grabs[] = {{{c[0].first - 14, c[0].second}, 0},
                          {{c[0].first - 14.1, c[0].second}, std::nullopt},
                          {{c[2].first + 6, c[2].second + 8}, 2},
                          {{W / 2, H / 2}, std::nullopt}};
    for (const Grab& g : grabs) {
        SCOPED_TRACE(testing::Message() << g.at.first << "," << g.at.second);
        EXPECT_EQ(pin_edit::nearest(c, g.at), g.corner);
    }
    // Two corners equally near: the first wins.
    const Corners together{Point{0, 0}, Point{10, 0}, Point{500, 500}, Point{600, 600}};
    EXPECT_EQ(pin_edit::nearest(together, {5, 0}), std::uint8_t{0});

    const auto far = pin_edit::dragged({}, 1, {1e6, -1e6}, where);
    // A corner moves at most twice the box's size each way. The pointer here is thousands of box
    // widths off, so both parts are held at the limit with their signs kept.
    EXPECT_EQ(far.moves[1], (std::pair<double, double>{2, -2}));
    // A width of 0 cannot turn points into a fraction. The drag then leaves the whole pin at rest,
    // even though the height of 200 could be divided by.
    const auto none = pin_edit::dragged({}, 1, {10, 10}, pin_edit::Placed{{W / 2, H / 2}, {0, 200}, 0});
    EXPECT_EQ(none, pin_edit::CornerPin{}) << "a box of no width moves no corner";

    json::Object values{{"cornerPin", json::Object{{"tl", json::Array{0.1, 0}}}}, {"opacity", 1}};
    pin_edit::write_pin(values, pin_edit::CornerPin{});
    EXPECT_FALSE(values.contains("cornerPin")) << "every corner at rest removes the pin";
    pin_edit::CornerPin tiny;
    // So small a move rounds to zero when written, so it must count as rest and not leave a pin of
    // zeros behind.
    tiny.moves[3] = {1e-10, 0};
    pin_edit::write_pin(values, tiny);
    EXPECT_FALSE(values.contains("cornerPin"));
    pin_edit::CornerPin moved;
    moved.moves[3] = {0.123456, -0.5};
    pin_edit::write_pin(values, moved);
    // Moves are written with four decimals, and with one corner moved the other three are written
    // too. The order top left, top right, bottom right, bottom left ties index 3 to "bl".
    EXPECT_EQ(json::to_text(values.at("cornerPin")), R"({"tl":[0,0],"tr":[0,0],"br":[0,0],"bl":[0.1235,-0.5]})");
}

// ---- With a session: the selection's box, clicking, labels and undo steps ----

struct HandlesSession : EditorTest {
    // Drawn sizes as fractions of the frame, by layer id and by cut index. The tests fill these in
    // by hand as no player runs here; a layer without an entry counts as not drawn.
    handles::DrawnSizes drawn;

    void SetUp() override {
        auto low = clips::layer("low", 0, 0, 4, "");
        auto high = clips::layer("high", 1, 0, 4, "glyphworks");
        auto chart = clips::layer("chart", 2, 0, 4, "chart");
        // Lies on the highest lane but starts only at 2 seconds, which is frame 60, so tests
        // choose by the frame whether it is on the picture.
        auto later = clips::layer("later", 3, 2, 4, "");
        open(cuts({clips::cut(0, 2), clips::cut(2, 4)}).with_layers({low, high, chart, later}));
        // Every layer drawn a quarter of the frame wide and high, the cuts filling it.
        for (const char* id : {"low", "high", "chart", "later"}) {
            // A quarter of 1600 by 900 is 400 by 225, the base size the tests below expect.
            drawn.layers[id] = {{0.25, 0.25}};
        }
        drawn.cuts[0] = {{1, 1}};
        drawn.cuts[1] = {{1, 1}};
    }
    std::optional<Pick> click(Point p, std::int64_t frame = 0) const {
        return handles::under(*state, drawn, frame, p, W, H);
    }
};

TEST_F(HandlesSession, AClickSelectsTheTopmostClickableLayerElseTheCut) {
    const Point middle{W / 2, H / 2};
    EXPECT_EQ(click(middle), Pick::of_overlay("high")) << "the chart above it is not clickable";
    EXPECT_EQ(click(middle, 70), Pick::of_overlay("later")) << "the top lane wins once it shows";

    // Lane 1 holds "high", so the same click now falls through to "low" beneath it.
    state->editing.hidden.insert(TrackId{TrackId::Kind::Overlay, 1});
    EXPECT_EQ(click(middle), Pick::of_overlay("low")) << "a hidden lane is never clicked";
    drawn.layers.erase("low");
    EXPECT_EQ(click(middle), cuts_pick(0)) << "a layer not drawn is passed over";
    EXPECT_EQ(click({10, 10}, 65), cuts_pick(1)) << "outside every layer: the cut shown";
    // With the main track hidden too, a click outside the layers has nothing left to select.
    state->editing.hidden.insert(TrackId{TrackId::Kind::Main, 0});
    EXPECT_EQ(click({10, 10}), std::nullopt);
}

// The selection alone gives no box: its layer or cut must also be on the picture at the frame
// asked for, or the handles would stand around something that is not there.
TEST_F(HandlesSession, TheActiveBoxIsTheSelectionShownAtTheFrame) {
    state->editing.pick = Pick::of_overlay("later");
    EXPECT_EQ(handles::active(*state, drawn, 0, W, H), std::nullopt) << "not on the picture yet";
    const auto later = handles::active(*state, drawn, 60, W, H);
    ASSERT_TRUE(later);
    EXPECT_EQ(later->base, (Point{400, 225}));
    EXPECT_EQ(later->target, details::Target{details::Layer{"later"}});

    state->editing.pick = cuts_pick(1);
    EXPECT_EQ(handles::active(*state, drawn, 10, W, H), std::nullopt) << "another cut is shown";
    ASSERT_TRUE(handles::active(*state, drawn, 61, W, H));
    EXPECT_EQ(handles::active(*state, drawn, 61, W, H)->base, (Point{W, H}));
}

TEST_F(HandlesSession, LabelsNameTheVerbAndTheItem) {
    struct Case {
        Kind kind;
        details::Target target;
        const char* want;
    };
    // Cuts and lanes count from 0 and labels from 1. Cut 2 gets its name although the document has
    // just two cuts, and a layer that is not found is named as on track 1, so a label can be made
    // for a target that is gone.
    const Case cases[] = {
        {Kind::Move, details::Cut{2}, "Move cut 3"},
        {Kind::Scale, details::Layer{"low"}, "Resize picture on track 1"},
        {Kind::Rotate, details::Layer{"later"}, "Rotate picture on track 4"},
        {Kind::Scale, details::Layer{"gone"}, "Resize picture on track 1"},
        {Kind::Rotate, details::Effect{"e"}, "Rotate the effect"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.want);
        EXPECT_EQ(handles::label(state->doc, c.kind, c.target), c.want);
    }
}

TEST_F(HandlesSession, AGestureIsOneUndoStepAndTwoGesturesAreTwo) {
    const std::string before = saved_text();
    handles::HandlesUi ui;
    ui.drag = handles::BoxDrag{tr(1), details::Layer{"low"}, Point{400, 225}, {800, 450}, false, Kind::Move};
    // Each write changes the document at once, as the frames of a drag do; the writes of one
    // gesture merge into one undo step.
    for (double x : {0.01, 0.02, 0.03}) {
        ASSERT_TRUE(handles::write(*state, *ui.drag, tr(1, x)));
    }
    EXPECT_TRUE(ui.drag->moved);
    EXPECT_EQ(steps(), 1u);
    EXPECT_EQ(last_label(*state), "Move picture on track 1");
    // Besides clearing the drag, this closes the step. Without it the next move of the same layer,
    // having the same label, could merge into this one.
    handles::end_gesture(*state, ui);
    EXPECT_FALSE(ui.drag);

    ui.drag = handles::BoxDrag{tr(1, 0.03), details::Layer{"low"}, Point{400, 225}, {800, 450}, false, Kind::Move};
    ASSERT_TRUE(handles::write(*state, *ui.drag, tr(1, 0.05)));
    EXPECT_EQ(steps(), 2u) << "the same label right after the last gesture is a step of its own";
    ASSERT_TRUE(state->undo());
    // The first undo goes back to where the second gesture began, not to the start of the first.
    EXPECT_DOUBLE_EQ(state->box_now(details::Layer{"low"})->x, 0.03);
    ASSERT_TRUE(state->undo());
    EXPECT_EQ(saved_text(), before) << "undo gives back the exact document";
}

TEST_F(HandlesSession, AKeyedBoxGetsAKeyAtThePlayhead) {
    auto keyed = clips::layer("low", 0, 0, 4, "");
    // One key for x at time 0 makes the property animated, so a write must go into the keys and
    // not into the plain transform.
    keyed.extra = json::parse(R"({"keys":{"x":[{"t":0,"v":0}]}})")->as_object();
    open(cuts({clips::cut(0, 4)}).with_layers({keyed}));
    state->playhead = 1;
    handles::BoxDrag drag{tr(1), details::Layer{"low"}, Point{400, 225}, {800, 450}, false, Kind::Move};
    ASSERT_TRUE(handles::write(*state, drag, tr(1, 0.2)));
    EXPECT_EQ(kavro_render::keys::keys_of(*state->target_extra(details::Layer{"low"}), "x").size(), 2u)
        << "a second key, at the playhead";
    // box_now reads the box at the playhead, so moving the playhead is enough to read the other
    // key.
    EXPECT_NEAR(state->box_now(details::Layer{"low"})->x, 0.2, 1e-9);
    state->playhead = 0;
    EXPECT_NEAR(state->box_now(details::Layer{"low"})->x, 0, 1e-9) << "the first key keeps its value";
}

TEST_F(HandlesSession, PinWritesAreOneStepPerGestureAndEndWithTheSelection) {
    const std::string before = saved_text();
    pin_edit::PinEditUi ui;
    const details::Target target = details::Layer{"low"};
    // A grab records the pin as it stands and gives the drag a key. Writes with the same key share
    // an undo step, and the next grab's key starts a new one, so no closing call is needed between
    // gestures.
    pin_edit::grab(ui, pin_edit::pin_now(*state, target), 0);
    pin_edit::CornerPin pin;
    for (double dx : {0.1, 0.2}) {
        pin.moves[0] = {dx, 0.05};
        ASSERT_TRUE(pin_edit::write(*state, target, pin, ui.pin_drag->key));
    }
    EXPECT_EQ(steps(), 1u);
    EXPECT_EQ(last_label(*state), "Corner pin");
    pin_edit::grab(ui, pin_edit::pin_now(*state, target), 0);
    EXPECT_EQ(ui.pin_drag->start, pin) << "the next grab starts from the pin as written";
    ASSERT_TRUE(pin_edit::write(*state, target, pin_edit::CornerPin{}, ui.pin_drag->key));
    EXPECT_EQ(steps(), 2u);
    EXPECT_FALSE(state->target_extra(target)->contains("cornerPin")) << "back at rest: the key is gone";
    ASSERT_TRUE(state->undo());
    ASSERT_TRUE(state->undo());
    EXPECT_EQ(saved_text(), before);

    struct Case {
        const char* what;
        Pick pick;
        details::Target target;
        bool still;
    };
    Pick layer_and_cut = Pick::of_overlay("low");
    layer_and_cut.cut = 0;
    // Pin editing lasts while its target is what the selection means. A picked layer takes
    // precedence over a cut picked along with it, so the cut's pin editing ends in the fourth case
    // although its index still matches.
    const Case cases[] = {
        {"the layer itself", Pick::of_overlay("low"), target, true},
        {"another layer", Pick::of_overlay("high"), target, false},
        {"the cut itself", cuts_pick(0), details::Cut{0}, true},
        {"the cut with a layer picked too", layer_and_cut, details::Cut{0}, false},
        {"another cut", cuts_pick(1), details::Cut{0}, false},
        {"an effect clip", Pick::of_effect("e"), details::Effect{"e"}, true},
        {"nothing", Pick{}, details::Effect{"e"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        state->editing.pick = c.pick;
        EXPECT_EQ(pin_edit::still_picked(*state, c.target), c.still);
    }
}

}  // namespace handles_geometry_test
