/*
 * Draws small scenes on a canvas and checks them, either through the recorded state and path or by
 * reading pixels back as premultiplied bytes. Expected values are bytes worked out by hand,
 * formulas evaluated beside the check, or a second drawing of the same scene by another route that
 * has to agree. Each test makes its own canvases, so tests share no state, but within a test the
 * order of setters and drawing calls matters. In the batch tests the moment at which pixmap() is
 * called is itself under test, because reading the pixels lays down the ops held back so far.
 */
#include "kavro_text/canvas.h"
#include "canvas_support.h"
#include "support.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

namespace kavro_text::canvas {
namespace {

using test::blank;
using test::near;
using test::px;
using test::Px;

TEST(CanvasMake, RaisesZeroSidesAndRefusesHugeOnes) {
    Canvas c = blank(0, 5);
    EXPECT_EQ(c.width(), 1u);
    EXPECT_EQ(c.height(), 5u);
    // Fatal on purpose: the next lines dereference the font.
    ASSERT_TRUE(c.state.font);
    EXPECT_EQ(c.state.font->size, 10);
    EXPECT_EQ(c.state.font->families, std::vector<std::string>{"sans-serif"});
    // One black pixel over an untouched one shows both defaults: the fill style starts as opaque
    // black and the canvas starts transparent.
    c.fill_rect(0, 0, 1, 1);
    Pixmap p = c.pixmap();
    EXPECT_EQ(px(p, 0, 0), (Px{0, 0, 0, 255}));
    EXPECT_EQ(px(p, 0, 1), (Px{0, 0, 0, 0}));

    // The first size has a very long side but only 500,000 pixels; the second has shorter sides
    // but 400 million pixels. Limiting only the area, or only the side at some larger value, would
    // let one of them through.
    for (auto [w, h] : {std::pair{50000u, 10u}, std::pair{20000u, 20000u}}) {
        auto big = Canvas::create(w, h, nullptr);
        ASSERT_FALSE(big);
        EXPECT_NE(big.error().message.find("too large"), std::string::npos);
    }
}

TEST(CanvasState, SettersKeepInvariants) {
    Canvas c = blank(4, 4);
    // A restore with nothing saved has to leave the state as it was.
    c.restore();
    EXPECT_EQ(c.state.alpha, 1);
    c.save();
    c.set_fill_color("red");
    c.restore();
    EXPECT_EQ(std::get<Solid>(c.state.fill_style).color, (Rgba{0, 0, 0, 1}));
    // A colour that cannot be parsed leaves the previous one in place rather than resetting or
    // clearing it.
    c.set_fill_color("no colour");
    EXPECT_EQ(std::get<Solid>(c.state.fill_style).color, (Rgba{0, 0, 0, 1}));

    // A list of odd length is repeated once, so dashes and gaps pair up: three entries become six.
    c.set_line_dash({5, 3, 2});
    EXPECT_EQ(c.state.dash, (std::vector<float>{5, 3, 2, 5, 3, 2}));
    // One negative or NaN entry rejects the whole list. Had either call been taken, the size would
    // no longer be 6.
    c.set_line_dash({5, -1});
    c.set_line_dash({NAN});
    EXPECT_EQ(c.state.dash.size(), 6u);

    // Finite values are clamped to 0..1, not ignored: -2 moves the alpha from 1 to 0. NaN must not
    // be stored, so the 0 stays.
    c.set_alpha(1.5f);
    EXPECT_EQ(c.state.alpha, 1);
    c.set_alpha(-2);
    EXPECT_EQ(c.state.alpha, 0);
    c.set_alpha(NAN);
    EXPECT_EQ(c.state.alpha, 0);

    // Only the 3 is accepted; zero, negative and infinite widths each leave it standing.
    c.set_line_width(3);
    c.set_line_width(0);
    c.set_line_width(-1);
    c.set_line_width(INFINITY);
    EXPECT_EQ(c.state.line_width, 3);
    c.set_letter_spacing(INFINITY);
    EXPECT_EQ(c.state.letter_spacing, 0);
    // Operation names are case-sensitive, and an unknown one keeps the current operation.
    c.set_composite("Multiply");
    EXPECT_EQ(c.state.composite, Composite::SourceOver);
    c.set_composite("multiply");
    EXPECT_EQ(c.state.composite, Composite::Multiply);
    // This font string is not taken up, so the size stays at the default 10 checked in CanvasMake.
    c.set_font("12pt serif");
    EXPECT_EQ(c.state.font->size, 10);
}

TEST(CanvasPath, BuildsInDevicePixels) {
    Canvas c = blank(10, 10);
    c.move_to(1, 1);
    // A move straight after a move replaces it, so no empty subpath piles up.
    c.move_to(5, 5);
    EXPECT_EQ(c.path().path.verbs, std::vector<Verb>{Verb::Move});
    EXPECT_EQ(c.path().path.points[0], (Point{5, 5}));

    c.begin_path();
    // With no current point, a line only sets the starting point; there is nothing to draw a line
    // from.
    c.line_to(3, 4);
    EXPECT_EQ(c.path().path.verbs, std::vector<Verb>{Verb::Move});

    c.begin_path();
    // A cubic on an empty path starts at its own first control point.
    c.bezier_to(1, 2, 3, 4, 5, 6);
    EXPECT_EQ(c.path().path.points.front(), (Point{1, 2}));

    c.begin_path();
    c.quad_to(1, 2, 3, 4);
    EXPECT_EQ(c.path().path.points.front(), (Point{0, 0}));

    c.begin_path();
    c.move_to(1, 1);
    c.line_to(4, 1);
    c.close_path();
    // Drawing on after a close begins a new subpath at the closed one's start. Close stores no
    // point, so the points are (1,1), (4,1), the inserted (1,1) and then (4,4), which is why index
    // 2 is checked.
    c.line_to(4, 4);
    EXPECT_EQ(c.path().path.verbs, (std::vector<Verb>{Verb::Move, Verb::Line, Verb::Close, Verb::Move, Verb::Line}));
    EXPECT_EQ(c.path().path.points[2], (Point{1, 1}));

    c.begin_path();
    // The transform is applied as each point is recorded. Resetting it afterwards must not move
    // the stored point from (10, 0).
    c.translate(10, 0);
    c.move_to(0, 0);
    c.state.transform = Affine{};
    EXPECT_EQ(c.path().path.points[0], (Point{10, 0}));
}

TEST(CanvasPath, EllipseSweeps) {
    constexpr double PI = std::numbers::pi;
    // cubics is the number of curve pieces, one for each quarter turn or part of one, and
    // end_angle is where the last point has to lie. A sweep of 4π is cut to one turn, and an empty
    // sweep still gives one piece. Going anticlockwise from 0 to π/2 takes the long way, three
    // quarters of a turn, hence three pieces.
    struct Case {
        double a0, a1;
        bool anticlockwise;
        std::size_t cubics;
        double end_angle;
    } cases[] = {{0, 2 * PI, false, 4, 0}, {0, 0, false, 1, 0}, {0, 4 * PI, false, 4, 0}, {0, PI / 2, true, 3, PI / 2}};
    for (auto k : cases) {
        SCOPED_TRACE(k.a1);
        Canvas c = blank(10, 10);
        c.ellipse(50, 50, 20, 10, 0, k.a0, k.a1, k.anticlockwise);
        const auto& p = c.path().path;
        // The extra verb is the move that opens the subpath.
        EXPECT_EQ(p.verbs.size(), 1 + k.cubics);
        EXPECT_NEAR(p.points.back().x, 50 + 20 * std::cos(k.end_angle), 1e-3);
        EXPECT_NEAR(p.points.back().y, 50 + 10 * std::sin(k.end_angle), 1e-3);
    }
    Canvas c = blank(10, 10);
    // A negative radius adds nothing at all, not even a move.
    c.ellipse(5, 5, -1, 2, 0, 0, 1, false);
    EXPECT_TRUE(c.path().path.empty());
}

TEST(CanvasPath, ArcToAndRoundRect) {
    Canvas c = blank(10, 10);
    c.move_to(0, 0);
    // With all three points on one line no circle fits the corner, so the radius is ignored and a
    // plain line runs to the corner point.
    c.arc_to(5, 0, 10, 0, 3);  // one straight line
    EXPECT_EQ(c.path().path.verbs.back(), Verb::Line);
    EXPECT_EQ(c.path().path.points.back(), (Point{5, 0}));
    c.begin_path();
    c.move_to(0, 0);
    // At a right angle the tangent points lie one radius from the corner (10, 0): the line stops
    // at (6, 0) and the arc ends at (10, 4).
    c.arc_to(10, 0, 10, 10, 4);
    EXPECT_EQ(c.path().path.points[1], (Point{6, 0}));  // tangent point
    EXPECT_NEAR(c.path().path.points.back().x, 10, 1e-4);
    EXPECT_NEAR(c.path().path.points.back().y, 4, 1e-4);

    c.begin_path();
    // Two radii of 40 need 80 along a side that is 50 high, so all are scaled by 0.625 to 25, and
    // the outline starts that far along the top edge.
    c.round_rect4(0, 0, 100, 50, {40, 40, 40, 40});
    EXPECT_EQ(c.path().path.points[0], (Point{25, 0}));  // radii scaled by 50/80
    Canvas d = blank(10, 10);
    // The same rectangle given from its right edge with a negative width. Comparing all the points
    // also fixes their order, and so the direction of the outline, which matters to the non-zero
    // rule.
    d.round_rect4(100, 0, -100, 50, {40, 40, 40, 40});
    EXPECT_EQ(d.path().path.points, c.path().path.points);
}

TEST(CanvasPaint, ShapesFillWhereTheyLie) {
    Canvas c = blank(40, 40);
    c.set_fill_color("#ff0000");
    // Covers columns 2 to 11 and rows 2 to 6; column 12, checked below, is the first one outside.
    c.fill_rect(2, 2, 10, 5);
    c.begin_path();
    c.ellipse(25, 25, 8, 8, 0, 0, 2 * std::numbers::pi, false);
    c.set_fill_color("rgba(0, 0, 255, 0.5)");
    c.fill();
    // Even-odd leaves the inner square of two nested ones empty.
    c.begin_path();
    c.rect(2, 20, 12, 12);
    c.rect(5, 23, 6, 6);
    c.set_fill_color("lime");
    // Filling leaves the path in place, so the second fill further down reuses these two squares
    // without building them again.
    c.fill_rule(FillRule::EvenOdd);
    Pixmap p = c.pixmap();
    EXPECT_EQ(px(p, 5, 4), (Px{255, 0, 0, 255}));
    EXPECT_EQ(px(p, 12, 4), (Px{0, 0, 0, 0}));
    // Stored colours are premultiplied: blue at alpha 0.5 reads back as 128 in both blue and
    // alpha.
    EXPECT_TRUE(near(px(p, 25, 25), {0, 0, 128, 128}, 1));
    EXPECT_TRUE(near(px(p, 31, 25), {0, 0, 128, 128}, 1));  // 6.5 from the centre, inside the radius 8
    EXPECT_EQ(px(p, 34, 25), (Px{0, 0, 0, 0}));
    EXPECT_EQ(px(p, 3, 21), (Px{0, 255, 0, 255}));
    EXPECT_EQ(px(p, 8, 26), (Px{0, 0, 0, 0}));
    // The same squares with the non-zero rule (both drawn the same way round) fill the middle too.
    c.fill_rule(FillRule::NonZero);
    EXPECT_EQ(px(c.pixmap(), 8, 26), (Px{0, 255, 0, 255}));
}

TEST(CanvasPaint, StrokesWidthDashAndTransform) {
    Canvas c = blank(40, 20);
    // A width of 4 around y = 5 covers y 3 to 7, so rows 3 to 6 are full and row 8 is clear.
    c.set_line_width(4);
    c.move_to(0, 5);
    c.line_to(40, 5);
    c.stroke();
    Pixmap p = c.pixmap();
    EXPECT_EQ(px(p, 10, 3)[3], 255);
    EXPECT_EQ(px(p, 10, 6)[3], 255);
    EXPECT_EQ(px(p, 10, 8)[3], 0);

    Canvas d = blank(40, 20);
    d.set_line_width(2);
    // Along the line the dashes cover x 0 to 4 and 8 to 12, with a gap from 4 to 8; pixels 2, 6
    // and 10 sample one span each.
    d.set_line_dash({4, 4});
    d.move_to(0, 5);
    d.line_to(40, 5);
    d.stroke();
    Pixmap q = d.pixmap();
    EXPECT_EQ(px(q, 2, 5)[3], 255);
    EXPECT_EQ(px(q, 6, 5)[3], 0);
    EXPECT_EQ(px(q, 10, 5)[3], 255);

    // Widths are in user units: under scale 3 a width of 1 covers three pixels.
    Canvas s = blank(40, 20);
    s.scale(3, 3);
    s.move_to(0, 3);
    s.line_to(10, 3);
    s.stroke();
    Pixmap r = s.pixmap();
    EXPECT_EQ(px(r, 10, 8)[3], 255);  // device 7.5 to 10.5
    EXPECT_EQ(px(r, 10, 9)[3], 255);
    // The stroke ends at 10.5, halfway through row 10, which therefore gets half coverage.
    EXPECT_NEAR(px(r, 10, 10)[3], 128, 1);
    EXPECT_EQ(px(r, 10, 11)[3], 0);

    // A stroke under a transform that cannot be inverted, and a fill of a lone move, paint nothing.
    Canvas z = blank(10, 10);
    z.scale(0, 1);
    z.move_to(0, 0);
    z.line_to(10, 10);
    z.stroke();
    // Back to the identity, so the lone move is tested on its own and not hidden by the collapsed
    // transform.
    z.state.transform = Affine{};
    z.begin_path();
    z.move_to(3, 3);
    z.fill();
    // 10 × 10 pixels of four bytes, all still zero after both calls.
    EXPECT_EQ(z.pixmap().data, std::vector<std::uint8_t>(400, 0));
}

TEST(CanvasPaint, FillRectKeepsTheCurrentPath) {
    Canvas c = blank(20, 20);
    c.move_to(0, 10);
    c.line_to(20, 10);
    c.set_fill_color("blue");
    // Drawn between building the path and stroking it. If fill_rect went through the current path,
    // the line would be lost or the rectangle's outline would be stroked with it.
    c.fill_rect(0, 0, 5, 5);
    c.set_line_width(2);
    c.stroke();
    Pixmap p = c.pixmap();
    EXPECT_EQ(px(p, 2, 2), (Px{0, 0, 255, 255}));
    // The stroke is still black, as only the fill colour was changed.
    EXPECT_EQ(px(p, 10, 10), (Px{0, 0, 0, 255}));
    EXPECT_EQ(px(p, 10, 2)[3], 0);
    EXPECT_EQ(c.path().path.verbs.size(), 2u);
}

TEST(CanvasPaint, GradientsAtKnownPoints) {
    // One pixel wider than the gradient is long, so column 100, with its centre at 100.5, samples
    // past the last stop.
    Canvas c = blank(101, 60);
    c.set_fill(Linear{0, 0, 100, 0, {{0, {1, 0, 0, 1}}, {1, {0, 0, 1, 1}}}});
    c.fill_rect(0, 0, 101, 10);
    // Both points are the same, so the rings are concentric around (50, 40), with the last stop at
    // radius 20.
    c.set_fill(Radial{50, 40, 50, 40, 20, {{0, {1, 1, 1, 1}}, {1, {0, 0, 0, 1}}}});
    c.fill_rect(0, 10, 101, 50);
    Pixmap p = c.pixmap();
    // Linear: the colour at pixel centre x + 0.5 is red × (1 − t) + blue × t with t = (x + 0.5) / 100.
    for (std::uint32_t x : {0u, 25u, 50u, 75u, 99u}) {
        SCOPED_TRACE(x);
        double t = (x + 0.5) / 100;
        // For x = 25, t is 0.255, which gives red 190 and blue 65.
        EXPECT_TRUE(near(px(p, x, 5), {int(std::lround(255 * (1 - t))), 0, int(std::lround(255 * t)), 255}, 2));
    }
    EXPECT_TRUE(near(px(p, 100, 5), {0, 0, 255, 255}, 1));  // padded past the end
    // Radial: white at the centre, grey at half the radius, black beyond it.
    EXPECT_TRUE(near(px(p, 50, 40), {250, 250, 250, 255}, 6));
    // Pixel (60, 40) has its centre 10.5 across and 0.5 down from the middle, about 10.51 of 20,
    // which gives a grey of 121.
    double half = 1 - std::hypot(10.5 - 0, 0.5) / 20;
    int g = int(std::lround(255 * half));
    EXPECT_TRUE(near(px(p, 60, 40), {g, g, g, 255}, 3));
    EXPECT_TRUE(near(px(p, 90, 40), {0, 0, 0, 255}, 0));
    // No stops paints nothing; one stop is a solid colour.
    Canvas e = blank(4, 4);
    // This fill has to leave the canvas transparent, so the colour checked after the next one can
    // come only from the single stop, whose offset of 0.3 plays no part.
    e.set_fill(Linear{0, 0, 4, 0, {}});
    e.fill_rect(0, 0, 4, 4);
    EXPECT_EQ(px(e.pixmap(), 1, 1)[3], 0);
    e.set_fill(Linear{0, 0, 4, 0, {{0.3f, {0, 1, 0, 1}}}});
    e.fill_rect(0, 0, 4, 4);
    EXPECT_EQ(px(e.pixmap(), 1, 1), (Px{0, 255, 0, 255}));
}

TEST(CanvasPaint, PatternsAndPictures) {
    // Top row red and green, bottom row blue and white. The pattern repeats every two pixels, so
    // (2, 0) is red again and (3, 1) is the white texel.
    auto checker =
        std::make_shared<Pixmap>(Pixmap{2, 2, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255}});
    Canvas c = blank(8, 8);
    c.set_fill(Pattern{Affine{}, checker});
    c.fill_rect(0, 0, 8, 8);
    Pixmap p = c.pixmap();
    EXPECT_EQ(px(p, 0, 0), (Px{255, 0, 0, 255}));
    EXPECT_EQ(px(p, 1, 0), (Px{0, 255, 0, 255}));
    EXPECT_EQ(px(p, 2, 0), (Px{255, 0, 0, 255}));
    EXPECT_EQ(px(p, 3, 1), (Px{255, 255, 255, 255}));

