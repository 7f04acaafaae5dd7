// Speed of live layers at 1080p: an animated two-line title with outline and shadow per frame, a bar-race chart
// frame, and what an unchanged title costs a host on its next frame (the record's serial only).
//
// Goals: the title under 4 ms a frame after the first frame, at 8 cores; the bar race under 6 ms a frame; the
// unchanged title a few microseconds (no drawing).
#include "kavro_text/charts.h"
#include "kavro_text/engine/motion.h"
#include "kavro_text/live.h"
#include "support.h"

#include <kavro_render/live.h>

#include <benchmark/benchmark.h>
#include <boost/json/parse.hpp>

namespace {

using namespace kavro_text;

live::Placement full_hd(double rest_w, double rest_h, double t, double duration) {
    live::Placement at;
    at.place = canvas::Affine{1, 0, 0, 1, 960, 540};
    at.frame_width = 1920;
    at.frame_height = 1080;
    at.rest_width = rest_w;
    at.rest_height = rest_h;
    at.box_width = rest_w;
    at.t = t;
    at.duration = duration;
    return at;
}

const char* TITLE = R"({"kind":"glyphworks","text":"Breaking news\ntonight at nine",
    "typography":{"fontFamily":"DejaVu Sans","fontSize":96,"fontWeight":700},
    "look":{"fill":{"kind":"solid","color":"#ffffff"},"strokes":[{"color":"#101010","width":6}],
            "shadows":[{"color":"#000000","x":4,"y":6,"blur":8,"opacity":0.7}]},
    "in":{"id":"in-rise","duration":1,"target":"char","stagger":{"order":"forward","amount":0.5}},
    "loop":{"id":"loop-bob"}})";

const engine::motion::MotionBook& motions() {
    static const auto book = engine::motion::MotionBook::from_values(boost::json::parse(R"([
        {"id":"in-rise","phase":"in","keyframes":[{"at":0,"pose":{"y":0.6,"opacity":0,"scale":0.6}}]},
        {"id":"loop-bob","phase":"loop","period":2,"props":{"y":{"amp":0.05},"rotate":{"amp":2,"wave":"triangle"}}}
    ])")
                                                                         .as_array());
    return book;
}

void BM_AnimatedTitleFrame(benchmark::State& st) {
    const auto item = model::glyphworks_graphic_of(boost::json::parse(TITLE));
    const engine::motion::FindMotion find = [](std::string_view id) { return motions().get(id); };
    const auto [w, h] = live::measure_live_text(test::test_book(), *item);
    (void)live::raster_text(test::test_book(), find, *item, full_hd(w, h, 0, 5));  // the first frame
    int frame = 1;
    for (auto _ : st) {
        const double t = (frame++ % 150) / 30.0;
        auto r = live::raster_text(test::test_book(), find, *item, full_hd(w, h, t, 5));
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_AnimatedTitleFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BarRaceFrame(benchmark::State& st) {
    boost::json::array columns, rows;
    for (int c = 0; c < 10; ++c) columns.emplace_back(std::to_string(2015 + c));
    for (int r = 0; r < 12; ++r) {
        boost::json::array values;
        for (int c = 0; c < 10; ++c) values.emplace_back((r * 37 + c * (r + 3) * 11) % 500);
        rows.emplace_back(boost::json::object{{"label", "Country " + std::to_string(r)}, {"values", values}});
    }
    const auto chart = charts::chart_of(boost::json::object{
        {"kind", "chart"}, {"type", "race"}, {"title", "Bar race"}, {"columns", columns}, {"rows", rows}});
    int frame = 0;
    for (auto _ : st) {
        const double t = (frame++ % 300) / 30.0;
        auto r = live::raster_chart(test::test_book(), *chart, full_hd(1920, 1080, t, 10));
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_BarRaceFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// The largest race a table edit can make: 20 bars over 50 periods, built directly (a stored chart keeps at most 30
// periods), drawn at 1080p through a ten-second layer. Goal: under 6 ms a frame.
void BM_BarRace20x50Frame(benchmark::State& st) {
    charts::ChartGraphic chart;
    chart.chart_type = "race";
    chart.title = "Twenty bars";
    for (int c = 0; c < 50; ++c) chart.columns.push_back(std::to_string(1975 + c));
    for (int r = 0; r < 20; ++r) {
        charts::ChartRow row{"Country " + std::to_string(r), {}};
        for (int c = 0; c < 50; ++c) row.values.push_back((r * 37 + c * (r + 3) * 11) % 900 + 10);
        chart.rows.push_back(std::move(row));
    }
    int frame = 0;
    for (auto _ : st) {
        const double t = (frame++ % 300) / 30.0;
        auto r = live::raster_chart(test::test_book(), chart, full_hd(1920, 1080, t, 10));
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_BarRace20x50Frame)->Unit(benchmark::kMillisecond)->UseRealTime();

// A host keeps the picture of a record and draws again only when the record's serial changes: an unchanged
// title costs its serial.
void BM_UnchangedTitleNextFrame(benchmark::State& st) {
    live::set_world(std::make_shared<const live::TextWorld>(live::TextWorld{test::test_book()}));
    live::install_graphic_reader();
    auto json = boost::json::parse(TITLE).as_object();
    json.erase("in");
    json.erase("loop");
    const auto graphic = (*kavro_render::live::graphic_reader())(kavro_render::live::LiveKind::Text, json);
    kavro_render::live::LiveDraw draw;
    draw.what = graphic->what;
    draw.rest = {1200, 300};
    draw.duration = 5;
    draw.place = {1, 0, 0, 1, 960, 540};
    draw.box_w = 1200;
    draw.frame = {1920, 1080};
    const std::uint64_t held = draw.serial();
    auto picture = draw.picture();
    for (auto _ : st) {
        if (draw.serial() != held) picture = draw.picture();
        benchmark::DoNotOptimize(picture);
    }
    kavro_render::live::set_graphic_reader(nullptr);
}
BENCHMARK(BM_UnchangedTitleNextFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
