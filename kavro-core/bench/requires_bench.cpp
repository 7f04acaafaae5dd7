// requires_of runs on every save. Goal: a large project (5,000 cuts, 2,000 layers, 300 music and effect clips)
// in which no detector fires, so every detector walks every list, stays under 10 ms per call.
#include "kavro_core/requires.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

namespace {

using namespace kavro_core;

// Builds the document as JSON text and parses it once at the end. Braces are doubled in the pieces
// that go through fmt, where a single pair marks an argument, and stay single in the pieces
// appended as they are.
json::Value large_project() {
    std::string text = R"({"kind": "script", "options": {"orientation": "landscape", "frameRate": 30}, "items": [)";
    // Cuts lie back to back: cut 0 runs 0 to 1, cut 1 runs 1 to 2. The leading argument is empty
    // for the first and a comma after that, since JSON allows no trailing comma.
    for (int i = 0; i < 5000; ++i) {
        fmt::format_to(std::back_inserter(text),
                       R"({}{{"index": {}, "start": {}, "end": {}, "visual": {{"id": "v{}", "kind": "image",)"
                       R"( "source": "stock"}}, "sound": {{"volume": 1, "fx": [{{"kind": "robot"}}]}},)"
                       R"( "keys": {{"opacity": [{{"t": 0, "v": 1}}]}}, "adjust": {{"brightness": 3}}}})",
                       i == 0 ? "" : ",", i, i, i + 1, i);
    }
    text += R"(], "overlays": [)";
    // Each layer lasts 2 s and starts 1 s after the last, so neighbours overlap: layer 0 covers 0
    // to 2, layer 1 covers 1 to 3.
    for (int i = 0; i < 2000; ++i) {
        fmt::format_to(std::back_inserter(text),
                       R"({}{{"id": "ov-{}", "start": {}, "end": {}, "visual": {{"id": "g{}", "kind": "image",)"
                       R"( "graphic": {{"kind": "glyphworks", "typography": {{"size": 40}}, "spans": []}}}}}})",
                       i == 0 ? "" : ",", i, i, i + 2, i);
    }
    text += R"(], "music": [)";
    for (int i = 0; i < 300; ++i) {
        fmt::format_to(std::back_inserter(text), R"({}{{"id": "music-{}", "start": {}, "volume": 0.5}})",
                       i == 0 ? "" : ",", i, i);
    }
    text += R"(]})";
    return *json::parse(text);
}

void BM_RequiresOfLargeProject(benchmark::State& state) {
    // Made before the loop, so generating and parsing the text stay out of the timing.
    json::Value project = large_project();
    std::vector<std::string> stored = {"keyframes"};
    for (auto _ : state) {
        // The result dies at the end of each pass, so freeing it is timed too.
        auto list = requires_::requires_of(project, stored);
        benchmark::DoNotOptimize(list.data());
    }
}
BENCHMARK(BM_RequiresOfLargeProject)->Unit(benchmark::kMillisecond);

}  // namespace
