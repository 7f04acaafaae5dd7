// Opening the large fixture project into the editor, and the UI work of an idle editor frame, headless.
// Goals: click on the home card to the first drawn editor frame under 250 ms; idle editor frame under 4 ms (median).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#define KAVRO_CORE_TEST_DATA ""
#include "../../kavro-core/tests/fixtures.h"
#include "home_setup.h"
#include "kavro_editor/app/app.h"
#include "kavro_os/headless.h"
#include "stats.h"

using namespace kavro_editor;

namespace {

using bench_editor::median;

using Ms = std::chrono::duration<double, std::milli>;

void BM_OpenLargeProjectToFirstEditorFrame(benchmark::State& state) {
    bench_editor::HomeWithProject home(kavro_core::fixtures::large_project_text());
    bench_editor::time_openings(state, home);
}
BENCHMARK(BM_OpenLargeProjectToFirstEditorFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_IdleEditorFrame(benchmark::State& state) {
    bench_editor::HomeWithProject s(kavro_core::fixtures::large_project_text());
    if (!s.open_now()) {
        state.SkipWithError("the editor did not open");
        return;
    }
    std::vector<double> times;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        s.window.frame(s.drive);
        const double ms = Ms(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(ms / 1000.0);
        times.push_back(ms);
    }
    state.counters["median_ms"] = median(times);
}
BENCHMARK(BM_IdleEditorFrame)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(500);

}  // namespace