    Pixmap pair{2, 1, {0, 0, 0, 255, 255, 255, 255, 255}};
    Canvas d = blank(20, 20);
    // At a whole-pixel position the texels land exactly on pixels and are copied unchanged.
    d.draw_pixmap(pair, 10, 10);
    d.draw_pixmap(pair, 10.5, 14);
    Pixmap q = d.pixmap();
    EXPECT_EQ(px(q, 10, 10), (Px{0, 0, 0, 255}));
    EXPECT_EQ(px(q, 11, 10), (Px{255, 255, 255, 255}));
    // Drawn at 10.5, the texels meet at x = 11.5, the centre of this pixel. The bounds are wide so
    // that only a clear mixture is asked for, not an exact value.
    Px mid = px(q, 11, 14);  // half way between the black and the white texel
    EXPECT_GT(mid[0], 90);
    EXPECT_LT(mid[0], 170);

    // A part of a picture scaled into a larger rectangle.
    Pixmap quad{2, 2, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255}};
    Canvas e = blank(8, 8);
    // Smoothing is off so that the enlarged texel stays a flat colour up to its edges.
    e.state.smoothing = false;
    // Takes just the white texel at (1, 1) and stretches it over the top left 4 × 4 pixels.
    e.draw_pixmap_part(quad, 1, 1, 1, 1, 0, 0, 4, 4);
    EXPECT_EQ(px(e.pixmap(), 3, 3), (Px{255, 255, 255, 255}));
    EXPECT_EQ(px(e.pixmap(), 5, 5)[3], 0);
}

