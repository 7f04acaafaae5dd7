#include "kavro_core/sound/mix.h"
#include "kavro_core/sound/voice_mix.h"
#include "sound/sound_test_util.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kavro_core::sound::mix {
namespace {

constexpr std::uint32_t RATE = 1000;

Channel ramp(std::size_t n, float scale) {
    Channel x(n);
    for (std::size_t i = 0; i < n; ++i) x[i] = scale * static_cast<float>(std::sin(0.37 * static_cast<double>(i)));
    return x;
}

// Speech-like sound at RATE: syllables of a 100 Hz buzz (0.18 s) then a hiss (0.07 s), each followed by 0.1 s of
// silence.
Channel syllables(std::size_t n, float amp) {
    Channel x(n, 0.0f);
    std::uint32_t noise = 12345;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = std::fmod(static_cast<double>(i) / RATE, 0.35);
        noise = noise * 1664525u + 1013904223u;
        if (t < 0.18) {
            x[i] = std::sin(2 * M_PI * 100 * static_cast<double>(i) / RATE) >= 0 ? amp : -amp;
        } else if (t < 0.25) {
            x[i] = amp * 0.6f * (static_cast<float>(noise >> 8) / 8388608.0f - 1.0f);
        }
    }
    return x;
}

float gain_of(double db) { return static_cast<float>(std::pow(10.0, db / 20)); }

TEST(SpeechRanges, JoinsCloseWordsAndSkipsCutOnes) {
    const std::vector<lines::TimedWord> words = {{"c", 3.0, 3.5, false},
                                                 {"a", 0.0, 1.0, false},
                                                 {"b", 1.34, 2.0, false},
                                                 {"x", 2.1, 2.6, true},
                                                 {"d", 3.85, 4.0, false}};
    const auto r = speech_ranges(words);
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0], (Range{0.0, 2.0}));  // 1.34 - 1.0 is under 0.35: joined
    EXPECT_EQ(r[1], (Range{3.0, 3.5}));
    EXPECT_EQ(r[2], (Range{3.85, 4.0}));  // 3.85 - 3.5 is 0.35: not joined
    EXPECT_TRUE(speech_ranges(std::vector<lines::TimedWord>{{"a", 0, 1, true}}).empty());
}

// A small project: a voiceover, two clips at speed 2 with fades (one panned), music ducked under the speech
// and under a clip marked as heard. Chosen samples are checked against gain x source sample at the mapped time.
TEST(MixSoundtrack, SmallProjectIsSampleAccurate) {
    const std::size_t n = 10 * RATE;
    const Channels base{Channel(n, 0.1f), Channel(n, -0.05f)};

    ClipMix a;  // mono, 1 s to 3 s, source from 0.5 s at double speed, fading in over 0.5 s, -6 dB
    a.samples = {ramp(6000, 0.3f)};
    a.start = 1, a.end = 3, a.offset = 0.5, a.speed = 2, a.fade_in = 0.5, a.volume_db = -6;

    ClipMix b;  // stereo, 5 s to 7 s at double speed, fading out over 1 s, panned half right
    b.samples = {ramp(5000, 0.2f), ramp(5000, -0.25f)};
    b.start = 5, b.end = 7, b.speed = 2, b.fade_out = 1, b.pan = 0.5;

    ClipMix music;  // ducked by the default 10 dB
    music.samples = {ramp(n, 0.4f)};
    music.start = 0, music.end = 10, music.duck = true;

    ClipMix heard;  // a loud clip whose own sound is speech, so it counts as speech
    heard.samples = {syllables(1500, 0.5f)};
    heard.start = 7.5, heard.end = 9, heard.heard = true;

    const std::vector<Range> speech = {{2.0, 4.0}};
    const std::vector<ClipMix> clips = {a, b, music, heard};
    const Channels out = mix_soundtrack(base, RATE, speech, clips);
    ASSERT_EQ(out.size(), 2u);
    ASSERT_EQ(out[0].size(), n);

    struct Point {
        std::size_t i;
        double music_db;  // the duck at that time
    };
    for (const Point p : {Point{1200, 0}, Point{2000, -5}, Point{2005, -5}, Point{2500, -10}, Point{3000, -10},
                          Point{6000, 0}, Point{6500, 0}, Point{8250, -10}, Point{9500, 0}}) {
        SCOPED_TRACE(p.i);
        const double t = static_cast<double>(p.i) / RATE;
        for (std::size_t c = 0; c < 2; ++c) {
            float want = base[c][p.i];
            if (t >= 1 && t < 3) {
                const float x = a.samples[0][500 + 2 * (p.i - 1000)];
                want += x * static_cast<float>(std::min((t - 1) / 0.5, 1.0) * std::pow(10.0, -6.0 / 20));
            }
            if (t >= 5 && t < 7) {
                const float x = b.samples[c][2 * (p.i - 5000)];
                want += x * static_cast<float>(std::min((7 - t) / 1, 1.0)) * (c == 0 ? 0.5f : 1.0f);
            }
            want += music.samples[0][p.i] * gain_of(p.music_db);
            if (t >= 7.5 && t < 9) want += heard.samples[0][p.i - 7500];
            EXPECT_NEAR(out[c][p.i], want, 2e-6) << "channel " << c;
        }
    }
}

