// Pushing what a benchmark just made out of the processor's caches, untimed: in the editor a document or a track is
// not in the caches when the work on it begins (drawing frames, decoding and other work between push it out).
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <vector>

namespace bench_core {

/// Reads 96 MiB of other data (more than any cache here) with the timing paused.
inline void evict(benchmark::State& state) {
    static std::vector<char> other(std::size_t{96} << 20, 1);
    state.PauseTiming();
    long sum = 0;
    for (std::size_t i = 0; i < other.size(); i += 64) sum += ++other[i];
    benchmark::DoNotOptimize(sum);
    state.ResumeTiming();
}

}  // namespace bench_core
