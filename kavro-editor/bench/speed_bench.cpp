// The Speed page's slider dragged over a cut in the middle of the large own-footage project (5,000 cuts, 2,000
// layers, 500 music clips), and of the same project grown to 50,000 cuts: each frame of the drag is one speed change
// through the edit transaction, folded into the drag's one undo step, and every later cut moves with the changed
// length. Goal: each frame's edit under 4 ms, every frame (`worst_ms`).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "kavro_editor/editor/speed_tab.h"
#include "large_editor.h"
#include "stats.h"

using namespace kavro_editor;

namespace {

using Ms = std::chrono::duration<double, std::milli>;

// The first video cut at or after `middle`.
std::optional<std::size_t> middle_video_cut(const editor::EditorState& state, std::size_t middle) {
    const auto& items = state.doc.project.items;
    for (std::size_t i = middle; i < items.size(); ++i) {
        if (items[i].shot().visual && items[i].shot().visual->kind == "video") return i;
    }
    return std::nullopt;
}

void BM_SpeedSliderDragFrame(benchmark::State& bench) {
    const int cuts = static_cast<int>(bench.range(0));
    auto state = bench_editor::large_own_editor(bench_editor::grown(cuts));
    if (!state) {
        bench.SkipWithError("the fixture project did not validate");
        return;
    }
    const auto index = middle_video_cut(*state, bench_editor::middle_cut_at(cuts));
    if (!index) {
        bench.SkipWithError("the fixture has no video cut past its middle");
        return;
    }
    const editor::details::Target target = editor::details::Cut{*index};
    const std::string key = "speed-" + editor::speed_tab::speed_key(target);
    std::vector<double> times;
    std::size_t frame = 0;
    for (auto _ : bench) {
        // The pointer moves a little each frame: speeds from 1.01 up to 3 and back, as a drag goes.
        const double speed = 1.01 + static_cast<double>(frame % 200) * 0.01;
        ++frame;
        const auto t0 = std::chrono::steady_clock::now();
        const bool changed = editor::speed_tab::set_clip_speed(*state, target, key, speed);
        const double ms = Ms(std::chrono::steady_clock::now() - t0).count();
        benchmark::DoNotOptimize(changed);
        bench.SetIterationTime(ms / 1000);
        times.push_back(ms);
    }
    bench.counters["median_ms"] = bench_editor::median(times);
    bench.counters["worst_ms"] = bench_editor::worst(times);
    bench.counters["undo_steps"] = static_cast<double>(state->editing.history.undo_steps().size());
}

}  // namespace

BENCHMARK(BM_SpeedSliderDragFrame)
    ->Arg(5000)
    ->Arg(50000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(120);
