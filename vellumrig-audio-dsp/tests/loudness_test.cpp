// The meter against libebur128 on the EBU Tech 3341 signals and others, at 48 and 44.1 kHz.
#include "vellumrig_audio_dsp/loudness.h"
#include "signals.h"

#include <ebur128.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>

namespace vellumrig_audio_dsp::loudness {
namespace {

// Levels are peak levels: -20 gives an amplitude of 0.1, whose RMS is about 3 dB lower. Two such
// channels add that 3 dB back, so a 1 kHz pair at -23 dBFS reads about -23 LUFS.
struct Segment {
    double seconds, dbfs;
};

// A stereo 1 kHz sine through segments of levels, both channels alike.
std::vector<float> program(const std::vector<Segment>& segments, double rate, double freq = 1000) {
    std::vector<float> out;
    // The phase runs on from one segment to the next, so a change of level brings no phase jump
    // that would add a click of its own.
    double phase = 0;
    for (const Segment& s : segments) {
        // Rounded, not truncated, so a product that lands just under a whole number does not lose
        // a sample.
        const auto n = static_cast<std::size_t>(std::llround(s.seconds * rate));
        const double amp = std::pow(10.0, s.dbfs / 20);
        for (std::size_t i = 0; i < n; ++i) {
            out.push_back(static_cast<float>(amp * std::sin(phase)));
            phase += 2 * std::numbers::pi * freq / rate;
        }
    }
    return out;
}

struct Reference {
    double integrated, momentary, short_term, range, true_peak_db;
};

// Gives the library's readings at the end of the whole signal, passed in one call. Both channels
// must be equally long, since the left one sets the frame count; true_peak_db stays 0 unless
// true_peak is set.
Reference reference(const std::vector<float>& left, const std::vector<float>& right, double rate,
                    bool true_peak = false) {
    // ebur128_destroy takes the address of the pointer, so the deleter passes that of its own
    // copy; the state is freed on return.
    std::unique_ptr<ebur128_state, void (*)(ebur128_state*)> st(
        ebur128_init(2, static_cast<unsigned long>(rate),
                     EBUR128_MODE_I | EBUR128_MODE_M | EBUR128_MODE_S | EBUR128_MODE_LRA |
                         (true_peak ? EBUR128_MODE_TRUE_PEAK : 0)),
        [](ebur128_state* s) { ebur128_destroy(&s); });
    std::vector<float> inter(left.size() * 2);
    for (std::size_t i = 0; i < left.size(); ++i) inter[2 * i] = left[i], inter[2 * i + 1] = right[i];
    ebur128_add_frames_float(st.get(), inter.data(), left.size());
    Reference r{};
    ebur128_loudness_global(st.get(), &r.integrated);
    ebur128_loudness_momentary(st.get(), &r.momentary);
    ebur128_loudness_shortterm(st.get(), &r.short_term);
    ebur128_loudness_range(st.get(), &r.range);
    // The library measures true peaks only if the mode was requested at init, so the same flag
    // guards both places. It gives a linear amplitude per channel, and the larger is turned into
    // dB.
    if (true_peak) {
        double tp0 = 0, tp1 = 0;
        ebur128_true_peak(st.get(), 0, &tp0);
        ebur128_true_peak(st.get(), 1, &tp1);
        r.true_peak_db = 20 * std::log10(std::max(tp0, tp1));
    }
    return r;
}

// Feeds the meter in blocks of an awkward length, so steps complete across calls.
void feed(LoudnessMeter& m, const std::vector<float>& left, const std::vector<float>& right) {
    // The last block is whatever remains: 480000 samples make 159 blocks of 3001 and one of 2841.
    for (std::size_t at = 0; at < left.size(); at += 3001) {
        const std::size_t len = std::min<std::size_t>(3001, left.size() - at);
        const std::array<std::span<const float>, 2> ch{std::span(left).subspan(at, len),
                                                       std::span(right).subspan(at, len)};
        m.process(ch);
    }
}

TEST(LoudnessMeter, AgreesWithTheReferenceOnTech3341Signals) {
    struct Case {
        std::string name;
        std::vector<Segment> segments;
        double want_integrated;
    };
    // The relative gate lies 10 LU under the mean power of what passes the absolute gate at -70.
    // In case 3, 20 s at -23 and 20 s at -36 average about -25.8, so the gate is near -35.8 and
    // the -36 parts drop out. In case 4 the -72 parts fall to the absolute gate first. Case 5
    // gates nothing: 40 s at -26 and 20.1 s at -20 average -23.
    const std::vector<Case> cases = {
        {"case 1: -23 dBFS", {{10, -23}}, -23},
        {"case 2: -33 dBFS", {{10, -33}}, -33},
        {"case 3: relative gate", {{10, -36}, {20, -23}, {10, -36}}, -23},
        {"case 4: both gates", {{5, -72}, {5, -36}, {20, -23}, {5, -36}, {5, -72}}, -23},
        {"case 5: changing level", {{20, -26}, {20.1, -20}, {20, -26}}, -23},
    };
    for (double rate : {48000.0, 44100.0}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name + " at " + std::to_string(rate));
            const auto left = program(c.segments, rate);
            const Reference ref = reference(left, left, rate);
            LoudnessMeter m(2, rate);
            feed(m, left, left);
            EXPECT_NEAR(m.integrated(), ref.integrated, 0.1);
            EXPECT_NEAR(m.integrated(), c.want_integrated, 0.1);
            EXPECT_NEAR(m.momentary(), ref.momentary, 0.1);
            EXPECT_NEAR(m.short_term(), ref.short_term, 0.1);
            EXPECT_NEAR(m.loudness_range(), ref.range, 0.1);
        }
    }
}

