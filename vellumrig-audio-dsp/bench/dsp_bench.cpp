// Speed of the loudness meter and of every effect of the registry. Goals: the meter measures 10 minutes of 48 kHz
// stereo faster than `ffmpeg -af ebur128` does the same file (bench/loudness-vs-ffmpeg.sh runs both side by side);
// every effect runs at least 50 times real time on one core at 48 kHz stereo, the common ones (equalisers,
// compressor, gate, limiter, de-esser, noise) at least 200 times (bench/effects-vs-ffmpeg.sh sets the ones ffmpeg
// also has beside its filters).
#include "vellumrig_audio_dsp/effects/registry.h"
#include "vellumrig_audio_dsp/loudness.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace vellumrig_audio_dsp;

std::vector<float> noise_tone(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(-0.1f, 0.1f);
    std::vector<float> x(n);
    for (std::size_t i = 0; i < n; ++i) {
        x[i] =
            d(rng) + 0.3f * static_cast<float>(std::sin(2 * std::numbers::pi * 440 * static_cast<double>(i) / 48000));
    }
    return x;
}

void BM_LoudnessMeter10Minutes(benchmark::State& state) {
    const std::size_t n = 48000 * 600;
    const auto left = noise_tone(n, 1), right = noise_tone(n, 2);
    for (auto _ : state) {
        loudness::LoudnessMeter m(2, 48000);
        for (std::size_t at = 0; at < n; at += 4096) {
            const std::size_t len = std::min<std::size_t>(4096, n - at);
            const std::array<std::span<const float>, 2> ch{std::span(left).subspan(at, len),
                                                           std::span(right).subspan(at, len)};
            m.process(ch);
        }
        benchmark::DoNotOptimize(m.integrated());
        benchmark::DoNotOptimize(m.loudness_range());
    }
    state.counters["x_realtime"] =
        benchmark::Counter(600.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LoudnessMeter10Minutes)->Unit(benchmark::kMillisecond);

void BM_Equalizer(benchmark::State& state, const char* id) {
    const std::size_t n = 48000 * 10;
    auto left = noise_tone(n, 3), right = noise_tone(n, 4);
    auto fx = effects::find_effect(id)->make(48000, 2);
    for (const ParamSpec& p : fx->params()) {
        if (p.unit == Unit::Db) fx->set_param(p.id, 3);
    }
    fx->reset();
    for (auto _ : state) {
        for (std::size_t at = 0; at < n; at += 4096) {
            const std::size_t len = std::min<std::size_t>(4096, n - at);
            const std::array<std::span<float>, 2> ch{std::span(left).subspan(at, len),
                                                     std::span(right).subspan(at, len)};
            fx->process(ch);
        }
    }
    state.counters["x_realtime"] =
        benchmark::Counter(10.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK_CAPTURE(BM_Equalizer, simple, "simple_eq")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Equalizer, graphic10, "graphic_eq_10")->Unit(benchmark::kMillisecond);

// Ten seconds of 48 kHz stereo noise and tone through one registry effect at its defaults, in blocks of 4096.
void BM_Effect(benchmark::State& state, std::string_view id) {
    const std::size_t n = 48000 * 10;
    const auto left0 = noise_tone(n, 5), right0 = noise_tone(n, 6);
    auto left = left0, right = right0;
    auto fx = effects::find_effect(id)->make(48000, 2);
    fx->reset();
    for (auto _ : state) {
        state.PauseTiming();
        left = left0;
        right = right0;
        state.ResumeTiming();
        for (std::size_t at = 0; at < n; at += 4096) {
            const std::size_t len = std::min<std::size_t>(4096, n - at);
            const std::array<std::span<float>, 2> ch{std::span(left).subspan(at, len),
                                                     std::span(right).subspan(at, len)};
            fx->process(ch);
        }
        benchmark::DoNotOptimize(left.data());
    }
    state.counters["x_realtime"] =
        benchmark::Counter(10.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

const int REGISTER_EFFECTS = [] {
    for (const effects::EffectEntry& e : effects::registry()) {
        benchmark::RegisterBenchmark(("BM_Effect/" + std::string(e.id)).c_str(), BM_Effect, e.id)
            ->Unit(benchmark::kMillisecond);
    }
    return 0;
}();

}  // namespace
