// Figures over the times a benchmark collected.
#pragma once

#include <sched.h>
#include <time.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <thread>
#include <vector>

namespace bench_editor {

/// The value below which the share `p` (0..1) of the times lies; 0 for none.
[[nodiscard]] inline double percentile(std::vector<double> v, double p) {
    if (v.empty()) {
        return 0;
    }
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

[[nodiscard]] inline double median(std::vector<double> v) { return percentile(std::move(v), 0.5); }
/// The longest of the times; 0 for none.
[[nodiscard]] inline double worst(const std::vector<double>& v) {
    return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
}

/// Runs `frame()` once an iteration of `bench`, each timed by hand as the iteration's time; the times in ms.
template <class Frame>
[[nodiscard]] std::vector<double> timed_frames(benchmark::State& bench, Frame frame) {
    std::vector<double> times;
    for (auto _ : bench) {
        const auto t0 = std::chrono::steady_clock::now();
        frame();
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        bench.SetIterationTime(ms / 1000);
        times.push_back(ms);
    }
    return times;
}

/// Processor time of the calling thread, in milliseconds: a frame's own work, without the time the thread waited
/// for a processor on a loaded machine (which no code of ours can shorten).
[[nodiscard]] inline double thread_cpu_ms() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

/// Processors this process may run on (fewer than the machine has under `taskset`).
[[nodiscard]] inline int usable_cores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    return sched_getaffinity(0, sizeof(set), &set) == 0 ? CPU_COUNT(&set) : 0;
}

/// Draws `frame()` at a window's pace (4 ms apart) until `done()` holds after at least three frames, or for 60 s at
/// most: each frame's time in ms.
template <class Frame, class Done>
[[nodiscard]] std::vector<double> frames_until_done(Frame frame, Done done) {
    using Clock = std::chrono::steady_clock;
    std::vector<double> times;
    const auto give_up = Clock::now() + std::chrono::seconds(60);
    do {
        const auto t0 = Clock::now();
        frame();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        std::this_thread::sleep_for(std::chrono::milliseconds(4));
    } while ((times.size() < 3 || !done()) && Clock::now() < give_up);
    return times;
}

}  // namespace bench_editor
