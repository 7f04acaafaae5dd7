// Keys and the context menu on the large fixture project. Goals: key dispatch over a frame's pressed keys with the
// whole key table under 0.05 ms; opening the cut menu (picking the cut and building every row with its reasons)
// under 2 ms.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "kavro_editor/editor/keymap.h"
#include "kavro_editor/editor/keys.h"
#include "kavro_editor/editor/menus.h"
#include "large_editor.h"

using namespace kavro_editor::editor;

namespace {

using bench_editor::MIDDLE_CUT;

// The key dispatch of one frame: the keymap in force copied, the presses looked up in the whole table, the
// bound actions run.
void dispatch(EditorState& state, const std::vector<std::string>& pressed) {
    const keys::Plan todo = keys::plan(keymap::current(), pressed);
    const keys::Parts parts = state.key_parts();
    for (const auto action : todo.actions) {
        benchmark::DoNotOptimize(keys::run(parts, action, 1));
    }
}

// A frame in which keys were pressed: one that runs a command without an edit, one bound to nothing.
void BM_KeyDispatchFrame(benchmark::State& bench) {
    auto state = bench_editor::large_own_editor();
    if (!state) {
        bench.SkipWithError("the large fixture does not read");
        return;
    }
    const std::vector<std::string> pressed = {"KeyA", "Mod+Alt+Shift+KeyJ"};
    for (auto _ : bench) {
        dispatch(*state, pressed);
    }
}
BENCHMARK(BM_KeyDispatchFrame)->Unit(benchmark::kMicrosecond);

// A frame with no key pressed: what every frame pays.
void BM_KeyDispatchIdleFrame(benchmark::State& bench) {
    auto state = bench_editor::large_own_editor();
    if (!state) {
        bench.SkipWithError("the large fixture does not read");
        return;
    }
    const std::vector<std::string> pressed;
    for (auto _ : bench) {
        dispatch(*state, pressed);
    }
}
BENCHMARK(BM_KeyDispatchIdleFrame)->Unit(benchmark::kMicrosecond);

// A secondary click on a cut in the middle of the track, and the rows of its menu as the first frame draws them.
void BM_OpenCutMenu(benchmark::State& bench) {
    auto state = bench_editor::large_own_editor();
    if (!state) {
        bench.SkipWithError("the large fixture does not read");
        return;
    }
    state->playhead = state->doc.project.items[MIDDLE_CUT].start + 0.5;
    const timeline::drag::Target hit{timeline::drag::Target::Kind::Cut, MIDDLE_CUT, {}, std::nullopt};
    for (auto _ : bench) {
        menus::open_at(state->menu_parts(), hit, 400, 300, 1);
        benchmark::DoNotOptimize(menus::menu_for(state->menu_parts(), *state->open_menu));
    }
}
BENCHMARK(BM_OpenCutMenu)->Unit(benchmark::kMillisecond);

}  // namespace
