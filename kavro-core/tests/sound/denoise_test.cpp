#include "kavro_core/sound/denoise/ai.h"
#include "kavro_core/sound/denoise/hum.h"
#include "kavro_core/sound/denoise/reduce.h"
#include "sound/sound_test_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>

namespace kavro_core::sound::denoise {
namespace {

using testing::sine;

Channel noise_of(double amplitude, std::size_t n, std::uint32_t seed = 3) {
    Channel out(n);
    for (float& v : out) {
        seed = seed * 1664525u + 1013904223u;
        v = static_cast<float>(amplitude * (static_cast<double>(seed >> 8) / 8388608.0 - 1.0));
    }
    return out;
}

Channel plus(Channel a, const Channel& b, double k = 1) {
    for (std::size_t i = 0; i < a.size(); ++i) a[i] += static_cast<float>(k * b[i]);
    return a;
}

TEST(FindHum, NamesTheMainsBaseAndItsHarmonics) {
    const double rate = 48000;
    const std::size_t n = 4 * 48000;
    struct Case {
        const char* what;
        std::vector<std::pair<double, double>> tones;  // frequency, amplitude
        std::optional<hum::Hum> want;
    };
    const std::vector<Case> cases{
        {"60 Hz with two harmonics", {{60, 0.05}, {120, 0.03}, {180, 0.02}}, hum::Hum{{1, 2, 3}, 60}},
        {"50 Hz alone", {{50, 0.05}}, hum::Hum{{1}, 50}},
        {"both bases equally strong", {{50, 0.05}, {60, 0.05}}, std::nullopt},
        {"only the second harmonic", {{100, 0.05}}, std::nullopt},
        {"no hum", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Channel x = noise_of(0.002, n);
        for (const auto& [f, a] : c.tones) x = plus(x, sine(f, a, rate, n));
        EXPECT_EQ(hum::find_hum({x}, rate), c.want);
    }
    EXPECT_FALSE(hum::find_hum({Channel(1000, 0.1f)}, rate));
}

// Speech-like bursts of a tone with pauses, in a steady noise floor.
Channels noisy_speech(double rate, double noise_rms, std::size_t n) {
    const Channel tone = sine(700, 0.2, rate, n);
    Channel x = noise_of(noise_rms * std::sqrt(3.0), n);
    for (std::size_t i = 0; i < n; ++i) {
        if (std::fmod(static_cast<double>(i) / rate, 1.0) < 0.6) x[i] += tone[i];
    }
    return {x};
}

TEST(ReduceNoise, RaisesTheSnrOfSpeechInSteadyNoise) {
    const double rate = 48000;
    const std::size_t n = 4 * 48000;
    Channels x = noisy_speech(rate, 0.01, n);
    const Channels dry = x;
    reduce::reduce_noise(x, std::nullopt, rate, 100);
    // Noise power in the pauses and tone power in the bursts, before and after.
    const auto measure = [&](const Channel& c) {
        double pause = 0, burst = 0;
        std::size_t np = 0, nb = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const double t = std::fmod(static_cast<double>(i) / rate, 1.0);
            if (t > 0.7 && t < 0.95) pause += static_cast<double>(c[i]) * c[i], ++np;
            if (t > 0.1 && t < 0.5) burst += static_cast<double>(c[i]) * c[i], ++nb;
        }
        return 10 * std::log10((burst / static_cast<double>(nb)) / (pause / static_cast<double>(np)));
    };
    const double raised = measure(x[0]) - measure(dry[0]);
    EXPECT_GT(raised, 20);  // 30.6 dB measured at full strength
    // The tone itself keeps its level within 1 dB.
    EXPECT_NEAR(20 * std::log10(testing::rms(x[0], 4800, 24000) / testing::rms(dry[0], 4800, 24000)), 0, 1);
}

TEST(ReduceNoise, GuardsLeaveTheInputAlone) {
    const double rate = 48000;
    const Channels x = noisy_speech(rate, 0.01, 48000);
    for (double s : {0.4, 0.0, -5.0, double(NAN), double(INFINITY)}) {
        SCOPED_TRACE(s);
        Channels y = x;
        reduce::reduce_noise(y, std::nullopt, rate, s);
        EXPECT_EQ(y, x);
    }
    Channels half = x, one = x, big = x, hundred = x;
    reduce::reduce_noise(half, std::nullopt, rate, 0.5);
    reduce::reduce_noise(one, std::nullopt, rate, 1);
    reduce::reduce_noise(big, std::nullopt, rate, 250);
    reduce::reduce_noise(hundred, std::nullopt, rate, 100);
    EXPECT_EQ(half, one);
    EXPECT_EQ(big, hundred);
    Channels silence{Channel(48000, 0.0f), Channel(48000, 0.0f)};
    reduce::reduce_noise(silence, std::nullopt, rate, 100);
    for (const Channel& c : silence) EXPECT_EQ(testing::peak(c), 0.0);
    // Too short for a frame: only the 80 Hz high pass applies.
    Channels short_one{sine(20, 0.5, rate, 1000)};
    reduce::reduce_noise(short_one, std::nullopt, rate, 100);
    EXPECT_LT(testing::rms(short_one[0], 500), 0.2 * testing::rms(sine(20, 0.5, rate, 1000), 500));
}

TEST(ReduceNoiseAi, FallsBackToTheSpectralReducer) {
    const double rate = 48000;
    Channels x = noisy_speech(rate, 0.01, 3 * 48000), y = x;
    Channels untouched = x;
    EXPECT_FALSE(ai::remove_noise(untouched, rate, 100));
    EXPECT_EQ(untouched, x);
    EXPECT_TRUE(ai::remove_noise(untouched, rate, 0));
    EXPECT_TRUE(ai::remove_noise(untouched, rate, NAN));
    ai::reduce_noise_ai(x, std::nullopt, rate, 80);
    reduce::reduce_noise(y, std::nullopt, rate, 80);
    EXPECT_EQ(x, y);
}

}  // namespace
}  // namespace kavro_core::sound::denoise