TEST(CanvasPaint, ClipsNarrowAndRestore) {
    Canvas c = blank(10, 10);
    c.save();
    c.rect(2, 2, 6, 6);
    c.clip_rule(FillRule::NonZero);
    // Needed before the second clip: without it the first rectangle would still be in the path and
    // the clip would cover both.
    c.begin_path();
    c.rect(4, 0, 10, 10);
    // Clips intersect. Columns 2 to 7 and columns 4 to 9 leave 4 to 7, so pixel 3 fails the second
    // clip and pixel 9 the first.
    c.clip_rule(FillRule::NonZero);
    c.fill_rect(0, 0, 10, 10);
    Pixmap p = c.pixmap();
    EXPECT_EQ(px(p, 5, 5)[3], 255);
    EXPECT_EQ(px(p, 3, 5)[3], 0);
    EXPECT_EQ(px(p, 9, 5)[3], 0);

    c.begin_path();
    c.clip_rule(FillRule::NonZero);  // an empty path hides everything
    c.set_fill_color("red");
    c.fill_rect(0, 0, 10, 10);
    // Black from the earlier fill: the red one was hidden completely.
    EXPECT_EQ(px(c.pixmap(), 5, 5), (Px{0, 0, 0, 255}));
    c.restore();  // back to no clip, and to black
    c.fill_rect(0, 0, 10, 10);
    EXPECT_EQ(px(c.pixmap(), 0, 0), (Px{0, 0, 0, 255}));
}

