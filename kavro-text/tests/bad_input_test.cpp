// Hostile items: huge texts and span lists, unknown fonts, empty boxes, enormous or broken charts and motions of
// no length are bounded, drawn or refused, and never crash.
#include "kavro_text/charts.h"
#include "kavro_text/charts/draw.h"
#include "kavro_text/charts/model.h"
#include "kavro_text/engine/compose.h"
#include "kavro_text/live.h"
#include "kavro_text/model/shape.h"

#include <gtest/gtest.h>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <cmath>
#include <limits>

#include "support.h"

namespace kavro_text {
namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

live::Placement frame(double rest_w, double rest_h, double box_w, double t = 0.5, double duration = 2) {
    live::Placement at;
    at.place = canvas::Affine{1, 0, 0, 1, 160, 90};
    at.frame_width = 320;
    at.frame_height = 180;
    at.rest_width = rest_w;
    at.rest_height = rest_h;
    at.box_width = box_w;
    at.t = t;
    at.duration = duration;
    return at;
}

void expect_bounded(const std::optional<live::LiveRaster>& r) {
    if (!r) return;
    EXPECT_EQ(r->rgba.size(), std::size_t{r->width} * r->height * 4);
    EXPECT_LE(r->width, 320U + 2 * 512);
    EXPECT_LE(r->height, 180U + 2 * 512);
}

boost::json::object text_item(std::string text) {
    return boost::json::object{{"kind", "glyphworks"},
                               {"text", std::move(text)},
                               {"typography", boost::json::object{{"fontFamily", "No Such Family"}, {"fontSize", 40}}},
                               {"look", boost::json::object{}}};
}

TEST(BadInput, LongTextsAndManySpansAreBounded) {
    EXPECT_FALSE(model::glyphworks_graphic_of(text_item(std::string(100000, 'x'))))
        << "a text over 500 units is not an item";
    auto full = text_item(std::string(500, 'x'));
    boost::json::array spans;
    for (int i = 0; i < 1000; ++i)
        spans.emplace_back(boost::json::object{{"start", i % 500}, {"end", i % 500 + 1}, {"color", "#ff0000"}});
    full["spans"] = spans;
    const auto item = model::glyphworks_graphic_of(full);
    ASSERT_TRUE(item);
    EXPECT_LE(item->spans.size(), model::MAX_SPANS);
    const auto [w, h] = live::measure_live_text(test::test_book(), *item);
    const auto r = live::raster_text(test::test_book(), {}, *item, frame(w, h, w));
    ASSERT_TRUE(r) << "an unknown family falls back to the book's fonts";
    expect_bounded(r);
}

TEST(BadInput, EmptyAndBrokenBoxesDrawNothingOrLittle) {
    const auto item = model::glyphworks_graphic_of(text_item("Hi"));
    ASSERT_TRUE(item);
    const auto shape = model::glyphworks_shape_of(
        boost::json::parse(R"({"kind":"glyphworks-shape","shape":"star","paint":{"kind":"solid","color":"#fff"}})"));
    ASSERT_TRUE(shape);
    const auto chart = charts::chart_of(
        boost::json::parse(R"({"kind":"chart","type":"bar","columns":["a"],"rows":[{"values":[1]}]})"));
    ASSERT_TRUE(chart);
    for (const auto& at : {frame(0, 0, 0), frame(NaN, NaN, NaN), frame(1e300, 1e300, 1e300), frame(-5, -5, 100),
                           frame(200, 100, 1e-300)}) {
        expect_bounded(live::raster_text(test::test_book(), {}, *item, at));
        expect_bounded(live::raster_shape(test::test_book(), {}, *shape, at));
        expect_bounded(live::raster_chart(test::test_book(), *chart, at));
    }
}

TEST(BadInput, HugeAndNotANumberChartsAreBounded) {
    boost::json::array rows;
    for (int i = 0; i < 10000; ++i)
        rows.emplace_back(boost::json::object{{"label", "r"}, {"values", boost::json::array{i, -i, 1e300}}});
    const auto chart = charts::chart_of(
        boost::json::object{{"kind", "chart"}, {"type", "race"}, {"columns", {"a", "b", "c"}}, {"rows", rows}});
    ASSERT_TRUE(chart);
    EXPECT_EQ(chart->rows.size(), charts::MAX_ROWS);
    EXPECT_EQ(chart->rows[3].values[2], 1e12);

    // Values made in code rather than read may still be broken.
    auto broken = *chart;
    broken.rows[0].values = {NaN, std::numeric_limits<double>::infinity(), -NaN};
    broken.anim_length = NaN;
    for (const char* type : {"bar", "race", "pie", "donut"}) {
        SCOPED_TRACE(type);
        broken.chart_type = type;
        for (const double t : {NaN, -1.0, 0.5, 1e300}) {
            const auto l = charts::model::chart_layout(broken, 400, 300, t, NaN);
            if (l.bars) {
                for (const auto& b : *l.bars) EXPECT_FALSE(std::isinf(b.h));
            }
            expect_bounded(live::raster_chart(test::test_book(), broken, frame(400, 300, 400, t, NaN)));
        }
    }
    EXPECT_EQ(charts::draw::format_value(NaN), "0");
}

TEST(BadInput, MotionsOfNoLengthAreStill) {
    const auto book = engine::motion::MotionBook::from_values(boost::json::parse(R"([
        {"id":"in-zero","phase":"in","duration":0,"keyframes":[{"at":0,"pose":{"opacity":0,"scale":0}}]},
        {"id":"loop-zero","phase":"loop","period":1e-300,"props":{"rotate":{"amp":1e300}}}])")
                                                                  .as_array());
    const engine::motion::FindMotion find = [&book](std::string_view id) { return book.get(id); };
    auto json = text_item("Hi");
    json["in"] = boost::json::object{{"id", "in-zero"}, {"duration", 0}};
    json["loop"] = boost::json::object{{"id", "loop-zero"}, {"speed", 1e300}};
    const auto item = model::glyphworks_graphic_of(json);
    ASSERT_TRUE(item);
    const auto [w, h] = live::measure_live_text(test::test_book(), *item);
    for (const double t : {0.0, 0.01, 1.0}) {
        for (const double duration : {0.0, 1e-9, 2.0}) {
            expect_bounded(live::raster_text(test::test_book(), find, *item, frame(w, h, w, t, duration)));
        }
    }
    EXPECT_FALSE(live::raster_text(test::test_book(), find, *item, frame(w, h, w, 0, 0))) << "an item of no length";
}

}  // namespace
}  // namespace kavro_text
