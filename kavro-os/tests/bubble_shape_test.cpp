#include <gtest/gtest.h>

#include "kavro_os/window.h"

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
}  // namespace kavro_os::window
