// Speed of reading caption files picked for import: SubRip files of 10,000, 40,000 and 1,000,000 numbered cues
// (0.46, 1.9 and 50 MB; the last is 83 hours of subtitles), read as ".srt" and as a file whose extension says
// nothing, and one cue holding 100,000 "<i>" tags (0.7 MB).
//
// Goal: the million cues read in under 2 s either way, so that the reader's cost stays linear in the file; the
// tag-heavy cue well under a second.
#include "kavro_text/captions/files.h"

#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <string>

namespace {

using namespace kavro_text::captions::files;

// Numbered cues of 0.25 s every 0.3 s, so that the hours stay within two digits.
std::string many_cues(int count) {
    std::string out;
    for (int i = 0; i < count; ++i) {
        const long long start_ms = 300LL * i;
        const auto clock = [](long long ms) {
            return fmt::format("{:02}:{:02}:{:02},{:03}", ms / 3'600'000, ms / 60'000 % 60, ms / 1000 % 60, ms % 1000);
        };
        fmt::format_to(std::back_inserter(out), "{}\n{} --> {}\nline {}\n\n", i + 1, clock(start_ms),
                       clock(start_ms + 250), i);
    }
    return out;
}

void BM_ReadSrtCues(benchmark::State& st, std::optional<std::string_view> name) {
    const int count = static_cast<int>(st.range(0));
    const std::string bytes = many_cues(count);
    for (auto _ : st) {
        const auto read = read_caption_bytes(bytes, name);
        if (!read || read->cues.size() != static_cast<std::size_t>(count)) st.SkipWithError("cues were lost");
        benchmark::DoNotOptimize(read);
    }
    st.counters["MB"] = static_cast<double>(bytes.size()) / 1e6;
}
BENCHMARK_CAPTURE(BM_ReadSrtCues, named, std::optional<std::string_view>("a.srt"))
    ->Arg(10'000)
    ->Arg(40'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_ReadSrtCues, unnamed, std::optional<std::string_view>())
    ->Arg(10'000)
    ->Arg(40'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_ReadSrtTagHeavyCue(benchmark::State& st) {
    std::string bytes = "1\n00:00:01,000 --> 00:00:02,000\n";
    for (int i = 0; i < 100'000; ++i) bytes += "<i>abcd";
    for (auto _ : st) {
        const auto read = read_caption_bytes(bytes, "a.srt");
        if (!read || read->cues.size() != 1) st.SkipWithError("the cue was lost");
        benchmark::DoNotOptimize(read);
    }
    st.counters["MB"] = static_cast<double>(bytes.size()) / 1e6;
}
BENCHMARK(BM_ReadSrtTagHeavyCue)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
