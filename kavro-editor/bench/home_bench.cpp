// UI work of one frame of the home grid with 1,000 projects: the page, the rail, the top bar and the overlays laid
// out and turned into draw lists, headless (no GPU).
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <vector>

#include "../tests/fake_store.h"
#include "drive.h"
#include "kavro_editor/app/app.h"
#include "kavro_os/headless.h"
#include "kavro_os/temp_folder.h"

namespace {

using bench_editor::Drive;

// Fills a fake store with as many projects as the benchmark's argument, draws two untimed frames,
// then times single frames of the same unchanged page. The benchmark's own time is a mean, so each
// frame's time is also kept for a median, which a few slow frames hardly move.
void BM_HomeGridFrame(benchmark::State& state) {
    const kavro_os::folders::TempFolder data_folder("kavro-home-bench");
    const std::filesystem::path& data = data_folder.path();
    auto store = std::make_shared<fakes::Store>(data / "projects");
    const char* frames[] = {"16:9", "9:16", "1:1", "4:5"};
    for (int i = 0; i < state.range(0); ++i) {
        // The remainders keep month, day and minute valid: i = 59 gives 2025-06-04T10:59. The
        // three cycles repeat together only after 1,260 projects, so 1,000 get distinct times.
        auto& s = store->add(fmt::format("p{}", i), fmt::format("Project {}", i),
                             fmt::format("2025-0{}-{:02}T10:{:02}:00.000Z", 1 + i % 9, 1 + i % 28, i % 60));
        s.frame = frames[i % 4];
        s.duration = i * 1.5;
    }
    kavro_os::window::Headless window(1440, 940);
    kavro_editor::app::KavroApp app({data / "data", data / "projects"}, window, kavro_editor::app::JobMode::Inline,
                                    store);
    Drive drive;
    drive.app = &app;
    window.frame(drive);
    window.frame(drive);  // fonts in place
    std::vector<double> ms;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        window.frame(drive);
        const std::chrono::duration<double> dt = std::chrono::steady_clock::now() - t0;
        // UseManualTime needs this in every iteration, in seconds; the push below falls outside
        // the measured span.
        state.SetIterationTime(dt.count());
        ms.push_back(dt.count() * 1000);
    }
    // Only the middle element needs its sorted place; with an even count it is the upper of the
    // two middle ones.
    std::nth_element(ms.begin(), ms.begin() + static_cast<std::ptrdiff_t>(ms.size() / 2), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["vertices"] = window.last_vertex_count;
}
BENCHMARK(BM_HomeGridFrame)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
