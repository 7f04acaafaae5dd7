// Speed of the word-timing and planning algorithms on inputs the size of a long voiceover.
#include <benchmark/benchmark.h>
#include <kavro_core/text.h>
#include <kavro_voice/chunks.h>
#include <kavro_voice/ctc.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr std::size_t WIDTH = 32;
constexpr std::size_t FRAMES_PER_SECOND = 50;

// Emissions that favour a labelling of `tokens` spread evenly over `frames`, with noise in every column.
std::vector<float> emissions_for(const std::vector<std::uint32_t>& tokens, std::size_t frames, std::mt19937& rng) {
    std::uniform_real_distribution<float> noise(-9.0f, -4.0f);
    std::vector<float> m(frames * WIDTH);
    for (float& v : m) v = noise(rng);
    for (std::size_t t = 0; t < frames; ++t) {
        const std::size_t i = t * tokens.size() / frames;
        const bool gap = (t * 2 * tokens.size() / frames) % 2 == 1;
        m[t * WIDTH + (gap ? 0 : tokens[i])] = -0.05f;
    }
    return m;
}

// `words` words of four to seven letters with a separator (id 4) between them; letter ids 5 to 31.
std::vector<std::uint32_t> transcript_tokens(std::size_t words, std::mt19937& rng) {
    std::uniform_int_distribution<std::uint32_t> letter(5, 31), length(4, 7);
    std::vector<std::uint32_t> out;
    for (std::size_t w = 0; w < words; ++w) {
        if (!out.empty()) out.push_back(4);
        for (std::uint32_t n = length(rng); n > 0; --n) out.push_back(letter(rng));
    }
    return out;
}

// Ten minutes of emissions and a 1,500-word transcript, timed as the word timing of a voiceover does it: in
// 30-second windows, each aligned to its share of the words.
void BM_CtcTenMinutesInWindows(benchmark::State& state) {
    std::mt19937 rng(7);
    constexpr std::size_t WINDOWS = 20, WORDS = 1500 / WINDOWS, FRAMES = 30 * FRAMES_PER_SECOND;
    std::vector<std::vector<std::uint32_t>> tokens;
    std::vector<std::vector<float>> emissions;
    for (std::size_t w = 0; w < WINDOWS; ++w) {
        tokens.push_back(transcript_tokens(WORDS, rng));
        emissions.push_back(emissions_for(tokens.back(), FRAMES, rng));
    }
    for (auto _ : state) {
        for (std::size_t w = 0; w < WINDOWS; ++w)
            benchmark::DoNotOptimize(kavro_voice::ctc::ctc_align(emissions[w], FRAMES, WIDTH, tokens[w], 0, false));
    }
}
BENCHMARK(BM_CtcTenMinutesInWindows)->Unit(benchmark::kMillisecond);

// One alignment at the size the word timing allows at most in one call (frames × states near 100,000,000).
void BM_CtcAtTheWorkLimit(benchmark::State& state) {
    std::mt19937 rng(11);
    const auto tokens = transcript_tokens(140, rng);  // about 920 tokens, 1,841 states
    const std::size_t frames = 100'000'000 / (2 * tokens.size() + 1);
    const auto m = emissions_for(tokens, frames, rng);
    for (auto _ : state) benchmark::DoNotOptimize(kavro_voice::ctc::ctc_align(m, frames, WIDTH, tokens, 0, false));
    state.counters["cells"] = static_cast<double>(frames * (2 * tokens.size() + 1));
}
BENCHMARK(BM_CtcAtTheWorkLimit)->Unit(benchmark::kMillisecond);

// Planning a 10,000-word script cut into clauses.
void BM_PlanTenThousandWords(benchmark::State& state) {
    std::string script;
    std::vector<kavro_run::phrases::ScriptPhrase> phrases;
    std::size_t at = 0;
    for (std::size_t i = 0; i < 10'000 / 8; ++i) {
        std::string clause = "the river runs quickly under old stone bridges";
        clause += i % 3 == 0 ? "." : ",";
        if (!script.empty()) {
            script += ' ';
            ++at;
        }
        kavro_run::phrases::ScriptPhrase p;
        p.index = phrases.size();
        p.text = clause;
        p.char_start = at;
        p.char_end = at + clause.size();
        phrases.push_back(p);
        script += clause;
        at += clause.size();
    }
    for (auto _ : state) benchmark::DoNotOptimize(kavro_voice::chunks::plan_voiceover_chunks(script, phrases, 2400));
}
BENCHMARK(BM_PlanTenThousandWords)->Unit(benchmark::kMillisecond);

}  // namespace
