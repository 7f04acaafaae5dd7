// The CPU time a benchmark's loop costs the whole process: the software device's threads and the row helpers
// included, which the benchmark's own CPU time (the calling thread's) leaves out.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <string>

#include "resident.h"

namespace kavro_render::bench {

/// CPU time of the whole process so far, in milliseconds.
inline double process_cpu_ms() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

/// Runs the benchmark's loop over `body` and reports the process's CPU time per iteration as the counter `name`:
/// on a loaded machine the wall time swings with the load while the work stays. Each iteration is one frame of
/// `ResidentGrowth`.
template <class Body>
void timed(benchmark::State& state, Body&& body, const std::string& name) {
    ResidentGrowth rss(state);
    const double before = process_cpu_ms();
    for (auto _ : state) {
        body();
        rss.frame();
    }
    state.counters[name] =
        (process_cpu_ms() - before) / double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    rss.report();
}

}  // namespace kavro_render::bench
