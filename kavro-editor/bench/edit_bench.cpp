// One split through the whole edit transaction, and one undo, on the large fixture project (5,000 cuts, 2,000
// overlays, 500 music clips). Goal: each under a quarter of a 60 Hz frame (4 ms), median.
//
// Each iteration times one split at the playhead (snapshot, change, normalise, compare, record, install) or one
// undo of it; the other half of the pair runs untimed so that every iteration starts from the same state.
// Between edits made at a person's pace the editor has quiet frames, in which it frees dropped undo steps and takes
// shared copies of changed lists (`EditorState::tidy`); the "Person" runs give it those frames (and report the
// longest tidy piece), the "BackToBack" runs give it none.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "../../kavro-core/tests/fixtures.h"
#include "kavro_core/own_track.h"
#include "kavro_core/validate.h"
#include "kavro_editor/app/jobs.h"
#include "kavro_editor/app/project_store.h"
#include "kavro_editor/editor/state.h"
#include "kavro_os/folders.h"
#include "kavro_os/temp_folder.h"
#include "stats.h"

using namespace kavro_editor;

namespace {

using bench_editor::median;

using Ms = std::chrono::duration<double, std::milli>;

enum class Kind { Script, Own };
enum class Pace { Person, BackToBack };

// Quiet frames: the editor's leftover work, a piece per frame; the longest piece goes into `longest`.
void quiet_frames(editor::EditorState& state, Pace pace, double& longest) {
    if (pace != Pace::Person) {
        return;
    }
    for (int frame = 0; frame < 20; ++frame) {
        const auto t0 = std::chrono::steady_clock::now();
        const bool more = state.tidy();
        longest = std::max(longest, Ms(std::chrono::steady_clock::now() - t0).count());
        if (!more) {
            break;
        }
    }
}

// The large project open in an editor. The own-footage form has its gaps closed first, as the magnet would have.
// None, with the benchmark marked as skipped, when the fixture does not validate.
std::unique_ptr<editor::EditorState> large_editor(benchmark::State& bench, Kind kind) {
    auto text = kavro_core::json::parse(kavro_core::fixtures::large_project_text());
    auto valid = kavro_core::validate::validate(*text);
    if (!valid) {
        bench.SkipWithError("the fixture project did not validate");
        return nullptr;
    }
    kavro_core::model::Project project = valid->take_project();
    if (kind == Kind::Own) {
        project.kind = kavro_core::model::Kind::Own;
        project.items = kavro_core::own_track::packed(std::move(project.items));
        project.duration = project.items.back().end;
    }
    auto state = std::make_unique<editor::EditorState>(
        "large-1", kavro_core::editor_doc::EditorDoc::make(std::move(project), "/nonexistent/large-1"), true);
    state->playhead = state->doc.project.items[2500].start + 1.01;
    return state;
}

void time_split(benchmark::State& bench, Kind kind, Pace pace) {
    auto state = large_editor(bench, kind);
    if (!state) {
        return;
    }
    std::vector<double> times;
    double tidy_ms = 0;
    quiet_frames(*state, pace, tidy_ms);
    for (auto _ : bench) {
        state->editing.pick = {};
        const auto t0 = std::chrono::steady_clock::now();
        const bool split = state->split_at_playhead();
        const double ms = Ms(std::chrono::steady_clock::now() - t0).count();
        bench.SetIterationTime(ms / 1000);
        times.push_back(ms);
        if (!split) {
            bench.SkipWithError("nothing was split");
            break;
        }
        bench.PauseTiming();
        quiet_frames(*state, pace, tidy_ms);
        (void)state->undo();
        quiet_frames(*state, pace, tidy_ms);
        bench.ResumeTiming();
    }
    bench.counters["median_ms"] = median(times);
    bench.counters["first_ms"] = times.empty() ? 0 : times.front();
    bench.counters["longest_tidy_ms"] = tidy_ms;
}

void time_undo(benchmark::State& bench, Kind kind, Pace pace) {
    auto state = large_editor(bench, kind);
    if (!state) {
        return;
    }
    std::vector<double> times;
    double tidy_ms = 0;
    quiet_frames(*state, pace, tidy_ms);
    for (auto _ : bench) {
        bench.PauseTiming();
        state->editing.pick = {};
        quiet_frames(*state, pace, tidy_ms);
        if (!state->split_at_playhead()) {
            bench.SkipWithError("nothing was split");
            break;
        }
        quiet_frames(*state, pace, tidy_ms);
        bench.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        const bool undone = state->undo().has_value();
        const double ms = Ms(std::chrono::steady_clock::now() - t0).count();
        bench.SetIterationTime(ms / 1000);
        times.push_back(ms);
        benchmark::DoNotOptimize(undone);
    }
    bench.counters["median_ms"] = median(times);
    bench.counters["longest_tidy_ms"] = tidy_ms;
}

void BM_SplitThroughTransaction(benchmark::State& bench) { time_split(bench, Kind::Script, Pace::Person); }
void BM_UndoSplit(benchmark::State& bench) { time_undo(bench, Kind::Script, Pace::Person); }
void BM_SplitThroughTransactionOwn(benchmark::State& bench) { time_split(bench, Kind::Own, Pace::Person); }
void BM_UndoSplitOwn(benchmark::State& bench) { time_undo(bench, Kind::Own, Pace::Person); }
void BM_SplitBackToBack(benchmark::State& bench) { time_split(bench, Kind::Script, Pace::BackToBack); }
void BM_UndoBackToBack(benchmark::State& bench) { time_undo(bench, Kind::Script, Pace::BackToBack); }

// Splits one after another with no frame between them and no undo, as when the split key is held down: each
// splits the cut after the previous one.
void BM_SplitsInARow(benchmark::State& bench) {
    auto state = large_editor(bench, Kind::Script);
    if (!state) {
        return;
    }
    std::vector<double> times;
    std::size_t cut = 1000;
    for (auto _ : bench) {
        const auto& items = state->doc.project.items;
        do {
            cut = cut + 2 < items.size() ? cut + 2 : 1000;
        } while (kavro_core::model::is_gap(items[cut]) || items[cut].end - items[cut].start < 0.2);
        state->playhead = (items[cut].start + items[cut].end) / 2;
        state->editing.pick = {};
        const auto t0 = std::chrono::steady_clock::now();
        const bool split = state->split_at_playhead();
        const double ms = Ms(std::chrono::steady_clock::now() - t0).count();
        bench.SetIterationTime(ms / 1000);
        times.push_back(ms);
        if (!split) {
            bench.SkipWithError("nothing was split");
            break;
        }
    }
    bench.counters["median_ms"] = median(times);
}
BENCHMARK(BM_SplitsInARow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(60);

// What a save costs the UI thread: the document is built there, the writing is a job. Goal: as little as can be;
// building the large document is the floor.
void BM_SaveOnTheUiThread(benchmark::State& bench) {
    auto state = large_editor(bench, Kind::Script);
    if (!state) {
        return;
    }
    const kavro_os::folders::TempFolder root_folder("kavro-edit-bench");
    const std::filesystem::path& root = root_folder.path();
    app::Jobs jobs(app::JobMode::Threads);
    state->saves = {app::open_store(root), &jobs, {}, std::make_shared<editor::edit::WriteLine>()};
    std::vector<double> times;
    for (auto _ : bench) {
        const auto t0 = std::chrono::steady_clock::now();
        state->save_now();
        const double ms = Ms(std::chrono::steady_clock::now() - t0).count();
        bench.SetIterationTime(ms / 1000);
        times.push_back(ms);
        bench.PauseTiming();
        jobs.wait(std::chrono::seconds(30));
        for (auto& done : jobs.drain()) {
            (void)state->saved(std::get<app::done::Saved>(done));
        }
        bench.ResumeTiming();
    }
    bench.counters["median_ms"] = median(times);
}
BENCHMARK(BM_SaveOnTheUiThread)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

BENCHMARK(BM_SplitThroughTransaction)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_UndoSplit)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_SplitThroughTransactionOwn)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_UndoSplitOwn)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_SplitBackToBack)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_UndoBackToBack)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

}  // namespace
