// Planning the cuts of a ten-minute voiceover: 1,500 words over 600 s, in 150 line parts of ten words.
// Goal: the timeline planning of such a script stays under 100 ms.
#include <benchmark/benchmark.h>
#include <kavro_run/timeline/build.h>
#include <kavro_run/timeline/cuts.h>
#include <kavro_run/timeline/pools.h>

#include <kavro_core/json.h>

#include <boost/json.hpp>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Times the timeline planning on made-up scripts of 150 line parts: first the cutting into slots
// alone, then the picture pools alone, then run_timeline as a whole. The inputs come from index
// arithmetic before each timing loop, so every iteration plans identical data. The modulo steps
// mix in the harder cases, such as long parts, rejected pictures and near-duplicates. The last
// benchmark takes its input from ten_minute_script and also reports what kind of cuts came out.
void BM_PlanPartCutsTenMinutes(benchmark::State& state) {
    std::vector<kavro_run::timeline::Word> words;
    for (int i = 0; i < 1500; ++i) {
        // At 0.4 s a word, 1,500 words fill 600 s: the last one starts at 599.6 and ends at 599.9,
        // inside the duration passed to the planning.
        const double t = i * 0.4;
        // Every twentieth word runs long, so that some pieces need cuts inside them.
        words.push_back({"word" + std::to_string(i), t, t + (i % 20 == 0 ? 0.38 : 0.3), false});
    }
    std::vector<kavro_run::parts::LinePart> parts;
    for (std::uint64_t p = 0; p < 150; ++p) {
        kavro_run::parts::LinePart part;
        // Three parts share a phrase, so parts 0 to 2 belong to phrase 0 and part 149 to phrase
        // 49.
        part.phrase_index = p / 3;
        part.kind = p % 4 == 0 ? "idea" : "thing";
        // Word ranges are half-open: part 1 holds words 10 to 19. Part 7 takes words 70 to 99,
        // about 12 s, and so overlaps parts 8 and 9. The last long part, 147, ends at exactly
        // 1500.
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
        // Pictures i and i + 150 go to the same part, so each part gets two candidates.
        const std::size_t p = i % 150;
        parts[p].text = "the old stone bridge " + std::to_string(p);
        // Sixteen hex digits and the closing zero byte.
        char hash[17];
        // The product wraps at 64 bits, and as the multiplier is odd, no two pictures share a
        // hash. Smaller values are padded with zeros to keep the length at sixteen.
        std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(i * 0x9E3779B97F4A7C15ull));
        kavro_core::json::Kept extra{{"alt", "stone bridge over a river"},
                                     {"sourceUrl", "https://site.example/photo/stone-bridge-" + std::to_string(i)},
                                     {"query", "stone bridge"},
                                     {"hash", hash},
                                     {"vision", boost::json::object{{"keep", i % 5 != 0}, {"score", double(i % 10)}}}};
        // 150 divides by both 3 and 5, so the two pictures of a part share their kind and their
        // keep flag. Part 5 holds pictures 5 and 155, both with keep false, so such parts have no
        // kept candidate of their own.
        candidates[p].push_back({"pic" + std::to_string(i), i % 3 == 0 ? "video" : "image", std::move(extra)});
    }
    for (auto _ : state) {
        // Both steps are timed together, since part_pictures takes the pools that part_pools has
        // just made.
        const auto pools = kavro_run::timeline::build::part_pools(candidates, parts, 50, "both", true, std::nullopt, 7);
        auto r = kavro_run::timeline::pools::part_pictures(pools, true, {}, 6);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_PicturePoolsThreeHundredCandidates)->Unit(benchmark::kMillisecond);

