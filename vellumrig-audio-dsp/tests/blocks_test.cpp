/*
 * Tests the signal-processing building blocks on their own: biquads, FFT, short-time transform,
 * oversampler, delay line and smoother. Expected values come from closed forms, a directly summed
 * transform or a slower path through the same code, not from stored output. Some comparisons are
 * exact and others have a tolerance, and the exact ones fix behaviour such as clamping, flushing
 * to zero and the order of additions.
 */
#include "signals.h"
#include "vellumrig_audio_dsp/biquad.h"
#include "vellumrig_audio_dsp/effects/stft.h"
#include "vellumrig_audio_dsp/effects/util.h"
#include "vellumrig_audio_dsp/fft.h"
#include "vellumrig_audio_dsp/lib.h"
#include "vellumrig_audio_dsp/oversample.h"
#include "vellumrig_audio_dsp/smooth.h"

#include <gtest/gtest.h>

#include <complex>
#include <random>

namespace vellumrig_audio_dsp {
namespace {

using biquad::Coeffs;
using testing::sine;

TEST(CoeffsDesign, ClampsFrequencyAndQ) {
    // The ceiling is 0.49 of the rate: 0.49 * 48000 = 23520.
    EXPECT_EQ(Coeffs::design(biquad::LOW_PASS, 48000, 30000, 0.7, 0),
              Coeffs::design(biquad::LOW_PASS, 48000, 23520, 0.7, 0));
    EXPECT_EQ(Coeffs::design(biquad::HIGH_PASS, 48000, 0, 0.7, 0), Coeffs::design(biquad::HIGH_PASS, 48000, 1, 0.7, 0));
    EXPECT_EQ(Coeffs::design(biquad::PEAKING, 48000, 1000, 0, 6),
              Coeffs::design(biquad::PEAKING, 48000, 1000, 0.001, 6));
    EXPECT_EQ(Coeffs::design(biquad::PEAKING, 48000, 1000, NAN, 6),
              Coeffs::design(biquad::PEAKING, 48000, 1000, 0.001, 6));
}

TEST(CoeffsDesign, KindsHaveTheirDefiningGains) {
    const double rate = 48000, f = 1000;
    for (std::uint8_t kind : {biquad::PEAKING, biquad::BAND_GAIN}) {
        const Coeffs c = Coeffs::design(kind, rate, f, 2, 0);
        // At 0 dB the numerator equals the denominator, so the filter passes its input unchanged.
        EXPECT_DOUBLE_EQ(c.b0, 1);
        EXPECT_DOUBLE_EQ(c.b1, c.a1);
        EXPECT_DOUBLE_EQ(c.b2, c.a2);
    }
    EXPECT_LT(Coeffs::design(biquad::NOTCH, rate, f, 2, 0).magnitude_db(f, rate), -100);
    EXPECT_NEAR(Coeffs::design(biquad::BAND_PASS, rate, f, 2, 0).magnitude_db(f, rate), 0, 1e-9);
    for (double probe : {20.0, 1000.0, 15000.0}) {
        EXPECT_NEAR(Coeffs::design(biquad::ALL_PASS, rate, f, 2, 0).magnitude_db(probe, rate), 0, 1e-9);
    }
    EXPECT_NEAR(Coeffs::design(biquad::PEAKING, rate, f, 1, 9).magnitude_db(f, rate), 9, 1e-9);
    EXPECT_NEAR(Coeffs::design(biquad::BAND_GAIN, rate, f, 1, -12).magnitude_db(f, rate), -12, 1e-9);
    EXPECT_NEAR(Coeffs::design(biquad::LOW_PASS, rate, f, M_SQRT1_2, 0).magnitude_db(f, rate), -3.01, 0.01);
}

// A low-pass section run over sines: -3 dB at its corner, as designed, and no denormals after silence.
TEST(Biquad, RunsTheDesignedFilter) {
    const double rate = 48000;
    const Coeffs c = Coeffs::design(biquad::LOW_PASS, rate, 2000, M_SQRT1_2, 0);
    for (auto [freq, want_db] : {std::pair{2000.0, -3.01}, std::pair{200.0, 0.0}}) {
        biquad::Biquad s;
        auto x = sine(freq, 0.5, rate, 48000);
        for (float& v : x) v = static_cast<float>(s.step(c, v));
        EXPECT_NEAR(testing::db(testing::rms(x, 24000) / (0.5 / std::sqrt(2.0))), want_db, 0.05);
    }
    // Starts from nonzero states and feeds zeros; they must end at exactly 0, where an unflushed
    // decay could stick at denormal values.
    biquad::Biquad s{1e-3, 1e-3};
    for (int i = 0; i < 200000; ++i) s.step(c, 0);
    EXPECT_EQ(s.s1, 0);
    EXPECT_EQ(s.s2, 0);
}

TEST(Fft, MatchesTheDiscreteTransformAndInvertsUnscaled) {
    for (std::size_t n : {2u, 8u, 2048u}) {
        SCOPED_TRACE(n);
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> d(-1, 1);
        // The three extra values of 9 show whether run writes past n.
        std::vector<float> re(n + 3, 9.0f), im(n + 3, 9.0f);
        for (std::size_t i = 0; i < n; ++i) re[i] = d(rng), im[i] = d(rng);
        const auto in_re = re, in_im = im;
        fft::Fft f(n);
        f.run(re, im, false);
        // For n above 2, bins 1 and n - 1 tell the sign of the exponent: a transform turning the
        // wrong way would swap them.
        for (std::size_t k : {std::size_t{0}, std::size_t{1}, n - 1}) {
            std::complex<double> sum;
            for (std::size_t j = 0; j < n; ++j) {
                sum += std::complex<double>(in_re[j], in_im[j]) *
                       std::polar(1.0, -2 * std::numbers::pi * static_cast<double>(j * k) / static_cast<double>(n));
            }
            EXPECT_NEAR(re[k], sum.real(), 1e-3 * std::sqrt(n));
            EXPECT_NEAR(im[k], sum.imag(), 1e-3 * std::sqrt(n));
        }
        f.run(re, im, true);
        for (std::size_t i = 0; i < n; ++i) {
            ASSERT_NEAR(re[i], in_re[i] * static_cast<float>(n), 1e-3 * n);
            ASSERT_NEAR(im[i], in_im[i] * static_cast<float>(n), 1e-3 * n);
        }
        EXPECT_EQ(re[n], 9.0f);  // values past n are not touched
    }
}

TEST(FftDeathTest, RefusesSizesThatAreNotPowersOfTwo) {
    EXPECT_DEATH(fft::Fft(3), "FFT size must be a power of two");
    // 1 is a power of two but is refused as well, since the smallest size is 2.
    EXPECT_DEATH(fft::Fft(1), "FFT size must be a power of two");
}

TEST(Spectral, RootWindowSquaresToPeriodicHann) {
    effects::stft::Spectral sp(2048, true);
    EXPECT_EQ(sp.window[0], 0.0f);
    EXPECT_FLOAT_EQ(sp.window[1024], 1.0f);
    for (std::size_t i = 0; i < 2048; i += 97) {
        EXPECT_NEAR(sp.window[i] * sp.window[i], 0.5 - 0.5 * std::cos(2 * std::numbers::pi * i / 2048.0), 1e-6);
    }
    EXPECT_EQ(effects::stft::frame_size(48000), 2048u);
    EXPECT_EQ(effects::stft::frame_size(96000), 4096u);
    EXPECT_EQ(effects::stft::frame_size(192000), 8192u);
}

// An unchanged spectrum at hop N/4 with the root window comes back as the input, N samples late.
TEST(StftChannel, UnchangedSpectrumIsADelayOfN) {
    const std::size_t n = 2048, hop = n / 4;
    effects::stft::Spectral sp(n, true);
    effects::stft::StftChannel ch(n);
    const auto x = sine(440, 0.5, 48000, 4 * n);
    std::vector<float> y(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
        // The scale undoes two gains: the unscaled inverse gives n times the input, and the
        // squared root window, a Hann, sums to 2 over the four frames that overlap at hop n / 4.
        // Together that is 2n.
        y[i] = ch.push(sp, hop, 1.0f / (2 * n), x[i], [](auto&, auto&) {});
    }
    // The first samples lack some of their overlapping frames, so the check starts at 2n.
    for (std::size_t i = 2 * n; i < x.size(); ++i) ASSERT_NEAR(y[i], x[i - n], 1e-4);
}

TEST(PolyphaseBank, PhasesSumToOneAndHoldAConstant) {
    // A factor of 0 is taken as 1, so the bank still has its 16 taps.
    for (std::uint32_t factor : {0u, 1u, 4u}) {
        SCOPED_TRACE(factor);
        oversample::PolyphaseBank bank(factor);
        ASSERT_EQ(bank.taps.size(), 16u * std::max(factor, 1u));
        for (std::uint32_t p = 0; p < bank.factor; ++p) {
            float sum = 0;
            for (int k = 0; k < 16; ++k) sum += bank.taps[16 * p + k];
            EXPECT_NEAR(sum, 1, 1e-6);
        }
        oversample::Interpolator ip;
        float last = 0;
        for (int i = 0; i < 16; ++i) last = ip.peak(bank, 1.0f);
        EXPECT_NEAR(last, 1, 1e-5);
    }
}

// A full-scale sine at a quarter of the rate sampled at 45 degrees reads 0.707 per sample; 4x interpolation
// recovers its true peak of 1.
TEST(Interpolator, FindsPeaksBetweenSamples) {
    oversample::PolyphaseBank bank(4);
    oversample::Interpolator ip;
    float best = 0;
    const auto x = sine(12000, 1.0, 48000, 400, std::numbers::pi / 4);
    for (float v : x) best = std::max(best, ip.peak(bank, v));
    EXPECT_NEAR(testing::peak(x), 0.7071, 1e-3);
    // With a factor of 4 the interpolated points lie 0.125, 0.375, 0.625 and 0.875 of the way
    // between samples, while the crest lies at 0.5. The nearest is 0.125 of a sample off, 11.25
    // degrees of this sine, and reads cos(11.25 degrees) = 0.981, just inside the tolerance.
    EXPECT_NEAR(best, 1.0, 0.02);
}

// Peaks worked out for a run at once are those of pushing each sample in turn, and leave the history as it does.
TEST(Interpolator, PeaksOfARunAreThoseOfOneAtATime) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> d(-1, 1);
    for (std::uint32_t factor : {1u, 2u, 3u, 4u}) {
        const oversample::PolyphaseBank bank(factor);
        oversample::Interpolator one, run;
        std::vector<float> scratch(700 + 15);
        // Lengths under, at and past the groups of four and the 16 samples of history; 5 after 600
        // also checks the history the long run left. Factors 2 and 4 take the block path, 1 and 3
        // the single-sample one.
        for (std::size_t len : {1u, 3u, 4u, 17u, 600u, 5u}) {
            SCOPED_TRACE(std::to_string(factor) + "x, a run of " + std::to_string(len));
            std::vector<float> x(len), want(len), got(len);
            for (float& v : x) v = d(rng);
            for (std::size_t i = 0; i < len; ++i) want[i] = one.peak(bank, x[i]);
            run.peaks(bank, x.data(), len, got.data(), scratch.data());
            // Equal to the last bit, so both paths must add the taps in the same order.
            EXPECT_EQ(got, want);
        }
    }
}

TEST(DelayLine, ReadsWholeAndFractionalDelays) {
    effects::util::DelayLine line(10);
    for (float v : {1.0f, 2.0f, 3.0f, 4.0f}) line.write(v);
    EXPECT_EQ(line.read(0), 4.0f);
    // Delay 0 is the newest value, 4, so 1.5 falls midway between 3 and 2.
    EXPECT_EQ(line.read(1.5f), 2.5f);
    // Delays stop at the length less 3, here 7.
    EXPECT_EQ(line.read(100), line.read(7));
    EXPECT_EQ(line.read(-5), 4.0f);
    line.write(1e-26f);
    EXPECT_EQ(line.read(0), 0.0f);
}

TEST(Smoothed, GlidesLinearlyAndRestartsFromWhereItStands) {
    smooth::Smoothed s(0, 4);
    s.set_target(1);
    std::vector<double> ticks;
    for (int i = 0; i < 4; ++i) ticks.push_back(s.tick());
    EXPECT_EQ(ticks, (std::vector<double>{0.25, 0.5, 0.75, 1.0}));
    EXPECT_EQ(s.tick(), 1.0);

    smooth::Smoothed t(0, 4);
    t.set_target(1);
    t.tick();
    t.set_target(1);  // the same target: the glide goes on
    // Restarting the glide here would give 0.25 + 0.75 / 4 = 0.4375 instead.
    EXPECT_EQ(t.tick(), 0.5);
    t.set_target(0);
    for (int i = 0; i < 3; ++i) t.tick();
    // The new glide leaves 0.5 in four steps of 0.125, so after three it stands at 0.125.
    EXPECT_DOUBLE_EQ(t.current, 0.125);
    EXPECT_EQ(t.tick(), 0.0);

    // A glide of length 0 jumps at once, without a tick.
    smooth::Smoothed jump(0, 0);
    jump.set_target(3);
    EXPECT_EQ(jump.current, 3);
    EXPECT_EQ(ramp_ticks(48000, 20), 960u);
    EXPECT_EQ(ramp_ticks(48000, 5), 240u);
}

}  // namespace
}  // namespace vellumrig_audio_dsp
