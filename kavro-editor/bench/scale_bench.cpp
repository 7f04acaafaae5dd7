// How an edit grows with the project: a split through the whole edit transaction and its undo, back to back with
// no quiet frames between, deleting a cut (leaving a gap in a script project, and in an own-footage project with the
// magnet off), a ripple delete, closing every gap and recording an undo step, opening the project from the home page
// into the editor and leaving it again (and opening an own-footage project saved with gaps and titles after them, whose
// first step closes the gaps), and the editor's idle frame, on the generated project at 1,000, 5,000,
// 20,000 and 50,000 cuts with everything else grown alike; and the memory that 200 undo steps of single-cut edits
// keep, against the open project's own. Goals: split, delete, ripple delete and closing gaps under 4 ms and undo
// under 1 ms at every size (an edit costs what it changes, not the project's size); recording an undo step under
// 0.1 ms; opening under 250 ms at 5,000 cuts and under 1 s at 50,000, with no UI frame longer than one frame
// (16.7 ms) while opening or leaving; 200 undo steps under twice the open project's memory. A ripple delete and
// closing gaps move every later cut and linked clip, so they grow with what lies after the change, but only by
// the start times they shift.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../../kavro-core/tests/fixtures.h"
#include "../tests/editor_fixture.h"
#include "home_setup.h"
#include "kavro_core/own_track.h"
#include "kavro_core/validate.h"
#include "kavro_editor/editor/state.h"
#include "kavro_os/process.h"
#include "large_editor.h"
#include "stats.h"

using namespace kavro_editor::editor;

namespace {

using bench_editor::median;
using bench_editor::worst;

using Ms = std::chrono::duration<double, std::milli>;

using bench_editor::grown;

// The generated project open in an editor as the opening's job hands it over (with the facts of its track known);
// own footage with its gaps closed, or a script project.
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
    auto state = std::make_unique<EditorState>(
        "large-1", kavro_core::editor_doc::EditorDoc::make(std::move(project), "/nonexistent/large-1"), true);
    bench_editor::as_opened(*state);
    return state;
}

// The first cut from the middle of the main track on (not a gap); none when every cut from there is a gap.
std::optional<std::size_t> middle_cut(const EditorState& state) {
    const auto& items = state.doc.project.items;
    for (std::size_t i = items.size() / 2; i < items.size(); ++i) {
        if (!kavro_core::model::is_gap(items[i])) {
            return i;
        }
    }
    return std::nullopt;
}

// Splits and undoes at the middle cut with no quiet frame anywhere; times the split or the undo.
void split_and_undo(benchmark::State& bench, bool own, bool time_undo) {
    const int cuts = static_cast<int>(bench.range(0));
    auto state = editor_of(cuts, own);
    if (!state) {
        bench.SkipWithError("the generated project did not validate");
        return;
    }
    const auto middle = middle_cut(*state);
    if (!middle) {
        bench.SkipWithError("the generated project has no cut after its middle");
        return;
    }
    const auto& cut = state->doc.project.items[*middle];
    state->playhead = cut.start + (cut.end - cut.start) * 0.505;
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
    bench.counters["worst_ms"] = worst(times);
}

void BM_SplitAtSize(benchmark::State& bench) { split_and_undo(bench, false, false); }
void BM_UndoAtSize(benchmark::State& bench) { split_and_undo(bench, false, true); }
void BM_SplitAtSizeOwn(benchmark::State& bench) { split_and_undo(bench, true, false); }
void BM_UndoAtSizeOwn(benchmark::State& bench) { split_and_undo(bench, true, true); }

// A command on the own-footage project (or the script project) at the middle cut, timed alone: `prepare` sets it
// up (untimed), and every step made is undone (untimed) with the quiet frames of a person's pace between iterations.
void command_at_size(benchmark::State& bench, bool own, const std::function<void(EditorState&, std::size_t)>& prepare,
                     const std::function<bool(EditorState&)>& run) {
    auto state = editor_of(static_cast<int>(bench.range(0)), own);
    if (!state) {
        bench.SkipWithError("the generated project did not validate");
        return;
    }
    const auto middle_at = middle_cut(*state);
    if (!middle_at) {
        bench.SkipWithError("the generated project has no cut after its middle");
        return;
    }
    const std::size_t middle = *middle_at;
    std::vector<double> times;
    for (auto _ : bench) {
        const std::size_t steps = state->editing.history.undo_steps().size();
        const bool magnet = state->editing.magnet;
        state->editing.pick = {};
        prepare(*state, middle);
        while (state->tidy()) {
        }
        bench_editor::take_copy(*state);
        const auto t0 = std::chrono::steady_clock::now();
        const bool made = run(*state);
        const double ms = Ms(std::chrono::steady_clock::now() - t0).count();
        if (!made) {
            const std::string why = state->messages.empty() ? "no edit was made" : state->messages.back();
            bench.SkipWithError(why.c_str());
            break;
        }
        bench.SetIterationTime(ms / 1000);
        times.push_back(ms);
        while (state->editing.history.undo_steps().size() > steps && state->undo()) {
        }
        state->editing.magnet = magnet;
        while (state->tidy()) {
        }
    }
    bench.counters["median_ms"] = median(times);
    bench.counters["worst_ms"] = worst(times);
}

