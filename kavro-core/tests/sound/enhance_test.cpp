#include "kavro_core/sound/enhance.h"
#include "kavro_core/sound/loudness.h"
#include "sound/sound_test_util.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kavro_core::sound::enhance {
namespace {

using testing::rms;
using testing::sine;

double db(double ratio) { return 20 * std::log10(ratio); }

// The steady level change of a sine through `f`, measured over its second half.
template <typename F>
double gain_db_at(double freq, double rate, F f) {
    const std::size_t n = static_cast<std::size_t>(rate);
    const Channel x = sine(freq, 0.25, rate, n);
    return db(rms(f(x), n / 2) / rms(x, n / 2));
}

TEST(Peaked, GivesItsGainAtTheCentreAndNoneFarAway) {
    struct Case {
        double centre, q, gain, rate, probe, want_db;
    };
    const std::vector<Case> cases{
        {300, 1, -3, 48000, 300, -3},     {3500, 0.9, 3.5, 48000, 3500, 3.5},
        {11000, 0.7, 2, 48000, 11000, 2}, {11000, 0.7, 2, 16000, 7200, 2},  // the centre is held at 0.45 × rate
        {300, 1, -3, 48000, 12000, 0},    {3500, 0.9, 3.5, 48000, 40, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.centre << " Hz at " << c.rate << ", probed at " << c.probe);
        EXPECT_NEAR(
            gain_db_at(c.probe, c.rate, [&](const Channel& x) { return peaked(x, c.centre, c.q, c.gain, c.rate); }),
            c.want_db, 0.05);
    }
    const Channel x = sine(100, 0.5, 48000, 1000);
    EXPECT_EQ(peaked(x, 300, 1, 1e-7, 48000), x);
}

TEST(DeEssed, PullsDownTheSibilanceBandOnly) {
    const double rate = 48000;
    // A tone inside the band is taken down, by more with a larger amount but never by more than the amount (a
    // pure band tone is held at 0.5 / its band share, about 1.2 dB at 7 kHz);
    // speech-range tones pass untouched.
    const auto cut = [&](double f, double amount) {
        return -gain_db_at(f, rate, [&](const Channel& x) { return de_essed(x, rate, amount); });
    };
    for (const double amount : {0.5, 1.0, 6.0}) {
        SCOPED_TRACE(amount);
        EXPECT_GT(cut(7000, amount), std::min(0.3 * amount, 1.0));
        EXPECT_LE(cut(7000, amount), amount);
        EXPECT_NEAR(cut(500, amount), 0, 0.01);
    }
    EXPECT_GT(cut(7000, 6), cut(7000, 0.5) + 0.5);
    // Below 20 kHz or with no amount: untouched.
    const Channel s = sine(7000, 0.25, 16000, 4000), t = sine(7000, 0.25, rate, 4000);
    EXPECT_EQ(de_essed(s, 16000, 6), s);
    EXPECT_EQ(de_essed(t, rate, 0), t);
}

TEST(Compressed, HoldsTheStaticCurveAboveTheThreshold) {
    const double rate = 48000, threshold = 0.05011872336272722;
    for (const double level : {0.01, 0.05, 0.1, 0.3, 0.9}) {
        for (const double ratio : {1.5, 3.5}) {
            SCOPED_TRACE(::testing::Message() << level << " at ratio " << ratio);
            const Channel y = compressed(Channel(48000, static_cast<float>(level)), threshold, ratio, rate);
            const double want = level > threshold ? threshold * std::pow(level / threshold, 1 / ratio) : level;
            EXPECT_NEAR(y.back(), want, 1e-5);
        }
    }
}

TEST(EnhanceVoice, StrengthZeroCopiesAndFullStrengthMeetsTheLoudnessTarget) {
    const double rate = 48000;
    // A voice-like mix: a low hum of rumble, a fundamental with harmonics and some sibilance.
    Channel v = sine(40, 0.05, rate, 3 * 48000);
    for (const auto& [f, a] : {std::pair{180.0, 0.2}, {360.0, 0.1}, {2500.0, 0.05}, {7000.0, 0.04}}) {
        const Channel t = sine(f, a, rate, v.size());
        for (std::size_t i = 0; i < v.size(); ++i) v[i] += t[i];
    }
    const Channels x{v, v};
    EXPECT_EQ(enhance_voice(x, std::nullopt, rate, 0), x);
    EXPECT_EQ(enhance_voice(x, std::nullopt, rate, NAN), x);
    EXPECT_TRUE(enhance_voice({}, std::nullopt, rate, 100).empty());

    for (const double strength : {50.0, 100.0, 400.0}) {
        SCOPED_TRACE(strength);
        const Channels y = enhance_voice(x, std::nullopt, rate, strength);
        ASSERT_EQ(y.size(), 2u);
        ASSERT_EQ(y[0].size(), v.size());
        EXPECT_NEAR(loudness::loudness_of(y, {}, rate, 1), -16, 0.6);
        EXPECT_LE(testing::peak(y[0]), 0.99);
        // The rumble below the high pass is gone relative to the voice.
        const auto band = [&](const Channel& c, double f) {
            double re = 0, im = 0;
            for (std::size_t i = v.size() / 2; i < v.size(); ++i) {
                const double p = 2 * std::numbers::pi * f * static_cast<double>(i) / rate;
                re += c[i] * std::cos(p), im += c[i] * std::sin(p);
            }
            return std::hypot(re, im);
        };
        EXPECT_LT(db(band(y[0], 40) / band(y[0], 180)) - db(band(v, 40) / band(v, 180)), -10);
    }
}

}  // namespace
}  // namespace kavro_core::sound::enhance
