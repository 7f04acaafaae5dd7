#include "run.h"
#include "signals.h"
#include "vellumrig_audio_dsp/biquad.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vellumrig_audio_dsp {
namespace {

using testing::Buffers;
using testing::make_fx;

TEST(DeEsser, LowersSibilanceAndLeavesTheRestAlone) {
    auto fx = make_fx("deesser", 48000, 1);
    Buffers ess{testing::sine(8000, 0.3, 48000, 24000)};
    testing::run(*fx, ess);
    const double want =
        biquad::Coeffs::design(biquad::HIGH_SHELF, 48000, 6000, 0.7071067811865476, -8).magnitude_db(8000, 48000);
    EXPECT_NEAR(testing::db(testing::rms(ess[0], 12000) / (0.3 / std::sqrt(2.0))), want, 0.2);
    for (std::string_view what : {"low tone", "silence", "no reduction"}) {
        SCOPED_TRACE(std::string(what));
        auto f = make_fx("deesser", 48000, 1);
        Buffers b{what == "silence" ? std::vector<float>(72000, 0.0f)
                                    : testing::sine(what == "low tone" ? 200 : 8000, 0.3, 48000, 72000)};
        if (what == "no reduction") f->set_param("reduction", 0);
        const auto dry = b[0];
        testing::run(*f, b);
        // The low tone's abrupt start has sibilance of its own; once the shelf has released (within a second at
        // 60 ms) the steady tone passes untouched.
        const std::size_t from = what == "low tone" ? 48000 : 0;
        for (std::size_t i = from; i < dry.size(); ++i) ASSERT_EQ(b[0][i], dry[i]) << i;
    }
    // Sibilance below -70 dB is left alone.
    auto quiet = make_fx("deesser", 48000, 1);
    Buffers q{testing::sine(8000, 0.0001, 48000, 4800)};
    const auto q_dry = q[0];
    testing::run(*quiet, q);
    EXPECT_EQ(q[0], q_dry);
}

TEST(SpeechEnhance, ShapesQuietAndLoudSpeechAndMixesDry) {
    const auto eq_db = [](double f) {
        return biquad::Coeffs::design(biquad::HIGH_PASS, 48000, 80, 0.7071067811865476, 0).magnitude_db(f, 48000) +
               biquad::Coeffs::design(biquad::PEAKING, 48000, 250, 1, -3).magnitude_db(f, 48000) +
               biquad::Coeffs::design(biquad::PEAKING, 48000, 2500, 1, 4).magnitude_db(f, 48000) +
               biquad::Coeffs::design(biquad::HIGH_SHELF, 48000, 10000, 0.7071067811865476, 2).magnitude_db(f, 48000);
    };
    struct Case {
        double amplitude, dynamics_db;
    };
    // At -40 dB neither the expander nor the compressor acts; far below -50 dB the expander floor is -18 dB.
    for (const Case c : {Case{0.01, 0}, Case{0.00001, -18}}) {
        SCOPED_TRACE(c.amplitude);
        auto fx = make_fx("speech_enhance", 48000, 1);
        Buffers b{testing::sine(1000, c.amplitude, 48000, 48000)};
        testing::run(*fx, b);
        const double got = testing::db(testing::rms(b[0], 24000) / (c.amplitude / std::sqrt(2.0)));
        EXPECT_NEAR(got, eq_db(1000) + c.dynamics_db + 3, 0.3);
    }
    auto fx = make_fx("speech_enhance", 48000, 10);
    fx->set_param("mix", 0);
    fx->reset();
    Buffers b(10, testing::sine(300, 0.5, 48000, 4800));
    const auto dry = b;
    testing::run(*fx, b);
    EXPECT_EQ(b, dry);
    fx->set_param("mix", 100);
    fx->reset();
    testing::run(*fx, b);
    EXPECT_NE(b[7], dry[7]);
    EXPECT_EQ(b[8], dry[8]);
    EXPECT_EQ(b[9], dry[9]);
}

TEST(DeReverb, PullsSteadyTailsDownAndKeepsOnsets) {
    struct Case {
        float rate;
        double want_db;
    };
    // A stationary sine settles at 1 - 1.5 x decay at 48 kHz, and at the -9 dB floor at 44.1 kHz.
    for (const Case c : {Case{48000, 20 * std::log10(1 - 1.5 * 0.39810717)}, Case{44100, -9}}) {
        SCOPED_TRACE(c.rate);
        auto fx = make_fx("dereverb", c.rate, 1);
        EXPECT_EQ(fx->latency(), 2048u);
        Buffers b{testing::sine(1000, 0.3, c.rate, static_cast<std::size_t>(c.rate) * 2)};
        testing::run(*fx, b);
        // Silence apart from the spread of the first frame's gains (below -100 dB).
        for (std::size_t i = 0; i < 2048; ++i) ASSERT_NEAR(b[0][i], 0.0f, 1e-5);
        EXPECT_NEAR(testing::db(testing::rms(b[0], b[0].size() / 2) / (0.3 / std::sqrt(2.0))), c.want_db, 0.3);
    }
    auto flat = make_fx("dereverb", 48000, 1);
    flat->set_param("amount", 0);
    const auto x = testing::white_noise(0.3, 20000);
    Buffers b{x};
    testing::run(*flat, b);
    for (std::size_t i = 2048; i < x.size(); i += 37) ASSERT_NEAR(b[0][i], x[i - 2048], 1e-4);
    // The onset of a burst passes: its first 20 ms keep nearly all their level.
    auto fx = make_fx("dereverb", 48000, 1);
    Buffers burst{std::vector<float>(48000, 0.0f)};
    const auto tone = testing::sine(700, 0.3, 48000, 48000);
    std::copy(tone.begin() + 10000, tone.begin() + 20000, burst[0].begin() + 10000);
    testing::run(*fx, burst);
    EXPECT_GT(testing::rms(std::span<const float>(burst[0]).subspan(12048 + 960, 960)), 0.8 * 0.3 / std::sqrt(2.0));
}

}  // namespace
}  // namespace vellumrig_audio_dsp
