// Opening another named timeline of the large fixture project (5,000 cuts, 2,000 layers, 500 music clips as own
// footage): the project holds it and a copy of it, and each iteration opens the one that is not open (the whole
// document written out, the part swapped, checked, read back and installed with its undo history). Goal: under
// 50 ms, median.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#define KAVRO_CORE_TEST_DATA ""
#include "kavro_editor/editor/timelines.h"
#include "large_editor.h"
#include "stats.h"

namespace {

void BM_SwitchTimelines(benchmark::State& bench) {
    auto state = bench_editor::large_own_editor();
    if (!state) {
        bench.SkipWithError("the fixture project did not validate");
        return;
    }
    namespace timelines = kavro_editor::editor::timelines;
    if (!timelines::add(*state, timelines::Copy::Yes)) {
        bench.SkipWithError("the copy was not made");
        return;
    }
    std::string next = "t1";
    const auto times = bench_editor::timed_frames(bench, [&] {
        if (!timelines::switch_to(*state, next)) {
            bench.SkipWithError("the timeline did not open");
        }
        next = next == "t1" ? "t2" : "t1";
    });
    bench.counters["median_ms"] = bench_editor::median(times);
    bench.counters["cuts"] = static_cast<double>(state->doc.project.items.size());
}

}  // namespace

BENCHMARK(BM_SwitchTimelines)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);
