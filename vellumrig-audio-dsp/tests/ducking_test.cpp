#include "vellumrig_audio_dsp/ducking.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace vellumrig_audio_dsp::ducking {
namespace {

std::vector<float> levels(std::initializer_list<std::pair<int, float>> runs) {
    std::vector<float> out;
    for (auto [count, level] : runs) out.insert(out.end(), static_cast<std::size_t>(count), level);
    return out;
}

TEST(Activity, BridgesGapsThenDropsShortSpans) {
    struct Case {
        const char* name;
        std::vector<float> levels;
        std::vector<Span> want;
    };
    const std::vector<Case> cases = {
        {"20 levels make 0.2 s", levels({{5, -90}, {20, -10}, {5, -90}}), {{0.05, 0.25}}},
        {"19 levels are too short", levels({{5, -90}, {19, -10}, {5, -90}}), {}},
        {"a 0.3 s gap is bridged", levels({{15, -10}, {30, -90}, {15, -10}}), {{0.0, 0.6}}},
        {"a 0.4 s gap is not", levels({{15, -10}, {40, -90}, {15, -10}}), {}},
        {"open at the end", levels({{3, -90}, {30, -10}}), {{0.03, 0.33}}},
        {"at the threshold is not above", levels({{30, -40}}), {}},
        {"silence", levels({{100, -120}}), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto got = activity(c.levels, 0.01f, -40, 0.2f, 0.35f);
        ASSERT_EQ(got.size(), c.want.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i].first, c.want[i].first, 1e-12);
            EXPECT_NEAR(got[i].second, c.want[i].second, 1e-12);
        }
    }
}

TEST(EnvelopeDb, MeasuresTheMeanSquareOverAWindow) {
    const float rate = 48000;
    std::vector<float> a(48000, 0.0f), b(40000, 0.0f);
    for (std::size_t i = 24000; i < 36000; ++i) a[i] = b[i] = (i % 2 ? 0.1f : -0.1f);
    const std::array<std::span<const float>, 2> ch{a, b};
    const auto env = envelope_db(ch, rate, 0.01f, 0.1f);
    ASSERT_EQ(env.size(), 40000u / 480u + 1);  // the shorter channel sets the length
    EXPECT_EQ(env[0], -120.0f);
    EXPECT_NEAR(env[60], -20.0f, 0.01);  // well inside the burst
    EXPECT_NEAR(env[50], -23.0f, 0.1);   // the window half covers the burst
    EXPECT_TRUE(envelope_db({}, rate, 0.01f, 0.1f).empty());
}

TEST(EnvelopeDb, AClickRaisesAboutTenLevelsAndNanCountsAsSilence) {
    std::vector<float> x(48000, 0.0f);
    x[24000] = 1.0f;
    x[10000] = NAN;
    const std::array<std::span<const float>, 1> ch{x};
    const auto env = envelope_db(ch, 48000, 0.01f, 0.1f);
    int raised = 0;
    for (float v : env) {
        ASSERT_FALSE(std::isnan(v));
        raised += v > -120.0f;
    }
    EXPECT_GE(raised, 9);
    EXPECT_LE(raised, 11);
}

}  // namespace
}  // namespace vellumrig_audio_dsp::ducking
