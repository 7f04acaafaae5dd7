// The memory a preferences file just under the size limit costs at start, for the shapes that cost the most per
// byte: a sea of small numbers, the same kept beside the known keys, and one template with millions of slots. Each
// load runs in a child process so its peak is its own; the figure is that peak over a child that loads nothing.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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

// A text of `open`, then `item` repeated with commas until the whole is just under the limit (or `count` times),
// then `close`.
std::string filled(std::string_view open, std::string_view item, std::string_view close,
                   std::size_t count = static_cast<std::size_t>(-1)) {
    const std::size_t room = kavro_editor::prefs::MAX_PREFS_BYTES - open.size() - close.size() - 16;
    std::string text(open);
    text.reserve(kavro_editor::prefs::MAX_PREFS_BYTES);
    const std::size_t n = std::min(count, room / (item.size() + 1));
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0) text += ',';
        text += item;
    }
    text += close;
    return text;
}

// The three shapes just under the size limit (0–2; each holds more values than a preferences file may, so the
// load refuses it), then the same three with as many values as a file may hold (3–5; read).
std::string shape(int which) {
    const std::size_t cap = kavro_editor::prefs::MAX_PREFS_VALUES;
    const std::size_t none = static_cast<std::size_t>(-1);
    const bool at_cap = which >= 3;
    switch (which % 3) {
        case 0:
            return filled("[", "0", "]", at_cap ? cap - 1 : none);
        case 1:
            return filled(R"({"night":true,"kept":[)", "0", "]}", at_cap ? cap - 5 : none);
        default:
            return filled(
                R"({"templates":[{"v":1,"id":"t","name":"Many","createdAt":"","frame":"16:9","orientation":"h",)"
                R"("overlays":[],"effects":[],"music":[],"slots":[)",
                "{}", "]}]}", at_cap ? cap - 24 : none);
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
    const char* const labels[] = {"numbers", "kept numbers", "template slots"};
    state.SetLabel(fmt::format("{}{}", labels[state.range(0) % 3], state.range(0) >= 3 ? " at the value cap" : ""));
}

}  // namespace

BENCHMARK(BM_PrefsLoadAtTheLimit)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->Arg(4)
    ->Arg(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
