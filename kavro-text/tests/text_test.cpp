/*
 * Checks canvas text from placement to pixels: where alignment and baseline put the origin, how
 * far glyph outlines are widened and snapped, what the measured box encloses, and what filling and
 * stroking leave in the pixmap. Each test builds its own canvas over a font book, sets the font
 * and state on it, then reads back numbers or pixels. Canvas state carries over between steps of a
 * test, so the order of the assignments matters.
 */
#include "kavro_text/canvas/text.h"
#include "canvas_support.h"
#include "support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace kavro_text::canvas::text {
namespace {

using test::px;

// Callers must pass a size and book that `create` accepts. The check is EXPECT because ASSERT
// returns without a value, which a function returning a Canvas cannot do.
Canvas with_book(std::uint32_t w, std::uint32_t h, fonts::book::BookPtr book) {
    auto c = Canvas::create(w, h, std::move(book));
    EXPECT_TRUE(c);
    return std::move(*c);
}

// Uses a hand-made shape, 100 wide at size 20, and an empty book, so the offsets come from plain
// arithmetic. Right alignment at x = 10 gives 10 - 100 = -90; Start and End swap sides when `rtl`
// is set.
TEST(TextOrigin, AlignmentAndBaselinesWithoutAFace) {
    Canvas c = with_book(10, 10, std::make_shared<fonts::book::FontBook>());
    fonts::shape::Shaped s;
    s.width = 100;
    s.size = 20;
    struct Case {
        TextAlign align;
        bool rtl;
        double dx;
    } aligns[] = {{TextAlign::Left, false, 0},  {TextAlign::Right, false, -100}, {TextAlign::Center, false, -50},
                  {TextAlign::Start, false, 0}, {TextAlign::Start, true, -100},  {TextAlign::End, false, -100},
                  {TextAlign::End, true, 0}};
    for (auto a : aligns) {
        SCOPED_TRACE(static_cast<int>(a.align));
        c.state.text_align = a.align;
        c.state.rtl = a.rtl;
        EXPECT_EQ(origin(c, s, 10, 0).x, 10 + a.dx);
    }
    // Without a face the ascent is 0.8 and the descent 0.2 of the size, here 16 and 4. Middle is
    // (16 - 4) / 2 = 6 and Hanging 0.8 × 16 = 12.8.
    struct Base {
        TextBaseline b;
        double dy;
    } bases[] = {{TextBaseline::Alphabetic, 0}, {TextBaseline::Top, 16},       {TextBaseline::Middle, 6},
                 {TextBaseline::Bottom, -4},    {TextBaseline::Hanging, 12.8}, {TextBaseline::Ideographic, -4}};
    for (auto b : bases) {
        SCOPED_TRACE(static_cast<int>(b.b));
        c.state.text_baseline = b.b;
        EXPECT_NEAR(origin(c, s, 0, 0).dy, b.dy, 1e-9);
    }
    TextMetrics m = measure(c, "abc");
    c.state.text_baseline = TextBaseline::Alphabetic;
    // No face answers to this family, yet the size still counts: 16 and 4 are again 0.8 and 0.2 of
    // 20, with no width and no ink.
    c.set_font("20px nothing");
    m = measure(c, "abc");
    EXPECT_EQ(m, (TextMetrics{0, 16, 4, 0, 0, 0, 0}));
    c.state.font.reset();
    EXPECT_EQ(measure(c, "abc"), TextMetrics{});
    EXPECT_TRUE(glyphs(c, "abc", true, 0, 0).empty());
}

TEST(TextGlyphs, DarkeningSnappingAndSyntheticBold) {
    auto book = test::test_book();
    Canvas c = with_book(400, 100, book);
    c.set_font("12px 'DejaVu Sans'");
    auto small = glyphs(c, "Hi", true, 10.3, 20.4);
    ASSERT_FALSE(small.empty());
    EXPECT_FLOAT_EQ(small[0].widen, 0.28f);

    // Snapped: the first glyph's outline is the unsnapped one moved onto a quarter pixel across, whole pixel down.
    c.state.no_darken = true;
    auto plain = glyphs(c, "H", true, 0, 0);
    EXPECT_EQ(plain[0].widen, 0);
    // `plain` sits at 0, 0, so the difference between the first outline points is the snapped
    // position itself: 10.3 goes to 10.25 and 20.4 to 20.
    auto moved = glyphs(c, "H", true, 10.3, 20.4);
    EXPECT_NEAR(moved[0].path.points[0].x - plain[0].path.points[0].x, 10.25, 1e-4);
    EXPECT_NEAR(moved[0].path.points[0].y - plain[0].path.points[0].y, 20, 1e-4);
    // Darkening must be back on here, or the rotated text below would report a widening of 0
    // instead of 0.28.
    c.state.no_darken = false;

    c.rotate(10 * std::numbers::pi / 180);
    EXPECT_FLOAT_EQ(glyphs(c, "H", true, 0, 0)[0].widen, 0.28f);
    c.state.transform = Affine{};

    c.set_font("300px 'DejaVu Sans'");
    EXPECT_EQ(glyphs(c, "H", true, 0, 0)[0].widen, 0);
    // DejaVu Sans has a 700 face; asking 900 of a family with only a 400 face gives synthetic bold.
    auto light = std::make_shared<fonts::book::FontBook>();
    light->add(test::load_face(test::DEJAVU, "Light"));
    Canvas b = with_book(10, 10, light);
    // At 300 pixels regular text gets no widening, so the 300 / 32 × 0.5 = 4.6875 expected here is
    // the synthetic bold alone.
    b.set_font("900 300px Light");
    EXPECT_FLOAT_EQ(glyphs(b, "H", true, 0, 0)[0].widen, 300.0f / 32 * 0.5f);
    EXPECT_EQ(glyphs(b, "H", false, 0, 0)[0].widen, 0);  // stroked text is never widened
    b.set_font("30px Light");
    // The formula used at 300 pixels would give 0.46875 at 30, so 0.42 pins a different amount for
    // small bold text.
    EXPECT_FLOAT_EQ(glyphs(b, "H", true, 0, 0)[0].widen, 0.42f);
    EXPECT_EQ(glyphs(b, "H", false, 0, 0)[0].widen, 0);
}

// The box distances are measured outwards from the anchor passed to `fill_text`, here (300, 80),
// so left and ascent are subtracted and right and descent added.
TEST(TextMeasure, InkBoxHoldsEveryPaintedPixel) {
    auto book = test::test_book();
    Canvas c = with_book(600, 160, book);
    c.set_font("64px 'DejaVu Sans'");
    c.state.text_align = TextAlign::Center;
    c.state.text_baseline = TextBaseline::Middle;
    TextMetrics m = measure(c, "Kavro gQ");
    EXPECT_GT(m.width, 200);
    EXPECT_GT(m.box_ascent, 0);
    EXPECT_GT(m.box_descent, 0);
    EXPECT_NEAR(m.box_left, m.width / 2, 10);  // centred
    c.fill_text("Kavro gQ", 300, 80);
    Pixmap p = c.pixmap();
    int painted = 0;
    for (std::uint32_t y = 0; y < p.height; ++y) {
        for (std::uint32_t x = 0; x < p.width; ++x) {
            if (px(p, x, y)[3] == 0) {
                continue;
            }
            ++painted;
            // Two pixels of slack allow for soft edges. The 2.0 keeps the arithmetic in double; an
            // unsigned x - 2 would wrap at column 0.
            ASSERT_GE(x + 2.0, 300 - m.box_left);
            ASSERT_LE(x - 2.0, 300 + m.box_right);
            ASSERT_GE(y + 2.0, 80 - m.box_ascent);
            ASSERT_LE(y - 2.0, 80 + m.box_descent);
        }
    }
    // Without this count a blank canvas would pass, since the bounds are checked only on painted
    // pixels.
    EXPECT_GT(painted, 1000);

    TextMetrics space = measure(c, " ");
    EXPECT_GT(space.width, 0);
    EXPECT_EQ(space.box_left, 0);
    EXPECT_EQ(space.box_right, 0);
}

TEST(TextPaint, FillStrokeAndPartlyOutsideGlyphs) {
    auto book = test::test_book();
    Canvas c = with_book(200, 60, book);
    c.set_font("40px 'DejaVu Sans'");
    c.set_fill_color("red");
    c.fill_text("I", 20, 45);
    // The stem of an "I" is solid red in its middle.
    bool red = false;
    Pixmap p = c.pixmap();
    for (std::uint32_t x = 20; x < 40; ++x) {
        red = red || px(p, x, 30) == test::Px{255, 0, 0, 255};
    }
    EXPECT_TRUE(red);

    // Stroked text paints an outline: the stem's middle stays empty when the stroke is thin.
    Canvas s = with_book(200, 60, book);
    s.set_font("120px 'DejaVu Sans'");
    s.set_stroke_color("blue");
    s.stroke_text("I", 20, 100);
    Pixmap q = s.pixmap();
    int hit = 0;
    // Row 30 is 70 pixels above the baseline and crosses the stem, so both of its edges must show.
    for (std::uint32_t x = 0; x < 200; ++x) {
        hit += px(q, x, 30)[3] > 0;
    }
    EXPECT_GE(hit, 2);
    EXPECT_LT(hit, 10);

    // Small darkened text running off the edge is drawn only where it lies inside.
    Canvas e = with_book(20, 20, book);
    e.set_font("12px 'DejaVu Sans'");
    e.fill_text("MMMMM", -10, 15);
    // This glyph starts far beyond the 20-pixel canvas; drawing it must leave the ink of the
    // earlier call in place.
    e.fill_text("M", 500, 15);
    EXPECT_GT(px(e.pixmap(), 3, 10)[3], 0);
}

TEST(TextPaint, EveryCharacterOfAMixedStringIsDrawn) {
    auto book = test::test_book();
    Canvas c = with_book(900, 80, book);
    c.set_font("40px 'DejaVu Sans'");
    std::string text = "Hi שלום 中文 हिन्दी";
    // Glyph id 0 is the font's missing-glyph box, so a nonzero id for each glyph shows the book
    // found a face for all the scripts.
    auto shaped = fonts::shape::shape_cached(*book, *c.state.font, text, fonts::shape::Direction::Ltr, 0);
    for (const auto& g : shaped->glyphs) {
        EXPECT_NE(g.id, 0u) << "tofu at byte " << g.cluster;
    }
    c.fill_text(text, 10, 60);
    Pixmap p = c.pixmap();
    // Ink falls in each of four stretches of the line.
    double w = shaped->width;
    for (int part = 0; part < 4; ++part) {
        SCOPED_TRACE(part);
        int ink = 0;
        // Columns run up to 10 + w, so the text must stay narrower than the 900-pixel canvas.
        for (auto x = static_cast<std::uint32_t>(10 + w * part / 4); x < 10 + w * (part + 1) / 4; ++x) {
            for (std::uint32_t y = 0; y < 80; ++y) {
                ink += px(p, x, y)[3] > 128;
            }
        }
        EXPECT_GT(ink, 50);
    }
}

}  // namespace
}  // namespace kavro_text::canvas::text
