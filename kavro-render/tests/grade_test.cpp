/*
 * Checks how a grade held as JSON is cleaned, written back, and turned into numbers and tables.
 * grade_of yields a tidied grade or nothing, and set_grade writes one into an item, so the two
 * must round-trip. grade_params and baked_curves take the step to floats: scaled wheels and hue
 * bands, and curve tables kept in a cache that outlasts a call. Expected values are mostly
 * compared as exact JSON text, so member order and number form (0 against 0.0) count too.
 */
#include "kavro_render/colour/grade.h"
#include "util.h"

#include <fmt/format.h>

namespace kavro_render::colour::grade {
namespace {

using test::jo;
using test::text_of;

TEST(GradeOf, CleansEachPart) {
    struct Case {
        const char* grade;
        const char* want;  // "" for none
    };
    // Hue values round with halves going up (12.5 to 13, -12.5 to -12) and clamp to ±100; wheel
    // values round to hundredths and clamp at 1. A part equal to its default vanishes: wheelAmount
    // 250 clamps to 100 and goes, while -5 becomes 0 and stays. A wheel lacking a channel is
    // dropped whole. Curve points are clamped and sorted, and of two points nearly sharing an x
    // the later stays, so 0.005 replaces 0.
    const Case cases[] = {
        {R"({"hsl": {"red": {"h": 12.5, "s": -0.4, "l": 0}}})", R"({"hsl":{"red":{"h":13}}})"},
        {R"({"hsl": {"red": {"h": -12.5}, "blue": {"h": 150, "s": "5"}}})",
         R"({"hsl":{"red":{"h":-12},"blue":{"h":100}}})"},
        {R"({"wheelAmount": 100, "hsl": {}, "curves": {"luma": [[0, 0], [1, 1]]}})", ""},
        {R"({"wheelMode": "LOG"})", ""},
        {R"({"wheelMode": "log"})", R"({"wheelMode":"log"})"},
        {R"({"wheels": {"shadows": {"r": 0.123, "g": 0, "b": 0}, "midtones": {"r": 0.004, "g": 0, "b": 0},
                        "offset": {"r": 0.5, "g": 0.5}}})",
         R"({"wheels":{"shadows":{"r":0.12,"g":0,"b":0}}})"},
        {R"({"wheelAmount": 40.4})", R"({"wheelAmount":40})"},
        {R"({"wheelAmount": -5})", R"({"wheelAmount":0})"},
        {R"({"wheelAmount": 250})", ""},
        {R"({"curves": {"luma": [[0.5, 0.5]]}})", ""},
        {R"({"curves": {"r": [[0, 0], [0.005, 0.2], [1, 1]]}})", R"({"curves":{"r":[[0.005,0.2],[1,1]]}})"},
        {R"({"curves": {"b": [[1.2, -3], [0, 0]]}})", R"({"curves":{"b":[[0,0],[1,0]]}})"},
        {R"({"mask": {"shape": "pen", "x": 0, "y": 0, "w": 1, "h": 1, "rotation": 0, "feather": 0}})",
         R"({"mask":{"shape":"pen","x":0.0,"y":0.0,"w":1.0,"h":1.0,"rotation":0.0,"feather":0.0,"pen":[]}})"},
        // Parts of the wrong type are no parts; the cleaned grade keeps its own order of parts.
        {R"({"hsl": 5, "curves": [], "wheels": "x", "wheelAmount": "50", "wheelMode": 1, "mask": true})", ""},
        {R"({"hsl": {"red": 7, "teal": {"h": 10}, "green": {"h": null, "s": true, "l": -100.5}}})",
         R"({"hsl":{"green":{"l":-100}}})"},
        {R"({"wheelMode": "log", "wheelAmount": 99.5, "wheels": {"offset": {"r": -2, "g": "1", "b": 0},
                        "highlights": {"r": 0.005, "g": -0.005, "b": 1.5}}, "hsl": {"magenta": {"s": 100}}})",
         R"({"hsl":{"magenta":{"s":100}},"wheels":{"highlights":{"r":0.01,"g":0,"b":1}},"wheelMode":"log"})"},
        {R"({"curves": {"g": [[0, 0], [0.5], "x", [0.5, 0.5, 9], [0.504, 0.6], [1, 1]], "luma": {"x": 1}}})",
         R"({"curves":{"g":[[0,0],[0.504,0.6],[1,1]]}})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.grade);
        json::Object item;
        item["grade"] = test::jv(c.grade);
        auto got = grade_of(item);
        // A grade with nothing left must come back as nullopt: an empty object would print as {}
        // and fail against "".
        EXPECT_EQ(got ? text_of(*got) : "", c.want);
        // Writing the cleaned grade and reading it again changes nothing.
        if (got) {
            json::Object again;
            set_grade(again, &*got);
            EXPECT_EQ(grade_of(again), got);
        }
    }
    json::Object not_an_object;
    not_an_object["grade"] = json::Array{1, 2};
    EXPECT_EQ(grade_of(not_an_object), std::nullopt);
    // Trees made in code can hold numbers no text holds: they read as missing.
    json::Object nan_grade;
    const double nan = std::nan("");
    nan_grade["grade"] = json::Object{
        {"wheelAmount", nan},
        {"hsl", json::Object{{"red", json::Object{{"h", nan}, {"s", 20}}}}},
        {"curves", json::Object{{"r", json::Array{json::Array{nan, 0}, json::Array{0, 0}, json::Array{1, 0.5}}}}}};
    // NaN must not turn into 0, since a wheelAmount of 0 would be kept as a real setting. Only the
    // NaN point is lost; the curve's other two still make a curve.
    auto cleaned = grade_of(nan_grade);
    EXPECT_EQ(cleaned ? text_of(*cleaned) : "", R"({"hsl":{"red":{"s":20}},"curves":{"r":[[0,0],[1,0.5]]}})");
    json::Array twenty;
    for (int i = 0; i < 20; ++i) twenty.push_back(json::Array{i * 0.05, 0.5});
    // The cap of 16 keeps the points with the lowest x, so the last one left is 15 × 0.05 = 0.75.
    auto kept = clean_curve(twenty);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->size(), 16u);
    EXPECT_EQ(kept->back().first, 0.75);
}

