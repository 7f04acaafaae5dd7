/*
 * Checks the clean steps from their keys and settings to their effect on samples. Stored settings
 * are first reduced to known keys on the kind's grid, and apply_clean then blends the processed
 * sound with the input by strength. The sound tests use signals built in code, so no recording is
 * needed and each run sees the same samples.
 */
#include "kavro_core/sound/clean.h"

#include "support/json_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using kavro_core::sound::clean::CleanKind;

TEST(CleanKind, KnowsTheTwelveKeysExactly) {
    const char* keys[] = {"eq",    "graphicEq", "lowCut",  "highCut",    "denoise", "dehum",
                          "deess", "dereverb",  "declick", "compressor", "gate",    "limiter"};
    // The position in this list must equal the enumerator's number, since a later test turns the
    // indexes 0 to CLEAN_KIND_COUNT − 1 straight into kinds. Reordering the enumerators fails here
    // first.
    for (std::size_t i = 0; i < std::size(keys); ++i) {
        SCOPED_TRACE(keys[i]);
        auto kind = CleanKind::of(keys[i]);
        ASSERT_TRUE(kind.has_value());
        EXPECT_EQ(static_cast<std::size_t>(kind->value), i);
    }
    EXPECT_EQ(CleanKind::of("graphicEq"), CleanKind{CleanKind::GraphicEq});
    // Matching is exact: case counts, and so does a trailing space.
    for (const char* other : {"GraphicEq", "graphiceq", "", "reverb", "eq "}) {
        EXPECT_FALSE(CleanKind::of(other).has_value()) << other;
    }
}

