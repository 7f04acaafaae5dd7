// Speed of the soundtrack mix. Goal: a 10-minute project (voiceover, 20 clip sounds, 2 music tracks ducked
// under speech) mixes at 48 kHz stereo at least 200x real time on 8 cores and 50x on 2. The stage benchmarks
// give the share of each part: preparing clips (speed changes), heard speech with the duck curve, the mix.
#include "kavro_core/sound/mix.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <random>

namespace {

using namespace kavro_core::sound;
using namespace kavro_core::sound::mix;

constexpr std::uint32_t RATE = 48000;
constexpr double SECONDS = 600;

Channel tone(std::size_t n, double freq, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(-0.05f, 0.05f);
    Channel x(n);
    for (std::size_t i = 0; i < n; ++i) {
        x[i] =
            d(rng) + 0.2f * static_cast<float>(std::sin(2 * std::numbers::pi * freq * static_cast<double>(i) / RATE));
    }
    return x;
}

struct Project {
    Channels base;
    std::vector<Range> speech;
    std::vector<ClipMix> clips;
};

// 20 clips of 20 s spread over the timeline (every third at 1.5x, every fourth heard, all with fades, some
// with volume and pan keys) and two music tracks of the whole length, ducked.
Project project(bool with_speed, bool with_heard) {
    const auto n = static_cast<std::size_t>(SECONDS * RATE);
    Project p;
    p.base = {tone(n, 180, 1), tone(n, 180, 2)};
    for (double t = 1; t < SECONDS; t += 6) p.speech.emplace_back(t, t + 3.5);
    for (int k = 0; k < 20; ++k) {
        ClipMix c;
        const auto len = static_cast<std::size_t>(25.0 * RATE);
        c.samples = {tone(len, 300 + 20 * k, 10 + k), tone(len, 310 + 20 * k, 40 + k)};
        c.start = 5 + 29.0 * k;
        c.end = c.start + 20;
        c.offset = 1;
        c.fade_in = 0.5;
        c.fade_out = 1;
        c.volume_db = -3;
        if (with_speed && k % 3 == 0) c.speed = 1.2;
        if (with_heard && k % 4 == 0) c.heard = true;
        if (k % 5 == 0) {
            c.volume_keys = {{c.start, -6}, {c.start + 10, 0}, {c.end, -12}};
            c.volume_eases = {3, 1};
            c.pan_keys = {{c.start, -1}, {c.end, 1}};
        }
        p.clips.push_back(std::move(c));
    }
    for (int m = 0; m < 2; ++m) {
        ClipMix music;
        music.samples = {tone(n, 220 + 110 * m, 90 + m), tone(n, 230 + 110 * m, 95 + m)};
        music.end = SECONDS;
        music.duck = true;
        music.volume_db = -8;
        p.clips.push_back(std::move(music));
    }
    return p;
}

void run(benchmark::State& state, const Project& p) {
    for (auto _ : state) {
        auto out = mix_soundtrack(p.base, RATE, p.speech, p.clips);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["x_realtime"] =
        benchmark::Counter(SECONDS * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_MixSoundtrack10Minutes(benchmark::State& state) { run(state, project(true, true)); }
void BM_MixStage_PlainMix(benchmark::State& state) { run(state, project(false, false)); }
void BM_MixStage_PlusHeardSpeech(benchmark::State& state) { run(state, project(false, true)); }
void BM_MixStage_PlusSpeedChanges(benchmark::State& state) { run(state, project(true, false)); }

BENCHMARK(BM_MixSoundtrack10Minutes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MixStage_PlainMix)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MixStage_PlusHeardSpeech)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MixStage_PlusSpeedChanges)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
