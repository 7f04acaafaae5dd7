// Speed of preview cards: a library tile (a look card drawn at 160 × 160, the scene laid out at 1920 × 1080 and
// only the painting scaled down) and the export cover's title card at 1920 × 1080.
//
// No goal is set for these: they are reported so that a slower tile or cover is seen.
#include "kavro_text/build.h"
#include "kavro_text/cards.h"
#include "support.h"

#include <benchmark/benchmark.h>

#include <boost/json/parse.hpp>

namespace {

using namespace kavro_text;

void BM_LookTile(benchmark::State& st) {
    registry::LookPreset preset;
    preset.id = "fx-bench";
    preset.look =
        boost::json::parse(R"({"fill":{"kind":"solid","color":"#ffe14d"},"strokes":[{"color":"#111111","width":10}],)"
                           R"("shadows":[{"color":"#000000","x":0,"y":6,"blur":14,"opacity":0.7}]})");
    const auto scene = cards::look_card(preset);
    const auto book = test::test_book();
    for (auto _ : st) benchmark::DoNotOptimize(cards::draw_card(book, {}, scene, 160, 160, scene.still_at));
}
BENCHMARK(BM_LookTile)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CoverTitle1080p(benchmark::State& st) {
    const auto scene = cards::cover_card("Our summer trip", build::preset_styles()[1].look, "bottom", 1920, 1080);
    const auto book = test::test_book();
    for (auto _ : st) benchmark::DoNotOptimize(cards::draw_card(book, {}, scene, 1920, 1080, 1));
}
BENCHMARK(BM_CoverTitle1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