// Reference compositing (W3C Compositing and Blending) in floats, straight colours in, premultiplied out.
struct Colour {
    double r, g, b, a;
};

// The weights add up to 1, so a grey has its own value as luminosity and adding d to every channel
// raises the luminosity by d.
double lum(double r, double g, double b) { return 0.3 * r + 0.59 * g + 0.11 * b; }
// Pulls channels that left 0..1 back towards the luminosity, which stays the same. The extremes
// are read before the loop, so every channel shrinks by one factor: (1.2, 0.5, 0.1) has luminosity
// 0.666 and becomes about (1, 0.562, 0.312). set_lum passes colours with a luminosity within 0..1,
// so neither divisor can be zero where it is used.
std::array<double, 3> clip_color(std::array<double, 3> c) {
    double l = lum(c[0], c[1], c[2]);
    double n = std::min({c[0], c[1], c[2]}), x = std::max({c[0], c[1], c[2]});
    for (double& v : c) {
        if (n < 0) v = l + (v - l) * l / (l - n);
        if (x > 1) v = l + (v - l) * (1 - l) / (x - l);
    }
    return c;
}
std::array<double, 3> set_lum(std::array<double, 3> c, double l) {
    double d = l - lum(c[0], c[1], c[2]);
    return clip_color({c[0] + d, c[1] + d, c[2] + d});
}
double sat(const std::array<double, 3>& c) { return std::max({c[0], c[1], c[2]}) - std::min({c[0], c[1], c[2]}); }
// Stretches the channels so that the smallest is 0 and the largest is s, keeping their order.
// Sorting indices rather than values lets each result go back to its own channel: (0.9, 0.3, 0.1)
// with s = 0.6 gives (0.6, 0.15, 0).
std::array<double, 3> set_sat(std::array<double, 3> c, double s) {
    std::array<int, 3> i{0, 1, 2};
    std::sort(i.begin(), i.end(), [&](int a, int b) { return c[a] < c[b]; });
    double mn = c[i[0]], md = c[i[1]], mx = c[i[2]];
    std::array<double, 3> o{0, 0, 0};
    // A grey has no spread to stretch; it gives black, and the division by zero is avoided.
    if (mx > mn) {
        o[i[1]] = (md - mn) * s / (mx - mn);
        o[i[2]] = s;
    }
    return o;
}

// Blends one channel, cb from the backdrop and cs from the source, both straight values in 0..1.
// The result ignores alpha, which reference() mixes in afterwards.
double separable(Composite op, double cb, double cs) {
    switch (op) {
        case Composite::Multiply:
            return cb * cs;
        case Composite::Screen:
            return cb + cs - cb * cs;
        case Composite::Overlay:
            // Overlay is hard light with the two layers swapped, so the argument order here is
            // deliberate.
            return separable(Composite::HardLight, cs, cb);
        case Composite::Darken:
            return std::min(cb, cs);
        case Composite::Lighten:
            return std::max(cb, cs);
        case Composite::ColorDodge:
            // The order of the tests matters: a black backdrop stays black even under a full
            // source, and cs = 1 is caught before it could divide by zero. Color burn below
            // mirrors this with a white backdrop and cs = 0.
            return cb == 0 ? 0 : cs >= 1 ? 1 : std::min(1.0, cb / (1 - cs));
        case Composite::ColorBurn:
            return cb >= 1 ? 1 : cs == 0 ? 0 : 1 - std::min(1.0, (1 - cb) / cs);
        case Composite::HardLight:
            // Doubling cs maps its lower half to a multiply by 0..1 and its upper half to a screen
            // with 0..1; the halves meet at 0.5, where both return cb.
            return cs <= 0.5 ? cb * 2 * cs : separable(Composite::Screen, cb, 2 * cs - 1);
        case Composite::SoftLight: {
            if (cs <= 0.5) return cb - (1 - 2 * cs) * cb * (1 - cb);
            double d = cb <= 0.25 ? ((16 * cb - 12) * cb + 4) * cb : std::sqrt(cb);
            return cb + (2 * cs - 1) * (d - cb);
        }
        case Composite::Difference:
            return std::fabs(cb - cs);
        case Composite::Exclusion:
            return cb + cs - 2 * cb * cs;
        default:
            return cs;
    }
}

