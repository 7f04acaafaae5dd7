// Planning the cuts of a ten-minute voiceover: 1,500 words over 600 s, in 150 line parts of ten words.
// Goal: the timeline planning of such a script stays under 100 ms.
#include <benchmark/benchmark.h>
#include <kavro_run/timeline/build.h>
#include <kavro_run/timeline/cuts.h>
#include <kavro_run/timeline/pools.h>

#include <boost/json.hpp>

#include <cstdio>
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

// The pools of 150 line parts from 300 candidate pictures with verdicts, hashes and descriptions.
void BM_PicturePoolsThreeHundredCandidates(benchmark::State& state) {
    std::vector<kavro_run::parts::LinePart> parts(150);
    std::vector<std::vector<kavro_run::timeline::Visual>> candidates(150);
    for (std::size_t i = 0; i < 300; ++i) {
        const std::size_t p = i % 150;
        parts[p].text = "the old stone bridge " + std::to_string(p);
        char hash[17];
        std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(i * 0x9E3779B97F4A7C15ull));
        kavro_core::json::Kept extra{{"alt", "stone bridge over a river"},
                                     {"sourceUrl", "https://site.example/photo/stone-bridge-" + std::to_string(i)},
                                     {"query", "stone bridge"},
                                     {"hash", hash},
                                     {"vision", boost::json::object{{"keep", i % 5 != 0}, {"score", double(i % 10)}}}};
        candidates[p].push_back({"pic" + std::to_string(i), i % 3 == 0 ? "video" : "image", std::move(extra)});
    }
    for (auto _ : state) {
        const auto pools = kavro_run::timeline::build::part_pools(candidates, parts, 50, "both", true, std::nullopt, 7);
        auto r = kavro_run::timeline::pools::part_pictures(pools, true, {}, 6);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_PicturePoolsThreeHundredCandidates)->Unit(benchmark::kMillisecond);

}  // namespace
