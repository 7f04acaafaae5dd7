// How an edit grows with the project: a split through the whole edit transaction and its undo, back to back with
// no quiet frames between, on the generated project at 1,000, 5,000, 20,000 and 50,000 cuts with everything else
// grown alike; and the memory that 200 undo steps of single-cut edits keep, against the open project's own.
// Goals: split under 4 ms and undo under 1 ms at every size (an edit costs what it changes, not the project's
// size); 200 undo steps under twice the open project's memory.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#define KAVRO_CORE_TEST_DATA ""
#include "../../kavro-core/tests/fixtures.h"
#include "kavro_core/own_track.h"
#include "kavro_core/validate.h"
#include "kavro_editor/editor/state.h"
#include "kavro_os/process.h"

using namespace kavro_editor::editor;

namespace {

using Ms = std::chrono::duration<double, std::milli>;

kavro_core::fixtures::LargeSizes grown(int cuts) { return {cuts, cuts * 2 / 5, cuts / 10, cuts * 2}; }

// The generated project open in an editor; own footage with its gaps closed, or a script project.
std::unique_ptr<EditorState> editor_of(int cuts, bool own) {
    auto valid = kavro_core::validate::validate(
        kavro_core::json::parse(kavro_core::fixtures::large_project_text(grown(cuts))).value());
    if (!valid) {
        return nullptr;
    }
    kavro_core::model::Project project = valid->take_project();
    if (own) {
        project.kind = kavro_core::model::Kind::Own;
        project.items = kavro_core::own_track::packed(std::move(project.items));
        project.duration = project.items.back().end;
    }
    return std::make_unique<EditorState>(
        "large-1", kavro_core::editor_doc::EditorDoc::make(std::move(project), "/nonexistent/large-1"), true);
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Splits and undoes at the middle cut with no quiet frame anywhere; times the split or the undo.
void split_and_undo(benchmark::State& bench, bool own, bool time_undo) {
    const int cuts = static_cast<int>(bench.range(0));
    auto state = editor_of(cuts, own);
    if (!state) {
        bench.SkipWithError("the generated project did not validate");
        return;
    }
    std::size_t middle = state->doc.project.items.size() / 2;
    while (kavro_core::model::is_gap(state->doc.project.items[middle])) {
        ++middle;  // a cut, not a gap
    }
    state->playhead = state->doc.project.items[middle].start + 1.01;
    std::vector<double> times;
    for (auto _ : bench) {
        state->editing.pick = {};
        auto t0 = std::chrono::steady_clock::now();
        const bool split = state->split_at_playhead();
        double ms = Ms(std::chrono::steady_clock::now() - t0).count();
        if (!split) {
            bench.SkipWithError("nothing was split");
            break;
        }
        if (time_undo) {
            t0 = std::chrono::steady_clock::now();
        }
        const bool undone = state->undo().has_value();
        if (time_undo) {
            ms = Ms(std::chrono::steady_clock::now() - t0).count();
        }
        if (!undone) {
            bench.SkipWithError("nothing was undone");
            break;
        }
        bench.SetIterationTime(ms / 1000);
        times.push_back(ms);
    }
    bench.counters["median_ms"] = median(times);
}

void BM_SplitAtSize(benchmark::State& bench) { split_and_undo(bench, false, false); }
void BM_UndoAtSize(benchmark::State& bench) { split_and_undo(bench, false, true); }
void BM_SplitAtSizeOwn(benchmark::State& bench) { split_and_undo(bench, true, false); }
void BM_UndoAtSizeOwn(benchmark::State& bench) { split_and_undo(bench, true, true); }

void sizes(benchmark::internal::Benchmark* b) {
    for (int cuts : {1000, 5000, 20000, 50000}) {
        b->Arg(cuts);
    }
    b->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);
}
BENCHMARK(BM_SplitAtSize)->Apply(sizes);
BENCHMARK(BM_UndoAtSize)->Apply(sizes);
BENCHMARK(BM_SplitAtSizeOwn)->Apply(sizes);
BENCHMARK(BM_UndoAtSizeOwn)->Apply(sizes);

// 200 single-cut edits (each cut's clip turned off in turn) with the editor's quiet frames between them, as at a
// person's pace: the resident memory they add, against what opening the project added. Run alone in its own
// process for a clean figure (`--benchmark_filter=UndoMemory`).
void BM_UndoMemory200(benchmark::State& bench) {
    for (auto _ : bench) {
        const auto base = kavro_os::process::resident_bytes();
        auto state = editor_of(5000, false);
        if (!state || !base) {
            bench.SkipWithError("no project or no memory figure");
            return;
        }
        while (state->tidy()) {
        }
        const auto opened = kavro_os::process::resident_bytes();
        std::size_t made = 0;
        for (std::size_t i = 0; made < 200 && i < state->doc.project.items.size(); ++i) {
            if (kavro_core::model::is_gap(state->doc.project.items[i])) {
                continue;
            }
            state->editing.pick = {};
            state->editing.pick.cut = i;
            if (state->toggle_off()) {
                ++made;
            }
            while (state->tidy()) {
            }
        }
        const auto after = kavro_os::process::resident_bytes();
        const double project_mb = static_cast<double>(*opened - *base) / (1 << 20);
        const double steps_mb = static_cast<double>(*after - *opened) / (1 << 20);
        bench.counters["steps"] = static_cast<double>(made);
        bench.counters["project_MiB"] = project_mb;
        bench.counters["steps_MiB"] = steps_mb;
        bench.counters["steps_per_project"] = project_mb > 0 ? steps_mb / project_mb : 0;
    }
}
BENCHMARK(BM_UndoMemory200)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
