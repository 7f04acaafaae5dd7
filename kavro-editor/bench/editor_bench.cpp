// Opening the large fixture project into the editor, and the UI work of an idle editor frame, headless.
// Goals: click on the home card to the first drawn editor frame under 250 ms; idle editor frame under 4 ms (median).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "../../kavro-core/tests/fixtures.h"
#include "home_setup.h"
#include "kavro_editor/app/app.h"
#include "kavro_os/headless.h"
#include "stats.h"

using namespace kavro_editor;

namespace {

void BM_OpenLargeProjectToFirstEditorFrame(benchmark::State& state) {
    bench_editor::HomeWithProject home(kavro_core::fixtures::large_project_text());
    bench_editor::time_openings(state, home);
}
BENCHMARK(BM_OpenLargeProjectToFirstEditorFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_IdleEditorFrame(benchmark::State& state) {
    bench_editor::HomeWithProject s(kavro_core::fixtures::large_project_text());
    bench_editor::time_idle_frames(state, s);
}
BENCHMARK(BM_IdleEditorFrame)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(500);

}  // namespace
