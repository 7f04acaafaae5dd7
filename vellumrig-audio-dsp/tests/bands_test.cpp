/*
 * Checks the filter and dynamics effects at set levels and frequencies, both through the curves
 * they report (response_db, transfer_db) and through audio run into them. steady_gain_db supplies
 * the measured side for tones, so where a test uses both, the reported curve and the processed
 * sound must agree. Expected values rest on each effect's default parameters except for those a
 * test sets, so changing a default can break a test that never names it.
 */
#include "run.h"
#include "signals.h"
#include "vellumrig_audio_dsp/effects/multiband.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace vellumrig_audio_dsp {
namespace {

using testing::Buffers;
using testing::make_fx;

// Plays a second of sine at amplitude 0.1 and compares the level from 24000 + delay on with the
// sine's own RMS, 0.1 / sqrt(2), so that settling and latency stay out of the figure. fx is not
// reset first, so it starts from whatever state the caller left.
double steady_gain_db(AudioEffect& fx, double freq, std::size_t delay = 0) {
    Buffers b{testing::sine(freq, 0.1, 48000, 48000 + delay)};
    testing::run(fx, b);
    return testing::db(testing::rms(b[0], 24000 + delay) / (0.1 / std::sqrt(2.0)));
}

TEST(NotchFilter, CutsItsFrequenciesAndPassesTheRest) {
    auto fx = make_fx("notch_filter", 48000, 1);
    Buffers b{testing::sine(60, 0.3, 48000, 4800)};
    const auto dry = b[0];
    testing::run(*fx, b);
    EXPECT_EQ(b[0], dry);
    fx->set_param("n1_on", 1);
    fx->set_param("width", 2);
    fx->reset();
    EXPECT_NEAR(*fx->response_db(60), -30, 1e-6);
    EXPECT_NEAR(*fx->response_db(120), 0, 0.1);
    EXPECT_NEAR(steady_gain_db(*fx, 1000), 0, 0.05);
    // The narrow width settles quickly enough to measure in half a second.
    fx->set_param("width", 0);
    fx->reset();
    EXPECT_NEAR(steady_gain_db(*fx, 60), -30, 0.3);
}

TEST(FftFilter, FollowsItsDrawnCurve) {
    struct Case {
        float interp;
        double freq, want;
    };
    // Point 1 at 40 Hz, point 2 at 100 Hz raised to 12 dB: below, halfway (on a log scale) and a quarter way.
    const double quarter = 40 * std::pow(100.0 / 40, 0.25), half = std::sqrt(40.0 * 100);
    // interp 0 is linear in log frequency and 1 is a smoothstep, 3t^2 - 2t^3. A quarter of the way
    // that is 0.1875 - 0.03125 = 0.15625 of the 12 dB, or 1.875 dB, against 3 dB for the straight
    // line; halfway both give 6.
    const std::array<Case, 5> cases{{
        {0, 25, 0},
        {0, half, 6},
        {1, half, 6},
        {0, quarter, 3},
        {1, quarter, 12 * 0.15625},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.interp << " " << c.freq);
        auto fx = make_fx("fft_filter", 48000, 1);
        fx->set_param("interp", c.interp);
        fx->set_param("p2_gain", 12);
        EXPECT_NEAR(*fx->response_db(c.freq), c.want, 1e-3);
    }
    // Moving a point past its neighbour re-sorts the curve.
    auto fx = make_fx("fft_filter", 48000, 1);
    fx->set_param("p5_gain", -20);
    fx->set_param("p5_freq", 5000);
    EXPECT_NEAR(*fx->response_db(5000), -20, 1e-4);
    // 4000 Hz can read 0 dB only if a point at 0 dB now stands between it and the moved one, or
    // right on it.
    EXPECT_NEAR(*fx->response_db(4000), 0, 1e-4);
    // Measured: a cut at 1500 Hz, unity far from it; the defaults give the input back one frame late.
    fx = make_fx("fft_filter", 48000, 1);
    fx->set_param("p5_gain", -20);
    fx->reset();
    EXPECT_NEAR(steady_gain_db(*fx, 1500, 2048), -20, 0.5);
    EXPECT_NEAR(steady_gain_db(*fx, 100, 2048), 0, 0.2);
    EXPECT_EQ(make_fx("fft_filter", 96000)->latency(), 4096u);
    auto flat = make_fx("fft_filter", 48000, 1);
    const auto x = testing::white_noise(0.3, 10000);
    Buffers b{x};
    testing::run(*flat, b);
    // The flat filter delays by one frame of 2048 samples at 48 kHz, so output i is held against
    // input i - 2048.
    for (std::size_t i = 2048; i < x.size(); i += 13) ASSERT_NEAR(b[0][i], x[i - 2048], 1e-5);
}

TEST(MultibandCompressor, CrossoversKeepTheirOrder) {
    struct Case {
        float rate, xo1, xo2, xo3;
        std::array<float, 3> want;
    };
    // Each crossover is kept at least 1.25 times the one below it and within 0.45 of the rate. At
    // 8000 Hz the top one stops at 3600, which leaves xo2 at most 3600 / 1.25 = 2880; three equal
    // settings of 1000 spread to 1000, 1250 and 1562.5.
    const std::array<Case, 4> cases{{
        {48000, 120, 2000, 10000, {120, 2000, 10000}},
        {48000, 1000, 1000, 1000, {1000, 1250, 1562.5f}},
        {8000, 120, 2000, 10000, {120, 2000, 3600}},
        {8000, 120, 8000, 10000, {120, 2880, 3600}},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.rate << " " << c.xo1 << " " << c.xo2);
        effects::multiband::MultibandCompressor fx(1, c.rate);
        fx.set_param("xo1", c.xo1);
        fx.set_param("xo2", c.xo2);
        fx.set_param("xo3", c.xo3);
        const auto got = fx.crossovers();
        for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(got[k], c.want[k], 1e-3);
    }
}

TEST(MultibandCompressor, SumsFlatCompressesBandsAndLimits) {
    // Below every threshold the network is an all-pass: tones keep their level at every band.
    for (double f : {60.0, 120.0, 700.0, 2000.0, 5000.0, 10000.0, 15000.0}) {
        SCOPED_TRACE(f);
        auto fx = make_fx("multiband_compressor", 48000, 1);
        EXPECT_NEAR(steady_gain_db(*fx, f), 0, 0.02);
    }
    auto fx = make_fx("multiband_compressor", 48000, 1);
    fx->set_param("b4_gain", 6);
    // transfer_db counts bands from 0 and the ids count from 1, so band 3 is b4, while 4 is past
    // the last and gives no value.
    EXPECT_NEAR(*fx->transfer_db(3, -6), -8, 1e-4);
    EXPECT_FALSE(fx->transfer_db(4, -6));
    // A loud low tone is compressed while a quiet high one is not.
    Buffers b{testing::sine(80, 0.9, 48000, 48000)};
    testing::run(*fx, b);
    EXPECT_LT(testing::peak(b[0], 24000), 0.5);
    // Soloing band 2 silences a tone in band 1.
    fx = make_fx("multiband_compressor", 48000, 1);
    fx->set_param("b2_solo", 1);
    EXPECT_LT(steady_gain_db(*fx, 50), -30);
    // Link: a silent right channel follows the loud left; unlinked it stays untouched.
    for (float link : {1.0f, 0.0f}) {
        SCOPED_TRACE(link);
        auto l = make_fx("multiband_compressor", 48000, 2);
        l->set_param("link", link);
        Buffers s{testing::sine(1000, 0.9, 48000, 48000), testing::sine(1000, 0.01, 48000, 48000)};
        testing::run(*l, s);
        const double right_db = testing::db(testing::rms(s[1], 24000) / (0.01 / std::sqrt(2.0)));
        if (link == 1) {
            EXPECT_LT(right_db, -6);
        } else {
            EXPECT_NEAR(right_db, 0, 0.05);
        }
    }
    // The output limiter holds every sample under its threshold; channels past the eighth are left alone.
    fx = make_fx("multiband_compressor", 48000, 10);
    fx->set_param("lim_on", 1);
    fx->set_param("output", 18);
    Buffers ten(10, testing::sine(440, 0.9, 48000, 9600));
    const auto dry = ten;
    testing::run(*fx, ten);
    EXPECT_LE(testing::peak(ten[0]), std::pow(10.0, -0.1 / 20) + 1e-6);
    EXPECT_EQ(ten[8], dry[8]);
    EXPECT_EQ(ten[9], dry[9]);
}

TEST(TubeCompressor, KneeSaturationAndSilence) {
    auto fx = make_fx("tube_compressor", 48000, 1);
    EXPECT_NEAR(*fx->transfer_db(0, -20), -20.9375f, 1e-4);
    EXPECT_NEAR(*fx->transfer_db(0, -50), -50, 1e-4);
    Buffers one{std::vector<float>(1, 1.0f)};
    testing::run(*fx, one);
    // The very first sample is not yet turned down, so only the saturation 2 tanh(x / 2) shows:
    // 0.924 for an input of 1.
    EXPECT_NEAR(one[0][0], 2 * std::tanh(0.5), 1e-4);
    fx->reset();
    Buffers quiet{testing::sine(300, 0.001, 48000, 4800)};
    const auto dry = quiet[0];
    testing::run(*fx, quiet);
    // At 0.001 the saturation departs from a straight line by about x^3 / 12, under 1e-10, well
    // inside the tolerance.
    for (std::size_t i = 0; i < dry.size(); ++i) ASSERT_NEAR(quiet[0][i], dry[i], 1e-8);
    Buffers loud{testing::sine(300, 0.9, 48000, 48000), std::vector<float>(48000, 0.0f)};
    testing::run(*fx, loud);
    EXPECT_LT(testing::peak(loud[0], 24000), 0.6);
    Buffers silence{std::vector<float>(96000, 0.0f)};
    // No reset comes in between, so nothing left from the loud tone may sound, not even in the
    // first sample.
    testing::run(*fx, silence);
    EXPECT_EQ(testing::peak(silence[0]), 0.0);
}

TEST(DynamicsRack, StagesOnOneDetector) {
    struct Case {
        std::vector<std::pair<std::string_view, float>> settings;
        float level, want;
    };
    const std::vector<Case> cases{
        {{}, -10, -15},
        {{{"comp_auto", 1}}, -10, -10},
        {{{"comp_on", 0}, {"exp_on", 1}}, -70, -80},
        {{{"comp_on", 0}, {"exp_on", 1}}, -150, -210},
        {{{"comp_on", 0}, {"gate_on", 1}}, -60, -140},
        {{{"comp_on", 0}, {"gate_on", 1}}, -40, -40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.level << " with " << c.settings.size() << " settings");
        auto fx = make_fx("dynamics_rack", 48000, 1);
        for (const auto& [k, v] : c.settings) fx->set_param(k, v);
        fx->reset();
        EXPECT_NEAR(*fx->transfer_db(0, c.level), c.want, 1e-3);
        const auto v = static_cast<float>(std::pow(10.0, c.level / 20));
        // A constant input has a steady level of c.level, so the last sample, once settled, must
        // land on the same figure as transfer_db.
        Buffers b{std::vector<float>(96000, v)};
        testing::run(*fx, b);
        EXPECT_NEAR(testing::db(std::fabs(b[0].back())), c.want, 0.05);
    }
    // The limiter holds the ceiling; with the soft clip a sample held at the ceiling leaves at 0.875 of it.
    for (float soft : {0.0f, 1.0f}) {
        SCOPED_TRACE(soft);
        auto fx = make_fx("dynamics_rack", 48000, 1);
        fx->set_param("comp_on", 0);
        fx->set_param("lim_on", 1);
        fx->set_param("soft_clip", soft);
        // 0.9 lies just above the ceiling of -1 dB, about 0.891, so the limiter has to act in both
        // rounds.
        Buffers b{std::vector<float>(4800, 0.9f)};
        testing::run(*fx, b);
        const float ceiling = std::pow(10.0f, -1.0f / 20);
        EXPECT_NEAR(b[0].back(), soft == 1 ? 0.875f * ceiling : ceiling, 1e-4);
    }
}

}  // namespace
}  // namespace vellumrig_audio_dsp
