#include "run.h"
#include "signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace vellumrig_audio_dsp {
namespace {

using testing::Buffers;
using testing::make_fx;

// Frequency of the strongest component from upward zero crossings (interpolated) over x[from, to).
double zero_cross_hz(const std::vector<float>& x, double rate, std::size_t from, std::size_t to) {
    double first = -1, last = -1;
    int count = 0;
    for (std::size_t i = from + 1; i < to; ++i) {
        if (x[i - 1] < 0 && x[i] >= 0) {
            const double pos = static_cast<double>(i - 1) + x[i - 1] / (x[i - 1] - x[i]);
            if (first < 0) first = pos;
            last = pos;
            ++count;
        }
    }
    return count > 1 ? (count - 1) * rate / (last - first) : 0;
}

TEST(PitchShifter, MovesASineByTheSetInterval) {
    struct Case {
        float semitones;
        double in_hz, want_hz;
    };
    for (const Case c :
         {Case{12, 440, 880}, Case{-12, 440, 220}, Case{7, 300, 300 * std::pow(2.0, 7.0 / 12)}, Case{0, 440, 440}}) {
        SCOPED_TRACE(c.semitones);
        auto fx = make_fx("pitch_shifter", 48000, 1);
        fx->set_param("semitones", c.semitones);
        fx->reset();
        EXPECT_EQ(fx->latency(), 2048u);
        Buffers b{testing::sine(c.in_hz, 0.5, 48000, 48000)};
        testing::run(*fx, b);
        EXPECT_NEAR(zero_cross_hz(b[0], 48000, 12000, 48000), c.want_hz, 1.0);
        EXPECT_NEAR(testing::rms(b[0], 12000), 0.5 / std::sqrt(2.0), 0.05);
    }
}

TEST(Delay, EchoesAtItsTimeWithFeedback) {
    auto fx = make_fx("delay", 48000, 1);
    fx->set_param("mix", 50);
    fx->set_param("feedback", 50);
    fx->reset();
    Buffers b{std::vector<float>(48000, 0.0f)};
    b[0][100] = 1;
    testing::run(*fx, b, 999);
    EXPECT_FLOAT_EQ(b[0][100], 0.5f);
    EXPECT_FLOAT_EQ(b[0][100 + 12000], 0.5f);   // 250 ms later, half wet
    EXPECT_FLOAT_EQ(b[0][100 + 24000], 0.25f);  // fed back once at 50 %
    // Tempo mode: an eighth note at 120 BPM is 250 ms too; a 1/1 at 20 BPM is cut to 4 s.
    fx->set_param("mode", 1);
    fx->set_param("bpm", 20);
    fx->set_param("division", 0);
    fx->reset();
    Buffers far{std::vector<float>(4 * 48000 + 200, 0.0f)};
    far[0][0] = 1;
    testing::run(*fx, far);
    EXPECT_FLOAT_EQ(far[0][4 * 48000], 0.5f);
}

// The reverb's tail falls by 60 dB in its set decay time. The excitation is noise below about 1 kHz: the lines'
// fractional lengths are read by linear interpolation, which by design also damps the highest octaves faster.
TEST(Reverb, TailDecaysAtItsRt60) {
    for (float rt60 : {0.5f, 1.0f, 2.0f}) {
        SCOPED_TRACE(rt60);
        auto fx = make_fx("reverb", 48000, 2);
        fx->set_param("decay", rt60);
        fx->set_param("mix", 100);
        fx->set_param("damping", 0);
        fx->reset();
        const auto n = static_cast<std::size_t>(48000 * (rt60 + 1.0));
        Buffers b{testing::white_noise(0.5, n), std::vector<float>(n, 0.0f)};
        const std::size_t burst = 4800;
        float lp = 0;
        for (std::size_t i = 0; i < n; ++i) {
            lp += (b[0][i] - lp) * 0.12f;
            b[0][i] = i < burst ? lp : 0.0f;
        }
        testing::run(*fx, b);
        // Energy of both channels in 100 ms windows; the slope between 0.1 s and 0.1 s + rt60 / 2 after the burst.
        const auto level = [&](double t) {
            const auto from = burst + static_cast<std::size_t>(t * 48000);
            double e = 0;
            for (std::size_t i = from; i < from + 4800; ++i) {
                e += static_cast<double>(b[0][i]) * b[0][i] + static_cast<double>(b[1][i]) * b[1][i];
            }
            return 10 * std::log10(e);
        };
        const double t0 = 0.1, t1 = 0.1 + rt60 / 2;
        const double measured_rt60 = 60 / ((level(t0) - level(t1)) / (t1 - t0));
        EXPECT_NEAR(measured_rt60, rt60, 0.1 * rt60);
    }
}

TEST(ChannelUtilities, RouteLevelAndStereoTools) {
    struct Case {
        std::string_view id;
        std::vector<std::pair<std::string_view, float>> settings;
        float want_left, want_right;  // from left 0.5, right 0.25
    };
    const std::vector<Case> cases{
        {"amplify", {{"gain", 6}}, 0.5f * std::pow(10.0f, 0.3f), 0.25f * std::pow(10.0f, 0.3f)},
        {"amplify", {{"gain", -96}}, 0, 0},
        {"mute", {{"mute", 1}}, 0, 0},
        {"channel_volume", {{"right", -96}}, 0.5f, 0},
        {"balance", {{"balance", 100}}, 0.5f * std::cos(1.5707964f), 0.25f},
        {"balance", {{"balance", -100}, {"mode", 1}}, 0.375f * 1.4142135f, 0},
        {"invert", {{"channels", 2}}, 0.5f, -0.25f},
        {"swap_channels", {}, 0.25f, 0.5f},
        {"fill_left", {}, 0.25f, 0.25f},
        {"fill_right", {}, 0.5f, 0.5f},
        {"stereo_width", {{"width", 0}}, 0.375f, 0.375f},
        {"stereo_width", {{"width", 200}}, 0.625f, 0.125f},
        {"channel_mixer", {{"l_from_r", 100}, {"invert_r", 1}}, 0.75f, -0.25f},
        {"stereo_expander", {{"expand", 0}, {"center_pan", 100}}, 0, 0.375f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " " + std::to_string(c.settings.size()));
        auto fx = make_fx(c.id, 48000, 2);
        for (const auto& [k, v] : c.settings) ASSERT_TRUE(fx->set_param(k, v)) << k;
        fx->reset();
        Buffers b{std::vector<float>(100, 0.5f), std::vector<float>(100, 0.25f), std::vector<float>(100, 0.1f)};
        testing::run(*fx, b);
        EXPECT_NEAR(b[0][99], c.want_left, 1e-6);
        EXPECT_NEAR(b[1][99], c.want_right, 1e-6);
    }
    // A change glides: amplify's gain moves over 20 ms, mute's over 5 ms.
    auto fx = make_fx("mute", 48000, 1);
    fx->set_param("mute", 1);
    Buffers b{std::vector<float>(480, 1.0f)};
    testing::run(*fx, b);
    EXPECT_NEAR(b[0][119], 0.5f, 1e-6);
    EXPECT_EQ(b[0][240], 0.0f);
}

}  // namespace
}  // namespace vellumrig_audio_dsp
