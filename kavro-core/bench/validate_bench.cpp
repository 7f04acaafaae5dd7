// Validation runs whenever the store opens, saves or lists a project. Goal: the large project (5,000 cuts, 2,000
// layers, 500 music clips, 10,000 words) validates, rebuilt and read into a `Project`, in under 16 ms.
#include "fixtures.h"
#include "kavro_core/json.h"
#include "kavro_core/validate.h"

#include <benchmark/benchmark.h>

namespace {

using namespace kavro_core;

void BM_ValidateLargeProject(benchmark::State& state) {
    const json::Value project = json::parse(fixtures::large_project_text()).value();
    for (auto _ : state) {
        auto v = validate::validate(project);
        if (!v) state.SkipWithError(v.error().message.c_str());
        benchmark::DoNotOptimize(v);
    }
}
BENCHMARK(BM_ValidateLargeProject)->Unit(benchmark::kMillisecond);

// The floor: one deep copy of the document, which the rebuild cannot avoid.
void BM_CopyLargeProject(benchmark::State& state) {
    const json::Value project = json::parse(fixtures::large_project_text()).value();
    for (auto _ : state) {
        json::Value copy = project;
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_CopyLargeProject)->Unit(benchmark::kMillisecond);

}  // namespace
