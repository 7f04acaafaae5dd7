// The memory a preferences file just under the size limit costs at start, for the shapes that cost the most per
// byte: a sea of small numbers, the same kept beside the known keys, and one template with millions of slots. Each
// load runs in a child process so its peak is its own; the figure is that peak over a child that loads nothing.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "kavro_editor/prefs.h"
#include "kavro_os/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using kavro_editor::prefs::Prefs;

// A text of `open`, then `item` repeated with commas until the whole is just under the limit, then `close`.
std::string filled(std::string_view open, std::string_view item, std::string_view close) {
    const std::size_t room = kavro_editor::prefs::MAX_PREFS_BYTES - open.size() - close.size() - 16;
    std::string text(open);
    text.reserve(kavro_editor::prefs::MAX_PREFS_BYTES);
    const std::size_t n = room / (item.size() + 1);
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0) text += ',';
        text += item;
    }
    text += close;
    return text;
}

std::string shape(int which) {
    switch (which) {
        case 0:
            return filled("[", "0", "]");
        case 1:
            return filled(R"({"night":true,"kept":[)", "0", "]}");
        default:
            return filled(
                R"({"templates":[{"v":1,"id":"t","name":"Many","createdAt":"","frame":"16:9","orientation":"h",)"
                R"("overlays":[],"effects":[],"music":[],"slots":[)",
                "{}", "]}]}");
    }
}

// The child's peak resident size in KiB, and the seconds it took; `load` false measures a child doing nothing.
std::pair<long, double> child_peak(const fs::path& data, bool load) {
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (load) {
            const Prefs p = Prefs::load(data);
            benchmark::DoNotOptimize(p.templates.size());
        }
        ::_exit(0);
    }
    int status = 0;
    rusage use{};
    ::wait4(pid, &status, 0, &use);
    return {use.ru_maxrss, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count()};
}

void BM_PrefsLoadAtTheLimit(benchmark::State& state) {
    const kavro_os::folders::TempFolder dir("kavro-prefs-bench");
    const std::string text = shape(static_cast<int>(state.range(0)));
    std::ofstream(dir.path() / std::string(kavro_editor::prefs::FILE_NAME), std::ios::binary) << text;
    double peak_mib = 0;
    for (auto _ : state) {
        const long base = child_peak(dir.path(), false).first;
        const auto [peak, seconds] = child_peak(dir.path(), true);
        peak_mib = std::max(peak_mib, static_cast<double>(peak - base) / 1024);
        state.SetIterationTime(seconds);
    }
    state.counters["file_MiB"] = static_cast<double>(text.size()) / (1 << 20);
    state.counters["peak_MiB"] = peak_mib;
    state.SetLabel(state.range(0) == 0 ? "numbers" : state.range(0) == 1 ? "kept numbers" : "template slots");
}

}  // namespace

BENCHMARK(BM_PrefsLoadAtTheLimit)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