namespace kavro_core::sound::clean {
namespace {

using kavro_test::parsed;

TEST(CleanSettings, EqualisersOfferTheirParametersWithTheProgramsDefaults) {
    const auto eq = clean_settings(CleanKind{CleanKind::Eq});
    ASSERT_EQ(eq.size(), 8u);
    EXPECT_EQ(eq[0].key, "low");
    EXPECT_EQ(eq[0].default_value, -2);
    EXPECT_EQ(eq[0].unit, "dB");
    EXPECT_EQ(eq[0].step, 0.5);
    EXPECT_EQ(eq[3].key, "mid_freq");
    // The grid of a frequency setting depends on its range: this one moves in tens, the one at
    // index 1 in ones.
    EXPECT_EQ(eq[3].step, 10);
    EXPECT_EQ(eq[1].step, 1);  // 1000 Hz at most: grid 1
    EXPECT_EQ(eq[4].default_value, 0.7);
    const auto geq = clean_settings(CleanKind{CleanKind::GraphicEq});
    ASSERT_EQ(geq.size(), 11u);
    EXPECT_EQ(geq[0].label, "31.5 Hz");
    EXPECT_EQ(geq[0].default_value, -4);
    EXPECT_EQ(geq[8].default_value, 2);
    // The overall gain comes after the bands, so a band's index doesn't depend on it.
    EXPECT_EQ(geq[10].key, "gain");
    // A value given by the caller wins over the default, here −1 over 3, and an unknown key reads
    // as 0 rather than failing.
    EXPECT_EQ(clean_setting_of(CleanKind{CleanKind::Eq}, {}, "high"), 3);
    EXPECT_EQ(clean_setting_of(CleanKind{CleanKind::Eq}, {{"high", -1}}, "high"), -1);
    EXPECT_EQ(clean_setting_of(CleanKind{CleanKind::Eq}, {}, "nope"), 0);
}

TEST(CleanParams, ClampsAndSnapsToTheStepsGrid) {
    // The result follows the order of the kind's settings, so low comes before mid_q although the
    // input has them the other way round. 4.26 snaps to 4.3, and 99 stops at 24.
    EXPECT_EQ(clean_params(CleanKind{CleanKind::Eq}, parsed(R"({"mid_q": 4.26, "other": 1, "low": 99})")),
              (Params{{"low", 24}, {"mid_q", 4.3}}));
    // When no usable setting remains the answer is no list, not an empty one, whether the input is
    // empty, of the wrong type or holds text for a number.
    EXPECT_FALSE(clean_params(CleanKind{CleanKind::Eq}, parsed(R"({})")));
    EXPECT_FALSE(clean_params(CleanKind{CleanKind::Eq}, parsed(R"([1])")));
    EXPECT_FALSE(clean_params(CleanKind{CleanKind::Eq}, parsed(R"({"low": "loud"})")));
    // The compressor's stored settings are snapped to its grid like every built step's; unknown keys go.
    EXPECT_EQ(clean_params(CleanKind{CleanKind::Compressor}, parsed(R"({"ratio": 4.26, "x": "y"})")),
              (Params{{"ratio", 4.3}}));
}

TEST(ApplyClean, StrengthBlendsAndNonFiniteInputStaysOut) {
    const double rate = 48000;
    Channel x(4800);
    for (std::size_t i = 0; i < x.size(); ++i) x[i] = static_cast<float>(0.3 * std::sin(i * 0.3));
    const Channels in{x, x};
    const CleanKind eq{CleanKind::Eq};
    // Strength 0 must hand the input back bit for bit.
    EXPECT_EQ(apply_clean(in, eq, std::nullopt, rate, 0), in);
    const Channels full = apply_clean(in, eq, std::nullopt, rate, 100);
    const Channels half = apply_clean(in, eq, std::nullopt, rate, 50);
    ASSERT_EQ(full[0].size(), x.size());
    EXPECT_NE(full, in);
    // Half strength is the mean of the dry and the fully processed sample, which also shows that
    // the two stay aligned in time.
    for (std::size_t i = 0; i < x.size(); i += 37) ASSERT_NEAR(half[0][i], (full[0][i] + x[i]) / 2, 1e-6);
    // Non-finite input samples come out as 0 and never spread through the filter.
    Channels bad = in;
    // The bad samples sit in different channels, so each channel has to deal with its own.
    bad[0][10] = NAN;
    bad[1][20] = INFINITY;
    const Channels cleaned = apply_clean(bad, eq, std::nullopt, rate, 100);
    for (const Channel& c : cleaned) {
        for (float v : c) ASSERT_TRUE(std::isfinite(v));
    }
    // By sample 3000 the disturbance at sample 10 has died away, and the output is close to that
    // of the undamaged input again.
    EXPECT_NEAR(cleaned[0][3000], full[0][3000], 0.05);
}

// A take with everything the clean steps work on: a voice of two partials in syllables with gaps, sibilance, mains
// hum, a noise floor, clicks and peaks near full scale.
Channels dirty_take(double rate) {
    const auto n = static_cast<std::size_t>(rate * 3);
    Channel x(n);
    // A fixed seed gives the same noise on every run.
    std::uint32_t seed = 5;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / rate;
        const bool syllable = std::fmod(t, 0.5) < 0.3;
        // The hiss fills the last 0.08 s of each 0.3 s syllable, and 0.2 s without voice follows.
        const bool ess = std::fmod(t, 0.5) > 0.22 && std::fmod(t, 0.5) < 0.3;
        seed = seed * 1664525u + 1013904223u;
        // The top 24 bits of the seed, divided by 2^23 and lowered by 1, lie from −1 to just under
        // 1, so the noise stays within ±0.003.
        const double noise = (static_cast<double>(seed >> 8) / 8388608.0 - 1) * 0.003;
        double v =
            noise + 0.02 * std::sin(2 * std::numbers::pi * 50 * t) + 0.01 * std::sin(2 * std::numbers::pi * 150 * t);
        if (syllable)
            v += 0.6 * std::sin(2 * std::numbers::pi * 220 * t) + 0.3 * std::sin(2 * std::numbers::pi * 1800 * t);
        if (ess) v += 0.2 * std::sin(2 * std::numbers::pi * 7000 * t);
        x[i] = static_cast<float>(v);
    }
    // Each click is a single raised sample; at 48 kHz they fall at 20000, 51000, 82000 and 113000.
    for (std::size_t at = 20000; at < n; at += 31000) x[at] += 0.5f;
    Channel right = x;
    // The right channel is a quieter copy, so the two channels aren't interchangeable.
    for (float& v : right) v *= 0.8f;
    return {x, right};
}

TEST(ApplyClean, EveryStepChangesTheSound) {
    const double rate = 48000;
    const Channels in = dirty_take(rate);
    double in_power = 0;
    for (float v : in[0]) in_power += static_cast<double>(v) * v;
    for (std::size_t k = 0; k < CLEAN_KIND_COUNT; ++k) {
        const CleanKind kind{static_cast<CleanKind::Value>(k)};
        SCOPED_TRACE(std::string(kind.key()));
        const Channels out = apply_clean(in, kind, std::nullopt, rate, 100);
        ASSERT_EQ(out.size(), 2u);
        ASSERT_EQ(out[0].size(), in[0].size());
        double diff = 0;
        for (std::size_t i = 0; i < in[0].size(); ++i) {
            ASSERT_TRUE(std::isfinite(out[0][i]));
            // Sums the power of the difference from the input in the left channel. −60 dB means a
            // change of at least a millionth of the input's power.
            diff += std::pow(static_cast<double>(out[0][i]) - in[0][i], 2);
        }
        // Far above rounding (about -140 dB here): a step that passed the sound through would give nothing.
        EXPECT_GT(10 * std::log10(diff / in_power), -60);
    }
}

}  // namespace
}  // namespace kavro_core::sound::clean
