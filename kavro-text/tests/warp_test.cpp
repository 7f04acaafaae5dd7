#include "kavro_text/engine/warp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace kavro_text::engine::warp {
namespace {

// Lines of pieces 10 wide and 20 high, side by side from x = 0, baselines at 16 + 20 × line.
layout::Layout pieces_in_lines(std::initializer_list<int> per_line, double font_size = 40) {
    layout::Layout l;
    l.font_size = font_size;
    std::size_t index = 0;
    for (const int n : per_line) {
        layout::LayoutGroup line;
        line.index = l.lines.size();
        for (int i = 0; i < n; ++i) {
            layout::LayoutPiece p;
            p.index = index;
            p.line = line.index;
            p.rect = {10.0 * i, 20.0 * static_cast<double>(line.index), 10, 20};
            p.baseline = 16 + 20.0 * static_cast<double>(line.index);
            line.members.push_back(index++);
            l.pieces.push_back(p);
        }
        line.rect = {0, 20.0 * static_cast<double>(line.index), 10.0 * n, 20};
        l.lines.push_back(line);
    }
    return l;
}

TEST(CurveWarps, BendEachLineOnItsCircle) {
    const auto l = pieces_in_lines({5});
    EXPECT_TRUE(curve_warps(l, 0).empty());
    EXPECT_TRUE(curve_warps(l, std::nan("")).empty());
    EXPECT_EQ(curve_warps(l, 250), curve_warps(l, 100));
    const auto arch = curve_warps(l, 100);
    ASSERT_EQ(arch.size(), 5U);
    const Warp& mid = arch.at(2);
    EXPECT_NEAR(mid.dx, 0, 1e-12);
    EXPECT_NEAR(mid.dy, 0, 1e-12);
    EXPECT_NEAR(mid.angle, 0, 1e-12);
    // The line is 50 wide and spans 1.8π: r = 50 / 1.8π; the last piece's centre is 20 from the middle.
    const double r = 50 / 5.654866776461628, theta = 20 / r;
    EXPECT_NEAR(arch.at(4).angle, theta, 1e-12);
    EXPECT_NEAR(arch.at(4).dy, r * (1 - std::cos(theta)), 1e-12);
    EXPECT_NEAR(arch.at(4).dx, r * std::sin(theta) - 20, 1e-12);
    const auto bowl = curve_warps(l, -100);
    EXPECT_NEAR(bowl.at(4).dy, -arch.at(4).dy, 1e-12);
    EXPECT_NEAR(bowl.at(0).angle, theta, 1e-12) << "a bowl raises the ends";
}

TEST(PathWarps, CentreTheTextOnThePath) {
    const auto l = pieces_in_lines({10, 5});
    EXPECT_TRUE(path_warps(l, {{5, 5}, {5, 5}}).empty()) << "a path of no length";
    EXPECT_TRUE(path_warps(l, {{0, 0}, {std::numeric_limits<double>::infinity(), 3}}).empty());
    // Lines of 100 and 50 at font size 40 on a straight path 300 long: 162 wide in all, starting at 69.
    const auto w = path_warps(l, {{0, 100}, {300, 100}});
    ASSERT_EQ(w.size(), 15U);
    EXPECT_NEAR(w.at(0).anchor_x + w.at(0).dx, 69 + 5, 1e-9);
    EXPECT_NEAR(w.at(0).anchor_y + w.at(0).dy, 100, 1e-9);
    EXPECT_NEAR(w.at(10).anchor_x + w.at(10).dx, 181 + 5, 1e-9);
    EXPECT_NEAR(w.at(14).angle, 0, 1e-12);
    // A path shorter than the text: the pieces go on along its last segment, turned with it.
    const auto short_path = path_warps(l, {{0, 0}, {0, 50}});
    EXPECT_NEAR(short_path.at(14).angle, std::numbers::pi / 2, 1e-12);
    EXPECT_GT(short_path.at(14).anchor_y + short_path.at(14).dy, 50);
    // Three points are smoothed: the corner is cut, the ends stay.
    const auto bent = path_warps(pieces_in_lines({1}), {{0, 0}, {100, 0}, {100, 100}});
    EXPECT_GT(bent.at(0).angle, 0);
    EXPECT_LT(bent.at(0).angle, std::numbers::pi / 2);
}

}  // namespace
}  // namespace kavro_text::engine::warp
