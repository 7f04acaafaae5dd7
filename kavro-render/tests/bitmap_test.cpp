// Drawn masks on the CPU: pen outlines, brush strokes, texts through the installed drawer, and the feather.

#include "kavro_render/bitmap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

namespace kavro_render::bitmap {
namespace {

using kavro_core::looks::BrushStroke;
using kavro_core::looks::Mask;
using kavro_core::looks::PenPoint;

PenPoint pt(double x, double y) {
    PenPoint p;
    p.x = x;
    p.y = y;
    return p;
}

Mask pen(std::vector<PenPoint> points) {
    Mask m = Mask::of_shape("pen", 0.5, 0.5);
    m.pen = std::move(points);
    return m;
}

Mask brush(std::vector<BrushStroke> strokes) {
    Mask m = Mask::of_shape("brush", 0.5, 0.5);
    m.brush = std::move(strokes);
    return m;
}

// The coverage as rows of '#' (255), '.' (0) and '+' (anything between), for comparing small masks by eye.
std::vector<std::string> picture(const Coverage& c, std::uint32_t w) {
    std::vector<std::string> rows;
    for (std::size_t i = 0; i < c.size(); i += w) {
        std::string row;
        for (std::size_t j = 0; j < w; ++j) row += c[i + j] == 255 ? '#' : c[i + j] == 0 ? '.' : '+';
        rows.push_back(row);
    }
    return rows;
}

std::uint64_t total(const Coverage& c) { return std::accumulate(c.begin(), c.end(), std::uint64_t{0}); }

TEST(PenMask, ASquareOnPixelEdgesCoversExactlyItsPixelsWhereverTheMaskIsMovedAndTurned) {
    // A square from a quarter to three quarters of an 8 × 8 box: pixels 2 to 5 in both directions.
    const Mask square = pen({pt(0.25, 0.25), pt(0.75, 0.25), pt(0.75, 0.75), pt(0.25, 0.75)});
    struct Case {
        const char* name;
        double x, y, rotation;
        std::vector<std::string> want;
    };
    const Case cases[] = {
        {"in place",
         0,
         0,
         0,
         {"........", "........", "..####..", "..####..", "..####..", "..####..", "........", "........"}},
        // The mask turns about its own centre: a square turned a quarter is the same square.
        {"turned a quarter",
         0,
         0,
         90,
         {"........", "........", "..####..", "..####..", "..####..", "..####..", "........", "........"}},
        {"moved right a quarter and up an eighth",
         0.25,
         -0.125,
         0,
         {"........", "....####", "....####", "....####", "....####", "........", "........", "........"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Mask m = square;
        m.x = c.x, m.y = c.y, m.rotation = c.rotation;
        const auto got = custom_coverage(m, 8, 8);
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(picture(*got, 8), c.want);
    }
}

TEST(PenMask, HandlesBendTheOutlineAndTheLastPointClosesBackToTheFirst) {
    // A triangle (8, 8), (32, 8), (8, 32) on a 40 × 40 box; its closing side runs up the left from the last point
    // to the first, and bows out to the left through the handles of those two points.
    const Mask straight = pen({pt(0.2, 0.2), pt(0.8, 0.2), pt(0.2, 0.8)});
    Mask bowed = straight;
    bowed.pen[2].o = std::pair{-0.3, 0.0};
    bowed.pen[0].i = std::pair{-0.3, 0.0};
    const auto a = custom_coverage(straight, 40, 40);
    const auto b = custom_coverage(bowed, 40, 40);
    ASSERT_TRUE(a && b);
    // Left of x = 8 only the bowed outline covers (its curve reaches x = -1 halfway up).
    EXPECT_EQ((*a)[20 * 40 + 3], 0);
    EXPECT_EQ((*b)[20 * 40 + 3], 255);
    // Beyond the diagonal neither does; inside the corner of the first point both do.
    EXPECT_EQ((*a)[22 * 40 + 22], 0);
    EXPECT_EQ((*b)[22 * 40 + 22], 0);
    EXPECT_EQ((*a)[10 * 40 + 10], 255);
    EXPECT_EQ((*b)[10 * 40 + 10], 255);
    // With only the second point's handle (none going out of the first) the side is a curve too.
    Mask in_only = straight;
    in_only.pen[0].i = std::pair{-0.3, 0.0};
    const auto c = custom_coverage(in_only, 40, 40);
    ASSERT_TRUE(c.has_value());
    EXPECT_GT(total(*c), total(*a));
    EXPECT_LT(total(*c), total(*b));
}

TEST(BrushMask, StrokesDotsErasingAndWidths) {
    // A one-point stroke is a round dot of the stroke's width: 0.25 of 16 pixels, a radius of 2 about (8, 8).
    const auto dot = custom_coverage(brush({{{{0.5, 0.5}}, 0.25, false}}), 16, 16);
    ASSERT_TRUE(dot.has_value());
    EXPECT_EQ((*dot)[7 * 16 + 7], 255);
    EXPECT_EQ((*dot)[8 * 16 + 8], 255);
    EXPECT_EQ((*dot)[8 * 16 + 4], 0);
    EXPECT_EQ((*dot)[3 * 16 + 8], 0);
    EXPECT_NEAR(total(*dot) / 255.0, M_PI * 4, 0.6);

    // A horizontal line along the middle row, then an eraser over its right half.
    const BrushStroke line{{{0.0, 0.5}, {1.0, 0.5}}, 0.25, false};
    const BrushStroke eraser{{{0.75, 0.0}, {0.75, 1.0}}, 0.5, true};
    const auto drawn = custom_coverage(brush({line}), 16, 16);
    const auto cut = custom_coverage(brush({line, eraser}), 16, 16);
    ASSERT_TRUE(drawn && cut);
    EXPECT_EQ(picture(*drawn, 16)[7], "################");
    EXPECT_EQ(picture(*cut, 16)[7], "########........");
    // An eraser before the line removes nothing.
    EXPECT_EQ(custom_coverage(brush({eraser, line}), 16, 16), drawn);
    // Only erasing strokes draw nothing.
    EXPECT_EQ(custom_coverage(brush({eraser}), 16, 16), std::nullopt);

    // Widths past half the shorter side draw as half of it.
    const BrushStroke wide{{{0.0, 0.5}, {1.0, 0.5}}, 0.8, false};
    const BrushStroke half{{{0.0, 0.5}, {1.0, 0.5}}, 0.5, false};
    EXPECT_EQ(custom_coverage(brush({wide}), 20, 20), custom_coverage(brush({half}), 20, 20));
    EXPECT_EQ(picture(*custom_coverage(brush({half}), 20, 20), 20)[4], "....................");
    EXPECT_EQ(picture(*custom_coverage(brush({half}), 20, 20), 20)[5], "####################");
}

TEST(CustomCoverage, WhatGivesNoBitmap) {
    Mask nan_pen = pen({pt(0.1, 0.1), pt(NAN, 0.1), pt(0.1, 0.9)});
    Mask turned_nan = pen({pt(0.1, 0.1), pt(0.9, 0.1), pt(0.1, 0.9)});
    turned_nan.rotation = INFINITY;
    struct Case {
        const char* name;
        Mask mask;
        std::uint32_t w, h;
    };
    const Case cases[] = {
        {"a shape mask", Mask::of_shape("circle", 0.5, 0.5), 10, 10},
        {"a pen of two points", pen({pt(0.1, 0.1), pt(0.9, 0.9)}), 10, 10},
        {"zero width", pen({pt(0.1, 0.1), pt(0.9, 0.1), pt(0.1, 0.9)}), 0, 10},
        {"a box too large to draw", pen({pt(0.1, 0.1), pt(0.9, 0.1), pt(0.1, 0.9)}), 40000, 2},
        {"a point that is not a number", nan_pen, 10, 10},
        {"a turn that is not a number", turned_nan, 10, 10},
        {"a blank text",
         [] {
             Mask m = Mask::of_shape("text", 0.5, 0.5);
             m.text = "  \n ";
             return m;
         }(),
         10, 10},
        {"a text without the text drawer",
         [] {
             Mask m = Mask::of_shape("text", 0.5, 0.5);
             m.text = "Hi";
             return m;
         }(),
         10, 10},
    };
    set_text_masks(nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(mask_bitmap(c.mask, c.w, c.h), std::nullopt);
    }
}

TEST(MaskFeather, SmallFeathersStayHardAndLargerOnesFadeTowardsTheEdges) {
    Mask m = brush({{{{0.0, 0.5}, {1.0, 0.5}}, 0.5, false}});
    const auto hard = custom_coverage(m, 100, 100);
    ASSERT_TRUE(hard.has_value());
    for (double f : {0.0, 1.0, 2.0}) {
        // r = 100 · 0.25 · f / 100 ≤ 0.5 pixel.
        SCOPED_TRACE(f);
        m.feather = f;
        EXPECT_EQ(mask_bitmap(m, 100, 100), hard);
    }

    // A fully shown 40 × 40 bitmap, σ = 2 (c = 6): the middle stays shown; an edge pixel keeps the share of the
    // kernel inside the box in one direction, a corner pixel that share in both.
    Coverage all(40 * 40, 255);
    feather(all, 40, 40, 2);
    double inside = 0, sum = 0;
    for (int i = -6; i <= 6; ++i) {
        const double k = std::exp(-i * i / 8.0);
        sum += k;
        if (i >= 0) inside += k;
    }
    EXPECT_EQ(all[20 * 40 + 20], 255);
    EXPECT_EQ(all[20 * 40 + 0], std::lround(255 * inside / sum));
    EXPECT_EQ(all[0], std::lround(255 * (inside / sum) * (inside / sum)));
    EXPECT_EQ(all[39 * 40 + 39], all[0]);
}

TEST(TextMask, CoverageAndSizeComeFromTheInstalledDrawerOrAnEstimate) {
    Mask m = Mask::of_shape("text", 0.5, 0.5);
    // s = max(min(W, H) · w / 2, 1) = 100 · 0.5 / 2 = 25 pixels.
    set_text_masks(nullptr);
    struct Case {
        std::optional<std::string> text;
        std::pair<double, double> want;
    };
    const Case estimates[] = {
        {std::nullopt, {0.2 * 25, 1.2 * 25}},
        {"", {0.2 * 25, 1.2 * 25}},
        {"abc\nde", {3 * 25 * 0.55, 2 * 1.2 * 25}},
        {"\u00e9t\u00e9\n\n", {3 * 25 * 0.55, 3 * 1.2 * 25}},
    };
    for (const auto& c : estimates) {
        SCOPED_TRACE(c.text.value_or("(none)"));
        m.text = c.text;
        const auto got = text_mask_size(m, 100, 200);
        EXPECT_DOUBLE_EQ(got.first, c.want.first);
        EXPECT_DOUBLE_EQ(got.second, c.want.second);
    }

    auto drawer = std::make_shared<TextMasks>();
    std::vector<std::string> measured;
    drawer->line_width = [&](const Mask&, double size, std::string_view line) -> std::optional<double> {
        measured.emplace_back(line);
        return size * 10.0 * static_cast<double>(line.size());
    };
    drawer->coverage = [](const Mask&, std::uint32_t w, std::uint32_t h) -> std::optional<Coverage> {
        return Coverage(std::size_t{w} * h, 7);
    };
    set_text_masks(drawer);
    m.text = "ab\nc";
    const auto size = text_mask_size(m, 100, 200);
    EXPECT_DOUBLE_EQ(size.first, 25 * 10.0 * 2);
    EXPECT_DOUBLE_EQ(size.second, 2 * 1.2 * 25);
    EXPECT_EQ(measured, (std::vector<std::string>{"ab", "c"}));
    EXPECT_EQ(custom_coverage(m, 3, 2), Coverage(6, 7));
    set_text_masks(nullptr);
}

}  // namespace
}  // namespace kavro_render::bitmap
