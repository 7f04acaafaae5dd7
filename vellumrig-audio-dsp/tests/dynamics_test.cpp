#include "run.h"
#include "signals.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace vellumrig_audio_dsp {
namespace {

using testing::Buffers;
using testing::make_fx;

// Steady output level in dB of a constant input at `level_db` (a constant has the same peak and RMS level).
double steady_level_db(AudioEffect& fx, double level_db, std::size_t n = 48000) {
    const auto v = static_cast<float>(std::pow(10.0, level_db / 20));
    Buffers b{std::vector<float>(n, v), std::vector<float>(n, 0.0f)};
    testing::run(fx, b);
    return testing::db(b[0].back());
}

TEST(Compressor, StaticCurveAtFiveLevels) {
    struct Case {
        float level, want;
    };
    // Threshold -20 dB, ratio 4, knee 6 dB: below the knee, its lower and upper half, and above it.
    const std::array<Case, 5> cases{{{-40, -40}, {-23, -23}, {-20, -20.5625f}, {-17, -19.25f}, {-6, -16.5f}}};
    for (float detector : {0.0f, 1.0f}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << "detector " << detector << " level " << c.level);
            auto fx = make_fx("compressor");
            fx->set_param("detector", detector);
            EXPECT_NEAR(*fx->transfer_db(0, c.level), c.want, 1e-4);
            EXPECT_NEAR(steady_level_db(*fx, c.level), c.want, 0.01);
        }
    }
    auto fx = make_fx("compressor");
    fx->set_param("makeup", 6);
    EXPECT_NEAR(*fx->transfer_db(0, -6), -10.5f, 1e-4);
    EXPECT_FALSE(fx->transfer_db(1, -6));
    fx->set_param("knee", 0);
    EXPECT_NEAR(*fx->transfer_db(0, -20), -14, 1e-4);
    fx->set_param("ratio", 1);
    fx->set_param("makeup", 0);
    EXPECT_NEAR(steady_level_db(*fx, -3), -3, 1e-4);
}

TEST(Compressor, LinksChannelsAndRampsMakeup) {
    auto fx = make_fx("compressor");
    // A loud left channel sets the gain of a quiet right one.
    Buffers b{testing::sine(1000, 0.9, 48000, 48000), testing::sine(1000, 0.01, 48000, 48000)};
    testing::run(*fx, b);
    EXPECT_NEAR(b[1][47000] / 0.01, b[0][47000] / 0.9, 1e-4);
    EXPECT_LT(testing::peak(b[0], 40000), 0.5);
    // Make-up raised between blocks glides over 20 ms (960 samples).
    fx = make_fx("compressor");
    fx->set_param("threshold", 0);
    fx->set_param("knee", 0);
    fx->reset();
    fx->set_param("makeup", 6);
    Buffers d{std::vector<float>(2000, 0.1f)};
    testing::run(*fx, d, 2000);
    EXPECT_NEAR(d[0][479], 0.1f * (1 + (std::pow(10.0f, 0.3f) - 1) * 0.5f), 1e-4);
    EXPECT_NEAR(d[0][1500], 0.1f * std::pow(10.0f, 0.3f), 1e-5);
}

TEST(Gate, ClosesBelowThresholdAndHolds) {
    struct Case {
        float level, ratio, range, want;
    };
    const std::array<Case, 5> cases{{
        {-30, 10, 60, -30},   // above threshold: open
        {-42, 10, 60, -60},   // 2 dB under: 18 dB more
        {-70, 10, 60, -130},  // the range is the floor
        {-70, 1, 60, -70},    // ratio 1 never attenuates
        {-70, 10, 0, -70},    // nor does range 0
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.level << " " << c.ratio << " " << c.range);
        auto fx = make_fx("gate");
        fx->set_param("ratio", c.ratio);
        fx->set_param("range", c.range);
        EXPECT_NEAR(*fx->transfer_db(0, c.level), c.want, 1e-3);
        EXPECT_NEAR(steady_level_db(*fx, c.level, 96000), c.want, 0.05);
    }
    // Hold: 50 ms (2400 samples) at unity after the level drops, then the release.
    auto fx = make_fx("gate");
    Buffers b{std::vector<float>(24000, 0.5f)};
    for (std::size_t i = 12000; i < 24000; ++i) b[0][i] = 0.001f;
    testing::run(*fx, b);
    EXPECT_FLOAT_EQ(b[0][12000 + 2390], 0.001f);
    EXPECT_LT(b[0][12000 + 2400 + 4800], 0.0005f);
}

TEST(Limiter, BoundsPeaksAfterItsLookahead) {
    for (float rate : {48000.0f, 96000.0f}) {
        SCOPED_TRACE(rate);
        auto fx = make_fx("limiter", rate);
        const std::uint32_t latency = fx->latency();
        EXPECT_EQ(latency, rate == 48000 ? 248u : 488u);
        Buffers b{std::vector<float>(4000, 0.0f), std::vector<float>(4000, 0.0f)};
        b[0][1000] = 1.0f;
        testing::run(*fx, b, 333);
        const float ceiling = std::pow(10.0f, -1.0f / 20);
        EXPECT_NEAR(b[0][1000 + latency], ceiling, 1e-3);
        EXPECT_LE(testing::peak(b[0]), ceiling + 1e-6);
        // The gain falls over the look-ahead before the spike: nothing moves before it in silence, and the
        // right channel stays silent.
        EXPECT_EQ(testing::peak(b[1]), 0.0);
    }
    // A boosted sine never passes the ceiling.
    auto fx = make_fx("limiter");
    fx->set_param("input_gain", 12);
    Buffers s{testing::sine(997, 0.9, 48000, 24000), testing::sine(313, 0.9, 48000, 24000)};
    testing::run(*fx, s);
    for (const auto& c : s) EXPECT_LE(testing::peak(c), std::pow(10.0f, -1.0f / 20) + 1e-6);
}

TEST(Limiter, TruePeakReducesInterSamplePeaksAndSparesExtraChannels) {
    double level[2];
    for (int tp = 0; tp < 2; ++tp) {
        auto fx = make_fx("limiter", 48000, 2);
        fx->set_param("true_peak", static_cast<float>(tp));
        fx->set_param("ceiling", -6);
        Buffers b{testing::sine(12000, 1.0, 48000, 24000, std::numbers::pi / 4), std::vector<float>(24000, 0.0f),
                  testing::sine(12000, 1.0, 48000, 24000)};
        const auto third = b[2];
        testing::run(*fx, b);
        level[tp] = testing::peak(b[0], 12000);
        EXPECT_EQ(b[2], third);
    }
    EXPECT_LT(level[1], level[0] * 0.8);
}

TEST(Dynamics, BlockSizesDoNotChangeTheOutput) {
    for (std::string_view id : {"compressor", "gate", "limiter"}) {
        SCOPED_TRACE(std::string(id));
        const auto x = testing::sine(440, 0.8, 48000, 20000);
        Buffers one{x}, many{x};
        for (std::size_t i = 5000; i < 10000; ++i) one[0][i] = many[0][i] = x[i] * 0.001f;
        auto a = make_fx(id, 48000, 1), b = make_fx(id, 48000, 1);
        testing::run(*a, one, 20000);
        testing::run(*b, many, 77);
        EXPECT_EQ(one, many);
    }
}

}  // namespace
}  // namespace vellumrig_audio_dsp