void pick_middle(EditorState& s, std::size_t middle) { s.editing.pick.cut = middle; }

// With the magnet on (as an own-footage project opens), the later cuts close up: a ripple delete.
void BM_DeleteAtSizeOwn(benchmark::State& bench) {
    command_at_size(bench, true, pick_middle, [](EditorState& s) { return s.delete_selection(); });
}

// With the magnet off, the cut becomes a gap and nothing else moves.
void BM_DeleteGapAtSizeOwn(benchmark::State& bench) {
    command_at_size(
        bench, true,
        [](EditorState& s, std::size_t middle) {
            s.editing.magnet = false;
            pick_middle(s, middle);
        },
        [](EditorState& s) { return s.delete_selection(); });
}

// A script project: the cut becomes a gap (merged with a gap beside it) and nothing else moves.
void BM_DeleteAtSize(benchmark::State& bench) {
    command_at_size(bench, false, pick_middle, [](EditorState& s) { return s.delete_selection(); });
}

// A gap made by deleting the middle cut with the magnet off, then closed.
void BM_CloseGapsAtSizeOwn(benchmark::State& bench) {
    command_at_size(
        bench, true,
        [](EditorState& s, std::size_t middle) {
            s.editing.magnet = false;
            pick_middle(s, middle);
            s.delete_selection();
        },
        [](EditorState& s) { return s.close_every_gap(); });
}

// Recording an undo step: the snapshot of the open project kept in the history.
void BM_RecordStepAtSize(benchmark::State& bench) {
    auto state = editor_of(static_cast<int>(bench.range(0)), true);
    if (!state) {
        bench.SkipWithError("the generated project did not validate");
        return;
    }
    std::vector<double> times;
    for (auto _ : bench) {
        const auto t0 = std::chrono::steady_clock::now();
        state->editing.history.record("Step", state->snapshot());
        const double ms = Ms(std::chrono::steady_clock::now() - t0).count();
        bench.SetIterationTime(ms / 1000);
        times.push_back(ms);
    }
    bench.counters["median_ms"] = median(times);
}

// From the click on the project's card on the home page to the first editor frame (the project read, checked and
// opened, the editor's first frame drawn), as the program does it.
void BM_OpenAtSize(benchmark::State& bench) {
    bench_editor::HomeWithProject home(
        kavro_core::fixtures::large_project_text(grown(static_cast<int>(bench.range(0)))));
    bench_editor::time_openings(bench, home);
}

// An own-footage project of `cuts` cuts of 2 s saved with every seventh cut a gap, and a title every ten cuts on one
// lane (far more than the 100 a project holds). No "kind": the home sets it; the name is the one it looks for.
std::string saved_with_gaps_and_titles(int cuts) {
    std::vector<std::string> titles;
    for (int j = 0; j < cuts / 10; ++j) {
        titles.push_back(editor_fixture::saved_title(fmt::format("t{}", j), 20 * j + 0.25));
    }
    return editor_fixture::saved_project(
        "large-1", "Large project", std::nullopt, cuts, [](int k) { return k % 7 == 6; }, titles);
}

// Opening a project saved with gaps and titles after them, the magnet on: it opens as saved, gaps and titles where
// they were.
void BM_OpenWithSavedGapsAndTitles(benchmark::State& bench) {
    bench_editor::HomeWithProject home(saved_with_gaps_and_titles(static_cast<int>(bench.range(0))));
    // Each opening starts from the file as it was given.
    bench_editor::time_openings(bench, home, [&home] { home.write_project(); });
}

// Idle frames of the editor open on the generated project (nothing moves, nothing is pointed at): what the editor
// draws at fit zoom every frame. Goal: well within a frame at every size.
void BM_IdleEditorFrameAtSize(benchmark::State& bench) {
    bench_editor::HomeWithProject home(
        kavro_core::fixtures::large_project_text(grown(static_cast<int>(bench.range(0)))));
    bench_editor::time_idle_frames(bench, home);
}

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
BENCHMARK(BM_DeleteAtSize)->Apply(sizes)->Iterations(10);
BENCHMARK(BM_DeleteAtSizeOwn)->Apply(sizes)->Iterations(10);
BENCHMARK(BM_DeleteGapAtSizeOwn)->Apply(sizes)->Iterations(10);
BENCHMARK(BM_CloseGapsAtSizeOwn)->Apply(sizes)->Iterations(10);
BENCHMARK(BM_RecordStepAtSize)->Apply(sizes)->Iterations(100);
BENCHMARK(BM_OpenAtSize)->Apply(sizes)->Iterations(5);
BENCHMARK(BM_OpenWithSavedGapsAndTitles)->Arg(20000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_IdleEditorFrameAtSize)
    ->Arg(5000)
    ->Arg(50000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(200);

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
