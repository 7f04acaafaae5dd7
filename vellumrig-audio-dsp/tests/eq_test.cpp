#include "vellumrig_audio_dsp/effects/eq.h"
#include "run.h"
#include "signals.h"
#include "vellumrig_audio_dsp/effects/filters.h"
#include "vellumrig_audio_dsp/effects/registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace vellumrig_audio_dsp {
namespace {

using testing::sine;

std::unique_ptr<AudioEffect> build(std::string_view id, float rate = 48000, std::size_t channels = 2) {
    const effects::EffectEntry* e = effects::find_effect(id);
    EXPECT_NE(e, nullptr) << id;
    return e->make(rate, channels);
}

// Runs a mono sine through the effect and gives the steady gain in dB (after the first half second).
double measured_gain_db(AudioEffect& fx, double freq, double rate = 48000) {
    auto x = sine(freq, 0.1, rate, static_cast<std::size_t>(rate));
    const auto dry = x;
    for (std::size_t at = 0; at < x.size(); at += 1000) {
        const std::array<std::span<float>, 1> runs{
            std::span<float>(x).subspan(at, std::min<std::size_t>(1000, x.size() - at))};
        fx.process(runs);
    }
    const std::size_t from = x.size() / 2;
    return testing::db(testing::rms(x, from) / testing::rms(dry, from));
}

TEST(Equalizers, DefaultsPassTheInputThrough) {
    for (std::string_view id :
         {"parametric_eq", "simple_eq", "graphic_eq_10", "graphic_eq_20", "graphic_eq_30", "parametric_eq_full"}) {
        SCOPED_TRACE(std::string(id));
        auto fx = build(id);
        const auto input = sine(1234, 0.7, 48000, 5000);
        auto a = input;
        a[3] = -0.0f;
        auto b = a;
        const std::array<std::span<float>, 2> runs{a, b};
        fx->process(runs);
        for (std::size_t i = 0; i < a.size(); ++i) {
            const float want = i == 3 ? 0.0f : input[i];
            ASSERT_EQ(a[i], want) << i;
        }
        EXPECT_FALSE(std::signbit(a[3]));
        EXPECT_EQ(fx->latency(), 0u);
    }
}

// A band's gain at its centre frequency, measured on a steady sine after the glide, equals its setting.
TEST(Equalizers, BandGainAtItsCentreFrequency) {
    struct Case {
        std::string_view id, key;
        float value;
        double freq, want_db;
    };
    const Case cases[] = {
        {"simple_eq", "mid", 9, 1000, 9},        {"simple_eq", "mid", -12, 1000, -12},
        {"parametric_eq", "b4.gain", 6, 700, 6}, {"graphic_eq_10", "b6", -8, 1000, -8},
        {"graphic_eq_30", "b17", 10, 1000, 10},  {"parametric_eq_full", "mid_gain", 7, 1000, 7},
        {"simple_eq", "output", -6, 300, -6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " " + std::string(c.key));
        auto fx = build(c.id, 48000, 1);
        ASSERT_TRUE(fx->set_param(c.key, c.value));
        EXPECT_NEAR(measured_gain_db(*fx, c.freq), c.want_db, 0.1);
        EXPECT_NEAR(*fx->response_db(c.freq), c.want_db, 0.01);
    }
}

// The slope filters of the full equaliser: -3 dB at the corner whatever the slope, steeper below it.
TEST(Equalizers, SlopeFiltersAreButterworth) {
    for (float slope : {0.0f, 1.0f, 3.0f}) {
        SCOPED_TRACE(slope);
        auto fx = build("parametric_eq_full", 48000, 1);
        fx->set_param("hp_on", 1);
        fx->set_param("hp_freq", 200);
        fx->set_param("hp_slope", slope);
        EXPECT_NEAR(*fx->response_db(200), -3.01, 0.02);
        EXPECT_NEAR(*fx->response_db(100), -6.0 * 2 * (slope + 1) + 0.0, 1.5);
        EXPECT_NEAR(measured_gain_db(*fx, 200), -3.01, 0.1);
    }
}

TEST(Equalizers, ResponseUsesTargetsAndOutput) {
    auto fx = build("simple_eq");
    fx->set_param("mid", 6);
    EXPECT_NEAR(*fx->response_db(1000), 6, 1e-6);
    fx->set_param("output", -3);
    EXPECT_NEAR(*fx->response_db(1000), 3, 1e-6);
    auto off = build("parametric_eq");
    for (int b = 1; b <= 8; ++b) off->set_param("b" + std::to_string(b) + ".on", 0);
    off->set_param("output", 4.5f);
    EXPECT_NEAR(*off->response_db(777), 4.5, 1e-6);
}

// A band switched on cross-fades from the dry to the filtered signal, linearly over 30 ms (1440 samples at
// 48 kHz); its filter runs from the first sample, so the wet part is exactly the band's own output.
TEST(Equalizers, SwitchingABandOnCrossFades) {
    auto fading = build("parametric_eq", 48000, 1);
    fading->set_param("b8.on", 1);  // the 18 kHz low pass
    auto full = build("parametric_eq", 48000, 1);
    full->set_param("b8.on", 1);
    full->reset();
    const auto dry = sine(20000, 0.5, 48000, 3000);
    auto a = dry, b = dry;
    const std::array<std::span<float>, 1> ra{a}, rb{b};
    fading->process(ra);
    full->process(rb);
    for (std::size_t i = 0; i < dry.size(); ++i) {
        const double on = std::min((static_cast<double>(i) + 1) / 1440, 1.0);
        ASSERT_NEAR(a[i], dry[i] + (b[i] - dry[i]) * on, 1e-5) << i;
    }
    EXPECT_GT(std::fabs(b[1000] - dry[1000]), 0.05);  // the band really changes this signal
}

TEST(Equalizers, GainGlideReachesItsTargetWithinRampPlusRefresh) {
    auto fx = build("simple_eq", 48000, 1);
    fx->set_param("mid", 12);
    std::vector<float> x(1440 + 16, 0.0f);
    const std::array<std::span<float>, 1> runs{x};
    fx->process(runs);
    auto settled = build("simple_eq", 48000, 1);
    settled->set_param("mid", 12);
    settled->reset();
    // After the glide both run the same coefficients: the same impulse gives the same response.
    std::vector<float> a(64, 0.0f), b(64, 0.0f);
    a[0] = b[0] = 1;
    const std::array<std::span<float>, 1> ra{a}, rb{b};
    fx->process(ra);
    settled->process(rb);
    for (std::size_t i = 0; i < 64; ++i) ASSERT_FLOAT_EQ(a[i], b[i]) << i;
}

TEST(Equalizers, HighBandsAreDesignedBelowNyquist) {
    auto fx = build("graphic_eq_20", 44100, 1);
    fx->set_param("b20", 12);
    EXPECT_NEAR(*fx->response_db(21609), 12, 0.01);
}

// A NaN sample takes the full cascade (so it comes out as NaN) but does not stay in the filter states.
TEST(Equalizers, NanInputTakesTheFullCascadeAndResetClearsIt) {
    // The engine itself, not the registry's build (which cleans non-finite input before it reaches the bands).
    auto fx = std::make_unique<effects::eq::SimpleEq>(1, 48000.0f);
    fx->set_param("mid", 6);
    fx->reset();
    std::vector<float> x = {0.1f, NAN, 0.2f, 0.3f, -0.1f};
    const std::array<std::span<float>, 1> runs{x};
    fx->process(runs);
    EXPECT_TRUE(std::isnan(x[1]));
    for (std::size_t i = 2; i < x.size(); ++i) EXPECT_TRUE(std::isfinite(x[i])) << i;
    fx->reset();
    std::vector<float> silence(256, 0.0f);
    const std::array<std::span<float>, 1> r2{silence};
    fx->process(r2);
    for (float v : silence) ASSERT_EQ(v, 0.0f);
}

// The largest difference between two runs of samples of the same length.
double max_difference(const std::vector<float>& a, const std::vector<float>& b) {
    EXPECT_EQ(a.size(), b.size());
    double most = 0;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        most = std::max(most, static_cast<double>(std::fabs(a[i] - b[i])));
    }
    return most;
}