TEST(SetGrade, RemovesADefaultGrade) {
    json::Object item = jo(R"({"grade": {"hsl": {"red": {"h": 5}}}, "a": 1, "b": 2})");
    json::Object def = jo(R"({"wheelAmount": 100})");
    set_grade(item, &def);
    // Erasing "grade" moves the last member into its place, hence b before a.
    EXPECT_EQ(text_of(item), R"({"b":2,"a":1})");
}

TEST(GradeParams, ScalesWheelsAndDropsDrawnMasks) {
    auto p = grade_params(jo(R"({"grade": {"wheelAmount": 50, "wheels": {"shadows": {"r": 0.4, "g": 0, "b": 0}},
                                           "mask": {"shape": "pen", "x": 0, "y": 0, "w": 1, "h": 1, "rotation": 0, "feather": 0}}})"));
    ASSERT_TRUE(p);
    ASSERT_TRUE(p->wheels);
    // The amount is a percentage folded into the wheels: 0.4 × 50 / 100 = 0.2. With no amount
    // given, as below, 0.4 stays whole.
    EXPECT_FLOAT_EQ((*p->wheels)[0], 0.2f);
    EXPECT_FALSE(p->mask);
    EXPECT_FALSE(p->hsl);
    auto q =
        grade_params(jo(R"({"grade": {"wheels": {"shadows": {"r": 0.4, "g": 0, "b": 0}}, "hsl": {"cyan": {"l": 50}},
                                           "mask": {"shape": "circle", "x": 0, "y": 0, "w": 1, "h": 1, "rotation": 0, "feather": 0}}})"));
    ASSERT_TRUE(q);
    EXPECT_FLOAT_EQ((*q->wheels)[0], 0.4f);
    // Three values per band in the order h, s, l, with cyan as band 4 counted from 0; 50 becomes
    // 0.5.
    EXPECT_FLOAT_EQ((*q->hsl)[4 * 3 + 2], 0.5f);
    EXPECT_TRUE(q->mask);
    EXPECT_EQ(grade_params(jo("{}")), std::nullopt);
}

