// The Effects tab and engine effects in the editor, headless. (1) The tab drawn alone over the left panel as it is
// first opened over an engine library of 24 presets: every frame from the first with them until each tile's preview is
// drawn (off the UI thread) and on screen. Goal: the longest UI frame under 16.7 ms. (2) Playback of a 1080p30 project
// with one engine effect (a blur under a vignette) over the whole clip, as `BM_Playback` of the player measures it.
// Goal: no frame dropped in 10 s at 8 cores (report 2 cores: run under `taskset -c 0,1`).
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "../tests/support/editor_panel.h"
#include "kavro_core/library.h"
#include "kavro_editor/editor/effects/tab.h"
#include "kavro_editor/editor/state.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/ui.h"
#include "kavro_os/headless.h"
#include "kavro_qm/effects/registry.h"
#include "kavro_qm/library.h"
#include "preview_editor.h"
#include "stats.h"

using namespace kavro_editor;
using Clock = std::chrono::steady_clock;
using Ms = std::chrono::duration<double, std::milli>;

namespace {

namespace json = kavro_core::json;

// The tab over the editor's session and its parts, as the left panel draws it.
void effects_tab(const ui::Ui& ui, const editor::tokens::Ed& ed, const ui::Rect& rect, editor::EditorState& state) {
    editor::effects::effects_tab(ui, ed, rect, state, state.effects_tab_parts());
}
using EffectsTab = support::EditorPanel<&effects_tab>;

// Installs `items` (content-library item texts) as the engine library.
void install(const std::vector<std::string>& items) {
    kavro_core::library::Library lib;
    for (const auto& text : items) {
        if (auto item = kavro_core::library::kept_item_of(*json::parse(text))) {
            lib.items.push_back(std::make_shared<const kavro_core::library::KeptItem>(std::move(*item)));
        }
    }
    kavro_qm::library::set_library(
        std::make_shared<const kavro_qm::library::QmLibrary>(kavro_qm::library::QmLibrary::of(lib)));
}

// One preset per registered primitive that has a parameter, up to `n`, each filed under "trending".
std::vector<std::string> presets_of_primitives(std::size_t n) {
    std::vector<std::string> out;
    for (const auto& prim : kavro_qm::effects::registry().prims) {
        if (out.size() == n) {
            break;
        }
        if (prim->params().empty()) {
            continue;
        }
        const std::size_t i = out.size();
        out.push_back(fmt::format(
            R"({{"kind": "effect", "name": "Preset {}", "appId": "qm:p{}", "data": {{"preset": {{"id": "p{}",)"
            R"( "category": "trending", "layers": [{{"use": "{}"}}], "controls": [{{"key": "k", "targets":)"
            R"( [{{"layer": 0, "param": "{}"}}]}}]}}}}}})",
            i, i, i, prim->id(), prim->params().front().key));
    }
    return out;
}

void BM_EffectsTabFirstScreen(benchmark::State& bench) {
    const auto presets = presets_of_primitives(25);
    const std::vector<std::string> warm_up(presets.end() - 1, presets.end());
    const std::vector<std::string> first_screen(presets.begin(), presets.end() - 1);
    std::vector<double> longest, all_ready, layout;
    double frames = 0, made = 0;
    for (auto _ : bench) {
        // The window outlives the state: the previews' textures are freed through it.
        kavro_os::window::Headless window{1440, 940};
        EffectsTab panel(window, {0, 40, 420, 940});
        kavro_core::model::Project project;
        project.duration = 10;
        auto state = std::make_unique<editor::EditorState>(
            "fx-1", kavro_core::editor_doc::EditorDoc::make(std::move(project), "/nonexistent/fx-1"), true);
        panel.state = state.get();
        window.move_pointer(900, 500);
        // A window that has drawn its first frames has laid out the tab's text sizes: here with one other preset,
        // whose preview is drawn too. That layout is what any first frame of a new window costs, reported apart.
        install(warm_up);
        const auto w0 = Clock::now();
        for (int i = 0; i < 3; ++i) {
            window.frame(panel);
        }
        layout.push_back(Ms(Clock::now() - w0).count());
        while (state->effects_ui.previews->pending() > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(4));
            window.frame(panel);
        }
        install(first_screen);
        const auto start = Clock::now();
        const auto times = bench_editor::frames_until_done([&] { window.frame(panel); },
                                                           [&] { return state->effects_ui.previews->pending() == 0; });
        all_ready.push_back(Ms(Clock::now() - start).count());
        longest.push_back(*std::max_element(times.begin(), times.end()));
        frames = static_cast<double>(times.size());
        made = static_cast<double>(state->effects_ui.previews->made()) - 1;
    }
    kavro_qm::library::set_library(nullptr);
    bench.counters["longest_frame_ms"] = *std::max_element(longest.begin(), longest.end());
    bench.counters["previews_ready_ms"] = bench_editor::median(all_ready);
    bench.counters["frames"] = frames;
    bench.counters["window_first_frames_ms"] = bench_editor::median(layout);
    bench.counters["previews_made"] = made;
    bench.counters["cores"] = bench_editor::usable_cores();
}
BENCHMARK(BM_EffectsTabFirstScreen)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

constexpr const char* GLOW = R"({"kind": "effect", "name": "Soft glow", "appId": "qm:soft-glow", "data": {"preset": {
  "id": "soft-glow", "category": "glow", "layers": [
    {"use": "blur", "with": {"radius": 0.02}},
    {"use": "vignette", "with": {"amount": 0.4}}],
  "controls": [{"key": "size", "targets": [{"layer": 0, "param": "radius"}]}]}}})";

void BM_PlaybackWithEngineEffect(benchmark::State& bench) {
    install({GLOW});
    bench_editor::PreviewEditor ed(12);
    if (ed.state == nullptr || !ed.settle()) {
        bench.SkipWithError("the project did not open");
        return;
    }
    auto snap = ed.state->snapshot();
    kavro_core::effects::EffectClip clip;
    clip.id = "fx-1";
    clip.start = 0;
    clip.end = 12;
    clip.effect = "qm:soft-glow";
    clip.intensity = 100;
    snap.effects = kavro_core::lists::List<kavro_core::effects::EffectClip>({clip});
    ed.state->apply(snap);
    for (auto _ : bench) {
        bench_editor::play_ten_seconds(ed, bench);
    }
    bench.counters["cores"] = bench_editor::usable_cores();
    kavro_qm::library::set_library(nullptr);
}
BENCHMARK(BM_PlaybackWithEngineEffect)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace
