/*
 * Feeds impulses, noise bursts and sines through effects built by id, then compares the output
 * with numbers worked out by hand: decay times, echo positions, peak bounds and response curves.
 * The usual path is to create the effect with make_fx, set its parameters, reset it, and let
 * testing::run overwrite a Buffers value that holds one vector per channel. Because processing is
 * in place, tests that compare with the input keep a copy of it. Both reverb tests share
 * measured_rt60, which expects 48 kHz audio.
 */
#include "run.h"
#include "signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace vellumrig_audio_dsp {
namespace {

using testing::Buffers;
using testing::make_fx;

// RT60 from the slope of the energy of an impulse's tail between `t0` and `t1` seconds (100 ms windows).
double measured_rt60(const Buffers& b, std::size_t start, double t0, double t1) {
    // Sums the squares over all channels in the 4800 samples that begin `t` seconds after `start`,
    // as decibels. Nothing checks the end of the buffer, so callers must leave at least 0.1 s of
    // audio after `t1`.
    const auto level = [&](double t) {
        const auto from = start + static_cast<std::size_t>(t * 48000);
        double e = 0;
        for (const auto& c : b) {
            for (std::size_t i = from; i < from + 4800; ++i) e += static_cast<double>(c[i]) * c[i];
        }
        return 10 * std::log10(e);
    };
    // The two levels are subtracted, so the overall gain of the tail cancels out. A fall of 30 dB
    // over 0.5 s is 60 dB per second, which gives an RT60 of 1 s.
    return 60 / ((level(t0) - level(t1)) / (t1 - t0));
}

TEST(ConvolutionReverb, TailsDecayAtTheirRoomsRt60) {
    struct Case {
        float impulse, room;
        double rt60;
    };
    // Medium room, large hall, the hall at half size (the response is compressed in time), and the plate.
    for (const Case c : {Case{1, 100, 0.8}, Case{2, 100, 1.9}, Case{2, 50, 0.95}, Case{4, 100, 1.6}}) {
        SCOPED_TRACE(::testing::Message() << c.impulse << " " << c.room);
        auto fx = make_fx("convolution_reverb", 48000, 2);
        EXPECT_EQ(fx->latency(), 256u);
        fx->set_param("impulse", c.impulse);
        fx->set_param("room_size", c.room);
        fx->set_param("mix", 100);
        fx->reset();
        // Long enough for the last measuring window: for an RT60 of 0.8 s the buffer lasts 1.46 s,
        // while that window ends about 0.68 s after the latency.
        const auto n = static_cast<std::size_t>(48000 * (c.rt60 * 1.2 + 0.5));
        Buffers b{std::vector<float>(n, 0.0f), std::vector<float>(n, 0.0f)};
        b[0][0] = b[1][0] = 1;
        // Blocks of 700 samples do not line up with the 256-sample latency, so block edges fall at
        // changing places within it.
        testing::run(*fx, b, 700);
        // Measured below 300 Hz: the responses also lose their treble over time, by design, on top of the decay.
        for (auto& ch : b) {
            float lp = 0;
            // A one-pole low pass that writes its running state back over the sample. Its corner
            // is about 0.04 * 48000 / 2π = 306 Hz, and the state starts from zero for each
            // channel.
            for (float& v : ch) v = lp += (v - lp) * 0.04f;
        }
        // Counting starts at 256 to skip the latency. The first 0.1 s is left out as well, so the
        // slope comes from the tail and not from the onset.
        EXPECT_NEAR(measured_rt60(b, 256, 0.1, 0.1 + c.rt60 * 0.6), c.rt60, 0.1 * c.rt60);
    }
    // Fully dry, the input comes back 256 samples late.
    auto fx = make_fx("convolution_reverb", 48000, 1);
    fx->set_param("mix", 0);
    fx->reset();
    const auto x = testing::white_noise(0.5, 4000);
    Buffers b{x};
    testing::run(*fx, b, 333);
    // The comparison is exact, not within a tolerance: the dry path may delay the samples but must
    // not change a single bit.
    for (std::size_t i = 256; i < x.size(); ++i) ASSERT_EQ(b[0][i], x[i - 256]) << i;
}

TEST(SurroundReverb, TailDecaysAtItsRt60) {
    for (float decay : {0.8f, 2.0f}) {
        SCOPED_TRACE(decay);
        auto fx = make_fx("surround_reverb", 48000, 2);
        fx->set_param("decay", decay);
        fx->set_param("damping", 0);
        fx->set_param("dry", 0);
        fx->set_param("wet", 100);
        fx->set_param("high_cut", 20000);
        fx->reset();
        const auto n = static_cast<std::size_t>(48000 * (decay + 1.0));
        Buffers b{testing::white_noise(0.5, n), testing::white_noise(0.5, n, 9)};
        float lp[2] = {0, 0};
        for (std::size_t c = 0; c < 2; ++c) {
            for (std::size_t i = 0; i < n; ++i) {
                lp[c] += (b[c][i] - lp[c]) * 0.12f;
                // The input is a 0.1 s noise burst, low-passed at about 0.12 * 48000 / 2π = 917
                // Hz, followed by zeros. With the dry signal off, what sounds after sample 4800 is
                // the tail alone, so the measurement starts there.
                b[c][i] = i < 4800 ? lp[c] : 0.0f;
            }
        }
        testing::run(*fx, b);
        EXPECT_NEAR(measured_rt60(b, 4800, 0.15, 0.15 + decay / 2), decay, 0.1 * decay);
    }
}

TEST(Delays, TapsAndRepeatsComeWhereTheyAreSet) {
    auto multi = make_fx("multitap_delay", 48000, 1);
    Buffers b{std::vector<float>(50000, 0.0f)};
    b[0][0] = 1;
    testing::run(*multi, b, 1111);
    const double taps[] = {-6, -9, -12, -15};
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        // The taps lie 12000 samples (250 ms) apart, each at half its own level: the first expects
        // 0.5 * 10^(-6/20) = 0.251, the last, at sample 48000, 0.089. The buffer's 50000 samples
        // just hold that last tap.
        EXPECT_NEAR(b[0][12000 * (k + 1)], 0.5 * std::pow(10.0, taps[k] / 20), 1e-3);
    }
    // The analog delay's first echo is the clean input at the wet level; later repeats are darker.
    auto analog = make_fx("analog_delay", 48000, 1);
    analog->set_param("feedback", 90);
    analog->reset();
    Buffers a{testing::sine(3000, 0.5, 48000, 4800)};
    // Zeros after the 4800-sample burst keep the input out of the two windows measured below,
    // which then hold echoes alone.
    a[0].resize(48000, 0.0f);
    testing::run(*analog, a);
    EXPECT_NEAR(testing::peak(std::span<const float>(a[0]).subspan(12000, 4800)), 0.2, 0.01);
    // Feedback of 90 % by itself would bring the second echo to 0.2 * 0.9 = 0.18. Staying below
    // that shows the loop also takes treble from the 3 kHz tone.
    EXPECT_LT(testing::peak(std::span<const float>(a[0]).subspan(24000, 4800)), 0.2 * 0.9);
}

