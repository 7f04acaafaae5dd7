/*
 * Exercises the voice effects from their stored settings to the processed samples. Settings are
 * read from JSON and cleaned into an ordered list, which is either handed to the effect or left
 * out so that the strength decides. Tones are measured with the shared frequency and peak helpers,
 * while clicks and constant signals make single samples predictable by hand.
 */
#include "kavro_core/sound/voice_fx.h"
#include "sound/sound_test_util.h"

#include "support/json_text.h"

#include <gtest/gtest.h>

namespace kavro_core::sound::voice_fx {
namespace {

using testing::sine;

using kavro_test::object;

TEST(VoiceKind, KeysAreExact) {
    EXPECT_EQ(VoiceKind::of("tremble"), VoiceKind{VoiceKind::Tremble});
    EXPECT_FALSE(VoiceKind::of("Robot"));
    // Relies on the kinds being numbered from 0 without gaps up to VOICE_KIND_COUNT, so that each
    // number can be cast to a kind and its key read back.
    for (std::uint8_t i = 0; i < VOICE_KIND_COUNT; ++i) {
        const VoiceKind k{static_cast<VoiceKind::Value>(i)};
        EXPECT_EQ(VoiceKind::of(k.key()), k);
    }
}

TEST(VoiceParams, CleanedInTableOrderAndWrittenBack) {
    struct Case {
        VoiceKind::Value kind;
        const char* json;
        Params want;
    };
    // Values are clamped to their range and rounded to their step: 30 becomes 24, 7.3 becomes 7.5,
    // -5 becomes 50. Unknown keys and text values are dropped, not defaulted, and the hall's size
    // comes before damp although the JSON has them the other way round.
    const Case cases[] = {
        {VoiceKind::Chipmunk, R"({"pitch": 30})", {{"pitch", 24}}},
        {VoiceKind::Chipmunk, R"({"pitch": 7.3})", {{"pitch", 7.5}}},
        {VoiceKind::Chipmunk, R"({"pitch": "7"})", {}},
        {VoiceKind::Hall, R"({"damp": 1, "size": 1.63, "other": 3})", {{"size", 1.6}, {"damp", 0.95}}},
        {VoiceKind::Echo, R"({"feedback": 42.4, "delay": -5})", {{"delay", 50}, {"feedback", 42.5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(clean_voice_params(VoiceKind{c.kind}, object(c.json)), c.want);
    }
    const json::Object written = params_value({{"delay", 270}, {"feedback", 42.5}});
    EXPECT_EQ(json::to_text(written), R"({"delay":270,"feedback":42.5})");
    // Whole values are written as integers, so 270 does not turn into 270.0, while 42.5 keeps its
    // fraction.
    EXPECT_TRUE(written.at("delay").is_int64());
}

// Every kind: strength 0 copies; any strength keeps the channel count and length and never peaks above 0.99.
TEST(ApplyVoiceFx, EveryKindKeepsShapeAndLimitsPeaks) {
    const double rate = 16000;
    // At 0.98 the input is just under the 0.99 ceiling, so an effect that adds even a little level
    // needs the limiter.
    const Channels loud{sine(300, 0.98, rate, 8000), sine(500, 0.98, rate, 8000)};
    for (std::uint8_t i = 0; i < VOICE_KIND_COUNT; ++i) {
        const VoiceKind k{static_cast<VoiceKind::Value>(i)};
        SCOPED_TRACE(std::string(k.key()));
        EXPECT_EQ(apply_voice_fx(loud, k, std::nullopt, rate, 0), loud);
        for (double strength : {25.0, 100.0}) {
            const Channels out = apply_voice_fx(loud, k, std::nullopt, rate, strength);
            ASSERT_EQ(out.size(), 2u);
            EXPECT_EQ(out[0].size(), 8000u);
            EXPECT_LE(testing::peak(out[0]), 0.99 + 1e-6);
            EXPECT_NE(out, loud);
        }
    }
    EXPECT_TRUE(apply_voice_fx({}, VoiceKind{VoiceKind::Robot}, std::nullopt, rate, 50).empty());
}

// Without settings the chipmunk shifts by 14 semitones at full strength; with settings by their pitch.
TEST(ApplyVoiceFx, ChipmunkShiftsBySettingOrStrength) {
    const double rate = 48000;
    const Channels in{sine(300, 0.3, rate, 48000)};
    const Channels plain = apply_voice_fx(in, VoiceKind{VoiceKind::Chipmunk}, std::nullopt, rate, 100);
    // 14 semitones up from 300 Hz is 300 * 2^(14/12), about 673.5 Hz. Measuring from sample 4800
    // to 40000 keeps both ends of the shifted signal out of the result.
    EXPECT_NEAR(testing::cents(testing::frequency(plain[0], rate, 4800, 40000), 300 * std::exp2(14.0 / 12)), 0, 10);
    const Channels set = apply_voice_fx(in, VoiceKind{VoiceKind::Chipmunk}, Params{{"pitch", 12}}, rate, 100);
    EXPECT_NEAR(testing::cents(testing::frequency(set[0], rate, 4800, 40000), 600), 0, 10);
}

TEST(ApplyVoiceFx, EchoAndTremble) {
    // At 1000 samples a second one millisecond is one sample, so a delay of 100 lands on index
    // 100.
    const double rate = 1000;
    Channel click(1000, 0.0f);
    click[0] = 0.5f;
    const Channels echo =
        apply_voice_fx({click}, VoiceKind{VoiceKind::Echo}, Params{{"delay", 100}, {"feedback", 50}}, rate, 100);
    EXPECT_FLOAT_EQ(echo[0][100], 0.5f);   // first repeat at full level (mix 1)
    EXPECT_FLOAT_EQ(echo[0][200], 0.25f);  // then fed back by half
    // A 1000 ms delay is 1000 samples, longer than the 50 given, so no repeat fits and the input
    // comes back unchanged.
    const Channels long_delay =
        apply_voice_fx({Channel(50, 0.2f)}, VoiceKind{VoiceKind::Echo}, Params{{"delay", 1000}}, rate, 100);
    EXPECT_EQ(long_delay[0], Channel(50, 0.2f));

    // Tremble at 95 % swings the level between 1 and 0.05 of the signal.
    const Channels tr = apply_voice_fx({Channel(4000, 0.5f)}, VoiceKind{VoiceKind::Tremble},
                                       Params{{"depth", 95}, {"rate", 2}}, 4000, 1);
    // The strength passed is only 1, yet the full 95 % swing is expected: the depth setting
    // decides, giving a low of 0.5 * 0.05 = 0.025.
    double lo = 1, hi = 0;
    for (std::size_t i = 500; i < 4000; ++i) lo = std::min(lo, double(tr[0][i])), hi = std::max(hi, double(tr[0][i]));
    EXPECT_NEAR(hi, 0.5, 0.01);
    EXPECT_NEAR(lo, 0.025, 0.01);
}

TEST(Filled, CopiesOneSide) {
    const Channels two{Channel{1, 2}, Channel{3, 4}};
    // The second argument is the index of the channel to copy over both. An index of 2, or a
    // signal with one channel, leaves the input as it is.
    EXPECT_EQ(filled(two, 1), (Channels{Channel{3, 4}, Channel{3, 4}}));
    EXPECT_EQ(filled(two, 0), (Channels{Channel{1, 2}, Channel{1, 2}}));
    EXPECT_EQ(filled(two, 2), two);
    EXPECT_EQ(filled({Channel{5}}, 1), Channels{Channel{5}});
}

}  // namespace
}  // namespace kavro_core::sound::voice_fx
