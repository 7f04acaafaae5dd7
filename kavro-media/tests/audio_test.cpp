#include "kavro_media/audio.h"
#include "kavro_media/beats.h"

#include "detail/av.h"
#include "support/media.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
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

// A sound read whole is as long as its file says, whatever its coding: a decoder hands out its last frame whole, and
// before, 3 s of AAC at 48 kHz decoded to 3.008 s (a 45 s song to 45.013 s), the padding of its last frame after
// its end.
TEST(DecodeSoundTrack, AWholeSoundIsAsLongAsItsFile) {
    struct Case {
        const char* name;
        const char* rate;
        const char* codec;
    };
    const Case cases[] = {{"aac48.m4a", "48000", "aac"},
                          {"aac44.m4a", "44100", "aac"},
                          {"lame48.mp3", "48000", "libmp3lame"},
                          {"lame44.mp3", "44100", "libmp3lame"},
                          {"pcm44.wav", "44100", "pcm_s16le"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path p = media_test::make(
            c.name, {"-f", "lavfi", "-i", fmt::format("sine=f=440:r={}:d=3", c.rate), "-ac", "2", "-c:a", c.codec});
        for (const std::uint32_t rate : {48'000u, 16'000u}) {
            SCOPED_TRACE(rate);
            const Sound whole = decode(p, std::nullopt, rate);
            ASSERT_EQ(whole.channels.size(), 2u);
            EXPECT_NEAR(static_cast<double>(whole.channels[0].size()), 3.0 * rate, 2.0);
            std::size_t streamed = 0;
            auto shape = stream_sound_track(p, rate, std::nullopt, [&](std::span<const std::span<const float>> b) {
                streamed += b.empty() ? 0 : b[0].size();
            });
            ASSERT_TRUE(shape && *shape);
            EXPECT_EQ(streamed, whole.channels[0].size());
            // The sound itself is kept to its end: the tone still sounds in its last 10 ms.
            float last = 0;
            for (std::size_t i = whole.channels[0].size() - rate / 100; i < whole.channels[0].size(); ++i)
                last = std::max(last, std::abs(whole.channels[0][i]));
            EXPECT_GT(last, 0.05f) << "the tone of amplitude 0.125";
        }
    }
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
    EXPECT_EQ((*info)->channels, 2u);
    // Each stream as the decoder picks it: the first of two_tracks is mono, the second stereo.
    const auto first = sound_info(media_test::two_tracks(), 0);
    const auto second = sound_info(media_test::two_tracks(), 1);
    ASSERT_TRUE(first && *first && second && *second);
    EXPECT_EQ((*first)->channels, 1u);
    EXPECT_EQ((*second)->channels, 2u);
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

    // The grid of the sound folded to mono block by block is the grid of its whole decoding folded.
    for (const fs::path& p : {clicks(), media_test::tone_wav(), media_test::h264_aac()}) {
        SCOPED_TRACE(p.filename().string());
        const Sound whole = decode(p, std::nullopt, 22'050);
        std::vector<float> mono(whole.channels[0].size(), 0.0f);
        for (const auto& ch : whole.channels)
            for (std::size_t i = 0; i < mono.size(); ++i) mono[i] += ch[i] / static_cast<float>(whole.channels.size());
        const auto grid = kavro_media::beats::beat_grid(kavro_media::beats::find_beats(mono, 22'050),
                                                        static_cast<double>(mono.size()) / 22'050);
        EXPECT_EQ(file_beats(p), std::optional(grid));
    }
}

TEST(FileBeats, GridSitsOnTheBeatsOfGeneratedTracks) {
    // A kick: a 60 Hz sine dying away from each beat; hats: noise bursts.
    const std::string kick = "0.8*sin(2*PI*60*t)*exp(-20*mod(t\\,{p}))";
    struct Case {
        const char* name;
        std::string expr;  // with {p} for the beat period
        double bpm;
        int seconds;
        double first;  // the first beat
    };
    const Case cases[] = {
        {"kick 90", kick, 90, 20, 0},
        {"kick 120", kick, 120, 15, 0},
        {"kick 128", kick, 128, 15, 0},
        // Five minutes: long enough for a period off by a step of the tempo search to drift a beat.
        {"kick and off-beat hats", kick + "+0.2*sin(2*PI*110*t)+0.1*(2*random(0)-1)*exp(-40*mod(t+0.25\\,0.5))", 120,
         300, 0},
        {"swung hats", kick + "+0.15*(2*random(0)-1)*exp(-40*mod(t+0.2\\,{p}))", 100, 30, 0},
        {"silent intro", "gte(t\\,3)*" + kick, 120, 15, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double period = 60.0 / c.bpm;
        std::string expr = c.expr;
        for (std::size_t at; (at = expr.find("{p}")) != std::string::npos;) {
            expr.replace(at, 3, fmt::format("{:.6f}", period));
        }
        auto file =
            media_test::make(fmt::format("beats-{}-{}.wav", c.name, c.seconds),
                             {"-f", "lavfi", "-i", fmt::format("aevalsrc=exprs='{}':s=44100:d={}", expr, c.seconds),
                              "-c:a", "pcm_s16le"});
        auto beats = file_beats(file);
        ASSERT_TRUE(beats.has_value());
        std::vector<double> expected;
        for (double t = c.first; t <= c.seconds - 0.1; t += period) expected.push_back(t);
        EXPECT_EQ(beats->size(), expected.size());
        for (std::size_t i = 0; i < std::min(expected.size(), beats->size()); ++i) {
            if (std::abs((*beats)[i] - expected[i]) > 0.03) {
                ADD_FAILURE() << "beat " << i << " at " << (*beats)[i] << " s, expected " << expected[i] << " s";
                break;
            }
        }
    }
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

// A span read after a seek in a container that counts milliseconds (Matroska) holds the samples the decoding from
// the start holds there: its frames' rounded times are put back on the grid of whole frames. Off by a fraction of a
// millisecond, two spans that meet would click.
TEST(DecodeSoundTrack, ASpanOfAMillisecondClockHoldsTheWholeDecodingsSamples) {
    // Written as a live stream (as to a pipe): no index and no stated length, so a seek lands on any frame.
    const fs::path song =
        media_test::make("ms-clock-live.mkv", {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=40",
                                               "-c:a", "aac", "-b:a", "128k", "-f", "matroska", "-live", "1"});
    Sound whole = decode(song, std::nullopt, 48'000);
    for (double from : {10.0, 20.01, 31.337}) {
        SCOPED_TRACE(from);
        Sound part = decode(song, Span{from, from + 2}, 48'000);
        ASSERT_EQ(part.channels[0].size(), 96'000U);
        const auto first = static_cast<std::size_t>(std::llround(from * 48'000));
        // The decoder starts afresh after the seek: its first two frames are still settling.
        double most = 0;
        for (std::size_t i = 4096; i < part.channels[0].size(); ++i)
            most = std::max(most, double(std::abs(part.channels[0][i] - whole.channels[0][first + i])));
        EXPECT_LT(most, 1e-4);
    }
}

// A file's peaks read block by block are the peaks of its whole decoding, at the waveforms' rates and buckets, and
// the pyramid built on them is the one built from the samples.
TEST(FilePeaks, AreThePeaksOfTheWholeDecoding) {
    struct Case {
        fs::path file;
        std::uint32_t rate;
        double bucket;
    };
    const Case cases[] = {{media_test::tone_wav(), 8'000, 0.005},
                          {media_test::h264_aac(), 8'000, 0.005},
                          {media_test::vp9_opus(), 24'000, 128.0 / 24'000},
                          {media_test::tone_wav(), 4'000, 0.01}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.filename().string() + " at " + std::to_string(c.rate));
        Sound whole = decode(c.file, std::nullopt, c.rate);
        const auto peaks = file_peaks(c.file, c.rate, c.bucket);
        ASSERT_TRUE(peaks.has_value() && peaks->has_value());
        EXPECT_EQ(**peaks, kavro_media::peaks::compute_peaks(whole.channels, c.rate, c.bucket));
        EXPECT_GT((*peaks)->mins.size(), 10U);
        if (c.bucket == 128.0 / c.rate) {
            EXPECT_EQ(kavro_media::peaks::PeakPyramid::from_finest(**peaks, c.rate, 128),
                      kavro_media::peaks::PeakPyramid::build(whole.channels, c.rate, 128));
        }
    }
    const auto none = file_peaks(media_test::silent(), 8'000, 0.005);
    ASSERT_TRUE(none.has_value());
    EXPECT_FALSE(none->has_value()) << "no sound stream";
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

namespace {

// A copy of an MP4-family file whose media data from `from` to `until` (shares of it, 0–1) is zeros: sound packets
// the AAC decoder refuses as damaged ("channel element 0.0 is not allocated").
fs::path zeroed_copy(const fs::path& source, double from, double until, const fs::path& to) {
    std::string bytes = media_test::read(source);
    const std::size_t box = bytes.find("mdat");
    EXPECT_NE(box, std::string::npos);
    if (box == std::string::npos || box < 4) return to;
    const auto b = [&](std::size_t k) { return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[k])); };
    const std::size_t size = (b(box - 4) << 24) | (b(box - 3) << 16) | (b(box - 2) << 8) | b(box - 1);
    const std::size_t begin = box + 4, end = std::min(bytes.size(), box - 4 + size);
    const auto at = [&](double share) {
        return begin + static_cast<std::size_t>(share * static_cast<double>(end - begin));
    };
    std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(at(from)),
              bytes.begin() + static_cast<std::ptrdiff_t>(at(until)), '\0');
    media_test::write(to, bytes);
    return to;
}

}  // namespace

// Damaged packets are skipped and the sound around them kept, in time; a file with nothing but damage is an error,
// not an empty sound; a file that ends early keeps what it has.
TEST(DecodeSoundTrack, DamageIsSkippedButASoundOfNothingButDamageIsAnError) {
    const fs::path aac = media_test::make("aac.m4a", {"-f", "lavfi", "-i", "sine=f=440:r=48000:d=2", "-c:a", "aac"});
    const fs::path dir = media_test::scratch();

    // Damage in the middle: the sound after it keeps its time, the damaged stretch is silent.
    const fs::path middle = zeroed_copy(aac, 0.3, 0.6, dir / "middle.m4a");
    const auto timed = decode_sound_track(middle, std::nullopt, 8'000, std::nullopt);
    ASSERT_TRUE(timed.has_value()) << timed.error().text;
    ASSERT_TRUE(timed->has_value());
    const auto& all_of = (*timed)->channels[0];
    EXPECT_NEAR(static_cast<double>(all_of.size()), 16'000.0, 400.0);
    const auto peak = [&](double from, double to) {
        const auto a = all_of.begin() + static_cast<std::ptrdiff_t>(from * 8'000);
        const auto b = all_of.begin() + static_cast<std::ptrdiff_t>(std::min(to * 8'000, double(all_of.size())));
        float m = 0;
        for (auto it = a; it < b; ++it) m = std::max(m, std::abs(*it));
        return m;
    };
    EXPECT_GT(peak(0.1, 0.5), 0.05f);
    EXPECT_LT(peak(0.75, 1.05), 0.01f) << "the damaged stretch";
    EXPECT_GT(peak(1.4, 1.9), 0.05f) << "the sound after the damage, at its own time";

    const fs::path half = zeroed_copy(aac, 0.5, 1, dir / "half.m4a");
    const auto kept = decode_sound_track(half, std::nullopt, 8'000, std::nullopt);
    ASSERT_TRUE(kept.has_value()) << kept.error().text;
    ASSERT_TRUE(kept->has_value());
    const auto& first = (*kept)->channels[0];
    EXPECT_GT(first.size(), 7'000u) << "the first second is decoded";
    EXPECT_LT(first.size(), 12'000u) << "the damaged second is not";
    EXPECT_GT(*std::max_element(first.begin(), first.end()), 0.05f);

    const fs::path all = zeroed_copy(aac, 0, 1, dir / "all.m4a");
    const auto whole = decode_sound_track(all, std::nullopt, 8'000, std::nullopt);
    ASSERT_FALSE(whole.has_value()) << "no sound at all is not taken for a sound of no length";
    EXPECT_EQ(whole.error().code, AVERROR_INVALIDDATA);
    EXPECT_EQ(whole.error().text, "Invalid data found when processing input");
    const auto streamed = stream_sound_track(all, 8'000, std::nullopt, [](auto) { FAIL() << "nothing to hand on"; });
    ASSERT_FALSE(streamed.has_value());
    EXPECT_EQ(streamed.error().code, AVERROR_INVALIDDATA);

    // A WAV file cut short is read to where it ends.
    std::string wav = media_test::read(media_test::tone_wav());
    media_test::write(dir / "cut.wav", wav.substr(0, wav.size() / 2));
    const auto cut = decode_sound_track(dir / "cut.wav", std::nullopt, 8'000, std::nullopt);
    ASSERT_TRUE(cut.has_value() && cut->has_value());
    EXPECT_NEAR(static_cast<double>((*cut)->channels[0].size()), 8'000.0, 100.0);
}