// Works out the expected pixel for source s over backdrop b. The first switch returns for
// operations that only weight the two layers; blend modes leave it by the default and go on to the
// mixing step.
std::array<double, 4> reference(Composite op, Colour s, Colour b) {
    // Adds the premultiplied layers with weight fa on the source and fb on the backdrop, alpha
    // included.
    auto pd = [&](double fa, double fb) {
        return std::array<double, 4>{s.r * s.a * fa + b.r * b.a * fb, s.g * s.a * fa + b.g * b.a * fb,
                                     s.b * s.a * fa + b.b * b.a * fb, s.a * fa + b.a * fb};
    };
    switch (op) {
        case Composite::Copy:
            return pd(1, 0);
        case Composite::SourceOver:
            return pd(1, 1 - s.a);
        case Composite::DestinationOver:
            return pd(1 - b.a, 1);
        case Composite::SourceIn:
            return pd(b.a, 0);
        case Composite::DestinationIn:
            return pd(0, s.a);
        case Composite::SourceOut:
            return pd(1 - b.a, 0);
        case Composite::DestinationOut:
            return pd(0, 1 - s.a);
        case Composite::SourceAtop:
            return pd(b.a, 1 - s.a);
        case Composite::DestinationAtop:
            return pd(1 - b.a, s.a);
        case Composite::Xor:
            return pd(1 - b.a, 1 - s.a);
        case Composite::Lighter: {
            auto v = pd(1, 1);
            // A plain sum can pass full strength: alphas of 0.6 and 0.8 add up to 1.4 and are cut
            // to 1.
            for (double& x : v) x = std::min(x, 1.0);
            return v;
        }
        default:
            break;
    }
    std::array<double, 3> cs{s.r, s.g, s.b}, cb{b.r, b.g, b.b}, mix{};
    switch (op) {
        case Composite::Hue:
            // Hue from the source, saturation and luminosity from the backdrop. Saturation must be
            // set first, since changing it afterwards would shift the luminosity again.
            mix = set_lum(set_sat(cs, sat(cb)), lum(b.r, b.g, b.b));
            break;
        case Composite::Saturation:
            mix = set_lum(set_sat(cb, sat(cs)), lum(b.r, b.g, b.b));
            break;
        case Composite::Color:
            mix = set_lum(cs, lum(b.r, b.g, b.b));
            break;
        case Composite::Luminosity:
            mix = set_lum(cb, lum(s.r, s.g, s.b));
            break;
        default:
            for (int i = 0; i < 3; ++i) mix[i] = separable(op, cb[i], cs[i]);
    }
    std::array<double, 4> o{};
    for (int i = 0; i < 3; ++i) {
        // Three shares of the pixel: source alone, backdrop alone, and the overlap, where the
        // blended colour counts. With alphas 0.6 and 0.8 these are 0.12, 0.32 and 0.48, which add
        // up to the final alpha of 0.92.
        o[i] = s.a * (1 - b.a) * cs[i] + b.a * (1 - s.a) * cb[i] + s.a * b.a * mix[i];
    }
    o[3] = s.a + b.a * (1 - s.a);
    return o;
}

TEST(CanvasComposite, EveryNamedOperationOnTwoColours) {
    const char* names[] = {"copy",
                           "source-over",
                           "destination-over",
                           "source-in",
                           "destination-in",
                           "source-out",
                           "destination-out",
                           "source-atop",
                           "destination-atop",
                           "xor",
                           "lighter",
                           "screen",
                           "overlay",
                           "darken",
                           "lighten",
                           "color-dodge",
                           "color-burn",
                           "hard-light",
                           "soft-light",
                           "difference",
                           "exclusion",
                           "multiply",
                           "hue",
                           "saturation",
                           "color",
                           "luminosity"};
    // The same colours as the two rgba() strings below, divided by 255: 51 is 0.2, and 229.5 is
    // 0.9. Changing one means changing the other.
    Colour dst{0.2, 0.6, 0.8, 0.8}, src{0.9, 0.3, 0.1, 0.6};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        Composite op = *blend_of(name);
        Canvas c = blank(4, 2);
        c.set_fill_color("rgba(51, 153, 204, 0.8)");
        // Painted before the operation is set, so the backdrop is laid with the default
        // source-over in every round.
        c.fill_rect(0, 0, 4, 2);
        c.set_composite(name);
        c.set_fill_color("rgba(229.5, 76.5, 25.5, 0.6)");
        // Covers only the left half, which leaves pixel (3, 1) to show what happens outside the
        // shape.
        c.fill_rect(0, 0, 2, 2);
        Pixmap p = c.pixmap();
        auto want = reference(op, src, dst);
        Px w{int(std::lround(want[0] * 255)), int(std::lround(want[1] * 255)), int(std::lround(want[2] * 255)),
             int(std::lround(want[3] * 255))};
        EXPECT_TRUE(near(px(p, 0, 0), w, 3));
        // Outside the painted square: untouched, except for the operations that reach outside, which there
        // composite a transparent source.
        auto outside = reference(op, Colour{0, 0, 0, 0}, dst);
        Px o{int(std::lround(outside[0] * 255)), int(std::lround(outside[1] * 255)), int(std::lround(outside[2] * 255)),
             int(std::lround(outside[3] * 255))};
        if (!reaches_outside(op)) {
            // The backdrop itself, premultiplied: 0.2 × 0.8 × 255 rounds to 41, and alpha 0.8 to
            // 204. It is written out because an operation that stays inside its shape must not
            // touch this pixel, whatever the formula says.
            o = {41, 122, 163, 204};
        }
        EXPECT_TRUE(near(px(p, 3, 1), o, 2));
    }
}

TEST(CanvasComposite, ClipKeepsOutsidePixelsForCopyAndModulateMultiplies) {
    Canvas c = blank(6, 2);
    c.set_fill_color("blue");
    c.fill_rect(0, 0, 6, 2);
    c.rect(0, 0, 4, 2);
    c.clip_rule(FillRule::NonZero);
    c.set_composite("copy");
    c.set_fill_color("red");
    c.fill_rect(0, 0, 2, 2);
    Pixmap p = c.pixmap();
    EXPECT_EQ(px(p, 0, 0), (Px{255, 0, 0, 255}));
    EXPECT_EQ(px(p, 3, 0), (Px{0, 0, 0, 0}));      // inside the clip, outside the shape: cleared by copy
    EXPECT_EQ(px(p, 5, 0), (Px{0, 0, 255, 255}));  // outside the clip: kept

    Canvas m = blank(4, 1);
    m.set_fill_color("rgb(200, 100, 50)");
    m.fill_rect(0, 0, 4, 1);
    // Set on the state directly rather than by name. Channels are multiplied: 200 × 128 / 255 is
    // about 100, 100 × 255 / 255 stays 100, and anything times 0 is 0.
    m.state.composite = Composite::Modulate;
    m.set_fill_color("rgb(128, 255, 0)");
    m.fill_rect(0, 0, 2, 1);
    Pixmap q = m.pixmap();
    EXPECT_TRUE(near(px(q, 0, 0), {100, 100, 0, 255}, 1));
    EXPECT_EQ(px(q, 3, 0), (Px{200, 100, 50, 255}));
}

