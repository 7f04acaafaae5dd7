// Speed of the loudness meter and the equalisers. Goal: the meter measures 10 minutes of 48 kHz stereo faster
// than `ffmpeg -af ebur128` does the same file (bench/loudness-vs-ffmpeg.sh runs both side by side).
#include "vellumrig_audio_dsp/effects/registry.h"
#include "vellumrig_audio_dsp/loudness.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <numbers>
#include <random>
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

}  // namespace
