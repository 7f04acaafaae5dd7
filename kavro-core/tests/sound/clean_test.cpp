#include "kavro_core/sound/clean.h"

#include "support/json_text.h"

#include <gtest/gtest.h>

using kavro_core::sound::clean::CleanKind;

TEST(CleanKind, KnowsTheTwelveKeysExactly) {
    const char* keys[] = {"eq",    "graphicEq", "lowCut",  "highCut",    "denoise", "dehum",
                          "deess", "dereverb",  "declick", "compressor", "gate",    "limiter"};
    for (std::size_t i = 0; i < std::size(keys); ++i) {
        SCOPED_TRACE(keys[i]);
        auto kind = CleanKind::of(keys[i]);
        ASSERT_TRUE(kind.has_value());
        EXPECT_EQ(static_cast<std::size_t>(kind->value), i);
    }
    EXPECT_EQ(CleanKind::of("graphicEq"), CleanKind{CleanKind::GraphicEq});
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
    EXPECT_EQ(eq[3].step, 10);
    EXPECT_EQ(eq[1].step, 1);  // 1000 Hz at most: grid 1
    EXPECT_EQ(eq[4].default_value, 0.7);
    const auto geq = clean_settings(CleanKind{CleanKind::GraphicEq});
    ASSERT_EQ(geq.size(), 11u);
    EXPECT_EQ(geq[0].label, "31.5 Hz");
    EXPECT_EQ(geq[0].default_value, -4);
    EXPECT_EQ(geq[8].default_value, 2);
    EXPECT_EQ(geq[10].key, "gain");
    EXPECT_EQ(clean_setting_of(CleanKind{CleanKind::Eq}, {}, "high"), 3);
    EXPECT_EQ(clean_setting_of(CleanKind{CleanKind::Eq}, {{"high", -1}}, "high"), -1);
    EXPECT_EQ(clean_setting_of(CleanKind{CleanKind::Eq}, {}, "nope"), 0);
}

TEST(CleanParams, ClampsSnapsAndKeepsUnbuiltStepsSettings) {
    EXPECT_EQ(clean_params(CleanKind{CleanKind::Eq}, parsed(R"({"mid_q": 4.26, "other": 1, "low": 99})")),
              (Params{{"low", 24}, {"mid_q", 4.3}}));
    EXPECT_FALSE(clean_params(CleanKind{CleanKind::Eq}, parsed(R"({})")));
    EXPECT_FALSE(clean_params(CleanKind{CleanKind::Eq}, parsed(R"([1])")));
    EXPECT_FALSE(clean_params(CleanKind{CleanKind::Eq}, parsed(R"({"low": "loud"})")));
    // The compressor is not built yet: its stored settings are kept as they are, not lost.
    EXPECT_EQ(clean_params(CleanKind{CleanKind::Compressor}, parsed(R"({"ratio": 4.26, "x": "y"})")),
              (Params{{"ratio", 4.26}}));
}

TEST(ApplyClean, StrengthBlendsAndUnbuiltStepsPassThrough) {
    const double rate = 48000;
    Channel x(4800);
    for (std::size_t i = 0; i < x.size(); ++i) x[i] = static_cast<float>(0.3 * std::sin(i * 0.3));
    const Channels in{x, x};
    const CleanKind eq{CleanKind::Eq};
    EXPECT_EQ(apply_clean(in, eq, std::nullopt, rate, 0), in);
    EXPECT_EQ(apply_clean(in, CleanKind{CleanKind::Compressor}, std::nullopt, rate, 100), in);
    const Channels full = apply_clean(in, eq, std::nullopt, rate, 100);
    const Channels half = apply_clean(in, eq, std::nullopt, rate, 50);
    ASSERT_EQ(full[0].size(), x.size());
    EXPECT_NE(full, in);
    for (std::size_t i = 0; i < x.size(); i += 37) ASSERT_NEAR(half[0][i], (full[0][i] + x[i]) / 2, 1e-6);
    // Non-finite input samples come out as 0 and never spread through the filter.
    Channels bad = in;
    bad[0][10] = NAN;
    bad[1][20] = INFINITY;
    const Channels cleaned = apply_clean(bad, eq, std::nullopt, rate, 100);
    for (const Channel& c : cleaned) {
        for (float v : c) ASSERT_TRUE(std::isfinite(v));
    }
    EXPECT_NEAR(cleaned[0][3000], full[0][3000], 0.05);
}

}  // namespace
}  // namespace kavro_core::sound::clean
