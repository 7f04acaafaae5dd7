#include "kavro_media/audio.h"

#include "detail/av.h"
#include "support/media.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace fs = std::filesystem;
using namespace kavro_media::audio;

namespace {

Sound decode(const fs::path& p, std::optional<Span> span, std::uint32_t rate, std::optional<std::size_t> track = {}) {
    auto s = decode_sound_track(p, span, rate, track);
    EXPECT_TRUE(s.has_value());
    EXPECT_TRUE(s && s->has_value());
    return s && *s ? **s : Sound{};
}

fs::path clicks() {
    // 8 s of short 1 kHz clicks every 0.5 s (120 beats per minute), starting at 0.25 s.
    return media_test::make("clicks.wav", {"-f", "lavfi", "-i",
                                           "aevalsrc='if(lt(mod(t-0.25\\,0.5)\\,0.02)*gte(t\\,0.25)\\,"
                                           "0.8*sin(2*PI*1000*t)\\,0)':s=22050:d=8",
                                           "-c:a", "pcm_s16le"});
}

}  // namespace

TEST(DecodeSoundTrack, SpansGiveExactLengths) {
    fs::path tone = media_test::tone_wav();  // 2 s: 440 Hz left, 660 Hz right, amplitude 0.4
    struct Case {
        std::optional<Span> span;
        std::uint32_t rate;
        std::size_t samples;
    };
    const Case cases[] = {
        {std::nullopt, 48'000, 96'000},    {std::nullopt, 8'000, 16'000},
        {Span{0.5, 1.0}, 48'000, 24'000},  {Span{1.0, 3.0}, 48'000, 96'000},  // runs past the end: zeros
        {Span{-1.0, 1.0}, 48'000, 48'000}, {Span{1.5, 1.0}, 48'000, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.span ? c.span->first : -99);
        Sound s = decode(tone, c.span, c.rate);
        ASSERT_EQ(s.channels.size(), 2u);
        EXPECT_EQ(s.rate, c.rate);
        EXPECT_EQ(s.channels[0].size(), c.samples);
        EXPECT_EQ(s.channels[1].size(), c.samples);
    }
    // The span starts where it says: sample i of (0.5, 1.0) is the tone at 0.5 s + i / rate.
    Sound part = decode(tone, Span{0.5, 1.0}, 48'000);
    for (std::size_t i : {0u, 100u, 12'345u}) {
        double t = 0.5 + static_cast<double>(i) / 48'000;
        EXPECT_NEAR(part.channels[0][i], 0.4 * std::sin(2 * std::numbers::pi * 440 * t), 2e-3);
        EXPECT_NEAR(part.channels[1][i], 0.4 * std::sin(2 * std::numbers::pi * 660 * t), 2e-3);
    }
    Sound past = decode(tone, Span{1.0, 3.0}, 48'000);
    EXPECT_NE(past.channels[0][40'000], 0.0f);
    EXPECT_EQ(past.channels[0][50'000], 0.0f);
    EXPECT_EQ(past.channels[0].back(), 0.0f);
}

TEST(DecodeSoundTrack, MonoStaysMonoAndSurroundBecomesStereo) {
    fs::path mono = media_test::make("mono.wav", {"-f", "lavfi", "-i", "sine=f=300:r=44100:d=1"});
    fs::path six = media_test::make("six.wav", {"-f", "lavfi", "-i", "sine=f=300:r=48000:d=1", "-af",
                                                "pan=5.1|c0=c0|c1=c0|c2=c0|c3=c0|c4=c0|c5=c0"});
    EXPECT_EQ(decode(mono, std::nullopt, 48'000).channels.size(), 1u);
    Sound s = decode(six, std::nullopt, 48'000);
    EXPECT_EQ(s.channels.size(), 2u);
    EXPECT_EQ(s.channels[0].size(), 48'000u);
}

TEST(DecodeSoundTrack, VideosWithAndWithoutSound) {
    auto none = decode_sound_track(media_test::silent(), std::nullopt, 48'000, std::nullopt);
    ASSERT_TRUE(none.has_value());
    EXPECT_FALSE(none->has_value());
    auto info = sound_info(media_test::silent());
    ASSERT_TRUE(info.has_value());
    EXPECT_FALSE(info->has_value());
    EXPECT_TRUE(sound_tracks(media_test::silent()).empty());

    Sound clip = decode(media_test::h264_aac(), Span{0.25, 1.25}, 24'000);
    EXPECT_EQ(clip.channels[0].size(), 24'000u);
    Sound webm = decode(media_test::vp9_opus(), std::nullopt, 48'000);
    EXPECT_NEAR(static_cast<double>(webm.channels[0].size()), 48'000.0, 1'000.0);

    fs::path dir = media_test::scratch();
    media_test::write(dir / "text.wav", "not a sound");
    EXPECT_FALSE(decode_sound_track(dir / "text.wav", std::nullopt, 48'000, std::nullopt).has_value());
    EXPECT_FALSE(sound_info(dir / "missing.wav").has_value());
}

TEST(SoundInfo, RateAndDuration) {
    auto info = sound_info(media_test::tone_wav());
    ASSERT_TRUE(info.has_value() && info->has_value());
    EXPECT_EQ((*info)->rate, 48'000u);
    ASSERT_TRUE((*info)->duration.has_value());
    EXPECT_NEAR(*(*info)->duration, 2.0, 1e-3);
}

TEST(SoundTracks, LabelsAndTrackChoice) {
    fs::path two = media_test::two_tracks();
    EXPECT_EQ(sound_tracks(two),
              (std::vector<std::string>{"Track 1 \xC2\xB7 Mono",
                                        "Track 2 \xC2\xB7 Director \xC2\xB7 German \xC2\xB7 Stereo"}));
    EXPECT_EQ(decode(two, std::nullopt, 48'000, 0).channels.size(), 1u);
    EXPECT_EQ(decode(two, std::nullopt, 48'000, 1).channels.size(), 2u);
    // Past the last sound stream: the best one.
    EXPECT_EQ(decode(media_test::tone_wav(), Span{0, 0.1}, 48'000, 1).channels.size(), 2u);
}

TEST(LanguageName, CodesOfTheCommonLanguages) {
    const std::pair<const char*, std::optional<std::string_view>> cases[] = {
        {"ger", "German"},    {"de", "German"},   {"deu", "German"},      {"en", "English"},
        {"EN", std::nullopt}, {"chi", "Chinese"}, {"dut", "Dutch"},       {"fre", "French"},
        {"xx", std::nullopt}, {"", std::nullopt}, {"engl", std::nullopt},
    };
    for (auto [code, name] : cases) {
        SCOPED_TRACE(code);
        EXPECT_EQ(language_name(code), name);
    }
}

TEST(FileBeats, FindsTheGridOfAClickTrack) {
    auto beats = file_beats(clicks());
    ASSERT_TRUE(beats.has_value());
    ASSERT_GE(beats->size(), 12u);
    for (std::size_t i = 1; i < beats->size(); ++i) EXPECT_NEAR((*beats)[i] - (*beats)[i - 1], 0.5, 0.03);
    EXPECT_NEAR(std::fmod((*beats)[0] - 0.25 + 0.25, 0.5) - 0.25, 0.0, 0.04);
    EXPECT_FALSE(file_beats(media_test::silent()).has_value());
}

TEST(StreamSoundTrack, BlocksAddUpToTheWholeDecode) {
    for (const fs::path& p : {media_test::tone_wav(), media_test::h264_aac(), media_test::vp9_opus()}) {
        SCOPED_TRACE(p.filename().string());
        Sound whole = decode(p, std::nullopt, 24'000);
        std::vector<std::vector<float>> got;
        auto shape = stream_sound_track(p, 24'000, std::nullopt, [&](std::span<const std::span<const float>> block) {
            got.resize(block.size());
            for (std::size_t c = 0; c < block.size(); ++c)
                got[c].insert(got[c].end(), block[c].begin(), block[c].end());
        });
        ASSERT_TRUE(shape.has_value() && shape->has_value());
        EXPECT_EQ(**shape, whole.channels.size());
        EXPECT_EQ(got, whole.channels);
    }
    auto none = stream_sound_track(media_test::silent(), 24'000, std::nullopt, [](auto) { FAIL(); });
    ASSERT_TRUE(none.has_value());
    EXPECT_FALSE(none->has_value());
}

TEST(DecodeSoundTrack, StopsWhenReadingStalls) {
    // FFmpeg crawls through the zeros after this sound's data for many seconds without giving a packet; the
    // stall watch ends the input instead, and the sound read so far is kept.
    fs::path dir = media_test::scratch();
    fs::path padded = dir / "padded.wav";
    fs::copy_file(media_test::tone_wav(), padded);
    fs::resize_file(padded, 64 << 20);
    auto saved = kavro_media::detail::STALL_LIMIT_MS.exchange(1000);
    auto s = decode_sound_track(padded, std::nullopt, 8'000, std::nullopt);
    kavro_media::detail::STALL_LIMIT_MS = saved;
    ASSERT_TRUE(s.has_value() && s->has_value());
    EXPECT_EQ((*s)->channels[0].size(), 16'000u);
}
