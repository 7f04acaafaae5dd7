#include "kavro_text/bubbles.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support.h"

namespace kavro_text::bubbles {
namespace {

void expect_rect(const std::optional<Rect>& r, Rect want) {
    ASSERT_TRUE(r);
    EXPECT_NEAR(r->x, want.x, 1e-9);
    EXPECT_NEAR(r->y, want.y, 1e-9);
    EXPECT_NEAR(r->w, want.w, 1e-9);
    EXPECT_NEAR(r->h, want.h, 1e-9);
}

std::array<int, 4> pixel(const canvas::Canvas& c, int x, int y) {
    const auto px = c.rgba();
    const auto* p = px.data() + (static_cast<std::size_t>(y) * c.width() + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

TEST(Bubbles, KindsAreKnownExactly) {
    EXPECT_EQ(def("speech")->pad_x, 0.55);
    EXPECT_EQ(def("tape")->fill, "#ffb3c6d9");
    EXPECT_TRUE(def("tag")->even_odd);
    EXPECT_FALSE(def("Speech"));
    EXPECT_EQ(bubble_name("note"), "Sticky note");
    EXPECT_EQ(bubble_name("Speech"), "Bubble");
    EXPECT_FALSE(bubble_rect("blob", {0, 0, 10, 10}, 10));
}

TEST(Bubbles, CoveredRectanglesLeaveRoomForTailsAndOutlines) {
    const Rect box{100, 200, 300, 120};
    expect_rect(bubble_rect("speech", box, 50), {69.5, 177, 361, 197});
    expect_rect(bubble_rect("tag", box, 50), {-12.5, 185, 435, 150});
    expect_rect(bubble_rect("pill", box, 50), {67.5, 185, 365, 150});
    // The double box grows by its offset box and by the outline margin.
    expect_rect(bubble_rect("double", box, 50), {72, 179.5, 356 + 11, 161 + 11});
}

TEST(Bubbles, PaintBodyTailAndHole) {
    auto c = canvas::Canvas::create(520, 420, test::test_book());
    ASSERT_TRUE(c);
    paint_bubble(*c, "speech", {100, 200, 300, 120}, 50);
    EXPECT_EQ(pixel(*c, 250, 260), (std::array{255, 255, 255, 255})) << "white body";
    EXPECT_EQ(pixel(*c, 250, 178)[0], 17) << "dark outline at the top edge";
    EXPECT_EQ(pixel(*c, 120, 360)[3], 255) << "the tail below the body on the left";
    EXPECT_EQ(pixel(*c, 380, 360)[3], 0);

    auto t = canvas::Canvas::create(520, 420, test::test_book());
    ASSERT_TRUE(t);
    paint_bubble(*t, "tag", {100, 200, 300, 120}, 50);
    EXPECT_EQ(pixel(*t, 55, 260)[3], 0) << "the tag's hole stays empty";
    EXPECT_EQ(pixel(*t, 60, 240)[3], 255);
    EXPECT_EQ(pixel(*t, 250, 260), (std::array{255, 183, 3, 255}));
}

}  // namespace
}  // namespace kavro_text::bubbles