TEST(BakedCurves, TablesAndTheirCache) {
    auto luma = baked_curves(jo(R"({"luma": [[0, 0], [1, 0.5]]})"));
    // Tables hold 256 entries of three interleaved channels, so 255 * 3 is red's last entry. A
    // luma curve bends every channel, while a red curve leaves green an identity.
    EXPECT_FLOAT_EQ((*luma)[255 * 3], 0.5f);
    EXPECT_FLOAT_EQ((*luma)[255 * 3 + 2], 0.5f);
    auto red = baked_curves(jo(R"({"r": [[0, 1], [1, 0]]})"));
    EXPECT_FLOAT_EQ((*red)[0], 1);
    EXPECT_FLOAT_EQ((*red)[1], 0);
    EXPECT_FLOAT_EQ((*red)[255 * 3], 0);
    EXPECT_FLOAT_EQ((*red)[255 * 3 + 1], 1);

    const json::Object first = jo(R"({"g": [[0, 0.1], [1, 0.9]]})");
    auto a = baked_curves(first);
    EXPECT_EQ(baked_curves(first), a) << "a cached table is shared";
    // The middle points run from 0.2 to 0.35 without a repeat, so each call needs its own table; a
    // repeat would leave the first one cached.
    for (int i = 0; i < 16; ++i)
        (void)baked_curves(jo(fmt::format(R"({{"b": [[0, 0], [0.5, {}], [1, 1]]}})", 0.2 + i * 0.01)));
    auto again = baked_curves(first);
    EXPECT_NE(again, a) << "the 17th table pushed the first out";
    // The old table is read after its eviction, so a table handed out has to outlive its place in
    // the cache.
    EXPECT_EQ(*again, *a);
}

TEST(CurveFunction, MonotoneThroughItsPoints) {
    // The slopes fall from 2 to about 0.17 and rise again, a shape where a plain cubic could dip;
    // 1e-12 allows for rounding only. Outside the points the end values hold.
    CurveFunction f = curve_function({{0, 0}, {0.3, 0.6}, {0.6, 0.65}, {1, 1}});
    double last = -1;
    for (int i = 0; i <= 100; ++i) {
        double y = f(i / 100.0);
        EXPECT_GE(y, last - 1e-12);
        last = y;
    }
    EXPECT_DOUBLE_EQ(f(0.3), 0.6);
    EXPECT_DOUBLE_EQ(f(-1), 0);
    EXPECT_DOUBLE_EQ(f(2), 1);
}

TEST(PickedColours, CurvePointsAndHueBands) {
    // 128 / 255 rounds to 0.502 and goes in by x order. 1 / 255 ≈ 0.004 is too close to the point
    // at 0, and a curve already holding 16 points takes no more.
    auto p = curve_point_for(0, {128, 128, 128}, {{0, 0}, {1, 1}});
    ASSERT_TRUE(p);
    EXPECT_EQ(*p, (std::vector<Point>{{0, 0}, {0.502, 0.502}, {1, 1}}));
    EXPECT_EQ(curve_point_for(0, {1, 1, 1}, {{0, 0}, {1, 1}}), std::nullopt);
    std::vector<Point> sixteen;
    for (int i = 0; i < 16; ++i) sixteen.emplace_back(i / 15.0, i / 15.0);
    EXPECT_EQ(curve_point_for(1, {40, 0, 0}, sixteen), std::nullopt);

    EXPECT_EQ(nearest_band(255, 0, 0), 0u);
    EXPECT_EQ(nearest_band(255, 128, 0), 1u);
    EXPECT_EQ(nearest_band(0, 0, 255), 5u);
    // Greys and black have no hue to match, and a spread of 8 between channels still counts as
    // grey.
    EXPECT_EQ(nearest_band(128, 128, 128), std::nullopt);
    EXPECT_EQ(nearest_band(0, 0, 0), std::nullopt);
    EXPECT_EQ(nearest_band(250, 245, 242), std::nullopt);
}

}  // namespace
}  // namespace kavro_render::colour::grade
