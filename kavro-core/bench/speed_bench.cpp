// Goal: a clip's source time for one frame costs well under a microsecond, curve or not, so the frame planner
// can ask it for every clip of every frame.
#include "kavro_core/speed.h"

#include <benchmark/benchmark.h>

namespace {

using namespace kavro_core;

model::Item footage(const char* extra) {
    model::Item item;
    item.start = 0;
    item.end = 8;
    item.edit_shot().visual = model::Visual{"v", "video", {}};
    item.extra = json::parse(extra)->as_object();
    return item;
}

void offset_per_frame(benchmark::State& state, const char* extra) {
    const model::Item item = footage(extra);
    auto clip = model::shown(item);
    double t = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(speed::clip_offset_at(clip, t));
        t = t < 8 ? t + 1.0 / 30 : 0;
    }
}

void BM_OffsetConstantSpeed(benchmark::State& state) { offset_per_frame(state, R"({"speed":2})"); }
BENCHMARK(BM_OffsetConstantSpeed);

void BM_OffsetMontageCurve(benchmark::State& state) {
    offset_per_frame(state,
                     R"({"curve":{"name":"montage","points":[[0.0,1.5],[0.2,3.0],[0.45,0.6],[0.7,0.6],[0.85,3.0],)"
                     R"([1.0,1.5]]},"speed":2})");
}
BENCHMARK(BM_OffsetMontageCurve);

}  // namespace
