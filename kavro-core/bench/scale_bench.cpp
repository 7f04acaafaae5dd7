// How validation, the features a save records, and the open + save pipeline grow with the project: the generated
// project at 1,000, 5,000, 20,000 and 50,000 cuts with everything else grown alike (layers, music clips and
// timed words in proportion). Goals at 5,000 cuts: validation under 16 ms, `requires_of` under 5 ms; an edit costs
// what it changes, so these should grow no faster than the project.
#include "evict.h"
#include "fixtures.h"
#include "kavro_core/editor_doc.h"
#include "kavro_core/json.h"
#include "kavro_core/requires.h"
#include "kavro_core/validate.h"

#include <benchmark/benchmark.h>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <map>
#include <optional>
#include <string>

namespace {

using namespace kavro_core;

fixtures::LargeSizes grown(int cuts) { return {cuts, cuts * 2 / 5, cuts / 10, cuts * 2}; }

// The generated text per size, made once.
const std::string& text_of(int cuts) {
    static std::map<int, std::string> made;
    auto [at, fresh] = made.try_emplace(cuts);
    if (fresh) at->second = fixtures::large_project_text(grown(cuts));
    return at->second;
}

void sizes(benchmark::internal::Benchmark* b) {
    for (int cuts : {1000, 5000, 20000, 50000}) b->Arg(cuts);
}

void BM_ValidateBorrowed(benchmark::State& state) {
    const json::Value document = json::parse(text_of(static_cast<int>(state.range(0)))).value();
    for (auto _ : state) {
        auto v = validate::validate(document);
        if (!v) state.SkipWithError(v.error().message.c_str());
        benchmark::DoNotOptimize(v);
    }
    state.counters["bytes"] = static_cast<double>(text_of(static_cast<int>(state.range(0))).size());
}
BENCHMARK(BM_ValidateBorrowed)->Apply(sizes)->Unit(benchmark::kMillisecond);

// The same with the document pushed out of the caches before each call (untimed), as when it was read a while
// before: a document of 5,000 cuts and its copy otherwise stay in the processor's last cache between calls, and one
// of 50,000 cuts does not.
void BM_ValidateBorrowedCold(benchmark::State& state) {
    const json::Value document = json::parse(text_of(static_cast<int>(state.range(0)))).value();
    for (auto _ : state) {
        bench_core::evict(state);
        auto v = validate::validate(document);
        if (!v) state.SkipWithError(v.error().message.c_str());
        benchmark::DoNotOptimize(v);
    }
}
BENCHMARK(BM_ValidateBorrowedCold)->Apply(sizes)->Unit(benchmark::kMillisecond);

// The form the store uses: the document just parsed from text is handed over and repaired in place. The parse
// of a fresh document for each call, and the freeing of the result, are untimed.
void validate_moved_in(benchmark::State& state, bool cold) {
    const std::string& text = text_of(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        json::Value document = json::parse(text).value();
        state.ResumeTiming();
        if (cold) bench_core::evict(state);
        auto v = validate::validate(std::move(document), validate::Origin::Text);
        if (!v) state.SkipWithError(v.error().message.c_str());
        benchmark::DoNotOptimize(v);
        state.PauseTiming();
        { auto gone = std::move(v); }
        state.ResumeTiming();
    }
}
void BM_ValidateMovedIn(benchmark::State& state) { validate_moved_in(state, false); }
BENCHMARK(BM_ValidateMovedIn)->Apply(sizes)->Unit(benchmark::kMillisecond);

// The same with the parsed document pushed out of the caches first (untimed), as when it was read a while before or
// other work ran between: every size then reads its document from memory, and the cost per cut can be compared.
void BM_ValidateMovedInCold(benchmark::State& state) { validate_moved_in(state, true); }
BENCHMARK(BM_ValidateMovedInCold)->Apply(sizes)->Unit(benchmark::kMillisecond);

// What opening into the editor asks of validation: the handed-over document validated, then the typed project
// moved out of it (arg 1) or read by copying it, both forms kept (arg 2). Parsing and freeing are untimed.
void BM_ValidateForms(benchmark::State& state) {
    const std::string& text = text_of(static_cast<int>(state.range(0)));
    const bool copy = state.range(1) == 2;
    for (auto _ : state) {
        state.PauseTiming();
        json::Value document = json::parse(text).value();
        state.ResumeTiming();
        auto v = validate::validate(std::move(document), validate::Origin::Text);
        if (!v) {
            state.SkipWithError(v.error().message.c_str());
            break;
        }
        std::optional<model::Project> taken;
        if (copy) {
            benchmark::DoNotOptimize(v->project());
        } else {
            taken = v->take_project();
        }
        benchmark::DoNotOptimize(taken);
        state.PauseTiming();
        {
            auto gone = std::move(v);
            auto project_gone = std::move(taken);
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ValidateForms)
    ->ArgsProduct({{1000, 5000, 20000, 50000}, {1, 2}})
    ->ArgNames({"cuts", "form"})
    ->Unit(benchmark::kMillisecond);

// What a save asks: the features of the document the editor writes.
void BM_RequiresOf(benchmark::State& state) {
    auto valid = validate::validate(json::parse(text_of(static_cast<int>(state.range(0)))).value());
    if (!valid) {
        state.SkipWithError(valid.error().message.c_str());
        return;
    }
    const json::Value data(valid->take_data());
    for (auto _ : state) benchmark::DoNotOptimize(requires_::requires_of(data, {}));
}
BENCHMARK(BM_RequiresOf)->Apply(sizes)->Unit(benchmark::kMillisecond);

// The open + save pipeline (parse, validate, write the indented text a save writes) against the bare parse + serialize
// of the same text; the goal is at most three times the bare pair.
void BM_BareParseSerialize(benchmark::State& state) {
    const std::string& text = text_of(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto v = boost::json::parse(text);
        benchmark::DoNotOptimize(boost::json::serialize(v));
    }
}
BENCHMARK(BM_BareParseSerialize)->Apply(sizes)->Unit(benchmark::kMillisecond);

void BM_OpenAndSave(benchmark::State& state) {
    const std::string& text = text_of(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto valid = validate::validate(json::parse(text).value(), validate::Origin::Text);
        if (!valid) {
            state.SkipWithError(valid.error().message.c_str());
            break;
        }
        benchmark::DoNotOptimize(json::to_pretty(json::Value(valid->take_data())));
    }
}
BENCHMARK(BM_OpenAndSave)->Apply(sizes)->Unit(benchmark::kMillisecond);

}  // namespace