// A stereo pair's channels run side by side in one network: each comes out as it does run alone, through a glide,
// flat bands and a tail of silence, in blocks that do not divide the signal. The paths may part only in the tail,
// far below anything heard (one flushes states under 1e-30 each sample, the other once a block).
TEST(Equalizers, StereoPairsFilterEachChannelAsAlone) {
    using Settings = std::vector<std::pair<const char*, float>>;
    const struct Case {
        const char* id;
        Settings settings;
        Settings later;
    } cases[] = {
        {"parametric_eq",
         {{"b1.on", 1}, {"b3.gain", -4}, {"b5.gain", 6}, {"b8.on", 1}},
         {{"b3.gain", 2}, {"b6.gain", -3}}},
        {"graphic_eq_30", {{"b1", 3}, {"b7", -5}, {"b20", 2}, {"b29", -1}}, {{"b7", 0}, {"b12", 4}}},
        {"parametric_eq_full",
         {{"hp_on", 1}, {"mid_gain", 4}, {"lp_on", 1}, {"lp_slope", 2}},
         {{"hp_freq", 120}, {"mid_gain", -2}}},
        {"multiband_compressor",
         {{"link", 0}, {"b1_gain", 3}, {"b3_threshold", -30}},
         {{"xo2", 3000}, {"b2_gain", -4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        auto pair = testing::make_fx(c.id, 48000, 2);
        auto left = testing::make_fx(c.id, 48000, 1);
        auto right = testing::make_fx(c.id, 48000, 1);
        const auto all = {pair.get(), left.get(), right.get()};
        for (auto* fx : all) {
            for (const auto& [key, value] : c.settings) ASSERT_TRUE(fx->set_param(key, value));
            fx->reset();
        }
        testing::Buffers both{testing::white_noise(0.5, 30000, 3), testing::white_noise(0.2, 30000, 4)};
        for (auto& ch : both) std::fill(ch.begin() + 20000, ch.end(), 0.0f);
        testing::Buffers l{both[0]}, r{both[1]};
        const auto same = [&](std::size_t block) {
            testing::run(*pair, both, block);
            testing::run(*left, l, block);
            testing::run(*right, r, block);
            EXPECT_LE(max_difference(both[0], l[0]), 1e-20);
            EXPECT_LE(max_difference(both[1], r[0]), 1e-20);
        };
        same(999);
        // Gliding to new settings, the sound of the first pass run again.
        for (const auto& [key, value] : c.later) {
            for (auto* fx : all) ASSERT_TRUE(fx->set_param(key, value));
        }
        same(777);
    }
}

}  // namespace
}  // namespace vellumrig_audio_dsp
