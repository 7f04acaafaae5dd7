// The passes of a ripple delete of the middle cut of a 50,000-cut own-footage track, each timed alone: marking the
// cuts before the change (for linked clips to follow), the delete itself (every later cut moves up), and the facts
// of the changed track the magnet and the next edit ask for. In the editor the track is not in the processor's
// caches when an edit begins (drawing frames between edits pushes it out), and each pass over the moved half reads
// tens of thousands of cuts from memory: so the caches are filled with other data before every iteration (untimed).
// Goal: the three together well under 4 ms, as every edit at this size.
#include "evict.h"
#include "fixtures.h"
#include "kavro_core/edits/link.h"
#include "kavro_core/model.h"
#include "kavro_core/own_track.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

namespace {

using namespace kavro_core;

using bench_core::evict;

// The generated project's track, packed as an own-footage project opens, at 50,000 cuts.
const lists::List<model::Item>& track() {
    static const lists::List<model::Item> cuts = [] {
        auto value = json::parse(fixtures::large_project_text({50000, 20000, 5000, 100000}));
        if (!value) std::abort();
        auto project = model::read_project(std::move(*value));
        if (!project) std::abort();
        return own_track::packed(std::move(project->items));
    }();
    return cuts;
}

void BM_MarkTrack50k(benchmark::State& state) {
    const auto& cuts = track();
    for (auto _ : state) {
        evict(state);
        benchmark::DoNotOptimize(edits::link::tag_items(cuts));
    }
}
BENCHMARK(BM_MarkTrack50k)->Unit(benchmark::kMillisecond);

void BM_RippleDelete50k(benchmark::State& state) {
    const auto& cuts = track();
    const std::vector<std::size_t> middle{cuts.size() / 2};
    for (auto _ : state) {
        evict(state);
        benchmark::DoNotOptimize(own_track::ripple_delete(cuts, middle));
    }
}
BENCHMARK(BM_RippleDelete50k)->Unit(benchmark::kMillisecond);

// The facts carried from the track before over the moved half (the delete made once, untimed).
void BM_RippleFacts50k(benchmark::State& state) {
    const auto& cuts = track();
    const auto known = own_track::facts_of(cuts);
    const auto after = own_track::ripple_delete(cuts, {cuts.size() / 2});
    for (auto _ : state) {
        evict(state);
        benchmark::DoNotOptimize(own_track::facts_after(cuts, known, after));
    }
}
BENCHMARK(BM_RippleFacts50k)->Unit(benchmark::kMillisecond);

// The delete as the editor's ripples make it: the facts of the track it lays out worked out from those of the track
// before, and the cuts it moves marked for following as it lays them out. What `BM_MarkTrack50k`, `BM_RippleDelete50k`
// and `BM_RippleFacts50k` do in turn.
void BM_RippleDeleteWithFacts50k(benchmark::State& state) {
    const auto& cuts = track();
    const auto known = own_track::facts_of(cuts);
    const std::vector<std::size_t> middle{cuts.size() / 2};
    for (auto _ : state) {
        evict(state);
        benchmark::DoNotOptimize(own_track::ripple_delete(cuts, known, middle, edits::link::fresh_tags().epoch));
    }
}
BENCHMARK(BM_RippleDeleteWithFacts50k)->Unit(benchmark::kMillisecond);

}  // namespace
