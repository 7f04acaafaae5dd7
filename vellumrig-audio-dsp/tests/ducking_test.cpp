/*
 * Tests the steps that find when someone speaks: envelope_db turns channels into one level per
 * hop, speech_like flags hops that sound like speech, speech_levels silences the other hops, and
 * activity turns levels into spans in seconds. Levels bottom out at -120 dB, which stands for
 * silence. The sounds are synthesised with fixed seeds, so the exact counts expected here repeat
 * from run to run.
 */
#include "vellumrig_audio_dsp/ducking.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace vellumrig_audio_dsp::ducking {
namespace {

// Spells out runs of equal levels: {5, -90}, {20, -10} becomes 25 values, which at a hop of 0.01 s
// put the loud part at 0.05 to 0.25 s.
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
        // Order matters here: gaps up to 0.35 s are bridged before spans under 0.2 s are dropped.
        // In the 0.3 s gap case each burst lasts just 0.15 s and survives by being joined; with a
        // 0.4 s gap both are dropped.
        const auto got = activity(c.levels, 0.01f, -40, 0.2f, 0.35f);
        // Stops the case on a size mismatch, since the loop below indexes `want` by the length of
        // `got`.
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
    // Alternating ±0.1 has a mean square of 0.01, which is -20 dB. Both channels carry the same
    // burst, so adding their powers instead of averaging would read -17 dB.
    for (std::size_t i = 24000; i < 36000; ++i) a[i] = b[i] = (i % 2 ? 0.1f : -0.1f);
    const std::array<std::span<const float>, 2> ch{a, b};
    const auto env = envelope_db(ch, rate, 0.01f, 0.1f);
    ASSERT_EQ(env.size(), 40000u / 480u + 1);  // the shorter channel sets the length
    // The windows are centred on their hops. Hop 60 lies at sample 28800 and its 4800-sample
    // window fits inside the burst; hop 50 lies at 24000, where the burst begins, so half the
    // power is missing and the level is 3 dB lower.
    EXPECT_EQ(env[0], -120.0f);
    EXPECT_NEAR(env[60], -20.0f, 0.01);  // well inside the burst
    EXPECT_NEAR(env[50], -23.0f, 0.1);   // the window half covers the burst
    EXPECT_TRUE(envelope_db({}, rate, 0.01f, 0.1f).empty());
}

TEST(EnvelopeDb, AClickRaisesAboutTenLevelsAndNanCountsAsSilence) {
    std::vector<float> x(48000, 0.0f);
    x[24000] = 1.0f;
    // The NaN must neither raise a level nor turn one into NaN. If it entered a running sum, it
    // would spoil the levels after it.
    x[10000] = NAN;
    const std::array<std::span<const float>, 1> ch{x};
    const auto env = envelope_db(ch, 48000, 0.01f, 0.1f);
    int raised = 0;
    for (float v : env) {
        ASSERT_FALSE(std::isnan(v));
        raised += v > -120.0f;
    }
    // A window of 0.1 s at hops of 0.01 s covers the click about 10 times, give or take one at the
    // window's edges.
    EXPECT_GE(raised, 9);
    EXPECT_LE(raised, 11);
}

// Speech-like sound: syllables of a 100 Hz buzz (0.18 s) then a hiss (0.07 s), each followed by 0.1 s of silence.
std::vector<float> syllables(float rate, double seconds) {
    std::vector<float> x(static_cast<std::size_t>(rate * seconds), 0.0f);
    std::uint32_t noise = 12345;
    for (std::size_t i = 0; i < x.size(); ++i) {
        // Position within the 0.35 s syllable. From 0.25 s on neither branch applies and the
        // sample keeps its initial zero.
        const double t = std::fmod(static_cast<double>(i) / rate, 0.35);
        // Steps on every sample, buzz and silence included, and relies on unsigned arithmetic
        // wrapping at 32 bits.
        noise = noise * 1664525u + 1013904223u;
        if (t < 0.18) {
            x[i] = std::sin(2 * M_PI * 100 * static_cast<double>(i) / rate) >= 0 ? 0.3f : -0.3f;
        } else if (t < 0.25) {
            // The shift leaves 24 bits, which a float holds exactly. Dividing by 2^23 and
            // subtracting 1 maps them to -1 up to just below 1.
            x[i] = 0.2f * (static_cast<float>(noise >> 8) / 8388608.0f - 1.0f);
        }
    }
    return x;
}

