// Relinking a lost file that every one of the 5,000 cuts of the large fixture project shows: the whole edit (the
// check of the stand-in, a copy of the visual into each cut, the transaction, installing) as one undo step.
// Goal: under 50 ms, median.
//
// Each iteration times one relink; the undo that takes it back runs untimed, so every iteration starts from the
// same state.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "kavro_core/model.h"
#include "large_editor.h"
#include "stats.h"

namespace {

using Ms = std::chrono::duration<double, std::milli>;

constexpr std::size_t CUTS = 5000;

kavro_core::model::Visual clip(std::string_view id, std::string_view file) {
    return kavro_core::model::read_visual_text(
               fmt::format(R"({{"id":"{}","kind":"video","source":"local","localPath":"{}","durationSeconds":100000,)"
                           R"("pexelsId":0,"sourceUrl":"","thumbnailUrl":""}})",
                           id, file))
        .value();
}

void BM_RelinkAFileOf5000Cuts(benchmark::State& bench) {
    auto state = bench_editor::large_own_editor();
    if (!state) {
        bench.SkipWithError("the fixture project did not validate");
        return;
    }
    const auto lost = clip("lost", "media/lost.mp4");
    auto& items = state->doc.project.items;
    // The packed own track holds fewer than 5,000 cuts: more of the same follow its last one.
    while (items.size() < CUTS) {
        kavro_core::model::Item next = items[items.size() - 1];
        const double length = next.end - next.start;
        next.start = next.end;
        next.end = next.start + length;
        items.push_back(std::move(next));
    }
    state->doc.project.duration = items[items.size() - 1].end;
    for (std::size_t k = 0; k < items.size(); ++k) {
        items.edit(k).edit_shot().visual = lost;
    }
    const auto stand_in = clip("found", "media/found.mp4");
    std::vector<double> times;
    for (auto _ : bench) {
        const std::size_t steps = state->editing.history.undo_steps().size();
        const auto t0 = std::chrono::steady_clock::now();
        const auto done = state->relink("lost", stand_in);
        const double ms = Ms(std::chrono::steady_clock::now() - t0).count();
        bench.SetIterationTime(ms / 1000);
        times.push_back(ms);
        if (!done || state->editing.history.undo_steps().size() != steps + 1) {
            bench.SkipWithError("the relink was not one step");
            break;
        }
        bench.PauseTiming();
        (void)state->undo();
        while (state->tidy()) {
        }
        bench.ResumeTiming();
    }
    bench.counters["median_ms"] = bench_editor::median(times);
    bench.counters["places"] = static_cast<double>(items.size());
}

}  // namespace

BENCHMARK(BM_RelinkAFileOf5000Cuts)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
