/*
 * Checks a chart from its JSON to its pixels. Reading drops, cuts or replaces unusable parts, and
 * the result is a ChartGraphic that can be written back to JSON. The layout turns that graphic, a
 * box size, a time and a duration into bars or slices, which the raster test then uses to find
 * where to probe the drawn picture. Most tests build their graphic through one helper that fills
 * in a JSON template.
 */
#include "kavro_text/charts.h"
#include "kavro_text/charts/draw.h"
#include "kavro_text/charts/model.h"
#include "kavro_text/charts/themes.h"
#include "kavro_text/live.h"

#include <kavro_core/json.h>

#include <gtest/gtest.h>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <cmath>

#include "support.h"

namespace kavro_text::charts {
namespace {

std::optional<ChartGraphic> read(std::string_view json) { return chart_of(boost::json::parse(json)); }

// Pastes its arguments into one chart object as raw JSON. Extra follows the rows directly, so it
// must start with a comma when it is not empty. If reading fails, the test is marked as failed and
// goes on with an empty graphic, so the optional is not dereferenced.
ChartGraphic chart(std::string_view type, std::string_view rows, std::string_view extra = "",
                   std::string_view columns = R"(["2019","2020","2021"])") {
    auto c = read(std::string(R"({"kind":"chart","type":")") + std::string(type) + R"(","columns":)" +
                  std::string(columns) + R"(,"rows":)" + std::string(rows) + std::string(extra) + "}");
    EXPECT_TRUE(c);
    return c ? *c : ChartGraphic{};
}

TEST(ChartItem, ReadsOnlyUsableCharts) {
    // Each text has one fault: a type in the wrong case, no columns, no row that is an object, a
    // kind in the wrong case, and a value that is not an object.
    for (const char* bad : {R"({"kind":"chart","type":"Bar","columns":["a"],"rows":[{}]})",
                            R"({"kind":"chart","type":"bar","columns":[],"rows":[{}]})",
                            R"({"kind":"chart","type":"bar","columns":["a"],"rows":["x"]})",
                            R"({"kind":"Chart","type":"bar","columns":["a"],"rows":[{}]})", R"([1])"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(read(bad));
    }
    // Usable parts survive beside bad ones. The column 7 becomes an empty name so that later
    // columns keep their places, and the row "skip" is dropped. Values are cut or padded with
    // zeros to the three columns and limited to 1e12 either way.
    const auto c = read(R"({"kind":"chart","type":"race","columns":[7,"b","c"],
        "rows":["skip",{"label":"a\r\n\tb","values":[1,"x",null,4]},{"values":[5e12,-2e13]}],
        "title":"\r\n","theme":"Ocean","labels":0,"background":"dark","font":"Noto Sans;","animLength":12})");
    ASSERT_TRUE(c);
    EXPECT_EQ(c->columns, (std::vector<std::string>{"", "b", "c"}));
    ASSERT_EQ(c->rows.size(), 2U);
    EXPECT_EQ(c->rows[0].label, "a b");
    EXPECT_EQ(c->rows[0].values, (std::vector<double>{1, 0, 0}));
    EXPECT_EQ(c->rows[1].values, (std::vector<double>{1e12, -1e12, 0}));
    // A run of line breaks and tabs collapses to one space, here and in the label "a b".
    EXPECT_EQ(c->title, " ");
    // Theme names are case-sensitive, so "Ocean" falls back to the default.
    EXPECT_EQ(c->theme, "kavro");
    EXPECT_TRUE(c->labels);
    EXPECT_EQ(c->background, "dark");
    EXPECT_FALSE(c->font);
    EXPECT_EQ(c->anim_length, 5);
}

TEST(ChartItem, CutsToItsLimits) {
    boost::json::array cols, rows;
    for (int i = 0; i < 35; ++i) cols.emplace_back(std::string(41, 'x'));
    for (int i = 0; i < 25; ++i) rows.emplace_back(boost::json::object{{"label", "r"}});
    const auto c = chart_of(boost::json::object{{"kind", "chart"}, {"type", "bar"}, {"columns", cols}, {"rows", rows}});
    ASSERT_TRUE(c);
    EXPECT_EQ(c->columns.size(), MAX_COLUMNS);
    EXPECT_EQ(c->columns[0].size(), 40U);
    EXPECT_EQ(c->rows.size(), MAX_ROWS);
    // These rows have no values at all and are still filled up to one value per kept column.
    EXPECT_EQ(c->rows[0].values.size(), MAX_COLUMNS);
    std::string astral;
    // Each of these characters takes two UTF-16 units and four UTF-8 bytes. A limit of 40 units
    // therefore keeps 20 of the 21, which is 80 bytes, and splits none.
    for (int i = 0; i < 21; ++i) astral += "\U0001F600";
    const boost::json::value astral_value(astral);
    EXPECT_EQ(text(&astral_value, 40).size(), 20U * 4);
    EXPECT_TRUE(is_family("Noto Sans"));
    EXPECT_TRUE(is_family("Ça & Co."));
    EXPECT_FALSE(is_family(""));
    EXPECT_FALSE(is_family(std::string(61, 'a')));
}

TEST(ChartItem, WritesInItsKeyOrderAndReadsBack) {
    const auto c = chart("pie", R"([{"label":"a","values":[3.0,0.25,1e12]}])", R"(,"animLength":1.0)");
    const auto v = c.to_value();
    // Whole numbers lose their fraction, so 3.0 is written as 3 and 1e12 in full digits. Title and
    // font are unset and are left out.
    EXPECT_EQ(kavro_core::json::to_text(v),
              R"({"kind":"chart","type":"pie","columns":["2019","2020","2021"],"rows":[{"label":"a","values":)"
              R"([3,0.25,1000000000000]}],"theme":"kavro","labels":true,"background":"none","anim":"grow",)"
              R"("animLength":1})");
    EXPECT_EQ(chart_of(v), c);
}

TEST(ChartLayout, UnitsAndEntrance) {
    const auto c = chart("bar", R"([{"label":"a","values":[10]},{"label":"b","values":[-5]}])", R"(,"animLength":1)");
    const auto l = model::chart_layout(c, 1000, 500, 0.5, 2);
    // 22.5 is 0.045 of the height of 500. The same share of 100 would be 4.5, but the unit is 10,
    // so small charts keep readable text.
    EXPECT_DOUBLE_EQ(l.unit, 22.5);
    EXPECT_DOUBLE_EQ(model::chart_layout(c, 100, 100, 0, 1).unit, 10);
    // Halfway through an entrance of 1 s, grow is 1 - (1 - 0.5)³ = 0.875. The largest bar fills
    // the plot height times this.
    EXPECT_DOUBLE_EQ(l.grow, 0.875);
    ASSERT_TRUE(l.bars);
    EXPECT_DOUBLE_EQ((*l.bars)[0].h, l.plot_h * 0.875);
    EXPECT_DOUBLE_EQ((*l.bars)[1].h, 0) << "a negative bar has no height";
    EXPECT_DOUBLE_EQ((*l.bars)[1].value, -5);
    auto faded = c;
    // Fading puts the same progress into alpha and leaves the bars at full height.
    faded.anim = "fade";
    EXPECT_DOUBLE_EQ(model::chart_layout(faded, 1000, 500, 0.5, 2).alpha, 0.875);
    EXPECT_DOUBLE_EQ(model::chart_layout(faded, 1000, 500, 0.5, 2).grow, 1);
    auto still = c;
    still.anim = "none";
    EXPECT_DOUBLE_EQ(model::chart_layout(still, 1000, 500, 0, 2).grow, 1);
    auto spaces = c;
    spaces.title = "   ";
    EXPECT_FALSE(model::chart_layout(spaces, 1000, 500, 0, 2).title);
}

TEST(ChartLayout, PieSlicesSweepInTurn) {
    const auto c =
        chart("donut", R"([{"label":"a","values":[2]},{"label":"b","values":[1]},{"label":"c","values":[-1]},)"
                       R"({"label":"d","values":[1]}])");
    // The negative value counts as 0, so the whole is 2 + 1 + 0 + 1 = 4. Three quarters of the
    // turn, starting at -π/2, reach π: the first slice takes half the circle, the second a
    // quarter, and the last is held at π.
    const auto l = model::chart_layout(c, 1000, 500, 0.370039, 1);  // 1 − (1 − p)³ = 0.75 at p ≈ 0.370039
    ASSERT_TRUE(l.arcs);
    const auto& s = l.arcs->slices;
    const double pi = std::numbers::pi;
    EXPECT_NEAR(s[0].start, -pi / 2, 1e-9);
    EXPECT_NEAR(s[0].end, pi / 2, 1e-9) << "half the whole";
    // The sweep is worked out from a rounded time, so ends at its edge need a wider tolerance than
    // the finished first slice.
    EXPECT_NEAR(s[1].end, pi, 1e-5);
    EXPECT_DOUBLE_EQ(s[2].share, 0);
    EXPECT_NEAR(s[3].end, pi, 1e-5) << "not yet swept";
    EXPECT_DOUBLE_EQ(l.arcs->hole, 0.55 * l.arcs->radius);
    EXPECT_EQ(l.arcs->legend.size(), 4U);
    // The legend keeps the true value of -1 although its slice has no share.
    EXPECT_DOUBLE_EQ(l.arcs->legend[2].value, -1);
    // With a total of zero the slices share the circle equally, as dividing by the total would be
    // impossible.
    const auto zeros = model::chart_layout(chart("pie", R"([{"values":[0]},{"values":[0]}])"), 100, 100, 5, 1);
    EXPECT_DOUBLE_EQ(zeros.arcs->slices[0].share, 0.5);
}

TEST(ChartLayout, RaceMovesFromColumnToColumn) {
    const auto c = chart("race", R"([{"label":"a","values":[1,5,5]},{"label":"b","values":[2,2,2]}])");
    // Three columns make two steps over 10 s, so 5 s is exactly the second column.
    const auto mid = model::chart_layout(c, 1000, 500, 5, 10);
    EXPECT_EQ(mid.period, "2020");
    // Bars stay in row order, and only their y shows the ranking.
    const auto& bars = *mid.bars;
    EXPECT_DOUBLE_EQ(bars[0].value, 5);
    EXPECT_LT(bars[0].y, bars[1].y) << "a has overtaken b";
    // A quarter of the time is halfway through the first step: a is 1 + (5 - 1) × 0.5 = 3, and the
    // period shown is already the next one. Ranks are blended as well, so both bars share one y.
    const auto quarter = model::chart_layout(c, 1000, 500, 2.5, 10);
    EXPECT_EQ(quarter.period, "2020");
    EXPECT_DOUBLE_EQ((*quarter.bars)[0].value, 3);
    EXPECT_DOUBLE_EQ((*quarter.bars)[0].y, (*quarter.bars)[1].y) << "halfway through the overtaking";
    // One column leaves no step to move along, so the period is the same at any time.
    const auto one = chart("race", R"([{"values":[4]}])", "", R"(["only"])");
    EXPECT_EQ(model::chart_layout(one, 500, 500, 3, 4).period, "only");
    EXPECT_EQ(themes::colour_of("ocean", 9), "#2563eb");
    // #f15c29 is 241, 92, 41, the colour the raster test expects for its first bar under the
    // default theme, so a theme named "teal" gets those colours.
    EXPECT_EQ(themes::theme_colours("teal")[0], "#f15c29");
}

TEST(ChartDraw, FormatsValues) {
    // Values are rounded to one decimal before grouping, so 999999.95 carries over into a new
    // group. A trailing .0 is dropped, and -0.04 loses its sign along with its digits.
    struct Case {
        double x;
        const char* want;
    } cases[] = {{1234.56, "1,234.6"},
                 {150, "150"},
                 {99.96, "100"},
                 {-0.04, "0"},
                 {-2.5, "-2.5"},
                 {1000, "1,000"},
                 {999999.95, "1,000,000"},
                 {12.0, "12"},
                 {0.05, "0.1"},
                 {1e12, "1,000,000,000,000"}};
    for (const auto& c : cases) EXPECT_EQ(draw::format_value(c.x), c.want) << c.x;
}

TEST(RasterChart, BarsStandInThemeColoursAtAnyTime) {
    const auto c = chart("bar", R"([{"label":"a","values":[10]},{"label":"b","values":[10]}])",
                         R"(,"anim":"none","background":"light")");
    live::Placement at;
    // The box is as large as the frame and centred on (200, 150), so layout coordinates and frame
    // pixels are the same and can be mixed below.
    at.place = canvas::Affine{1, 0, 0, 1, 200, 150};
    at.frame_width = 400;
    at.frame_height = 300;
    at.rest_width = 400;
    at.rest_height = 300;
    at.box_width = 400;
    at.t = 99;  // long after the item: a chart still draws
    at.duration = 2;
    const auto r = live::raster_chart(test::test_book(), c, at);
    ASSERT_TRUE(r);
    // Takes frame coordinates; the raster has its own origin, which must be subtracted first. The
    // point has to lie inside the raster.
    auto px = [&](int x, int y) {
        const auto* p = r->rgba.data() + (static_cast<std::size_t>(y - r->y) * r->width + (x - r->x)) * 4;
        return std::array<int, 4>{p[0], p[1], p[2], p[3]};
    };
    // The layout is asked for the same size, time and duration as the raster, so the middle of
    // each bar lies well inside what was drawn.
    const auto l = model::chart_layout(c, 400, 300, 99, 2);
    const auto& b0 = (*l.bars)[0];
    const auto& b1 = (*l.bars)[1];
    EXPECT_EQ(px(static_cast<int>(b0.x + b0.w / 2), static_cast<int>(b0.y + b0.h / 2)), (std::array{241, 92, 41, 255}));
    EXPECT_EQ(px(static_cast<int>(b1.x + b1.w / 2), static_cast<int>(b1.y + b1.h / 2)),
              (std::array{255, 176, 32, 255}));
    EXPECT_NEAR(px(5, 150)[3], 240, 1) << "the light panel";
}

}  // namespace
}  // namespace kavro_text::charts
