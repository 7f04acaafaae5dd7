#include "kavro_core/sound/loudness.h"
#include "kavro_core/sound/meter.h"
#include "sound/sound_test_util.h"

#include <gtest/gtest.h>

#include <array>

namespace kavro_core::sound::loudness {
namespace {

using testing::sine;

// A speech-like test voice: a tone whose level moves, so it has peaks well above its average.
Channel voice(double rate, double seconds, double amplitude) {
    Channel x = sine(220, amplitude, rate, static_cast<std::size_t>(rate * seconds));
    for (std::size_t i = 0; i < x.size(); ++i) {
        x[i] *= static_cast<float>(0.55 + 0.45 * std::sin(2 * std::numbers::pi * 3 * static_cast<double>(i) / rate));
    }
    return x;
}

TEST(LoudnessOf, SineAndGates) {
    const double rate = 48000;
    // A 1 kHz sine at -20 dBFS RMS on one channel reads -20 LUFS (the -0.691 offset cancels the K-weighting's
    // gain at 1 kHz).
    const Channel x = sine(1000, std::sqrt(2.0) * 0.1, rate, 96000);
    EXPECT_NEAR(loudness_of({x}, {}, rate, 1), -20.0, 0.02);
    EXPECT_NEAR(loudness_of({x, x}, {}, rate, 1), -16.99, 0.02);  // weights 1: two channels add 3 dB
    EXPECT_NEAR(loudness_of({x}, {}, rate, 2), -20.0 + 6.02, 0.02);
    EXPECT_EQ(loudness_of({Channel(96000, 0.0f)}, {}, rate, 1), -INFINITY);
    EXPECT_EQ(loudness_of({}, {}, rate, 1), -INFINITY);
    // 300 ms is a single block.
    EXPECT_NEAR(loudness_of({Channel(x.begin(), x.begin() + 14400)}, {}, rate, 1), -20.0, 0.05);
}

TEST(TruePeak, FindsPeaksBetweenSamples) {
    const double rate = 48000;
    Channel x(4800);
    for (std::size_t i = 0; i < x.size(); ++i) {
        x[i] = static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * 12000 * i / rate + std::numbers::pi / 4));
    }
    EXPECT_NEAR(true_peak_db({x}), 20 * std::log10(0.5), 0.3);  // the sample peak is 3 dB lower
    EXPECT_EQ(true_peak_db({Channel{0.5f}}), 20 * std::log10(0.5));
    EXPECT_EQ(true_peak_db({Channel(10, 0.0f)}), -INFINITY);
}

TEST(NormalizeLoudness, BringsAQuietVoiceToTargetUnderTheCeiling) {
    const double rate = 48000;
    Channel x = voice(rate, 6, 0.05);
    x[100000] = 0.3f;  // a click the limiter must hold down
    const double before = loudness_of({x}, {}, rate, 1);
    ASSERT_LT(before, -28);
    const Normalized n = normalize_loudness({x}, rate, -16, -1.5);
    ASSERT_TRUE(n.applied);
    EXPECT_NEAR(n.input_lufs, before, 1e-9);
    EXPECT_NEAR(loudness_of(n.channels, {}, rate, 1), n.output_lufs, 0.05);
    EXPECT_NEAR(n.output_lufs, -16, 0.5);
    EXPECT_LE(true_peak_db(n.channels), -1.5 + 0.01);
    EXPECT_EQ(n.channels[0].size(), x.size());
}

TEST(NormalizeLoudness, OnTargetMaterialIsAnExactCopyAndSilenceIsLeftAlone) {
    const double rate = 48000;
    const Channel x = voice(rate, 4, 0.2);
    const double k = loudness_of({x}, {}, rate, 1);
    const Normalized same = normalize_loudness({x}, rate, k + 0.3, 0);
    EXPECT_FALSE(same.applied);
    EXPECT_EQ(same.channels, Channels{x});
    EXPECT_EQ(same.gain_db, 0);
    const Normalized silent = normalize_loudness({Channel(96000, 0.0f)}, rate, -16, -1.5);
    EXPECT_FALSE(silent.applied);
    EXPECT_EQ(silent.input_lufs, -INFINITY);
    // Loud peaks over the ceiling but on target: the search still runs and the peaks come down.
    Channel hot = voice(rate, 4, 0.2);
    hot[50000] = 0.99f;
    const Normalized trimmed = normalize_loudness({hot}, rate, loudness_of({hot}, {}, rate, 1), -6);
    EXPECT_TRUE(trimmed.applied);
    EXPECT_LE(true_peak_db(trimmed.channels), -6 + 0.01);
}

TEST(Programme, StepsAndFigures) {
    const double rate = 48000;
    const Channel x = sine(1000, 0.25, rate, 48000);
    const std::array<std::span<const float>, 2> ch{x, x};
    const meter::Programme p = meter::programme(ch, rate);
    EXPECT_EQ(p.momentary.size(), 10u);
    EXPECT_EQ(p.short_term.size(), 10u);
    EXPECT_LT(p.momentary[0], p.momentary[3]);  // the first values count the missing history as silence
    EXPECT_NEAR(p.momentary[9], p.integrated, 0.05);
    EXPECT_NEAR(p.sample_peak_db, 20 * std::log10(0.25), 0.01);
    EXPECT_NEAR(p.true_peak_db, p.sample_peak_db, 0.05);  // a 1 kHz sine has no peaks between samples
    const meter::Programme none = meter::programme({}, rate);
    EXPECT_TRUE(none.momentary.empty());
    EXPECT_EQ(none.true_peak_db, -INFINITY);

    // Giving up part-way gives nothing; never giving up gives the same figures.
    int asked = 0;
    EXPECT_FALSE(meter::programme_until(ch, rate, [&] { return ++asked > 3; }));
    EXPECT_EQ(asked, 4) << "asked before each step until it gave up";
    const auto whole = meter::programme_until(ch, rate, [] { return false; });
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->momentary, p.momentary);
    EXPECT_EQ(whole->integrated, p.integrated);
}

}  // namespace
}  // namespace kavro_core::sound::loudness