// Music-like material: two tones at different levels in each channel, with a loudness range of several LU.
TEST(LoudnessMeter, AgreesWithTheReferenceOnUnequalChannelsAndRange) {
    const double rate = 48000;
    // Both programs last 32 s. K-weighting treats 220 Hz and 3500 Hz differently, so the weighting
    // filter matters here, unlike with 1 kHz alone.
    auto left = program({{8, -30}, {8, -18}, {8, -26}, {8, -14}}, rate, 220);
    auto right = program({{8, -24}, {8, -28}, {8, -20}, {8, -16}}, rate, 3500);
    const Reference ref = reference(left, right, rate);
    LoudnessMeter m(2, rate);
    feed(m, left, right);
    EXPECT_NEAR(m.integrated(), ref.integrated, 0.1);
    EXPECT_NEAR(m.short_term(), ref.short_term, 0.1);
    EXPECT_NEAR(m.momentary(), ref.momentary, 0.1);
    EXPECT_NEAR(m.loudness_range(), ref.range, 0.2);
    // Without this, two ranges near zero could agree and prove little.
    EXPECT_GT(m.loudness_range(), 3);
}

// Inter-sample peaks: a sine at a quarter of the rate, sampled 45 degrees off its crests (Tech 3341 case 15
// style), reads 3 dB above its sample peak.
TEST(LoudnessMeter, TruePeakAgreesWithTheReference) {
    for (double rate : {48000.0, 44100.0}) {
        SCOPED_TRACE(rate);
        auto x = testing::sine(rate / 4, std::pow(10.0, -6.0 / 20), rate, static_cast<std::size_t>(rate),
                               std::numbers::pi / 4);
        const Reference ref = reference(x, x, rate, true);
        LoudnessMeter m(2, rate);
        feed(m, x, x);
        // The crests are at -6 dBFS, but the samples land at sin 45° = 0.707 of them, 3.01 dB
        // lower.
        EXPECT_NEAR(20 * std::log10(m.sample_peaks()[0]), -9.01, 0.02);
        EXPECT_NEAR(20 * std::log10(m.true_peaks()[0]), ref.true_peak_db, 0.2);
    }
}