// The whole planning of a ten-minute script: 1,500 words in 50 phrases and 150 line parts, 300 candidate pictures
// with verdicts (a third of them clips, some cut from web videos, near-duplicates among them) and 20 topic pictures.
// Goal: under 100 ms.
kavro_run::timeline::build::TimelineInput ten_minute_script() {
    kavro_run::timeline::build::TimelineInput in;
    for (int i = 0; i < 1500; ++i) {
        const double t = i * 0.4;
        in.words.push_back({"word" + std::to_string(i), t, t + (i % 20 == 0 ? 0.38 : 0.3), false});
    }
    // Even lines end in a full stop and odd ones in a comma, so lines both with and without a
    // sentence end occur.
    for (int p = 0; p < 50; ++p) in.phrases.push_back("Line " + std::to_string(p) + (p % 2 ? "," : "."));
    const char* subjects[] = {"stone bridge", "river boat", "old market", "city wall", "desert road"};
    in.candidates.resize(150);
    for (std::uint64_t p = 0; p < 150; ++p) {
        kavro_run::parts::LinePart part;
        part.phrase_index = p / 3;
        // The topic test comes first: part 20 divides by 10 and by 4 and becomes a topic, while
        // part 8 becomes an idea.
        part.kind = p % 10 == 0 ? "topic" : p % 4 == 0 ? "idea" : "thing";
        part.word_start = p * 10;
        part.word_end = p % 7 == 0 ? std::min<std::uint64_t>(p * 10 + 30, 1500) : p * 10 + 10;
        part.text = std::string("the ") + subjects[p % 5] + " " + std::to_string(p);
        part.brief.queries = {subjects[p % 5], "", ""};
        in.parts.push_back(std::move(part));
    }
    for (std::size_t i = 0; i < 300; ++i) {
        const bool clip = i % 3 == 0;
        // Every tenth picture is a near-duplicate of the one before it (its hash one bit apart).
        const unsigned long long h = (i - (i % 10 == 9 ? 1 : 0)) * 0x9E3779B97F4A7C15ull ^ (i % 10 == 9 ? 1 : 0);
        char hash[17];
        // For picture 9, h is picture 8's value with the lowest bit flipped, so the two texts
        // differ in the last digit only.
        std::snprintf(hash, sizeof hash, "%016llx", h);
        // The tier and the keep flag below both follow i % 4 and must agree: only remainder 3 is a
        // reject, and only there is keep false.
        const char* tier = i % 4 == 0 ? "strong" : i % 4 == 3 ? "reject" : "usable";
        // Multiples of 15 are also multiples of 3, so every web video picture is a clip. Three in
        // a row share one video: pictures 0, 15 and 30 all point to v0.
        kavro_core::json::Kept extra{
            {"alt", std::string(subjects[i % 5]) + " at dusk"},
            {"sourceUrl", i % 15 == 0 ? "https://www.youtube.com/watch?v=v" + std::to_string(i / 45)
                                      : "https://site.example/photo/" + std::to_string(i)},
            {"source", i % 15 == 0 ? "youtube" : "pexels"},
            {"hash", hash},
            {"vision", boost::json::object{{"keep", i % 4 != 3}, {"score", double(i % 10)}, {"tier", tier}}}};
        if (clip) {
            // Lengths run from 8 to 77 s, so the last check frame, at 7 s, lies inside even the
            // shortest clip.
            kavro_core::json::set(extra, "durationSeconds", 8.0 + double(i % 70));
            kavro_core::json::set(extra, "checkFrameTimes", boost::json::array{1.0, 4.0, 7.0});
        }
        // 150 leaves 2 when divided by 4, so a part never gets two rejects: part 3 holds picture
        // 3, a reject, and picture 153, which is usable.
        in.candidates[i % 150].push_back({"pic" + std::to_string(i), clip ? "video" : "image", std::move(extra)});
    }
    for (int i = 0; i < 20; ++i)
        in.topic_pictures.push_back({"topic" + std::to_string(i), i % 2 ? "video" : "image",
                                     kavro_core::json::Kept{{"alt", "ancient city"}, {"durationSeconds", 30}}});
    in.with_verdicts = true;
    in.mix = "both";
    in.duration = 600;
    in.min_cut = 1.5;
    in.max_cut = 4;
    in.seed = 7;
    return in;
}

void BM_WholePlanningTenMinutes(benchmark::State& state) {
    const auto in = ten_minute_script();
    std::size_t cuts = 0, weak = 0, bare = 0;
    for (auto _ : state) {
        auto built =
            kavro_run::timeline::build::run_timeline(in, kavro_run::timeline::build::Transition{"fade", 0.5}, false);
        // The counts are taken inside the timed loop, so their passes over the cuts are part of
        // the measured time.
        cuts = built.cuts.size();
        weak = static_cast<std::size_t>(
            std::count_if(built.cuts.begin(), built.cuts.end(), [](const auto& c) { return c.weak == true; }));
        bare = static_cast<std::size_t>(
            std::count_if(built.cuts.begin(), built.cuts.end(), [](const auto& c) { return !c.visual; }));
        benchmark::DoNotOptimize(built);
    }
    // The counters show the last iteration's plan, so a speed-up that comes from fewer cuts or
    // more cuts without a picture can be seen.
    state.counters["cuts"] = static_cast<double>(cuts);
    state.counters["weak"] = static_cast<double>(weak);
    state.counters["without_picture"] = static_cast<double>(bare);
}
BENCHMARK(BM_WholePlanningTenMinutes)->Unit(benchmark::kMillisecond);

}  // namespace
