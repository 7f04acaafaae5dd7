#include "run.h"
#include "signals.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>

namespace vellumrig_audio_dsp {
namespace {

using testing::Buffers;
using testing::make_fx;

std::vector<float> hum(double base, int harmonics, double amplitude, std::size_t n, double rate = 48000) {
    std::vector<float> out(n, 0.0f);
    for (int h = 1; h <= harmonics; ++h) {
        const auto s = testing::sine(base * h, amplitude / h, rate, n, 0.3 * h);
        for (std::size_t i = 0; i < n; ++i) out[i] += s[i];
    }
    return out;
}

// Power of the part of x[from, to) that is a sine of `freq` (least squares on sine and cosine), and of the rest.
std::pair<double, double> tone_and_rest(const std::vector<float>& x, double freq, std::size_t from, std::size_t to) {
    double ss = 0, sc = 0, cc = 0, xs = 0, xc = 0, xx = 0;
    for (std::size_t i = from; i < to; ++i) {
        const double t = 2 * std::numbers::pi * freq * static_cast<double>(i) / 48000;
        const double s = std::sin(t), c = std::cos(t);
        ss += s * s, sc += s * c, cc += c * c, xs += x[i] * s, xc += x[i] * c, xx += static_cast<double>(x[i]) * x[i];
    }
    const double det = ss * cc - sc * sc;
    const double a = (xs * cc - xc * sc) / det, b = (xc * ss - xs * sc) / det;
    const double tone = a * xs + b * xc;
    return {tone, xx - tone};
}

TEST(DeHum, TakesMainsHumAndItsHarmonicsDown) {
    struct Case {
        float frequency;
        double base;
    };
    for (const Case c : {Case{0, 50}, Case{1, 60}}) {
        SCOPED_TRACE(c.base);
        auto fx = make_fx("dehum", 48000, 1);
        fx->set_param("frequency", c.frequency);
        fx->reset();
        Buffers b{hum(c.base, 5, 0.3, 3 * 48000)};
        const auto dry = b[0];
        testing::run(*fx, b);
        EXPECT_LT(testing::db(testing::rms(b[0], 2 * 48000) / testing::rms(dry, 2 * 48000)), -30);
        // A tone between the harmonics passes.
        auto tone_fx = make_fx("dehum", 48000, 1);
        tone_fx->set_param("frequency", c.frequency);
        tone_fx->reset();
        Buffers t{testing::sine(1000, 0.3, 48000, 48000)};
        testing::run(*tone_fx, t);
        EXPECT_NEAR(testing::db(testing::rms(t[0], 24000) / 0.3 * std::sqrt(2.0)), 0, 0.05);
    }
    // Amount 0 gives the input back exactly; a rate of 1000 Hz keeps only harmonics below 450 Hz.
    auto fx = make_fx("dehum", 48000, 1);
    fx->set_param("amount", 0);
    fx->reset();
    Buffers b{hum(50, 5, 0.3, 4800)};
    const auto dry = b[0];
    testing::run(*fx, b);
    EXPECT_EQ(b[0], dry);
    auto low = make_fx("dehum", 1000, 1);
    low->set_param("harmonics", 10);
    low->reset();
    Buffers l{testing::sine(450, 0.3, 1000, 3000)};
    testing::run(*low, l);
    EXPECT_NEAR(testing::db(testing::rms(l[0], 2000) / (0.3 / std::sqrt(2.0))), 0, 0.5);
}

TEST(DeNoise, GatesSteadyNoiseAndRaisesTheSnrOfANewTone) {
    for (float rate : {48000.0f, 96000.0f, 192000.0f}) {
        EXPECT_EQ(make_fx("denoise", rate)->latency(), rate == 48000 ? 2048u : rate == 96000 ? 4096u : 8192u);
    }
    auto fx = make_fx("denoise", 48000, 1);
    // A steady tone is its own noise floor: it settles at the floor (-12 dB at the defaults).
    Buffers steady{testing::sine(1000, 0.1, 48000, 3 * 48000)};
    testing::run(*fx, steady);
    // Silence for one frame, apart from the spread of the first frames' gains (60 dB under the input).
    EXPECT_LT(testing::rms(std::span<const float>(steady[0]).first(2048)), 0.1 * 1e-3);
    EXPECT_NEAR(testing::db(testing::rms(steady[0], 2 * 48000) / (0.1 / std::sqrt(2.0))), -12, 0.2);
    // Stationary noise is pulled down too (its bins open only on their larger swings).
    fx->reset();
    Buffers noise{testing::pink_noise(0.05, 4 * 48000)};
    const auto dry_noise = noise[0];
    testing::run(*fx, noise);
    EXPECT_LT(testing::db(testing::rms(noise[0], 3 * 48000) / testing::rms(dry_noise, 3 * 48000 - 2048)), -8);
    // A tone that starts once the noise floor is learned passes while the noise stays gated.
    fx->reset();
    const std::size_t n = 4 * 48000, onset = 5 * 48000 / 2;
    Buffers mixed{testing::pink_noise(0.05, n)};
    const auto tone = testing::sine(1000, 0.05, 48000, n);
    for (std::size_t i = onset; i < n; ++i) mixed[0][i] += tone[i];
    const auto dry = mixed[0];
    testing::run(*fx, mixed);
    const std::size_t from = onset + 4800, to = n - 2048;
    std::vector<float> out(mixed[0].begin() + 2048, mixed[0].end());
    const auto [tone_in, rest_in] = tone_and_rest(dry, 1000, from, to);
    const auto [tone_out, rest_out] = tone_and_rest(out, 1000, from, to);
    const double gain_db = 10 * std::log10((tone_out / rest_out) / (tone_in / rest_in));
    EXPECT_GT(gain_db, 6.0);  // 7.8 dB measured
    // With no reduction the input comes back delayed by one frame.
    auto flat = make_fx("denoise", 48000, 1);
    flat->set_param("reduction", 0);
    Buffers f{dry};
    testing::run(*flat, f);
    for (std::size_t i = 5000; i < n; i += 101) ASSERT_NEAR(f[0][i], dry[i - 2048], 1e-4) << i;
}

TEST(ClickRemover, RebuildsShortClicksAndLeavesLongEvents) {
    auto fx = make_fx("click_remover", 44100, 2);
    EXPECT_EQ(fx->latency(), 640u);
    const std::size_t n = 20000;
    const auto clean = testing::sine(440, 0.4, 48000, n);
    Buffers b{clean, std::vector<float>(n, 0.0f)};
    for (std::size_t at : {3000u, 7123u, 11111u, 15000u}) {
        b[0][at] += 0.6f;
        b[0][at + 1] -= 0.4f;
    }
    // A long burst is not a click.
    for (std::size_t i = 17000; i < 17100; ++i) b[0][i] += 0.3f * ((i % 2) ? 1.0f : -1.0f);
    const auto damaged = b[0];
    testing::run(*fx, b, 700);
    for (std::size_t at : {3000u, 7123u, 11111u, 15000u}) {
        SCOPED_TRACE(at);
        for (std::size_t i = at - 3; i < at + 4; ++i) EXPECT_NEAR(b[0][i + 640], clean[i], 0.02) << i;
    }
    EXPECT_NEAR(b[0][17050 + 640], damaged[17050], 1e-6);
    EXPECT_EQ(testing::peak(b[1]), 0.0);
    for (std::size_t i = 0; i < 640; ++i) ASSERT_EQ(b[0][i], 0.0f);
}

}  // namespace
}  // namespace vellumrig_audio_dsp
