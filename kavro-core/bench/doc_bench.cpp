// Reading and writing the large project: our document path against Boost.JSON's bare parse + serialize.
#include "fixtures.h"
#include "kavro_core/editor_doc.h"
#include "kavro_core/json.h"
#include "kavro_core/model.h"
#include "kavro_core/requires.h"

#include <benchmark/benchmark.h>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

namespace {

using namespace kavro_core;

const std::string& large_text() {
    static const std::string text = fixtures::large_project_text();
    return text;
}

// The peer: Boost.JSON parses the text and prints it again, nothing else.
void BM_BoostParseSerialize(benchmark::State& state) {
    const std::string& text = large_text();
    for (auto _ : state) {
        boost::json::value v = boost::json::parse(text);
        std::string out = boost::json::serialize(v);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_BoostParseSerialize)->Unit(benchmark::kMillisecond);

// Our path: text -> Project -> EditorDoc -> EditorDoc::data -> indented text.
void BM_DocumentRoundTrip(benchmark::State& state) {
    const std::string& text = large_text();
    for (auto _ : state) {
        auto value = json::parse(text);
        auto project = model::read_project(std::move(*value));
        editor_doc::EditorDoc doc = editor_doc::EditorDoc::make(std::move(*project), "/tmp/large");
        std::string out = json::to_pretty(doc.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_DocumentRoundTrip)->Unit(benchmark::kMillisecond);

// The parts of our path, to see where the time goes.
void BM_ParseOnly(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(json::parse(large_text()));
}
BENCHMARK(BM_ParseOnly)->Unit(benchmark::kMillisecond);

void BM_ReadProject(benchmark::State& state) {
    const auto value = json::parse(large_text()).value();
    for (auto _ : state) {
        state.PauseTiming();
        json::Value copy = value;
        state.ResumeTiming();
        benchmark::DoNotOptimize(model::read_project(std::move(copy)));
    }
}
BENCHMARK(BM_ReadProject)->Unit(benchmark::kMillisecond);

void BM_OpenDocument(benchmark::State& state) {
    const auto project = model::read_project(json::parse(large_text()).value()).value();
    for (auto _ : state) {
        state.PauseTiming();
        model::Project copy = project;
        state.ResumeTiming();
        benchmark::DoNotOptimize(editor_doc::EditorDoc::make(std::move(copy), "/tmp/large"));
    }
}
BENCHMARK(BM_OpenDocument)->Unit(benchmark::kMillisecond);

void BM_DocumentData(benchmark::State& state) {
    auto doc = editor_doc::EditorDoc::make(model::read_project(json::parse(large_text()).value()).value(), "/tmp");
    for (auto _ : state) benchmark::DoNotOptimize(doc.data());
}
BENCHMARK(BM_DocumentData)->Unit(benchmark::kMillisecond);

void BM_PrettyText(benchmark::State& state) {
    auto doc = editor_doc::EditorDoc::make(model::read_project(json::parse(large_text()).value()).value(), "/tmp");
    const json::Value data = doc.data();
    for (auto _ : state) benchmark::DoNotOptimize(json::to_pretty(data));
}
BENCHMARK(BM_PrettyText)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

void BM_WriteProject(benchmark::State& state) {
    const auto project = kavro_core::model::read_project(kavro_core::json::parse(large_text()).value()).value();
    for (auto _ : state) benchmark::DoNotOptimize(kavro_core::model::write_project(project));
}
BENCHMARK(BM_WriteProject)->Unit(benchmark::kMillisecond);

void BM_RequiresOfLarge(benchmark::State& state) {
    auto doc = kavro_core::editor_doc::EditorDoc::make(
        kavro_core::model::read_project(kavro_core::json::parse(large_text()).value()).value(), "/tmp");
    const kavro_core::json::Value data = doc.data();
    for (auto _ : state) benchmark::DoNotOptimize(kavro_core::requires_::requires_of(data, {}));
}
BENCHMARK(BM_RequiresOfLarge)->Unit(benchmark::kMillisecond);

}  // namespace
