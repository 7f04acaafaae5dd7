// Speed of the loudness meter and of every effect of the registry. Goals: the meter measures 10 minutes of 48 kHz
// stereo faster than `ffmpeg -af ebur128` does the same file (bench/loudness-vs-ffmpeg.sh runs both side by side);
// every effect runs at least 50 times real time on one core at 48 kHz stereo at the values a user sets (below), the
// common ones (equalisers, compressor, gate, limiter, de-esser, noise) at least 200 times (bench/effects-vs-ffmpeg.sh
// sets the ones ffmpeg also has beside its filters).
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

struct Setting {
    std::string_view param;
    float value;
};

// What a user sets on each row before it does anything worth timing: at the defaults many rows are flat (an
// equaliser with every band at 0 dB, a gain of 0 dB, a width of 100 %) and cost nothing. Rows not listed act at
// their defaults already (reverbs, modulation, restoration) or have nothing to set.
struct UserValues {
    std::string_view id;
    std::vector<Setting> settings;
};

const std::vector<UserValues>& user_values() {
    static const std::vector<UserValues> rows{
        {"parametric_eq",
         {{"b1.on", 1},
          {"b1.freq", 80},
          {"b2.gain", 3},
          {"b3.gain", -2},
          {"b4.gain", -3},
          {"b4.q", 2},
          {"b5.gain", 2},
          {"b6.gain", 3},
          {"b7.gain", 2},
          {"b8.on", 1}}},
        {"simple_eq", {{"low", 3}, {"mid", -2}, {"high", 4}}},
        {"compressor", {{"threshold", -24}, {"ratio", 4}, {"attack", 5}, {"release", 120}, {"makeup", 6}}},
        {"gate", {{"threshold", -35}, {"hold", 30}}},
        {"limiter", {{"input_gain", 6}, {"ceiling", -1}, {"true_peak", 1}}},
        {"delay", {{"time", 375}, {"feedback", 40}}},
        {"reverb", {{"mix", 30}}},
        {"amplify", {{"gain", 4}}},
        {"channel_volume", {{"left", -3}, {"right", 2}}},
        {"balance", {{"balance", 30}}},
        {"denoise", {{"reduction", 18}}},
        {"pitch_shifter", {{"semitones", 3}}},
        {"deesser", {{"threshold", -24}, {"reduction", 10}}},
        {"dereverb", {{"amount", 60}}},
        {"stereo_width", {{"width", 140}}},
        {"parametric_eq_full",
         {{"hp_on", 1},
          {"hp_freq", 60},
          {"low_gain", 3},
          {"b1_gain", -2},
          {"b2_gain", -3},
          {"mid_gain", 2},
          {"b4_gain", 3},
          {"b5_gain", -2},
          {"high_gain", 2},
          {"lp_on", 1},
          {"lp_slope", 1}}},
        {"notch_filter", {{"n1_on", 1}, {"n2_on", 1}, {"n3_on", 1}}},
        {"scientific_filter", {{"type", 1}, {"mode", 1}, {"order", 4}, {"cutoff", 80}}},
        {"fft_filter", {{"p1_gain", -20}, {"p2_gain", -6}, {"p5_gain", 3}, {"p7_gain", 4}}},
        {"dynamics_rack", {{"gate_on", 1}, {"comp_ratio", 3}, {"comp_makeup", 4}, {"lim_on", 1}}},
        {"multiband_compressor", {{"b1_gain", 2}, {"b4_gain", 1}, {"lim_on", 1}}},
        {"analog_delay", {{"spread", 50}}},
        {"multitap_delay", {{"feedback1", 30}}},
        {"channel_mixer", {{"l_from_r", 30}, {"r_from_l", 30}}},
        {"distortion", {{"tone", 8000}}},
        {"mastering",
         {{"eq_low", 2},
          {"eq_mid", -1},
          {"eq_high", 2},
          {"reverb", 10},
          {"exciter", 20},
          {"widener", 120},
          {"loudness", 40}}},
        {"stereo_expander", {{"expand", 150}}},
        {"ambisonics_panner", {{"pan", 30}, {"tilt", 10}}},
    };
    return rows;
}

// A graphic equaliser as a user draws it: no band flat, between -3 and +3 dB.
std::vector<Setting> graphic_curve(std::size_t bands, std::vector<std::string>& names) {
    names.clear();
    names.reserve(bands);
    std::vector<Setting> out;
    for (std::size_t i = 0; i < bands; ++i) {
        names.push_back("b" + std::to_string(i + 1));
        out.push_back({names.back(), (static_cast<float>(i % 4) - 1.5f) * 2});
    }
    return out;
}

// Ten seconds of 48 kHz stereo noise and tone through one registry effect at the values a user sets, in blocks of
// 4096.
void BM_Effect(benchmark::State& state, std::string_view id) {
    const std::size_t n = 48000 * 10;
    const auto left0 = noise_tone(n, 5), right0 = noise_tone(n, 6);
    auto left = left0, right = right0;
    auto fx = effects::find_effect(id)->make(48000, 2);
    std::vector<std::string> names;
    std::vector<Setting> settings;
    if (id.starts_with("graphic_eq_")) {
        settings = graphic_curve(fx->params().size() - 1, names);
    } else {
        for (const UserValues& row : user_values()) {
            if (row.id == id) settings = row.settings;
        }
    }
    for (const Setting& s : settings) {
        if (!fx->set_param(s.param, s.value)) {
            state.SkipWithError(("no parameter " + std::string(s.param)).c_str());
            return;
        }
    }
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
