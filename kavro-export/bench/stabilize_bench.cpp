// Speed of reading a clip's camera moves for stabilisation, next to ffmpeg's own shake analysis on the same clip,
// run in the same process so that both see the same machine load.
//
// Input: the team's reference 60 s 1080p clip (BENCH_MEDIA, default /tmp/bench-media, long60.mp4, made by the
// reference benchmark's make-inputs script). Goal (ours ÷ peer, wall time): ≤ 1 of `ffmpeg -vf vidstabdetect`.
#include "kavro_export/stabilize.h"
#include "kavro_os/process.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

fs::path clip() {
    const char* m = std::getenv("BENCH_MEDIA");
    return (m != nullptr ? fs::path(m) : fs::path("/tmp/bench-media")) / "long60.mp4";
}

bool need(benchmark::State& state) {
    if (fs::exists(clip())) return true;
    state.SkipWithError(("missing input " + clip().string() + " (run make-inputs.sh)").c_str());
    return false;
}

void BM_StabilizeAnalysis(benchmark::State& state) {
    if (!need(state)) return;
    const std::atomic<bool> cancel{false};
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const auto path = kavro_export::stabilize::analyze_clip(clip(), 0, 60, {}, cancel);
        if (!path) {
            state.SkipWithError(path.error().message.c_str());
            return;
        }
        benchmark::DoNotOptimize(path->m.data());
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
}
BENCHMARK(BM_StabilizeAnalysis)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PeerVidstabdetect(benchmark::State& state) {
    if (!need(state)) return;
    const fs::path out = fs::temp_directory_path() / "kavro-bench-vidstab.trf";
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const auto done = kavro_os::process::run_output(
            {"ffmpeg", "-hide_banner", "-nostdin", "-loglevel", "error", "-i", clip().string(), "-an", "-vf",
             "vidstabdetect=result=" + out.string(), "-f", "null", "-"},
            1 << 16);
        if (!done || done->exit_code != 0) {
            state.SkipWithError("ffmpeg vidstabdetect failed");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    std::error_code ec;
    fs::remove(out, ec);
}
BENCHMARK(BM_PeerVidstabdetect)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
