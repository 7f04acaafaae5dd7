/*
 * Checks the sound building blocks on short synthetic signals whose right answer can be worked out
 * by hand: constants, ramps, clicks and sines. Exact comparisons cover the pass-through and edge
 * cases. Filtering, stretching and pitch shifting are instead measured by level or frequency, away
 * from the ends of the signal.
 */
#include "kavro_core/sound/dsp.h"
#include "kavro_core/sound/stretch.h"
#include "sound/sound_test_util.h"

#include <gtest/gtest.h>

namespace kavro_core::sound {
namespace {

using testing::sine;

TEST(SoundBlocks, BlendLevelAndLimit) {
    const Channel dry(100, 1.0f), wet(60, 3.0f);
    // The result is as long as the shorter input, and (1 + 3) / 2 = 2. Amount 0 returns all 100
    // dry samples, and 1.5 acts as 1.
    EXPECT_EQ(dsp::blended(dry, wet, 0.5), Channel(60, 2.0f));
    EXPECT_EQ(dsp::blended(dry, wet, 0), dry);
    EXPECT_EQ(dsp::blended(dry, wet, 1.5), wet);

    // A silent signal has no level to scale from, so it must stay silent at its own length.
    EXPECT_EQ(dsp::levelled(Channel(10, 0.0f), dry), Channel(10, 0.0f));
    const Channel quiet(50, 0.1f);
    EXPECT_FLOAT_EQ(dsp::levelled(quiet, Channel(50, 1.0f))[0], 0.4f);  // raised by 4 at most
    EXPECT_FLOAT_EQ(dsp::levelled(Channel(50, 2.0f), Channel(50, 1.0f))[7], 1.0f);

    EXPECT_EQ(dsp::limited(Channel{0.99f, -0.5f}), (Channel{0.99f, -0.5f}));
    // The whole channel is scaled by one factor, here 0.99 / 1.98 = 0.5, so the quiet sample
    // halves too.
    EXPECT_EQ(dsp::limited(Channel{1.98f, -0.5f}), (Channel{0.99f, -0.25f}));
    // A NaN sample must not hide the real peak of 2.0.
    const Channel with_nan = dsp::limited(Channel{2.0f, NAN});
    EXPECT_FLOAT_EQ(with_nan[0], 0.99f);
}

// A filter's -3 dB point: one pass of the Butterworth section is 3 dB down at its frequency; two passes 6 dB.
TEST(SoundBlocks, FilterCornerIsThreeDecibelsDown) {
    const double rate = 48000;
    struct Case {
        dsp::Pass pass;
        unsigned passes;
        double corner, probe, want_db;
    };
    // Each second-order pass falls 40 dB per decade, so two passes a decade below the corner give
    // -80. The 30 kHz corner lies above half the rate and is held at 0.45 × 48000 = 21600 Hz,
    // hence that probe.
    const Case cases[] = {
        {dsp::Pass::Low, 1, 1000, 1000, -3.01}, {dsp::Pass::High, 1, 1000, 1000, -3.01},
        {dsp::Pass::Low, 2, 1000, 1000, -6.02}, {dsp::Pass::Low, 1, 1000, 100, 0.0},
        {dsp::Pass::High, 2, 1000, 100, -80.0}, {dsp::Pass::Low, 1, 30000, 21600, -3.01},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.probe);
        const Channel x = sine(c.probe, 0.5, rate, 48000);
        const Channel y = dsp::filtered(x, c.pass, c.passes, c.corner, rate);
        // Only the second half is measured, once the filter has settled.
        EXPECT_NEAR(20 * std::log10(testing::rms(y, 24000) / testing::rms(x, 24000)), c.want_db, 0.15);
    }
    EXPECT_EQ(dsp::filtered(Channel{1, 2, 3}, dsp::Pass::Low, 0, 100, rate), (Channel{1, 2, 3}));
    EXPECT_TRUE(dsp::filtered({}, dsp::Pass::Low, 2, 100, rate).empty());
}

TEST(SoundBlocks, DelayAndReverb) {
    Channel x(20);
    for (std::size_t i = 0; i < x.size(); ++i) x[i] = static_cast<float>(i + 1);
    const Channel d = dsp::delayed(x, [](std::size_t) { return 10.0; });
    for (std::size_t i = 0; i < 10; ++i) EXPECT_EQ(d[i], 0.0f);
    for (std::size_t i = 10; i < 20; ++i) EXPECT_EQ(d[i], x[i - 10]);
    // A fractional delay interpolates: halfway between x[4] = 5 and x[5] = 6.
    EXPECT_FLOAT_EQ(dsp::delayed(x, [](std::size_t) { return 0.5; })[5], 5.5f);
    EXPECT_EQ(dsp::delayed(x, [](std::size_t) { return NAN; })[3], 0.0f);

    EXPECT_TRUE(dsp::reverb({}, 48000, 0.8, 1, 0.5).empty());
    Channel click(48000, 0.0f);
    click[0] = 1;
    const Channel r = dsp::reverb(click, 48000, 0.8, 1.0, 0.5);
    ASSERT_EQ(r.size(), click.size());
    EXPECT_GT(testing::rms(r, 4800, 9600), 1e-4);                               // still ringing 100 ms later
    EXPECT_EQ(dsp::reverb(click, 48000, 0.8, 1e-9, 0.5).size(), click.size());  // combs shorter than a sample
}

// Time stretching keeps the pitch within a few cents and the length exactly.
TEST(Stretch, KeepsPitchAndLength) {
    const double rate = 48000;
    for (double ratio : {0.5, 0.8, 1.25, 2.0}) {
        SCOPED_TRACE(ratio);
        const Channels in{sine(440, 0.5, rate, 96000)};
        const auto target = static_cast<std::size_t>(96000 / ratio);
        const Channels out = stretch::stretched(in, target, ratio, rate);
        ASSERT_EQ(out.size(), 1u);
        ASSERT_EQ(out[0].size(), target);
        // Skips 0.1 s at each end, where windows are incomplete.
        EXPECT_NEAR(testing::cents(testing::frequency(out[0], rate, 4800, target - 4800), 440), 0, 5);
        EXPECT_NEAR(testing::rms(out[0], 4800, target - 4800), 0.5 / std::sqrt(2.0), 0.05);
    }
    EXPECT_TRUE(stretch::stretched({}, 100, 1, rate).empty());
    // A zero target keeps the channel count but empties each channel.
    EXPECT_EQ(stretch::stretched({Channel(100, 0.1f)}, 0, 1, rate), Channels{Channel{}});
    EXPECT_EQ(stretch::stretched({Channel(100, 0.1f)}, 50, NAN, 400)[0].size(), 50u);
}

TEST(Pitch, ShiftsPitchKeepingTheDuration) {
    const double rate = 48000;
    const Channels in{sine(440, 0.5, rate, 48000), sine(440, 0.5, rate, 48000)};
    for (double semitones : {12.0, -5.5, 7.0}) {
        SCOPED_TRACE(semitones);
        const Channels out = dsp::pitched(in, semitones, rate);
        ASSERT_EQ(out.size(), 2u);
        ASSERT_EQ(out[1].size(), 48000u);
        // Twelve semitones double the frequency: 440 Hz becomes 880 Hz.
        const double want = 440 * std::exp2(semitones / 12);
        EXPECT_NEAR(testing::cents(testing::frequency(out[0], rate, 4800, 40000), want), 0, 8);
    }
    EXPECT_EQ(dsp::pitched(in, 0, rate), in);
}

}  // namespace
}  // namespace kavro_core::sound
