// The Transitions tab drawn alone over the left panel, headless. (1) Its first screens of tiles, with the group
// and the search changed every frame so the tile list is worked out afresh. (2) The tab as it is first opened over
// the built-in transitions and eight library shader transitions: every frame from the first until each tile's
// picture is drawn on the GPU (off the UI thread) and on screen. Goal for both: the longest frame under 16.7 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "../../kavro-core/tests/fixtures.h"
#include "../tests/support/editor_panel.h"
#include "kavro_core/library.h"
#include "kavro_core/validate.h"
#include "kavro_editor/editor/state.h"
#include "kavro_editor/editor/transitions_tab.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/ui.h"
#include "kavro_os/headless.h"
#include "kavro_render/lab/library.h"
#include "stats.h"

using namespace kavro_editor;

namespace {

using Ms = std::chrono::duration<double, std::milli>;

// The tab over the editor's session and its parts, as the left panel draws it.
void transitions_tab(const ui::Ui& ui, const editor::tokens::Ed& ed, const ui::Rect& rect, editor::EditorState& state) {
    editor::transitions_tab(ui, ed, rect, state, state.transitions_tab_parts());
}
using TransitionsTab = support::EditorPanel<&transitions_tab>;

void BM_TransitionsTabFrame(benchmark::State& bench) {
    auto text = kavro_core::json::parse(kavro_core::fixtures::large_project_text({}));
    auto valid = kavro_core::validate::validate(*text);
    if (!valid) {
        bench.SkipWithError("the fixture project did not validate");
        return;
    }
    auto state = std::make_unique<editor::EditorState>(
        "large-1", kavro_core::editor_doc::EditorDoc::make(valid->take_project(), "/nonexistent/large-1"), true);
    kavro_os::window::Headless window{1440, 940};
    TransitionsTab panel(window, {0, 40, 420, 640});
    panel.state = state.get();
    window.frame(panel);
    window.move_pointer(200, 200);
    // The first frames lay out the tab's text at sizes no earlier frame used; they are what a first open costs
    // and are reported apart.
    const auto f0 = std::chrono::steady_clock::now();
    window.frame(panel);
    bench.counters["first_ms"] = Ms(std::chrono::steady_clock::now() - f0).count();
    constexpr std::array<const char*, 4> GROUPS = {"all", "mask", "trending", "slide"};
    constexpr std::array<const char*, 3> SEARCHES = {"", "wipe", "zoom"};
    std::vector<double> times;
    std::size_t k = 0;
    for (auto _ : bench) {
        state->transitions_ui.group = GROUPS[k % GROUPS.size()];
        state->transitions_ui.search = SEARCHES[k % SEARCHES.size()];
        ++k;
        const auto t0 = std::chrono::steady_clock::now();
        window.frame(panel);
        const double ms = Ms(std::chrono::steady_clock::now() - t0).count();
        bench.SetIterationTime(ms / 1000);
        times.push_back(ms);
    }
    bench.counters["median_ms"] = bench_editor::median(times);
    bench.counters["longest_ms"] = times.empty() ? 0 : *std::max_element(times.begin(), times.end());
}

}  // namespace

// Installs `n` library shader transitions, each its own program (so each is a pipeline of its own to make).
void install_library(std::size_t n) {
    kavro_core::library::Library lib;
    for (std::size_t i = 0; i < n; ++i) {
        const auto text = fmt::format(
            R"({{"kind": "transition", "name": "Shader {0}", "appId": "lab:bench-{0}", "data": {{"shader":)"
            R"( "vec4 transition(vec2 uv) {{ return mix(getFromColor(uv), getToColor(uv), step(uv.x, progress *)"
            R"( {1}.0 / {2}.0)); }}", "impl": {{"kind": "webgl", "id": "bench-{0}", "parameters": []}}}}}})",
            i, i + 1, n);
        if (auto item = kavro_core::library::kept_item_of(*kavro_core::json::parse(text))) {
            lib.items.push_back(std::make_shared<const kavro_core::library::KeptItem>(std::move(*item)));
        }
    }
    kavro_render::lab::set_library(
        std::make_shared<const kavro_render::lab::LabLibrary>(kavro_render::lab::LabLibrary::of(lib)));
}

void BM_TransitionsTabFirstScreen(benchmark::State& bench) {
    using Clock = std::chrono::steady_clock;
    std::vector<double> longest, all_ready, layout;
    double frames = 0, made = 0;
    install_library(8);
    for (auto _ : bench) {
        // The window outlives the state: the previews' textures are freed through it.
        kavro_os::window::Headless window{1440, 940};
        TransitionsTab panel(window, {0, 40, 420, 940});
        kavro_core::model::Project project;
        project.duration = 10;
        auto state = std::make_unique<editor::EditorState>(
            "tr-1", kavro_core::editor_doc::EditorDoc::make(std::move(project), "/nonexistent/tr-1"), true);
        panel.state = state.get();
        window.move_pointer(900, 500);
        // A window that has drawn its first frames has laid out the tab's text: here over one tile, whose picture
        // is drawn too (the job's renderer is made then). That is what any new window's first frames cost, reported
        // apart.
        state->transitions_ui.search = "flash";
        const auto w0 = Clock::now();
        for (int i = 0; i < 3; ++i) window.frame(panel);
        layout.push_back(Ms(Clock::now() - w0).count());
        while (state->transitions_ui.previews->pending() > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(4));
            window.frame(panel);
        }
        const double before = static_cast<double>(state->transitions_ui.previews->made());
        state->transitions_ui.search.clear();
        const auto start = Clock::now();
        const auto times = bench_editor::frames_until_done(
            [&] { window.frame(panel); }, [&] { return state->transitions_ui.previews->pending() == 0; });
        all_ready.push_back(Ms(Clock::now() - start).count());
        longest.push_back(*std::max_element(times.begin(), times.end()));
        frames = static_cast<double>(times.size());
        made = static_cast<double>(state->transitions_ui.previews->made()) - before;
    }
    kavro_render::lab::set_library(nullptr);
    bench.counters["longest_frame_ms"] = *std::max_element(longest.begin(), longest.end());
    bench.counters["previews_ready_ms"] = bench_editor::median(all_ready);
    bench.counters["frames"] = frames;
    bench.counters["window_first_frames_ms"] = bench_editor::median(layout);
    bench.counters["previews_made"] = made;
    bench.counters["cores"] = bench_editor::usable_cores();
}

BENCHMARK(BM_TransitionsTabFirstScreen)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_TransitionsTabFrame)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);