TEST(Modulation, DryAtMixZeroAndMovingWhenWet) {
    for (std::string_view id : {"chorus_flanger", "flanger", "phaser"}) {
        SCOPED_TRACE(std::string(id));
        const auto x = testing::sine(500, 0.4, 48000, 48000);
        auto dry = make_fx(id, 48000, 2);
        dry->set_param("mix", 0);
        dry->reset();
        Buffers d{x, x};
        testing::run(*dry, d);
        for (std::size_t i = 0; i < x.size(); i += 7) ASSERT_FLOAT_EQ(d[0][i], x[i]);
        auto wet = make_fx(id, 48000, 2);
        Buffers w{x, x};
        testing::run(*wet, w);
        // The sweep makes the level of the mixed sine move over time.
        double lo = 1e9, hi = 0;
        // A window of 2400 samples holds exactly 25 cycles of the 500 Hz sine, so an unmodulated
        // tone would read the same in each window and any spread comes from the effect. The first
        // 0.1 s is skipped.
        for (std::size_t from = 4800; from + 2400 <= x.size(); from += 2400) {
            const double r = testing::rms(std::span<const float>(w[0]).subspan(from, 2400));
            lo = std::min(lo, r);
            hi = std::max(hi, r);
        }
        EXPECT_GT(testing::db(hi / lo), 0.5);
        EXPECT_NE(w[0], w[1]);  // the channels sweep apart
    }
}