TEST(LoudnessMeter, ShortAndSilentInputs) {
    LoudnessMeter m(2, 48000);
    // 0.3 s is shorter than one 400 ms gating block, so nothing can enter the integrated value,
    // while the momentary reading is already finite.
    auto x = testing::sine(1000, 0.1, 48000, 4800 * 3);
    const std::array<std::span<const float>, 1> one{x};  // the second channel is fed zeros
    m.process(one);
    EXPECT_TRUE(std::isfinite(m.momentary()));
    EXPECT_EQ(m.integrated(), -INFINITY);
    EXPECT_EQ(m.loudness_range(), 0);
    EXPECT_EQ(m.true_peaks()[1], 0.0f);
    EXPECT_EQ(m.max_momentary(), -INFINITY);  // early values enter neither maxima nor histograms

    // The same meter is used again, so sound left over from the tone would show in the silent
    // readings below.
    m.reset();
    std::vector<float> silence(48000 * 5, 0.0f);
    const std::array<std::span<const float>, 2> two{silence, silence};
    m.process(two);
    EXPECT_EQ(m.momentary(), -INFINITY);
    EXPECT_EQ(m.short_term(), -INFINITY);
    EXPECT_EQ(m.integrated(), -INFINITY);
    EXPECT_EQ(m.loudness_range(), 0);
    EXPECT_EQ(m.sample_peaks()[0], 0.0f);
}

TEST(LoudnessMeter, ResetReadsLikeNewAndPartialStepsCarryOver) {
    const auto x = testing::sine(1000, 0.25, 48000, 48000 * 3);
    LoudnessMeter fresh(2, 48000), used(2, 48000);
    // Louder than the signal that follows, so a peak that survived the reset would show. 50000
    // samples are ten tenths of a second plus 2000 samples, which leaves a step part-filled when
    // reset is called.
    feed(used, testing::sine(300, 0.9, 48000, 50000), testing::sine(300, 0.9, 48000, 50000));
    used.reset();
    feed(fresh, x, x);
    feed(used, x, x);
    EXPECT_EQ(fresh.integrated(), used.integrated());
    EXPECT_EQ(fresh.momentary(), used.momentary());
    EXPECT_EQ(fresh.true_peaks()[0], used.true_peaks()[0]);
}

TEST(LoudnessMeter, NonFiniteSamplesCountAsSilence) {
    auto x = testing::sine(1000, 0.25, 48000, 48000 * 3);
    LoudnessMeter clean(1, 48000), dirty(1, 48000);
    // The span views x itself, so the samples changed below reach the second meter through it. The
    // clean meter must therefore run first.
    const std::array<std::span<const float>, 1> a{x};
    clean.process(a);
    x[1000] = NAN;
    x[2000] = INFINITY;
    dirty.process(a);
    EXPECT_TRUE(std::isfinite(dirty.integrated()));
    EXPECT_NEAR(dirty.integrated(), clean.integrated(), 0.01);
    // The tone repeats every 48 samples, so its crest occurs elsewhere and losing two samples
    // leaves the peak alone; a counted INFINITY would replace it.
    EXPECT_EQ(dirty.sample_peaks()[0], clean.sample_peaks()[0]);
}

TEST(LoudnessMeter, ChannelWeights) {
    EXPECT_EQ(default_channel_weights(5), (std::vector<double>{1, 1, 1, 1.41, 1.41}));
    EXPECT_EQ(default_channel_weights(6), (std::vector<double>{1, 1, 1, 0, 1.41, 1.41}));
    EXPECT_EQ(default_channel_weights(2), (std::vector<double>{1, 1}));
    // The LFE of six channels counts nothing: a tone there alone measures nothing.
    LoudnessMeter m(6, 48000);
    // The tone goes in at index 3, the one whose weight is 0 in the six-channel layout.
    const auto x = testing::sine(1000, 0.5, 48000, 48000 * 2);
    const std::vector<float> zero(x.size(), 0.0f);
    const std::array<std::span<const float>, 6> ch{zero, zero, zero, x, zero, zero};
    m.process(ch);
    EXPECT_EQ(m.integrated(), -INFINITY);
}

}  // namespace
}  // namespace vellumrig_audio_dsp::loudness
