// The main-track normalisation after an edit on the large generated project (5,000 cuts, one in seven a gap):
// the magnet packs the track back to back, then the track is given room to reach the latest layer, music or
// effect clip. Goal: under 1.7 ms for both steps.
#include "fixtures.h"
#include "kavro_core/edits/room.h"
#include "kavro_core/model.h"
#include "kavro_core/own_track.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <utility>
#include <vector>

namespace {

using namespace kavro_core;

struct Large {
    kavro_core::lists::List<model::Item> cuts;
    double layers_end = 0;
};

const Large& large() {
    static const Large large = [] {
        model::Project project = model::read_project(*json::parse(fixtures::large_project_text())).value();
        Large out;
        out.cuts = project.items;
        // The stored clips reach past the packed track, so the room step has a gap to add.
        for (const char* key : {"overlays", "music", "effects"}) {
            for (const json::Value& clip : project.extra.at(key).get_array()) {
                out.layers_end = std::max(out.layers_end, json::num_of(clip.get_object(), "end").value_or(0));
            }
        }
        return out;
    }();
    return large;
}

// One normalisation as the edit transaction runs it on its working copy of the cuts.
kavro_core::lists::List<model::Item> normalised(kavro_core::lists::List<model::Item> cuts, double layers_end) {
    if (own_track::needs_packing(cuts)) cuts = own_track::packed(std::move(cuts));
    if (auto roomy = edits::room::with_layer_room(std::move(cuts), layers_end)) cuts = std::move(*roomy);
    return cuts;
}

// The transaction already holds its working copy: only the normalisation is timed (by hand, since pausing the
// benchmark's timer around a copy this large costs more than the work measured).
void BM_NormaliseLargeTrack(benchmark::State& state) {
    const Large& in = large();
    for (auto _ : state) {
        auto copy = in.cuts;
        const auto t0 = std::chrono::steady_clock::now();
        auto out = normalised(std::move(copy), in.layers_end);
        benchmark::DoNotOptimize(out);
        const auto t1 = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
}
BENCHMARK(BM_NormaliseLargeTrack)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(100);

// The same with the copy of the track and the freeing of the result counted, for comparison.
void BM_NormaliseLargeTrackWithCopy(benchmark::State& state) {
    const Large& in = large();
    for (auto _ : state) {
        auto out = normalised(in.cuts, in.layers_end);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_NormaliseLargeTrackWithCopy)->Unit(benchmark::kMillisecond);

// The room step alone on a track that already has its room: decides without copying.
void BM_LayerRoomUnchanged(benchmark::State& state) {
    const Large& in = large();
    for (auto _ : state) benchmark::DoNotOptimize(edits::room::with_layer_room(in.cuts, in.layers_end));
}
BENCHMARK(BM_LayerRoomUnchanged)->Unit(benchmark::kMicrosecond);

}  // namespace
