#include <gtest/gtest.h>

#include "kavro_os/window.h"

#include <cstdint>
#include <vector>

namespace kavro_os::window {
namespace {

TEST(BubbleShape, RadiusAndOutlineFollowTheShape) {
    EXPECT_EQ(bubble_radius(BubbleShape::Circle, 200), 100);
    EXPECT_EQ(bubble_radius(BubbleShape::Rounded, 201), 40);  // a fifth, the fraction dropped
    EXPECT_EQ(bubble_radius(BubbleShape::Square, 200), 8);
    EXPECT_EQ(bubble_radius(BubbleShape::Square, 10), 5);
    EXPECT_TRUE(bubble_rows(BubbleShape::Circle, 0).empty());

    struct Case {
        BubbleShape shape;
        int side;
    };
    for (const Case c : {Case{BubbleShape::Circle, 200}, Case{BubbleShape::Rounded, 150},
                         Case{BubbleShape::Square, 100}, Case{BubbleShape::Circle, 101}}) {
        const auto rows = bubble_rows(c.shape, c.side);
        ASSERT_EQ(rows.size(), static_cast<std::size_t>(c.side));
        const int r = bubble_radius(c.shape, c.side);
        for (int y = 0; y < c.side; ++y) {
            const auto [first, second] = rows[static_cast<std::size_t>(y)];
            EXPECT_EQ(first, c.side - second) << "symmetric left to right, row " << y;
            EXPECT_EQ(rows[static_cast<std::size_t>(c.side - 1 - y)], rows[static_cast<std::size_t>(y)])
                << "symmetric top to bottom, row " << y;
            EXPECT_LT(first, second) << "no empty row";
            if (y >= r && y < c.side - r) {
                EXPECT_EQ(first, 0) << "the straight part spans the side, row " << y;
            }
        }
        EXPECT_GT(rows.front().first, 0) << "the corners are cut";
    }
    // A circle's middle row is whole and its first row a short span at the top.
    const auto circle = bubble_rows(BubbleShape::Circle, 200);
    EXPECT_EQ(circle[100], (std::pair{0, 200}));
    EXPECT_GT(circle[0].first, 80);
}

TEST(BubbleShape, TheHandleSitsOnTheLowerRightAndSizesByTheLargerMove) {
    const auto [cx, cy] = bubble_handle_centre(BubbleShape::Circle, 200);
    EXPECT_NEAR(cx, 100 + 99 * 0.70710677f, 1e-3);
    EXPECT_FLOAT_EQ(cx, cy);
    EXPECT_EQ(bubble_handle_centre(BubbleShape::Rounded, 200), (std::pair{190.0f, 190.0f}));
    EXPECT_TRUE(on_bubble_handle(BubbleShape::Circle, 200, cx + 14, cy - 14));
    EXPECT_FALSE(on_bubble_handle(BubbleShape::Circle, 200, cx + 16, cy));
    EXPECT_FALSE(on_bubble_handle(BubbleShape::Circle, 200, 100, 100)) << "the middle moves the bubble";
    EXPECT_TRUE(on_bubble_handle(BubbleShape::Square, 200, 199, 199));

    struct Case {
        int start;
        float dx;
        float dy;
        int want;
    };
    for (const Case c : {Case{200, 30, 10, 230}, Case{200, -5, 40, 240}, Case{200, -150, -150, 100},
                         Case{400, 200, 0, 480}, Case{200, 0.5f, 0, 201}, Case{200, 0.4f, 0, 200}}) {
        EXPECT_EQ(dragged_side(c.start, c.dx, c.dy), c.want) << c.start << " by " << c.dx << "," << c.dy;
    }
}

}  // namespace
// A mid-grey picture with the bubble's marks painted over it; the pixel at (x, y).
struct Marked {
    int side;
    std::vector<std::uint8_t> rgba;
    Marked(BubbleShape shape, int side_, BubbleHandle handle)
        : side(side_), rgba(std::size_t(side_) * std::size_t(side_) * 4, 100) {
        paint_bubble_marks(rgba, side, shape, handle);
    }
    [[nodiscard]] int at(int x, int y) const { return rgba[(std::size_t(y) * std::size_t(side) + std::size_t(x)) * 4]; }
};

TEST(BubbleShape, TheRingLiesJustInsideTheOutlineAndTheHandleShowsAsAWhiteDisc) {
    for (const auto shape : {BubbleShape::Circle, BubbleShape::Rounded, BubbleShape::Square}) {
        SCOPED_TRACE(static_cast<int>(shape));
        const Marked hidden(shape, 200, BubbleHandle::Hidden);
        EXPECT_GT(hidden.at(100, 0), 100) << "the ring lightens the top edge";
        EXPECT_GT(hidden.at(0, 100), 100) << "and the left one";
        EXPECT_LT(hidden.at(100, 0), 100 + 70) << "at alpha 70 of white at most";
        EXPECT_EQ(hidden.at(100, 5), 100) << "inside the ring the picture is untouched";
        EXPECT_EQ(hidden.at(100, 100), 100);
        const auto [fx, fy] = bubble_handle_centre(shape, 200);
        const int hx = int(fx);
        const int hy = int(fy);
        EXPECT_LT(hidden.at(hx, hy), 200) << "no handle while the pointer is elsewhere";

        const Marked shown(shape, 200, BubbleHandle::Shown);
        EXPECT_EQ(shown.at(hx, hy), 255) << "a white disc";
        EXPECT_LT(shown.at(hx - 9, hy), 100) << "on its shadow";
        EXPECT_EQ(shown.at(hx - 13, hy), hidden.at(hx - 13, hy)) << "the shadow ends at 11";
        const Marked hot(shape, 200, BubbleHandle::Hot);
        EXPECT_LT(shown.at(hx - 8, hy), 200);
        EXPECT_GT(hot.at(hx - 8, hy), 200) << "a hot handle's disc is larger";
        EXPECT_LT(hot.at(hx - 12, hy), 100) << "and so is its shadow";
    }
    std::vector<std::uint8_t> small(16, 7);
    paint_bubble_marks(small, 200, BubbleShape::Circle, BubbleHandle::Shown);
    EXPECT_EQ(small, std::vector<std::uint8_t>(16, 7)) << "a picture smaller than the side is left alone";
}

}  // namespace kavro_os::window
