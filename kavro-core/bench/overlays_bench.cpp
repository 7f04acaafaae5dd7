// Opening a large project: 2,000 stored layers, many of them clashing, must clean in near-linear time.
#include "fixtures.h"
#include "kavro_core/overlays.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace kavro_core;

json::Value stored_layers(int n) {
    json::Array list;
    for (int i = 0; i < n; ++i) {
        json::Object o;
        o["id"] = "layer-" + std::to_string(i % (n - n / 10));  // one in ten repeats an id
        o["lane"] = i % 12;
        o["start"] = (i / 12) * 2.0 + (i % 3) * 0.5;  // some overlap on their lane
        o["end"] = (i / 12) * 2.0 + 2.5;
        o["visual"] =
            json::Object{{"id", "v"}, {"kind", "video"}, {"pexelsId", 0}, {"sourceUrl", "s"}, {"thumbnailUrl", "t"}};
        o["videoOffset"] = 0;
        o["transform"] = json::Object{{"x", 0.5}, {"y", 0.5}};
        o["group"] = "g" + std::to_string(i % 50);
        list.emplace_back(std::move(o));
    }
    return list;
}

void BM_SanitizeOverlays(benchmark::State& state) {
    const json::Value stored = stored_layers(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto out = overlays::sanitize_overlays(&stored, 1e6);
        benchmark::DoNotOptimize(out.dropped);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SanitizeOverlays)->Arg(500)->Arg(2000)->Arg(8000)->Complexity();

// The open document's call on the large generated project (2,000 stored layers). Goal: a few milliseconds.
void BM_SanitizeLargeProject(benchmark::State& state) {
    const json::Value project = json::parse(fixtures::large_project_text()).value();
    const json::Object& top = project.get_object();
    const double duration = json::num_of(top, "duration").value_or(0);
    for (auto _ : state) {
        auto out = overlays::sanitize_overlays(top.if_contains("overlays"), duration);
        benchmark::DoNotOptimize(out.dropped);
    }
}
BENCHMARK(BM_SanitizeLargeProject);

void BM_CompactLanes(benchmark::State& state) {
    const json::Value stored = stored_layers(static_cast<int>(state.range(0)));
    kavro_core::lists::List<overlays::Overlay> list;
    for (const json::Value& v : stored.get_array()) {
        if (auto o = overlays::clean_one(v, 1e6)) list.push_back(std::move(*o));
    }
    for (auto _ : state) {
        // Copying thousands of layers costs more than compacting them: keep it out of the measure.
        state.PauseTiming();
        auto copy = list;
        state.ResumeTiming();
        auto out = overlays::compact_lanes(std::move(copy));
        benchmark::DoNotOptimize(out);
        state.PauseTiming();
        out = {};
        state.ResumeTiming();
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_CompactLanes)->Arg(500)->Arg(2000)->Arg(8000)->Complexity();

}  // namespace