TEST(Distortion, ShapesKeepSilenceAndBoundTheirOutput) {
    for (float curve : {0.0f, 1.0f, 2.0f, 3.0f}) {
        SCOPED_TRACE(curve);
        auto fx = make_fx("distortion", 48000, 1);
        fx->set_param("curve", curve);
        fx->set_param("symmetry", 40);
        fx->set_param("drive", 48);
        fx->reset();
        Buffers s{std::vector<float>(4800, 0.0f)};
        testing::run(*fx, s);
        // Exact zero is required even with the symmetry at 40, so an uneven curve may not leave a
        // constant offset on silence.
        EXPECT_EQ(testing::peak(s[0]), 0.0);
        Buffers b{testing::sine(200, 0.9, 48000, 48000)};
        testing::run(*fx, b);
        EXPECT_LT(testing::peak(b[0], 4800), 2.1);
        EXPECT_GT(testing::rms(b[0], 4800), 0.3);  // driven hard: close to a square wave
    }
    auto guitar = make_fx("guitar_suite", 48000, 2);
    Buffers g{testing::sine(110, 0.5, 48000, 48000), testing::sine(110, 0.5, 48000, 48000)};
    testing::run(*guitar, g);
    EXPECT_EQ(g[0], g[1]);
    EXPECT_LT(testing::peak(g[0], 4800), 1.5);
}

TEST(Mastering, CurvesAndTheMaximiserCeiling) {
    auto fx = make_fx("mastering", 48000, 2);
    EXPECT_NEAR(*fx->response_db(1000), 0, 1e-9);
    fx->set_param("eq_low", 6);
    fx->set_param("output", -2);
    // The curve follows set_param without a reset. At 20 Hz the low boost and the output gain add
    // up, 6 - 2 = 4 dB; at 10 kHz the low band no longer counts and -2 dB remains.
    EXPECT_NEAR(*fx->response_db(20), 4, 0.1);
    EXPECT_NEAR(*fx->response_db(10000), -2, 0.1);
    fx->set_param("loudness", 100);
    fx->set_param("reverb", 50);
    fx->set_param("exciter", 50);
    fx->set_param("output", 0);
    fx->reset();
    Buffers b{testing::sine(200, 0.9, 48000, 48000), testing::sine(300, 0.9, 48000, 48000),
              std::vector<float>(48000, 0.3f)};
    testing::run(*fx, b);
    // 0.96605086 is 10^(-0.3/20), a ceiling of -0.3 dB. The bound covers the whole buffer, start
    // included, with a small allowance for float rounding.
    EXPECT_LE(testing::peak(b[0]), 0.96605086 + 1e-6);
    EXPECT_LE(testing::peak(b[1]), 0.96605086 + 1e-6);
    auto vocal = make_fx("vocal_enhancer", 48000, 1);
    EXPECT_NEAR(*vocal->response_db(250), -3, 0.6);
    vocal->set_param("mode", 2);
    EXPECT_NEAR(*vocal->response_db(1500), -4, 0.6);
}

TEST(Spatial, BinauraliserPannerAndMeter) {
    // A left-only signal reaches the right ear through the far-ear path, later by the interaural delay.
    auto bin = make_fx("binauralizer", 48000, 2);
    Buffers b{std::vector<float>(200, 0.0f), std::vector<float>(200, 0.0f)};
    b[0][10] = 1;
    testing::run(*bin, b);
    std::size_t first_right = 0;
    while (first_right < 200 && b[1][first_right] == 0) ++first_right;
    // Woodworth's formula for a source 30 degrees to the side, with 0.017453292 turning degrees
    // into radians. It gives about 12.5 samples, so the first right-ear sample may lie at 21 to
    // 23. If the right ear stayed silent, the search would stop at 200 and the check would fail.
    const double itd = 48000 * (0.0875 / 343) * (30 * 0.017453292 + std::sin(30 * 0.017453292));
    EXPECT_NEAR(static_cast<double>(first_right) - 10, std::floor(itd), 1.0);
    EXPECT_NE(b[0][10], 0.0f);
    auto pan = make_fx("ambisonics_panner", 48000, 2);
    Buffers p{testing::sine(300, 0.5, 48000, 480), testing::sine(700, 0.5, 48000, 480)};
    const auto dry = p;
    testing::run(*pan, p);
    EXPECT_EQ(p, dry);  // no rotation: the identity exactly
    pan->set_param("pan", 180);
    pan->reset();
    // The buffer still equals `dry` after the identity check, so it serves as the input again. The
    // expected gain below is 1 - 0.3 * 0.866 = 0.74, with 0.866 the cosine of 30 degrees.
    testing::run(*pan, p);
    // Turned round: the sides swap, softer behind by 0.3 of how far back each source lies.
    EXPECT_NEAR(p[0][100], (1 - 0.3 * 0.8660254) * dry[1][100], 1e-5);
    auto meter = make_fx("loudness_meter", 48000, 2);
    Buffers m{testing::sine(997, 0.5, 48000, 4800), testing::sine(997, 0.5, 48000, 4800)};
    const auto m_dry = m;
    testing::run(*meter, m);
    EXPECT_EQ(m, m_dry);
}

}  // namespace
}  // namespace vellumrig_audio_dsp
