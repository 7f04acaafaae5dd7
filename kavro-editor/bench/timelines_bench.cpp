// Opening another named timeline of the large fixture project (5,000 cuts, 2,000 layers, 500 music clips as own
// footage): the project holds it and a copy of it, and each iteration opens the one that is not open. The first
// opening of a stored timeline reads it back from the project (checked and read as a document); later ones install
// what the editor kept of it, writing only the timeline being left. Goal: under 50 ms, median.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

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
    if (!timelines::add(*state, state->timelines_parts(), timelines::Copy::Yes)) {
        bench.SkipWithError("the copy was not made");
        return;
    }
    std::string next = "t1";
    const auto times = bench_editor::timed_frames(bench, [&] {
        if (!timelines::switch_to(*state, state->timelines_parts(), next)) {
            bench.SkipWithError("the timeline did not open");
        }
        next = next == "t1" ? "t2" : "t1";
    });
    bench.counters["median_ms"] = bench_editor::median(times);
    bench.counters["first_ms"] = times.empty() ? 0 : times.front();
    bench.counters["cuts"] = static_cast<double>(state->doc.project.items.size());
}

// The first opening of a timeline stored in the project as it was opened: each iteration opens the two-timeline
// project afresh (untimed) and times the switch to the stored one.
void BM_OpenAStoredTimeline(benchmark::State& bench) {
    auto first = bench_editor::large_own_editor();
    namespace timelines = kavro_editor::editor::timelines;
    if (!first || !timelines::add(*first, first->timelines_parts(), timelines::Copy::Yes)) {
        bench.SkipWithError("the two timelines were not made");
        return;
    }
    const kavro_core::json::Value saved = first->doc.data();
    first.reset();
    std::vector<double> times;
    for (auto _ : bench) {
        bench.PauseTiming();
        auto valid = kavro_core::validate::validate(saved);
        if (!valid) {
            bench.SkipWithError("the saved project did not validate");
            break;
        }
        auto state = std::make_unique<kavro_editor::editor::EditorState>(
            "large-1", kavro_core::editor_doc::EditorDoc::make(valid->take_project(), "/nonexistent/large-1"), true);
        bench.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        const bool opened = timelines::switch_to(*state, state->timelines_parts(), "t1");
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        bench.SetIterationTime(ms / 1000);
        times.push_back(ms);
        if (!opened) {
            bench.SkipWithError("the stored timeline did not open");
            break;
        }
        bench.PauseTiming();
        state.reset();
        bench.ResumeTiming();
    }
    bench.counters["median_ms"] = bench_editor::median(times);
}

}  // namespace

BENCHMARK(BM_OpenAStoredTimeline)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(8);
BENCHMARK(BM_SwitchTimelines)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);
