// Edits of the main track on the large own-footage fixture (5,000 cuts, 2,000 layers, 500 sounds) with a caption
// track of 45,000 words, whose words follow the pictures they lie on. A split touches one cut: its words are found
// by halving and the others are not read (goal: the split under a quarter of a 60 Hz frame, 4 ms, median, as
// without captions). Deleting a cut in the middle moves every later cut and so half the words (goal: under one
// 60 Hz frame, 16.7 ms, median).
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "../../kavro-core/tests/fixtures.h"
#include "kavro_core/own_track.h"
#include "kavro_core/validate.h"
#include "kavro_editor/editor/captions/actions.h"
#include "kavro_editor/editor/state.h"
#include "stats.h"

using namespace kavro_editor;

namespace {

using Ms = std::chrono::duration<double, std::milli>;

// The large project as an own video, its gaps closed, with 10,000 captions of three to six words over it.
std::unique_ptr<editor::EditorState> captioned_editor(benchmark::State& bench) {
    auto text = kavro_core::json::parse(kavro_core::fixtures::large_project_text());
    auto valid = kavro_core::validate::validate(*text);
    if (!valid) {
        bench.SkipWithError("the fixture project did not validate");
        return nullptr;
    }
    kavro_core::model::Project project = valid->take_project();
    project.kind = kavro_core::model::Kind::Own;
    // An own video has no script words: its captions are heard words of their own.
    project.words = {};
    project.items = kavro_core::own_track::packed(std::move(project.items));
    project.duration = project.items.back().end;
    auto state = std::make_unique<editor::EditorState>(
        "large-1", kavro_core::editor_doc::EditorDoc::make(std::move(project), "/nonexistent/large-1"), true);
    std::vector<editor::captions::Cue> cues;
    const double length = state->doc.project.duration;
    for (int k = 0; k < 10000; ++k) {
        const double start = length * k / 10000;
        std::string words;
        for (int w = 0; w < 3 + k % 4; ++w) {
            words += fmt::format("{}w{}", w == 0 ? "" : " ", w);
        }
        cues.push_back({start, start + length / 12500, words});
    }
    // With the magnet the delete closes up behind the cut; with linkage the words follow.
    state->editing.magnet = true;
    state->editing.linkage = true;
    if (!editor::captions::import_cues(*state, 0, cues)) {
        bench.SkipWithError("the captions were not taken");
        return nullptr;
    }
    return state;
}

void time_edit(benchmark::State& bench, bool split) {
    auto state = captioned_editor(bench);
    if (!state) {
        return;
    }
    std::vector<double> times;
    for (auto _ : bench) {
        state->editing.pick = {};
        state->playhead = state->doc.project.items[2500].start + 1.01;
        bool done = false;
        const auto captions_before = state->snapshot().captions;
        const auto t0 = std::chrono::steady_clock::now();
        if (split) {
            done = state->split_at_playhead();
        } else {
            state->editing.pick.cut = 2500;
            done = state->delete_picked_cuts(nullptr);
        }
        const double ms = Ms(std::chrono::steady_clock::now() - t0).count();
        bench.SetIterationTime(ms / 1000);
        times.push_back(ms);
        if (!done) {
            bench.SkipWithError("nothing was edited");
            break;
        }
        if (!split && state->snapshot().captions == captions_before) {
            bench.SkipWithError("the words after the deleted cut did not follow it");
            break;
        }
        bench.PauseTiming();
        (void)state->undo();
        while (state->tidy()) {
        }
        bench.ResumeTiming();
    }
    bench.counters["median_ms"] = bench_editor::median(times);
}

void BM_SplitWithCaptions(benchmark::State& bench) { time_edit(bench, true); }
void BM_RippleDeleteWithCaptions(benchmark::State& bench) { time_edit(bench, false); }

}  // namespace

BENCHMARK(BM_SplitWithCaptions)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_RippleDeleteWithCaptions)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);
