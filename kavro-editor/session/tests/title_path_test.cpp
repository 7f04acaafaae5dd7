// The line a title's words follow: strokes simplified, mapped into the title's box through its turn and mirror
// and back, refused when too short, and stored as a typography patch that removes the curve.
#include <gtest/gtest.h>

#include <cmath>

#include "kavro_core/json.h"
#include "kavro_editor/editor/titles/path.h"

namespace {

namespace tp = kavro_editor::editor::titles::path;
using tp::Point;

// A 200 × 100 box with its top left at (100, 50), or the same box turned a quarter clockwise about its centre.
tp::Corners upright() { return {{{100, 50}, {300, 50}, {300, 150}, {100, 150}}}; }
// The corners are listed in the box's own order, so its top left lies at the picture's (250, 0).
// The width runs 200 down the picture and the height 100 to the left, and the centre stays at
// (200, 100).
tp::Corners turned() { return {{{250, 0}, {250, 200}, {150, 200}, {150, 0}}}; }

// The tolerance is a distance from the straight line between kept points: 0.004 off the line goes
// at 0.005, 0.006 stays. Results are compared exactly, so kept points must be the input points
// themselves, not averaged ones.
TEST(TitlePath, SimplifyKeepsTheEndsAndTheCornersBeyondTheTolerance) {
    struct Case {
        std::string_view name;
        std::vector<Point> in;
        double tolerance;
        std::vector<Point> want;
    };
    const Case cases[] = {
        {"two points stay", {{0, 0}, {1, 1}}, 0.1, {{0, 0}, {1, 1}}},
        {"a straight run keeps its ends", {{0, 0}, {0.25, 0}, {0.5, 0.001}, {1, 0}}, 0.01, {{0, 0}, {1, 0}}},
        {"a corner stays", {{0, 0}, {0.5, 0}, {1, 0}, {1, 0.5}, {1, 1}}, 0.01, {{0, 0}, {1, 0}, {1, 1}}},
        {"a bump under the tolerance goes", {{0, 0}, {0.5, 0.004}, {1, 0}}, 0.005, {{0, 0}, {1, 0}}},
        {"a bump over it stays", {{0, 0}, {0.5, 0.006}, {1, 0}}, 0.005, {{0, 0}, {0.5, 0.006}, {1, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tp::simplify(c.in, c.tolerance), c.want);
    }
}

// Box coordinates start at the centre and both axes are divided by the box width: the top left
// (100, 50) is (-100/200, -50/200) = (-0.5, -0.25). A mirror flips the sign of its axis.
TEST(TitlePath, PointsMapIntoTheBoxThroughItsTurnAndMirror) {
    struct Case {
        std::string_view name;
        tp::Corners box;
        tp::BoxShape shape;
        Point on_picture;
        Point want;
    };
    const Case cases[] = {
        {"the centre", upright(), {false, false, 0.5}, {200, 100}, {0, 0}},
        {"the top left corner", upright(), {false, false, 0.5}, {100, 50}, {-0.5, -0.25}},
        {"turned: the picture's top is the box's left", turned(), {false, false, 0.5}, {200, 0}, {-0.5, 0}},
        {"mirrored across", upright(), {true, false, 0.5}, {100, 50}, {0.5, -0.25}},
        {"mirrored both ways", upright(), {true, true, 0.5}, {300, 150}, {-0.5, -0.25}},
        {"rounded to four places", upright(), {false, false, 0.5}, {200 + 200.0 / 3, 100}, {0.3333, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto q = tp::to_box(c.box, c.shape, c.on_picture);
        ASSERT_TRUE(q);
        EXPECT_NEAR(q->first, c.want.first, 1e-12);
        EXPECT_NEAR(q->second, c.want.second, 1e-12);
        // The way back is looser because stored points are rounded to four places: 0.3333 × 200
        // gives 66.66 instead of 66.67, well inside 0.05.
        const Point back = tp::from_box(c.box, c.shape, *q);
        EXPECT_NEAR(back.first, c.on_picture.first, 0.05);
        EXPECT_NEAR(back.second, c.on_picture.second, 0.05);
    }
    const tp::Corners flat{{{0, 0}, {100, 0}, {200, 0}, {100, 0}}};
    EXPECT_FALSE(tp::to_box(flat, {}, {10, 10})) << "a box without area holds no point";
}

// What counts is the distance between the first and last point, not the length drawn: the third
// stroke crosses the whole box and is still refused.
TEST(TitlePath, AStrokeIsStoredOnlyWhenItSpansEnough) {
    const tp::BoxShape shape{false, false, 0.5};
    EXPECT_FALSE(tp::stroke_path(upright(), shape, {{200, 100}}));
    EXPECT_FALSE(tp::stroke_path(upright(), shape, {{200, 100}, {202, 100}})) << "ends 0.01 box widths apart";
    EXPECT_FALSE(tp::stroke_path(upright(), shape, {{100, 100}, {300, 90}, {100, 100}}))
        << "a stroke back to its start";
    const auto arc = tp::stroke_path(upright(), shape, {{100, 100}, {200, 60}, {300, 100}});
    ASSERT_TRUE(arc);
    EXPECT_EQ(*arc, (std::vector<Point>{{-0.5, 0}, {0, -0.2}, {0.5, 0}}));
    // A zig-zag of a thousand points keeps at most 256 of them.
    std::vector<Point> zig;
    // Neighbouring points lie 80 apart in height, 0.4 box widths, so straightening small bumps
    // cannot thin this stroke and the limit on the count has to do it.
    for (int i = 0; i < 1000; ++i) zig.push_back({100 + i * 0.2, i % 2 == 0 ? 60 : 140});
    const auto many = tp::stroke_path(upright(), shape, zig);
    ASSERT_TRUE(many);
    EXPECT_EQ(many->size(), tp::MOST_POINTS);
}

// A new path writes a null curve beside it, while clearing the path leaves the curve unmentioned.
// A coordinate that is not a number is written as null, so the text stays valid JSON.
TEST(TitlePath, ThePatchStoresThePathInPlaceOfTheCurveOrRemovesIt) {
    const auto stored = tp::path_patch(std::vector<Point>{{-0.5, 0}, {0.5, NAN}});
    ASSERT_TRUE(stored.typography);
    EXPECT_EQ(kavro_core::json::to_text(*stored.typography), R"({"path":[[-0.5,0.0],[0.5,null]],"curve":null})");
    const auto cleared = tp::path_patch(std::nullopt);
    ASSERT_TRUE(cleared.typography);
    EXPECT_EQ(kavro_core::json::to_text(*cleared.typography), R"({"path":null})");
}

}  // namespace
