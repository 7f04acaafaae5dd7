// Planning the cuts of a ten-minute voiceover: 1,500 words over 600 s, in 150 line parts of ten words.
// Goal: the timeline planning of such a script stays under 100 ms.
#include <benchmark/benchmark.h>
#include <kavro_run/timeline/cuts.h>

#include <string>
#include <vector>

namespace {

void BM_PlanPartCutsTenMinutes(benchmark::State& state) {
    std::vector<kavro_run::timeline::Word> words;
    for (int i = 0; i < 1500; ++i) {
        const double t = i * 0.4;
        // Every twentieth word runs long, so that some pieces need cuts inside them.
        words.push_back({"word" + std::to_string(i), t, t + (i % 20 == 0 ? 0.38 : 0.3), false});
    }
    std::vector<kavro_run::parts::LinePart> parts;
    for (std::uint64_t p = 0; p < 150; ++p) {
        kavro_run::parts::LinePart part;
        part.phrase_index = p / 3;
        part.kind = p % 4 == 0 ? "idea" : "thing";
        part.word_start = p * 10;
        // Every seventh part takes thirty words, so that its piece is longer than the longest cut.
        part.word_end = p % 7 == 0 ? std::min<std::uint64_t>(p * 10 + 30, 1500) : p * 10 + 10;
        parts.push_back(part);
    }
    for (auto _ : state) {
        auto slots = kavro_run::timeline::cuts::plan_part_cuts(parts, words, 1.5, 4, 600);
        benchmark::DoNotOptimize(slots);
    }
}
BENCHMARK(BM_PlanPartCutsTenMinutes)->Unit(benchmark::kMillisecond);

}  // namespace