TEST(CanvasShadow, OffsetAndBlur) {
    Canvas c = blank(40, 20);
    c.state.shadow_color = {0, 0, 0, 0.5f};
    // Moves the shadow from columns 10 to 19 to columns 14 to 23. Pixel 22 therefore shows shadow
    // alone, 19 shape over shadow, and 9 and 25 neither.
    c.state.shadow_x = 4;
    c.set_fill_color("red");
    c.fill_rect(10, 5, 10, 10);
    Pixmap p = c.pixmap();
    EXPECT_EQ(px(p, 12, 10), (Px{255, 0, 0, 255}));
    EXPECT_EQ(px(p, 19, 10), (Px{255, 0, 0, 255}));  // the shape lies over its shadow
    EXPECT_TRUE(near(px(p, 22, 10), {0, 0, 0, 128}, 1));
    EXPECT_EQ(px(p, 25, 10)[3], 0);
    EXPECT_EQ(px(p, 9, 10)[3], 0);

    // Blur 8 is a standard deviation of 4: the shadow's edge is half its strength, and 3 sigma away
    // almost nothing is left.
    Canvas b = blank(120, 40);
    b.state.shadow_color = {0, 0, 0, 1};
    b.state.shadow_blur = 8;
    // Far enough from the shape that the two do not mix and the blur can be measured by itself.
    b.state.shadow_x = 60;
    b.fill_rect(10, 10, 20, 20);
    Pixmap q = b.pixmap();
    // The share of a blurred straight edge left at distance d inside it, negative meaning outside,
    // for a standard deviation of 4. At d = 0 it is 0.5.
    auto coverage = [](double d) { return 0.5 * (1 + std::erf(d / (4 * std::sqrt(2.0)))); };
    // The shadow square spans x 70 to 90 and y 10 to 30.
    double across = coverage(10.5) + coverage(9.5) - 1;  // a pixel centre 10.5 and 9.5 from the two edges
    EXPECT_NEAR(px(q, 80, 20)[3], 255 * across * across, 3);
    // Half a pixel inside both edges at a corner; the far edges, 19.5 away, are too distant to
    // matter. About 0.55 squared, or 77.
    EXPECT_NEAR(px(q, 70, 10)[3], 255 * coverage(0.5) * coverage(0.5), 3);
    // Outside the left edge by 4.5 and beyond the right one by 24.5. The difference of the two is
    // the share that spreads this far, giving about 33.
    EXPECT_NEAR(px(q, 65, 20)[3], 255 * (coverage(-4.5) - coverage(-24.5)) * across, 3);
    EXPECT_LE(px(q, 56, 20)[3], 1);
    EXPECT_EQ(px(q, 20, 20), (Px{0, 0, 0, 255}));
}

TEST(CanvasFilters, ApplyToWhatIsPainted) {
    Canvas c = blank(40, 10);
    c.set_fill_color("rgb(200, 100, 50)");
    c.fill_rect(0, 0, 40, 10);
    c.set_filter("grayscale(100%)");
    c.set_fill_color("rgb(255, 0, 0)");
    c.fill_rect(0, 0, 10, 10);
    // Replaces the grayscale filter rather than adding to it; otherwise the blue below would come
    // out as a dark grey and miss its lower bound.
    c.set_filter("blur(2px)");
    c.set_fill_color("blue");
    c.fill_rect(25, 0, 10, 10);
    Pixmap p = c.pixmap();
    // Grayscale weighs red by about 0.2126, and 255 × 0.2126 is 54.
    EXPECT_TRUE(near(px(p, 5, 5), {54, 54, 54, 255}, 1));
    EXPECT_TRUE(near(px(p, 15, 5), {200, 100, 50, 255}, 0));  // the background was painted before the filters
    // The pixel's centre is half a pixel inside the edge, where a blur of 2 leaves about 0.6 of
    // the blue: roughly 0.6 × 255 + 0.4 × 50 = 173, a little less with the loss at top and bottom.
    Px edge = px(p, 25, 5);                                   // blurred edge: blue blended half over the background
    EXPECT_GT(edge[2], 90);
    EXPECT_LT(edge[2], 200);
}

TEST(CanvasPixels, RgbaUnpremultiplies) {
    Canvas c = blank(1, 1);
    c.set_fill_color("rgba(128, 0, 0, 0.50196)");  // stored as (64, 0, 0, 128)
    c.fill_rect(0, 0, 1, 1);
    EXPECT_EQ(px(c.pixmap(), 0, 0), (Px{64, 0, 0, 128}));
    // Dividing out the alpha gives 64 × 255 / 128 = 127.5, which has to round up to 128 to recover
    // the colour that was set.
    EXPECT_EQ(c.rgba(), (std::vector<std::uint8_t>{128, 0, 0, 128}));
    // Takes the pixels out of the moved-from canvas, so c is not used again; the bytes stay
    // premultiplied, unlike those of rgba().
    Pixmap taken = std::move(c).into_pixmap();
    EXPECT_EQ(taken.width, 1u);
    EXPECT_EQ(px(taken, 0, 0), (Px{64, 0, 0, 128}));
}

