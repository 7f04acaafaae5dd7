#include "kavro_core/json.h"

#include <benchmark/benchmark.h>

namespace {

void BM_AppendDouble(benchmark::State& state) {
    std::string out;
    double x = 0.1;
    for (auto _ : state) {
        out.clear();
        kavro_core::json::append_double(out, x);
        x += 1.000001;
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_AppendDouble);

}  // namespace