// Brown noise at -20 dB: white noise through a leaky integrator whose corner lies at `corner_hz`, a rumble whose
// level swings within a 20 ms frame and which crosses zero at random.
std::vector<float> brown_noise(float rate, double seconds, double corner_hz, std::uint32_t seed) {
    std::vector<double> x(static_cast<std::size_t>(rate * seconds));
    // This approximation holds for corners far below the sample rate: 2.5 Hz at 16000 Hz gives a
    // leak of about 0.999.
    const double leak = 1 - 2 * M_PI * corner_hz / rate;
    double b = 0, sum = 0;
    for (double& v : x) {
        seed = seed * 1664525u + 1013904223u;
        b = leak * b + (static_cast<double>(seed >> 8) / 8388608.0 - 1.0);
        v = b;
        sum += b * b;
    }
    // Scales the whole clip to an RMS of 0.1, hence a second pass once the sum is known. Single
    // frames can still be much louder or quieter than -20 dB.
    const double gain = 0.1 / std::sqrt(sum / static_cast<double>(x.size()));
    std::vector<float> out(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) out[i] = static_cast<float>(x[i] * gain);
    return out;
}

// A sound followed by as long a silence, as a clip's sound ends at a cut.
std::vector<float> cut_off(std::vector<float> sound) {
    sound.resize(sound.size() * 2, 0.0f);
    return sound;
}

TEST(SpeechLike, SyllablesAreSpeechAndSteadySoundsAreNot) {
    const float rate = 16000;
    const std::size_t n = 4 * 16000;
    std::vector<float> tone(n), tremolo(n), hiss(n);
    std::uint32_t noise = 99;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / rate;
        tone[i] = 0.5f * static_cast<float>(std::sin(2 * M_PI * 440 * t));
        // The gain swings between 0.4 and 1.0 once every 2 s, far slower than syllables follow one
        // another.
        tremolo[i] = tone[i] * static_cast<float>(0.7 + 0.3 * std::sin(2 * M_PI * 0.5 * t));
        noise = noise * 1664525u + 1013904223u;
        hiss[i] = 0.3f * (static_cast<float>(noise >> 8) / 8388608.0f - 1.0f);
    }
    struct Case {
        const char* what;
        std::vector<float> sound;
        bool speech;
    };
    // Half a minute of each rumble: without listening above it, about a third of its hops read as speech.
    const Case cases[] = {
        {"syllables", syllables(rate, 4), true},
        {"a steady tone", tone, false},
        {"a tone that swells slowly", tremolo, false},
        {"steady noise", hiss, false},
        {"brown noise with its corner at 2.5 Hz", brown_noise(rate, 30, 2.5, 7), false},
        {"brown noise with its corner at 0.5 Hz", brown_noise(rate, 30, 0.5, 8), false},
        {"brown noise cut off, then silence", cut_off(brown_noise(rate, 2, 1, 4)), false},
        {"a hiss cut off, then silence", cut_off(std::vector<float>(hiss.begin(), hiss.begin() + n / 2)), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto flags = speech_like(c.sound, rate, 0.01f);
        ASSERT_EQ(flags.size(), c.sound.size() / 160);
        // Half a second (50 hops) is left out at each end. In the cut-off sounds the cut lies in
        // the middle, so it stays inside the counted range.
        const auto count = std::count(flags.begin() + 50, flags.end() - 50, true);
        if (c.speech) {
            // For 4 s of syllables there are 400 flags and 300 are counted. All must be set, those
            // in the hisses and the 0.1 s pauses too.
            EXPECT_EQ(count, static_cast<long>(flags.size()) - 100) << "every hop inside the speech";
        } else {
            EXPECT_EQ(count, 0);
        }
    }
    EXPECT_TRUE(speech_like({}, rate, 0.01f).empty());
    EXPECT_GT(speech_share(syllables(rate, 4), rate), 0.9);
    EXPECT_EQ(speech_share(tone, rate), 0.0);
    EXPECT_EQ(speech_share(brown_noise(rate, 30, 1, 9), rate), 0.0) << "a file of brown noise is no voice";
    EXPECT_EQ(speech_share(std::vector<float>(n, 0.0f), rate), 0.0) << "silence";

    // Only the speech's hops keep their level.
    const auto kept = speech_levels(std::vector<float>{-10, -20, -30}, {true, false});
    // There are three levels but two flags: the second hop is flagged as not speech, and the
    // third, which has no flag, is silenced as well. Level lists can be longer, as envelope_db
    // yields one more than the whole number of hops.
    EXPECT_EQ(kept, (std::vector<float>{-10, -120, -120}));
}

}  // namespace
}  // namespace vellumrig_audio_dsp::ducking