// Music lowered under the voice is lowered where a clip's own sound is speech, not under a clip's steady tone;
// a sound that counts as speech (a voice) lowers it wherever it sounds, whatever it sounds like.
TEST(MixSoundtrack, AClipsToneLowersNoMusicAndItsSpeechDoes) {
    const std::size_t n = 6 * RATE;
    const Channels base{Channel(n, 0.0f)};
    ClipMix music;
    music.samples = {ramp(n, 0.4f)};
    music.start = 0, music.end = 6, music.duck = true;
    Channel tone(n);
    for (std::size_t i = 0; i < n; ++i) tone[i] = 0.5f * static_cast<float>(std::sin(2 * M_PI * 220 * i / RATE));
    struct Case {
        const char* what;
        Channel sound;
        bool if_speech;   // heard only where it sounds like speech, as a video cut's own sound is
        double music_db;  // the music's gain in the middle of the clip
    };
    const Case cases[] = {{"a clip's steady tone", tone, true, 0},
                          {"a clip's speech", syllables(n, 0.5f), true, -10},
                          {"a voice's steady tone", tone, false, -10},
                          {"a voice's speech", syllables(n, 0.5f), false, -10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClipMix clip;
        clip.samples = {c.sound};
        clip.start = 0, clip.end = 6, clip.heard = true, clip.heard_if_speech = c.if_speech;
        const Channels out = mix_soundtrack(base, RATE, {}, std::vector<ClipMix>{music, clip});
        for (const std::size_t i : {std::size_t{2000}, std::size_t{3001}, std::size_t{4002}}) {
            const float want = c.sound[i] + music.samples[0][i] * gain_of(c.music_db);
            EXPECT_NEAR(out[0][i], want, 2e-6) << "at sample " << i;
        }
    }
}

TEST(MixSoundtrack, SoftClipAndClipsThatAreNotMixed) {
    const Channels base{Channel(1000, 0.0f)};
    ClipMix loud;
    loud.samples = {Channel(1000, 1.5f)};
    loud.start = 0, loud.end = 1;
    ClipMix empty_span = loud;
    empty_span.end = 0;
    ClipMix no_sound;
    no_sound.start = 0, no_sound.end = 1, no_sound.samples = {Channel{}};

    const Channels clipped = mix_soundtrack(base, RATE, {}, std::vector<ClipMix>{loud});
    EXPECT_NEAR(clipped[0][10], 0.9f + 0.08f * std::tanh(7.5f), 1e-6);
    EXPECT_LT(clipped[0][10], 0.98f);
    const Channels quiet_base{Channel(1000, 1.2f)};
    EXPECT_EQ(mix_soundtrack(quiet_base, RATE, {}, std::vector<ClipMix>{empty_span, no_sound}), quiet_base);
    EXPECT_TRUE(mix_soundtrack({}, RATE, {}, std::vector<ClipMix>{loud}).empty());
}

// A clip starting before 0 or with a negative offset plays in sync; the part before 0 is never heard.
TEST(MixSoundtrack, ClipsBeforeTheStartStayInSync) {
    const Channels base{Channel(2000, 0.0f)};
    ClipMix c;
    c.samples = {ramp(4000, 0.3f)};
    c.start = -0.5, c.end = 1.5;
    const Channels plain = mix_soundtrack(base, RATE, {}, std::vector<ClipMix>{c});
    EXPECT_FLOAT_EQ(plain[0][100], c.samples[0][600]);  // at 0.1 s the source plays 0.6 s
    EXPECT_EQ(plain[0][1600], 0.0f);
    ClipMix slow = c;  // prepared (speed 0.5) and still in sync
    slow.speed = 0.5;
    const Channels paced_out = mix_soundtrack(base, RATE, {}, std::vector<ClipMix>{slow});
    EXPECT_FLOAT_EQ(paced_out[0][100], c.samples[0][300]);
    ClipMix early = c;
    early.start = 0, early.offset = -0.5;
    const Channels late = mix_soundtrack(base, RATE, {}, std::vector<ClipMix>{early});
    EXPECT_EQ(late[0][200], 0.0f);
    EXPECT_FLOAT_EQ(late[0][700], c.samples[0][200]);
}

TEST(Paced, ResamplesOrStretchesAndLeavesOtherSpeedsAlone) {
    ClipMix c;
    c.samples = {ramp(4000, 0.3f)};
    c.start = 0, c.end = 1, c.offset = 0.25;
    for (double s : {0.0, -2.0, 1.0, std::nan("")}) {
        c.speed = s;
        EXPECT_EQ(paced(c, RATE).samples, c.samples);
    }
    c.speed = 2;
    const ClipMix p = paced(c, RATE);
    ASSERT_EQ(p.samples[0].size(), 1000u);
    EXPECT_EQ(p.samples[0][10], c.samples[0][250 + 20]);
    EXPECT_EQ(p.speed, 0);
    EXPECT_EQ(p.offset, 0);
    // Keeping the pitch: a 440 Hz tone at double speed stays at 440 Hz.
    ClipMix tone;
    tone.samples = {testing::sine(440, 0.5, 48000, 96000)};
    tone.end = 0.9, tone.speed = 2, tone.keep_pitch = true;
    const ClipMix kept = paced(tone, 48000);
    EXPECT_NEAR(testing::cents(testing::frequency(kept.samples[0], 48000, 4800, 38000), 440), 0, 5);
    tone.keep_pitch = false;
    const ClipMix higher = paced(tone, 48000);
    EXPECT_NEAR(testing::cents(testing::frequency(higher.samples[0], 48000, 4800, 38000), 880), 0, 5);
}

// Pieces at speed 1 cross-fade into exactly the source: neighbouring weights sum to 1.
TEST(Curved, PiecesCrossFadeSeamlessly) {
    ClipMix c;
    c.samples = {ramp(3000, 0.3f)};
    c.start = 1, c.end = 3, c.offset = 0.5;
    c.pieces = {{0, 0.7, 0, 1}, {0.7, 1.4, 0.7, 1}, {1.4, 2, 1.4, 1}};
    const ClipMix out = curved(c, RATE);
    ASSERT_EQ(out.samples[0].size(), 2000u);
    for (std::size_t k = 0; k < 1990; k += 7) ASSERT_NEAR(out.samples[0][k], c.samples[0][500 + k], 1e-6) << k;
    c.pieces = {{0, 2, 0, 2}};  // a single piece: no cross-fade
    const ClipMix one = curved(c, RATE);
    EXPECT_EQ(one.samples[0][0], c.samples[0][500]);
    EXPECT_EQ(one.samples[0][1249], c.samples[0][2998]);
    EXPECT_EQ(one.samples[0][1300], 0.0f);  // past the end of the source
}

// Bad input never crashes, never hangs and never allocates without bound.
TEST(MixSoundtrack, BadInputIsHandled) {
    const Channels base{Channel(8000, 0.0f), Channel(8000, 0.0f)};
    ClipMix nan_clip;
    nan_clip.samples = {Channel(8000, NAN)};
    nan_clip.samples[0][5] = 0.25f;
    nan_clip.start = 0, nan_clip.end = 8, nan_clip.chain = {chain::SoundFx{*chain::kind_of("eq"), 100, false, {}}};
    ClipMix huge;  // ends far beyond the mix
    huge.samples = {Channel(100, 0.1f)};
    huge.start = 0, huge.end = 1e12, huge.speed = 0.5, huge.fill = 0;
    ClipMix negative_curve;
    negative_curve.samples = {Channel(100, 0.1f)};
    negative_curve.start = 0, negative_curve.end = 1;
    negative_curve.pieces = {{0, 0.5, 0, 0}, {0.5, 1, 0, -3}};
    ClipMix zero;
    zero.samples = {Channel{}};
    zero.start = 2, zero.end = 2;
    for (std::uint32_t rate : {8000u, 192000u}) {
        const Channels out = mix_soundtrack(base, rate, std::vector<Range>{{0.1, 0.4}},
                                            std::vector<ClipMix>{nan_clip, huge, negative_curve, zero});
        ASSERT_EQ(out[0].size(), 8000u);
        for (const Channel& c : out) {
            for (float v : c) ASSERT_TRUE(std::isfinite(v));
        }
    }
}

}  // namespace
}  // namespace kavro_core::sound::mix

