// A move drag of the on-picture handles on the large fixture project (5,000 cuts, 2,000 layers, 500 music clips):
// each iteration is one UI frame of the drag as the handles run it — the selection's box at the shown frame, the
// snapped move to the pointer and its write through the keyed box writer, which folds into the gesture's one undo
// step — and a click that picks the layer under the pointer. Goal: each frame's edit under a quarter of a 60 Hz
// frame (4 ms), median and 99th percentile reported.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "kavro_core/frame_grid.h"
#include "kavro_editor/editor/handles/geometry.h"
#include "kavro_render/plan/planner.h"
#include "large_editor.h"
#include "stats.h"

namespace {

namespace handles = kavro_editor::editor::handles;
using Ms = std::chrono::duration<double, std::milli>;

constexpr double W = 1280, H = 720;

// The first layer shown at the playhead: picked, drawn at a quarter of the frame each way.
struct Picked {
    std::string id;
    std::int64_t frame = 0;
    handles::DrawnSizes drawn;
};

std::optional<Picked> pick_a_layer(kavro_editor::editor::EditorState& state) {
    const double rate = state.doc.frame_rate();
    for (const auto& o : state.doc.overlays) {
        const double t = (o.start + o.end) / 2;
        const std::int64_t frame = kavro_core::frame_grid::player_frame(t, rate, state.length());
        const auto shown = kavro_render::plan::overlays_on_frame(state.doc.overlays, frame, rate);
        if (std::find(shown.begin(), shown.end(), &o) == shown.end()) {
            continue;
        }
        state.playhead = t;
        state.editing.pick = kavro_editor::editor::edit::Pick::of_overlay(o.id);
        Picked p{o.id, frame, {}};
        for (const auto& other : state.doc.overlays) {
            p.drawn.layers[other.id] = {{0.25, 0.25}};
        }
        return p;
    }
    return std::nullopt;
}

void report(benchmark::State& bench, const std::vector<double>& times) {
    bench.counters["median_ms"] = bench_editor::median(times);
    bench.counters["p99_ms"] = bench_editor::percentile(times, 0.99);
    bench.counters["goal_ms"] = 4;
}

// One frame of a move drag: the box of the selection, the snapped move to the pointer, the write.
void BM_HandlesMoveDragFrame(benchmark::State& bench) {
    auto state = bench_editor::large_own_editor();
    const auto picked = state ? pick_a_layer(*state) : std::nullopt;
    if (!picked) {
        bench.SkipWithError("the fixture project has no layer to drag");
        return;
    }
    const auto box = handles::active(*state, picked->drawn, picked->frame, W, H);
    if (!box) {
        bench.SkipWithError("the picked layer has no box");
        return;
    }
    handles::BoxDrag drag{box->box, box->target, box->base, {W / 2, H / 2}, false, handles::Kind::Move};
    std::vector<double> times;
    double step = 0;
    for (auto _ : bench) {
        step += 1;
        const handles::Point to{W / 2 + 40 + std::fmod(step, 200.0), H / 2 + 20};
        const auto t0 = std::chrono::steady_clock::now();
        const auto now = handles::active(*state, picked->drawn, picked->frame, W, H);
        const auto moved = handles::drag_to(drag, to, W, H, {}, {});
        const bool wrote = handles::write(*state, drag, moved.box);
        times.push_back(Ms(std::chrono::steady_clock::now() - t0).count());
        benchmark::DoNotOptimize(now);
        benchmark::DoNotOptimize(wrote);
    }
    report(bench, times);
    bench.counters["undo_steps"] = static_cast<double>(state->editing.history.undo_steps().size());
}
BENCHMARK(BM_HandlesMoveDragFrame)->Unit(benchmark::kMillisecond)->Iterations(300);

// A press that picks the layer under the pointer, through every layer shown at the frame.
void BM_HandlesClickSelect(benchmark::State& bench) {
    auto state = bench_editor::large_own_editor();
    const auto picked = state ? pick_a_layer(*state) : std::nullopt;
    if (!picked) {
        bench.SkipWithError("the fixture project has no layer to click");
        return;
    }
    std::vector<double> times;
    for (auto _ : bench) {
        const auto t0 = std::chrono::steady_clock::now();
        auto pick = handles::under(*state, picked->drawn, picked->frame, {W / 2, H / 2}, W, H);
        times.push_back(Ms(std::chrono::steady_clock::now() - t0).count());
        benchmark::DoNotOptimize(pick);
    }
    report(bench, times);
}
BENCHMARK(BM_HandlesClickSelect)->Unit(benchmark::kMillisecond)->Iterations(300);

}  // namespace
