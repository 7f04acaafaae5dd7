// The details panel on the large fixture project (5,000 cuts as own footage), headless in the right panel's place.
// Goals: a whole panel frame for a picked cut keyed on 10 properties under 1 ms (median); during a drag of the Scale
// slider each frame, with its edit through the edit target, under 4 ms, and the whole drag one undo step.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "../tests/support/editor_panel.h"
#include "kavro_core/json.h"
#include "kavro_editor/editor/details/chooser.h"
#include "kavro_editor/editor/details/parts.h"
#include "kavro_editor/fonts.h"
#include "kavro_os/headless.h"
#include "large_editor.h"
#include "stats.h"

using namespace kavro_editor;

namespace {

using bench_editor::median;
using bench_editor::MIDDLE_CUT;
using Ms = std::chrono::duration<double, std::milli>;

// The right panel of a 1440 x 940 editor.
const ui::Rect PANEL{1080, 40, 1440, 640};

// The details of the selection over the editor's session and its parts, as the right panel draws them.
bool details(const ui::Ui& ui, const editor::tokens::Ed& ed, const ui::Rect& rect, editor::EditorState& state) {
    return editor::details::details(ui, ed, rect, state, state.details_parts());
}
using DetailsPanel = support::EditorPanel<&details>;

// Ten keyed properties, each with three keys over the cut.
std::string ten_keyed(double length) {
    const char* names[] = {
        "x",           "y",           "scale",          "rotation", "opacity", "adjust.saturation", "adjust.contrast",
        "adjust.temp", "adjust.tint", "adjust.exposure"};
    std::string keys;
    for (const char* n : names) {
        keys += fmt::format(R"({}"{}":[{{"t":0,"v":0.1}},{{"t":{},"v":0.5,"e":"inOut"}},{{"t":{},"v":0.2}}])",
                            keys.empty() ? "" : ",", n, length / 2, length);
    }
    return fmt::format(R"({{"adjust":{{"saturation":0.2,"contrast":0.1,"temp":0.3,"tint":0.1,"exposure":0.2}},)"
                       R"("keys":{{{}}}}})",
                       keys);
}

std::unique_ptr<editor::EditorState> keyed_large(benchmark::State& bench) {
    auto state = bench_editor::large_own_editor();
    if (!state) {
        bench.SkipWithError("the fixture project did not read");
        return nullptr;
    }
    auto& cut = state->doc.project.items.edit(MIDDLE_CUT);
    cut.extra = kavro_core::json::parse(ten_keyed(cut.end - cut.start))->as_object();
    state->editing.pick.cut = MIDDLE_CUT;
    state->playhead = (cut.start + cut.end) / 2 + 0.1;
    return state;
}

void BM_DetailsPanelFrame(benchmark::State& bench) {
    auto state = keyed_large(bench);
    if (!state) {
        return;
    }
    kavro_os::window::Headless window{1440, 940};
    DetailsPanel panel(window, PANEL);
    panel.state = state.get();
    window.frame(panel);
    window.frame(panel);
    window.move_pointer(1200, 300);
    const std::vector<double> times = bench_editor::timed_frames(bench, [&] { window.frame(panel); });
    bench.counters["median_ms"] = median(times);
    bench.counters["p95_ms"] = bench_editor::percentile(times, 0.95);
    bench.counters["keyed_props"] = 10;
}

// One drag of the Scale slider across its track, a frame a step; each frame's time includes its edit.
void BM_SliderDragOnLargeProject(benchmark::State& bench) {
    auto state = keyed_large(bench);
    if (!state) {
        return;
    }
    kavro_os::window::Headless window{1440, 940};
    DetailsPanel panel(window, PANEL);
    panel.state = state.get();
    window.frame(panel);
    window.frame(panel);
    const auto* track = panel.gui.a11y().find_label("Scale", ui::a11y::Role::Slider);
    if (track == nullptr) {
        bench.SkipWithError("no Scale slider");
        return;
    }
    const ui::Rect at = track->bounds;
    std::vector<double> times;
    double added = 0;
    for (auto _ : bench) {
        const std::size_t before = state->editing.history.undo_steps().size();
        window.move_pointer(at.min_x + 12, at.center_y());
        window.frame(panel);
        window.set_button(0, true);
        window.frame(panel);
        for (float x = at.min_x + 14; x < at.max_x - 10; x += 3) {
            window.move_pointer(x, at.center_y());
            const auto t0 = std::chrono::steady_clock::now();
            window.frame(panel);
            times.push_back(Ms(std::chrono::steady_clock::now() - t0).count());
        }
        window.set_button(0, false);
        window.frame(panel);
        added += static_cast<double>(state->editing.history.undo_steps().size() - before);
        bench.SetIterationTime(times.back() / 1000);
        // The next drag must not fold into this one.
        state->editing.merge_key.reset();
    }
    bench.counters["median_ms"] = median(times);
    bench.counters["max_ms"] = *std::max_element(times.begin(), times.end());
    bench.counters["frames"] = static_cast<double>(times.size());
    bench.counters["undo_steps_per_drag"] = added / static_cast<double>(bench.iterations());
}

}  // namespace

BENCHMARK(BM_DetailsPanelFrame)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(500);
BENCHMARK(BM_SliderDragOnLargeProject)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
