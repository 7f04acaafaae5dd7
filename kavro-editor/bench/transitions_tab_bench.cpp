// The Transitions tab drawn alone over the left panel, headless: its first screens of tiles, with the group and
// the search changed every frame so the tile list is worked out afresh. Goal: the longest frame under 16.7 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <memory>
#include <vector>

#define KAVRO_CORE_TEST_DATA ""
#include "../../kavro-core/tests/fixtures.h"
#include "../tests/support/editor_panel.h"
#include "kavro_core/validate.h"
#include "kavro_editor/editor/state.h"
#include "kavro_editor/editor/transitions_tab.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/ui.h"
#include "kavro_os/headless.h"
#include "stats.h"

using namespace kavro_editor;

namespace {

using Ms = std::chrono::duration<double, std::milli>;
using TransitionsTab = support::EditorPanel<&editor::transitions_tab>;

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

BENCHMARK(BM_TransitionsTabFrame)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);