TEST(CanvasPixels, InkBoxAndItsPixels) {
    struct Case {
        const char* what;
        std::vector<std::array<double, 4>> rects;  // x, y, w, h
        // The right and bottom edges are exclusive: a single pixel at (5, 3) gives 5, 3, 6, 4.
        // With no ink there is no box at all, rather than an empty one.
        std::optional<Canvas::PixelBox> box;
    };
    const Case cases[] = {
        {"nothing drawn", {}, std::nullopt},
        {"one pixel", {{5, 3, 1, 1}}, Canvas::PixelBox{5, 3, 6, 4}},
        {"a corner each", {{0, 0, 1, 1}, {10, 6, 1, 1}}, Canvas::PixelBox{0, 0, 11, 7}},
        {"rows apart, the later wider", {{4, 1, 2, 1}, {2, 5, 7, 1}}, Canvas::PixelBox{2, 1, 9, 6}},
        {"the last column (past the four-pixel steps)", {{10, 2, 1, 2}}, Canvas::PixelBox{10, 2, 11, 4}},
        {"drawn over the edges", {{-5, -5, 30, 30}}, Canvas::PixelBox{0, 0, 11, 7}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Canvas canvas = blank(11, 7);
        // Translucent, so the comparison below also covers dividing out the alpha, both in the
        // whole picture and in the part.
        canvas.set_fill_color("rgba(0, 200, 100, 0.5)");
        for (const auto& r : c.rects) canvas.fill_rect(r[0], r[1], r[2], r[3]);
        EXPECT_EQ(canvas.ink_box(), c.box);
        if (!c.box) continue;
        // The box's pixels are those of the whole picture, row by row.
        const auto whole = canvas.rgba();
        const auto part = canvas.rgba(*c.box);
        const std::uint32_t w = c.box->x1 - c.box->x0;
        // Fatal, because the loops below index part on the strength of this size.
        ASSERT_EQ(part.size(), std::size_t{w} * (c.box->y1 - c.box->y0) * 4);
        for (std::uint32_t y = c.box->y0; y < c.box->y1; ++y)
            for (std::uint32_t x = c.box->x0; x < c.box->x1; ++x)
                for (std::size_t k = 0; k < 4; ++k)
                    ASSERT_EQ(part[((y - c.box->y0) * w + (x - c.box->x0)) * 4 + k], whole[(y * 11 + x) * 4 + k]);
        EXPECT_EQ(part[3], whole[(c.box->y0 * 11 + c.box->x0) * 4 + 3]);
    }
    // A box reaching past the canvas is cut to it.
    Canvas canvas = blank(4, 4);
    // From 2 to 9 on a side of 4 leaves 2 to 4, so two pixels each way.
    EXPECT_EQ(canvas.rgba(Canvas::PixelBox{2, 2, 9, 9}).size(), 2U * 2U * 4U);
}

// A blurred op in one colour is drawn as coverage, blurred on one channel and tinted; any other paint goes
// through the four-channel layer. A gradient whose two stops are the same colour takes the second way and paints
// the same colour, so the two must agree but for the colour channels' rounding.
TEST(CanvasFilters, BlurredOneColourLayersMatchTheFourChannelPath) {
    const Rgba colour{0.85f, 0.3f, 0.1f, 0.9f};
    struct Case {
        const char* name;
        // Receives a canvas whose font, fill and stroke styles and blur are already set, and adds
        // only the shape.
        std::function<void(Canvas&)> draw;
    };
    const std::vector<Case> cases = {
        {"filled rectangle", [](Canvas& c) { c.fill_rect(20.3, 15.6, 40, 25); }},
        {"stroked ellipse",
         [](Canvas& c) {
             c.set_line_width(5);
             c.begin_path();
             c.ellipse(60, 45, 30, 18, 0.3, 0, 2 * std::numbers::pi, false);
             c.stroke();
         }},
        {"filled glyphs", [](Canvas& c) { c.fill_text("Ag", 20, 60); }},
        {"stroked glyphs",
         [](Canvas& c) {
             c.set_line_width(4);
             c.stroke_text("Ag", 20, 60);
         }},
        {"glyphs with a shadow",
         [](Canvas& c) {
             c.state.shadow_color = {0.1f, 0.2f, 0.6f, 0.8f};
             c.state.shadow_blur = 7;
             c.state.shadow_x = 5;
             c.state.shadow_y = 3;
             c.fill_text("Ag", 20, 60);
         }},
    };
    for (const auto& k : cases) {
        for (float sigma : {1.2f, 3.84f, 6.0f}) {
            SCOPED_TRACE(std::string(k.name) + ", sigma " + std::to_string(sigma));
            // Paints the case on a fresh canvas; only the style differs between the two calls. The
            // creation check is an EXPECT because a fatal ASSERT cannot be used in a function that
            // returns a value.
            auto paint = [&](const Style& style) {
                auto made = Canvas::create(130, 90, test::test_book());
                EXPECT_TRUE(made);
                made->set_font("bold 48px DejaVu Sans");
                // The style goes to both fill and stroke, so each case tests the same colour
                // whichever it uses.
                made->state.fill_style = style;
                made->state.stroke_style = style;
                made->state.filters = {filter::Blur{sigma}};
                k.draw(*made);
                return made->pixmap();
            };
            const Pixmap one = paint(Solid{colour});
            const Pixmap four = paint(Linear{0, 0, 130, 0, {{0.0f, colour}, {1.0f, colour}}});
            // Alpha the same; over the painted pixels, colour channels at most one step apart and mostly the same
            // (the four-channel path rounds each channel before blurring, about as far from the exact tint).
            int worst = 0, painted = 0;
            double sum = 0;
            for (std::size_t i = 0; i < one.data.size(); i += 4) {
                // Alpha has to match exactly, so a pixel that is empty in one picture is empty in
                // the other and can be skipped by looking at one of them.
                ASSERT_EQ(one.data[i + 3], four.data[i + 3]) << "pixel " << i / 4;
                // Empty pixels agree trivially and would dilute the mean.
                if (four.data[i + 3] == 0) continue;
                ++painted;
                for (std::size_t c = 0; c < 3; ++c) {
                    const int d = std::abs(one.data[i + c] - four.data[i + c]);
                    worst = std::max(worst, d);
                    sum += d;
                }
            }
            // Guards against a case that paints next to nothing, and against dividing by zero in
            // the mean below.
            ASSERT_GT(painted, 500);
            EXPECT_LE(worst, 1);
            // With steps of at most one, the mean is the share of colour channels that differ, so
            // fewer than three in ten may.
            EXPECT_LT(sum / (3.0 * painted), 0.3) << "mean " << sum / (3.0 * painted);
        }
    }
}

// Layered ops are held back and their layers made side by side; with direct ops, a lent picture and more layered
// ops than one batch holds among them, the pixels are those of drawing every op at once.
TEST(CanvasBatch, HeldBackLayersLandInPaintingOrder) {
    Pixmap picture{6, 6, std::vector<std::uint8_t>(6 * 6 * 4, 0)};
    for (std::size_t i = 0; i < picture.data.size(); i += 4) {
        // Premultiplied green: the colour bytes must not exceed the alpha, and 200 with alpha 200
        // is full green.
        picture.data[i + 1] = 200;
        picture.data[i + 3] = 200;
    }
    // Paints the same 150 ops each time and calls after_each after every one; that hook is the
    // only difference between the two drawings.
    const auto scene = [&](Canvas& c, const std::function<void()>& after_each) {
        for (int i = 0; i < 150; ++i) {
            c.save();
            c.set_fill_color(i % 3 == 0 ? "rgba(255, 40, 0, 0.7)" : i % 3 == 1 ? "#0080ff" : "rgba(20, 20, 20, 0.5)");
            // Takes every fifth op, 30 in all. Neither 42 nor 43 leaves a remainder of 4, so both
            // picture branches are reached, and 119 ops in total go through a filter.
            if (i % 5 == 4) {
                c.set_stroke_color("#ffe000");
                c.stroke_rect(i % 17 * 5 + 0.5, i % 13 * 5 + 0.5, 20, 12);  // drawn straight on the canvas
            } else if (i == 42) {
                c.draw_pixmap(picture, 30, 30);  // a lent picture, drawn straight
            } else if (i == 43) {
                c.set_filter("blur(2px)");
                c.draw_pixmap(picture, 50, 20);  // a lent picture through a layer
            } else {
                // Blurs of 1 to 4 in turn, so neighbouring layers reach different distances past
                // their rectangles.
                c.state.filters = {filter::Blur{1.0f + static_cast<float>(i % 4)}};
                if (i % 7 == 0) {
                    c.state.shadow_color = {0, 0, 0, 0.6f};
                    c.state.shadow_blur = 4;
                    c.state.shadow_x = 3;
                }
                // The two steps repeat after 19 and 11 ops, so rectangles keep overlapping in new
                // pairs, and a wrong painting order would show in the pixels.
                c.fill_rect(i % 19 * 5.3, i % 11 * 6.1, 18, 14);
            }
            // Drops this round's filter and shadow; left in place, they would turn the later
            // direct strokes into layered ops.
            c.restore();
            after_each();
        }
    };
    Canvas held = blank(120, 90);
    scene(held, [] {});
    Canvas at_once = blank(120, 90);
    scene(at_once, [&] { (void)at_once.pixmap(); });  // reading the pixels lays down every op so far
    const Pixmap a = held.pixmap(), b = at_once.pixmap();
    // No tolerance here: holding ops back may change when a layer is made, but not a single byte
    // of the result.
    EXPECT_EQ(a, b);
    // Two blank canvases would be equal as well; this shows that the scene did paint.
    EXPECT_EQ(px(a, 60, 45)[3], 255);
}

// One-colour shapes and glyphs held back behind layered ops have their coverage made beside the layers and are laid
// through it: turned, translucent, faded and overlapping, they give the pixels of drawing each at once, but for
// a step of rounding at a few edge pixels (laying a colour through coverage rounds apart from painting it).
TEST(CanvasBatch, HeldBackOneColourShapesGiveThePixelsOfDrawingAtOnce) {
    // Each of the 40 rounds paints four ops with a call to after_each between them: a blurred
    // glyph, a stroked text, a filled text and a stroked ellipse.
    const auto scene = [](Canvas& c, const std::function<void()>& after_each) {
        c.set_font("bold 40px DejaVu Sans");
        for (int i = 0; i < 40; ++i) {
            c.save();
            // A blurred glyph first (a layered op), so that what follows waits behind it.
            c.state.filters = {filter::Blur{1.5f + static_cast<float>(i % 3)}};
            c.set_fill_color("rgba(0, 0, 0, 0.6)");
            c.fill_text("W", 10 + i % 7 * 17, 50 + i % 5 * 9);
            after_each();
            // From here on the ops have no filter, so they are the plain one-colour shapes this
            // test is about.
            c.state.filters.clear();
            // Moving first and then turning and scaling keeps the text's anchor at the chosen
            // spot; drawn at (0, 0), it turns about that point.
            c.translate(20 + i % 9 * 13.37, 40 + i % 4 * 11.1);
            c.rotate(0.05 * (i % 11) - 0.2);
            c.scale(0.6 + 0.05 * (i % 5), 0.6 + 0.05 * (i % 5));
            // Every fourth round is faded on top of whatever alpha its colours carry, so both
            // kinds of translucency meet.
            c.state.alpha = i % 4 == 0 ? 0.55f : 1.0f;
            c.set_stroke_color(i % 2 == 0 ? "#101010" : "rgba(30, 90, 200, 0.7)");
            c.set_fill_color(i % 3 == 0 ? "#ffffff" : "rgba(250, 200, 20, 0.8)");
            c.set_line_width(3 + i % 3);
            c.state.line_join = LineJoin::Round;
            c.stroke_text(i % 2 == 0 ? "Ag" : "ny", 0, 0);
            after_each();
            c.fill_text(i % 2 == 0 ? "Ag" : "ny", 0, 0);
            after_each();
            // Starts a new path so that only this round's ellipse is stroked.
            c.begin_path();
            c.ellipse(30, -10, 12, 7, 0.4, 0, 2 * std::numbers::pi, false);
            c.stroke();
            after_each();
            c.restore();
        }
    };
    auto held = Canvas::create(180, 120, test::test_book());
    auto at_once = Canvas::create(180, 120, test::test_book());
    ASSERT_TRUE(held && at_once);
    scene(*held, [] {});
    scene(*at_once, [&] { (void)at_once->pixmap(); });  // reading the pixels lays down every op so far
    const Pixmap a = held->pixmap(), b = at_once->pixmap();
    int worst = 0, differ = 0;
    // Counts bytes, not pixels: one pixel that is off in every channel counts four times.
    for (std::size_t i = 0; i < a.data.size(); ++i) {
        const int d = std::abs(a.data[i] - b.data[i]);
        worst = std::max(worst, d);
        differ += d > 0 ? 1 : 0;
    }
    EXPECT_LE(worst, 1);
    // 180 × 120 × 4 bytes is 86,400, so fewer than 172 of them may differ.
    EXPECT_LT(differ, static_cast<int>(a.data.size() / 500)) << differ << " bytes differ";
    // Laid in the wrong place, or out of order, far more would differ by far more.
    int opaque = 0;
    // Starts at 3 and steps by 4 to visit only the alpha bytes.
    for (std::size_t i = 3; i < a.data.size(); i += 4) opaque += a.data[i] == 255 ? 1 : 0;
    EXPECT_GT(opaque, 300) << "the scene paints";
}

}  // namespace
}  // namespace kavro_text::canvas