namespace kavro_core::sound::voice_mix {
namespace {

TEST(MixVoiceChannels, VolumeLimiterAndFades) {
    const double rate = 1000;
    voice_audio::VoiceAudio s;
    Channels silent{Channel(2000, 0.1f)};
    s.volume_db = -60;
    mix_voice_channels(silent, 1000, s, std::nullopt, -1.5);
    EXPECT_EQ(silent[0], Channel(2000, 0.0f));

    Channels raised{testing::sine(50, 0.1, rate, 2000)};
    const Channel before = raised[0];
    s.volume_db = 6;
    mix_voice_channels(raised, 1000, s, std::nullopt, -1.5);
    EXPECT_NEAR(raised[0][123], before[123] * std::pow(10.0, 6.0 / 20), 1e-6);

    Channels loud{Channel(2000, 0.9f)};  // raised 6 dB it would pass the ceiling: the limiter holds it
    mix_voice_channels(loud, 1000, s, std::nullopt, -1.5);
    EXPECT_LE(loud[0][1000], std::pow(10.0, -1.5 / 20) + 1e-6);

    voice_audio::VoiceAudio f;
    f.fade_in = 1.5, f.fade_out = 1.5;  // longer than the 2 s voice together: scaled to 1 s each
    Channels faded{Channel(2000, 0.5f)};
    mix_voice_channels(faded, 1000, f, std::nullopt, -1.5);
    EXPECT_EQ(faded[0][0], 0.0f);
    EXPECT_NEAR(faded[0][500], 0.25f, 1e-6);
    EXPECT_NEAR(faded[0][1500], 0.25f, 1e-6);

    Channels none;
    mix_voice_channels(none, 1000, f, std::nullopt, -1.5);
    EXPECT_TRUE(none.empty());
}

}  // namespace
}  // namespace kavro_core::sound::voice_mix
