/*
 * Checks how float samples become a 16-bit WAV, which sounds are taken or refused, and how file
 * names, titles and messages come out. The tests read raw WAV bytes back through little-endian
 * helpers, with the samples starting at byte 44. They work on sound built in memory and share no
 * state.
 */
#include "kavro_media/sound_extract.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kavro_media::sound_extract;

namespace {

// The casts to uint8_t matter where char is signed: a negative low byte would otherwise set all
// the high bits. Bytes 00 C0 give 0xC000, which is -16384 as int16_t.
std::int16_t sample_at(const std::string& wav, std::size_t i) {
    auto lo = static_cast<std::uint8_t>(wav[44 + 2 * i]);
    auto hi = static_cast<std::uint8_t>(wav[44 + 2 * i + 1]);
    return static_cast<std::int16_t>(lo | (hi << 8));
}

std::uint32_t u32_at(const std::string& wav, std::size_t at) {
    std::uint32_t v = 0;
    for (int k = 3; k >= 0; --k) v = (v << 8) | static_cast<std::uint8_t>(wav[at + k]);
    return v;
}

}  // namespace

TEST(Wav16, HeaderAndSampleRounding) {
    std::string wav = wav16({{1.0f, -1.0f, 2.0f, -0.5f, 0.25f, std::nanf("")}}, 48'000);
    ASSERT_EQ(wav.size(), 44u + 12u);
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(u32_at(wav, 4), 36u + 12u);
    // These values fit a scale of 32768 with clamping: 0.25 gives 8192, while 1.0 would give
    // 32768, one past the top, and ends at 32767. NaN becomes silence.
    const std::int16_t want[] = {32767, -32768, 32767, -16384, 8192, 0};
    for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(sample_at(wav, i), want[i]);

    std::string two = wav16({{0, 0, 0}, {0, 0, 0}}, 48'000);
    // 2 channels × 3 samples × 2 bytes = 12 bytes of data after the 44 of the header.
    EXPECT_EQ(two.size(), 56u);
    EXPECT_EQ(u32_at(two, 40), 12u);                   // data size
    EXPECT_EQ(u32_at(two, 28), 192'000u);              // byte rate
    EXPECT_EQ(static_cast<std::uint8_t>(two[32]), 4);  // block size

    std::string none = wav16({}, 48'000);
    EXPECT_EQ(none.size(), 44u);
    EXPECT_EQ(u32_at(none, 28), 0u);
}

TEST(Take, LengthLimitsChannelsAndRates) {
    auto seconds = [](double s, std::uint32_t rate) {
        return std::vector<float>(static_cast<std::size_t>(s * rate), 0.1f);
    };
    EXPECT_EQ(take({seconds(0.99, 48'000)}, 48'000, std::nullopt).error(), Why::TooShort);
    EXPECT_TRUE(take({seconds(900, 8'000)}, 8'000, std::nullopt).has_value());
    EXPECT_EQ(take({seconds(900.5, 8'000)}, 8'000, std::nullopt).error(), Why::TooLong);
    // The length passed in can refuse the sound by itself: 901 s is over the limit although the
    // samples last 2 s.
    EXPECT_EQ(take({seconds(2, 8'000)}, 8'000, 901.0).error(), Why::TooLong);
    // No channels, or a channel without samples, is reported as no sound and not as too short.
    EXPECT_EQ(take({}, 48'000, std::nullopt).error(), Why::NoSound);
    EXPECT_EQ(take({{}}, 48'000, std::nullopt).error(), Why::NoSound);

    std::vector<std::vector<float>> six(6, seconds(1.5, 8'000));
    auto stereo = take(six, 8'000, std::nullopt);
    ASSERT_TRUE(stereo.has_value());
    EXPECT_EQ(stereo->channels, 2);

    auto high = take({seconds(2, 96'000)}, 96'000, std::nullopt);
    ASSERT_TRUE(high.has_value());
    EXPECT_EQ(high->rate, 48'000u);
    EXPECT_EQ(high->channels, 1);
    // Halving the rate leaves half the samples, rounded up: (192000 - 1) / 2 + 1 = 96000.
    EXPECT_EQ(high->wav.size(), 44u + 2u * ((192'000u - 1) / 2 + 1));
    EXPECT_EQ(u32_at(high->wav, 24), 48'000u);
    auto cd = take({seconds(2, 44'100)}, 44'100, std::nullopt);
    EXPECT_EQ(cd->rate, 44'100u);
    EXPECT_DOUBLE_EQ(cd->seconds, 2.0);
}

TEST(SoundExtract, NamesTitlesAndSentences) {
    EXPECT_TRUE(is_video_name("Clip.MP4"));
    EXPECT_TRUE(is_video_name("a.b.webm"));
    EXPECT_TRUE(is_video_name("x.mkv"));
    EXPECT_FALSE(is_video_name("clip.mp3"));
    EXPECT_FALSE(is_video_name("clip."));
    EXPECT_FALSE(is_video_name("clip"));

    EXPECT_EQ(title_of("Holiday.mov"), "Holiday (audio)");
    // The last dot stands before a slash, so it starts no extension and the name stays whole.
    EXPECT_EQ(title_of("my.clips/take"), "my.clips/take (audio)");
    EXPECT_EQ(title_of(".mp4"), ".mp4 (audio)");
    std::string long_stem(300, 'a');
    EXPECT_EQ(title_of(long_stem + ".mov"), std::string(180, 'a') + " (audio)");
    std::string emoji = std::string(179, 'a') + "\xF0\x9F\x98\x80";  // the emoji would need units 180 and 181
    EXPECT_EQ(title_of(emoji + ".mov"), std::string(179, 'a') + " (audio)");

    EXPECT_EQ(words(Why::TooLong), "Too long \u2014 at most 15 minutes of sound");
    EXPECT_EQ(words(Why::Unreadable), "This video can\u2019t be read here");
    EXPECT_EQ(words(Why::NotVideo), "Choose a video file");
}
