// Reading a streamed answer: 100,000 small events (10 MB) handed over in the transport's 16 KB pieces, each event's
// JSON read. Goal: under 100 ms for the whole stream.
#include <benchmark/benchmark.h>

#include <string>

#include "kavro_ai/sse.h"

namespace {

std::string stream_of(std::size_t events) {
    std::string out;
    for (std::size_t i = 0; out.size() < events * 100 || i < events; ++i) {
        if (i == events) break;
        std::string e = R"(data: {"candidates":[{"content":{"parts":[{"text":"piece )" + std::to_string(i) +
                        R"("}],"role":"model"},"index":0}]})";
        e.resize(98, ' ');
        out += e;
        out += "\n\n";
    }
    return out;
}

void BM_SseStream(benchmark::State& state) {
    const std::string stream = stream_of(100'000);
    constexpr std::size_t PIECE = 16 * 1024;
    std::size_t values = 0;
    for (auto _ : state) {
        kavro_ai::sse::SseReader reader;
        std::vector<boost::json::value> out;
        out.reserve(64);
        values = 0;
        for (std::size_t at = 0; at < stream.size(); at += PIECE) {
            out.clear();
            reader.feed(std::string_view(stream).substr(at, PIECE), out);
            values += out.size();
        }
        out.clear();
        reader.finish(out);
        values += out.size();
        benchmark::DoNotOptimize(values);
    }
    state.counters["events"] = static_cast<double>(values);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.size()));
}
BENCHMARK(BM_SseStream)->Unit(benchmark::kMillisecond);

}  // namespace
