// The CSS texts of caption animations: the stops of a mask gradient and where they stand, and the lengths of
// clip paths.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "captions/css.h"

namespace kavro_text::captions::css {
namespace {

TEST(CaptionCss, AMaskStopTellsOnlyItsPlaceAndHowOpaqueItIs) {
    struct Case {
        const char* text;
        MaskStop want;
    };
    const Case cases[] = {
        {"black 60%", {0.6, 1}},
        {"transparent", {std::nullopt, 0}},
        {"  Transparent  ", {std::nullopt, 0}},
        {"color-mix(in srgb, black 30%, transparent) 100%", {1, 0.3}},
        {"color-mix(in srgb, black 30%, transparent)", {std::nullopt, 0.3}},
        {"color-mix(in srgb, black, transparent)", {std::nullopt, 1}},
        {"red", {std::nullopt, 1}},
        {"#00000080 25%", {0.25, 1}},
        {"black -20%", {-0.2, 1}},
        {"black 150%", {1.5, 1}},
        {"transparent 40%", {0.4, 0}},
        {"black60%", {std::nullopt, 1}},
        {"black 1.2.3%", {std::nullopt, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const MaskStop got = mask_stop(c.text);
        ASSERT_EQ(got.at.has_value(), c.want.at.has_value());
        if (got.at) {
            EXPECT_NEAR(*got.at, *c.want.at, 1e-12);
        }
        EXPECT_NEAR(got.alpha, c.want.alpha, 1e-12);
    }
}

TEST(CaptionCss, MaskStopsWithoutAPlaceStandEvenlyAndEveryPlaceKeepsWithinTheLine) {
    // The box: 100 wide at x 10, 50 high at y 20.
    struct Case {
        const char* text;
        std::vector<std::pair<float, float>> stops;  // place, opacity
        std::array<double, 4> line;                  // x0, y0, x1, y1 (x of a vertical line and y of a level one: 0)
    };
    const Case cases[] = {
        {"linear-gradient(to top, black 60%, transparent)", {{0.6F, 1}, {1, 0}}, {0, 70, 0, 20}},
        {"linear-gradient(black, transparent, black)", {{0, 1}, {0.5F, 0}, {1, 1}}, {0, 20, 0, 70}},
        {"linear-gradient(to right, black, black 30%, transparent)", {{0, 1}, {0.3F, 1}, {1, 0}}, {10, 0, 110, 0}},
        {"linear-gradient(to left, black -50%, transparent 150%)", {{0, 1}, {1, 0}}, {110, 0, 10, 0}},
        {"linear-gradient(to\tbottom, transparent)", {{0, 0}}, {0, 20, 0, 70}},
        {"linear-gradient(to somewhere, black, transparent)", {{0, 1}, {1, 0}}, {0, 20, 0, 70}},
        {"linear-gradient(totop, black)", {{0, 1}, {1, 1}}, {0, 20, 0, 70}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto g = mask_gradient(c.text, 10, 20, 100, 50);
        ASSERT_TRUE(g);
        EXPECT_EQ((std::array<double, 4>{g->x0, g->y0, g->x1, g->y1}), c.line);
        ASSERT_EQ(g->stops.size(), c.stops.size());
        for (std::size_t i = 0; i < c.stops.size(); ++i) {
            EXPECT_NEAR(g->stops[i].first, c.stops[i].first, 1e-6) << i;
            EXPECT_NEAR(g->stops[i].second.a, c.stops[i].second, 1e-6) << i;
            EXPECT_EQ(g->stops[i].second.r + g->stops[i].second.g + g->stops[i].second.b, 0) << "black";
        }
    }
    // No linear gradient, or nothing in it: no mask.
    for (const char* none : {"radial-gradient(black, transparent)", "linear-gradient(to top)", "linear-gradient()",
                             "linear-gradient(black", ""}) {
        SCOPED_TRACE(none);
        EXPECT_FALSE(mask_gradient(none, 10, 20, 100, 50));
    }
}

TEST(CaptionCss, ClipLengthsReadEmRemPercentAndPixels) {
    // An inset of one length on all sides of a 100 × 50 box at (0, 0), at em 20: where the clip's top left lands.
    struct Case {
        const char* inset;
        std::optional<double> x, y;  // none: the clip does not read
    };
    const Case cases[] = {
        {"inset(1em)", 20, 20},     {"inset(1.5rem)", 30, 30}, {"inset(10%)", 10, 5},        {"inset(12px)", 12, 12},
        {"inset(12)", 12, 12},      {"inset(3vh)", 3, 3},      {"inset(-.5em)", -10, -10},   {"inset(em)", 0, 0},
        {"inset(10% 20px)", 20, 5}, {"inset()", 0, 0},         {"inset(a b c d e)", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.inset);
        const auto clip = clip_of(c.inset, 0, 0, 100, 50, 20);
        ASSERT_EQ(clip.has_value(), c.x.has_value());
        if (!clip) continue;
        ASSERT_EQ(clip->points.size(), 4U);
        EXPECT_NEAR(clip->points[0].first, *c.x, 1e-9);
        EXPECT_NEAR(clip->points[0].second, *c.y, 1e-9);
    }
    // Insets that pass each other leave an empty rectangle where they meet, not an inverted one.
    const auto crossed = clip_of("inset(60% 70% 60% 40%)", 0, 0, 100, 50, 20);
    ASSERT_TRUE(crossed);
    ASSERT_EQ(crossed->points.size(), 4U);
    EXPECT_NEAR(crossed->points[0].first, 40, 1e-9);
    EXPECT_NEAR(crossed->points[2].first, 40, 1e-9) << "no width";
    EXPECT_NEAR(crossed->points[0].second, 30, 1e-9);
    EXPECT_NEAR(crossed->points[2].second, 30, 1e-9) << "no height";
}

TEST(CaptionCss, PolygonClipsTakeTheirFirstTwoItemsAndKeepShortPaths) {
    // On a 100 × 50 box at (10, 20), at em 20: the points each polygon clips to, or none where the clip is left as
    // it was. A missing or unreadable coordinate is 0; one or two points make a path that shows nothing.
    using Points = std::vector<std::pair<double, double>>;
    struct Case {
        const char* text;
        std::optional<Points> points;
    };
    const Case cases[] = {
        {"polygon(0 0, 100% 0, 50% 100%)", Points{{10, 20}, {110, 20}, {60, 70}}},
        {"polygon(0 0, 100% 0, 50%)", Points{{10, 20}, {110, 20}, {60, 20}}},
        {"polygon(1em 1em 9 9, x 10%)", Points{{30, 40}, {10, 25}}},
        {"polygon(5px 5px)", Points{{15, 25}}},
        {"polygon()", std::nullopt},
        {"circle(5px)", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto clip = clip_of(c.text, 10, 20, 100, 50, 20);
        ASSERT_EQ(clip.has_value(), c.points.has_value());
        if (!clip) continue;
        ASSERT_EQ(clip->points.size(), c.points->size());
        for (std::size_t i = 0; i < clip->points.size(); ++i) {
            EXPECT_NEAR(clip->points[i].first, (*c.points)[i].first, 1e-9) << i;
            EXPECT_NEAR(clip->points[i].second, (*c.points)[i].second, 1e-9) << i;
        }
    }
}

TEST(CaptionCss, ShadowListsReadTheirLengthsInEmOrPixelsAndTheirColourAnywhere) {
    // At em 20: lengths in em stay, pixels (with px or without a unit) are twentieths; the colour may stand first or
    // last, and a shadow without one takes the current colour.
    const Vars vars{"#FF0000", "#FFFFFF", "#00FF00"};
    struct Want {
        double x, y, blur;
        canvas::color::Rgba color;
    };
    const canvas::color::Rgba green{0, 1, 0, 1}, black{0, 0, 0, 1};
    struct Case {
        const char* text;
        std::vector<Want> want;
    };
    const Case cases[] = {
        {"0 2px 4px rgba(0, 0, 0, 0.5), 1px 1px #000",
         {{0, 0.1, 0.2, canvas::color::Rgba{0, 0, 0, 0.5F}}, {0.05, 0.05, 0, black}}},
        {"0.08em 0 0 currentColor", {{0.08, 0, 0, green}}},
        {"1em 2em", {{1, 2, 0, green}}},
        {"#000 -1em 0.5em 20", {{-1, 0.5, 1, black}}},
        {"0 0 0 currentcolor", {{0, 0, 0, green}}},
        {"1em 1em 1em 1em var(--cap-active)", {{1, 1, 1, canvas::color::Rgba{1, 0, 0, 1}}}},
        {"1em 1em nocolour, 2em 2em", {{2, 2, 0, green}}},
        {"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto got = shadows_of(c.text, vars, 20);
        ASSERT_EQ(got.size(), c.want.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i].x, c.want[i].x, 1e-9);
            EXPECT_NEAR(got[i].y, c.want[i].y, 1e-9);
            EXPECT_NEAR(got[i].blur, c.want[i].blur, 1e-9);
            EXPECT_NEAR(got[i].color.r, c.want[i].color.r, 1e-6);
            EXPECT_NEAR(got[i].color.g, c.want[i].color.g, 1e-6);
            EXPECT_NEAR(got[i].color.a, c.want[i].color.a, 1e-6);
        }
    }
}

}  // namespace
}  // namespace kavro_text::captions::css
