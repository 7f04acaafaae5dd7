#include "kavro_export/sound.h"

#include <gtest/gtest.h>

#include "support/media.h"
#include "support/project.h"

#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include <fmt/format.h>

namespace {

using namespace kavro_export::sound;
namespace fs = std::filesystem;
using frames_test::ProjectSpec;

using frames_test::MIX_RATE;
using frames_test::TONE_FILE;

// Mean absolute level of the mix between two times, over every channel.
double level(const Channels& mix, double from, double to) {
    double sum = 0;
    std::size_t n = 0;
    for (const auto& c : mix)
        for (auto i = static_cast<std::size_t>(from * MIX_RATE);
             i < static_cast<std::size_t>(to * MIX_RATE) && i < c.size(); ++i, ++n)
            sum += std::abs(c[i]);
    return n == 0 ? 0 : sum / static_cast<double>(n);
}

// A scratch project folder with the clip, the music tone and the tone again as the voiceover.
fs::path clip_tone_and_voiceover_folder(std::string_view name) {
    const fs::path dir = media_test::scratch() / std::string(name);
    fs::create_directories(dir / "media");
    fs::copy_file(media_test::h264_aac(), dir / "media" / "clip.mp4", fs::copy_options::overwrite_existing);
    fs::copy_file(media_test::tone_wav(), dir / TONE_FILE, fs::copy_options::overwrite_existing);
    fs::copy_file(media_test::tone_wav(), dir / "voiceover.wav", fs::copy_options::overwrite_existing);
    return dir;
}

std::string overlay(std::string_view id, int lane, double start, double end, std::string_view extra) {
    return fmt::format(R"({{"id":"{}","lane":{},"start":{},"end":{},"visual":{{"id":"{}v","kind":"video",)"
                       R"("source":"local","localPath":"media/clip.mp4","pexelsId":0,"sourceUrl":"",)"
                       R"("thumbnailUrl":""}},"videoOffset":0{}}})",
                       id, lane, start, end, id, extra);
}

TEST(Mixdown, VoiceBedFollowsTheProjectKind) {
    const fs::path dir = clip_tone_and_voiceover_folder("voice-kind");
    ProjectSpec p;
    p.duration = 1.5;
    p.kind = "own";
    auto mix = soundtrack_muted(frames_test::open(p, dir), MIX_RATE, {});
    ASSERT_EQ(mix.size(), 1U) << "an own project never gets the voiceover";
    EXPECT_EQ(mix[0].size(), 12'000U);
    EXPECT_EQ(level(mix, 0, 1.5), 0);

    p.kind = "";
    mix = soundtrack_muted(frames_test::open(p, dir), MIX_RATE, {});
    ASSERT_FALSE(mix.empty());
    EXPECT_EQ(mix[0].size(), 12'000U);
    EXPECT_GT(level(mix, 0.1, 1.4), 0.01) << "a script project hears its voiceover";
    const auto made = VOICES_MADE.load();
    (void)soundtrack_muted(frames_test::open(p, dir), MIX_RATE, {});
    EXPECT_EQ(VOICES_MADE.load(), made) << "the finished voiceover is reused";

    EXPECT_EQ(level(soundtrack_muted(frames_test::open(p, dir), MIX_RATE, {TrackId{TrackId::Kind::Voice}}), 0, 1.5), 0);

    fs::remove(dir / "voiceover.wav");
    mix = soundtrack_muted(frames_test::open(p, dir), MIX_RATE, {});
    EXPECT_EQ(level(mix, 0, 1.5), 0) << "a missing voiceover is silence";

    p.duration = 0;
    mix = soundtrack_muted(frames_test::open(p, dir), MIX_RATE, {});
    ASSERT_EQ(mix.size(), 1U);
    EXPECT_TRUE(mix[0].empty());
}

TEST(Mixdown, VoiceLoudnessFollowsTheSetting) {
    const fs::path dir = clip_tone_and_voiceover_folder("voice-target");
    ProjectSpec p;
    p.duration = 1.5;
    p.kind = "";  // a script project: it has a voiceover
    const auto mixed_at = [&](double target) {
        VOICE_TARGET_LUFS = target;
        return level(soundtrack_muted(frames_test::open(p, dir), MIX_RATE, {}), 0.1, 1.4);
    };
    const double youtube = mixed_at(-14);
    const double tv = mixed_at(-23);
    VOICE_TARGET_LUFS = -14;
    ASSERT_GT(youtube, 0.01);
    // 9 dB quieter is a level ratio of about 0.35; the cached voiceover of the first target must not be reused.
    EXPECT_NEAR(tv / youtube, std::pow(10.0, -9.0 / 20), 0.05);
}

TEST(Mixdown, ClipSoundAndMutedRows) {
    const fs::path dir = clip_tone_and_voiceover_folder("clip-rows");
    ProjectSpec p;
    p.duration = 2;
    p.items = frames_test::cut(0, 0, 1, "media/clip.mp4", R"(,"sound":{"volumeDb":0})") + "," +
              frames_test::cut(1, 1, 2, "media/clip.mp4");
    p.overlays = overlay("a", 0, 0, 0.5, R"(,"sound":{"volumeDb":0})") + "," +
                 overlay("b", 1, 1.2, 1.8, R"(,"sound":{"volumeDb":0})");
    const auto doc = frames_test::open(p, dir);
    ASSERT_EQ(doc.overlays.size(), 2U);

    const auto all = soundtrack_muted(doc, MIX_RATE, {});
    ASSERT_EQ(all.size(), 2U) << "stereo clip sound widens the bed";
    EXPECT_GT(level(all, 0.6, 0.9), 0.01) << "the first cut sounds";
    EXPECT_GT(level(all, 1.3, 1.7), 0.01) << "the overlay on lane 1 sounds";
    EXPECT_LT(level(all, 1.05, 1.15), 1e-4) << "a cut without a sound object is silent";

    const auto no_main = soundtrack_muted(doc, MIX_RATE, {TrackId{TrackId::Kind::Main}});
    EXPECT_LT(level(no_main, 0.6, 0.9), 1e-4);
    EXPECT_GT(level(no_main, 0.1, 0.4), 0.01) << "overlays still sound";

    const auto no_lane1 = soundtrack_muted(doc, MIX_RATE, {TrackId{TrackId::Kind::Overlay, 1}});
    EXPECT_LT(level(no_lane1, 1.3, 1.7), 1e-4);
    EXPECT_GT(level(no_lane1, 0.1, 0.4), 0.01) << "lane 0 is not muted";
}

TEST(Mixdown, MusicLanesAndPan) {
    const fs::path dir = clip_tone_and_voiceover_folder("music");
    ProjectSpec p;
    p.duration = 2;
    p.music = frames_test::music("m1", 0, 0.5, 1.5, TONE_FILE);
    const auto doc = frames_test::open(p, dir);
    ASSERT_EQ(doc.music.size(), 1U);
    const auto mix = soundtrack_muted(doc, MIX_RATE, {});
    ASSERT_EQ(mix.size(), 2U);
    EXPECT_LT(level(mix, 0, 0.45), 1e-4);
    EXPECT_GT(level(mix, 0.6, 1.4), 0.01);
    EXPECT_LT(level(mix, 1.55, 2), 1e-4);
    EXPECT_EQ(level(soundtrack_muted(doc, MIX_RATE, {TrackId{TrackId::Kind::Music, 0}}), 0, 2), 0);

    // A lane volume of -60 dB all but silences the lane.
    p.options = R"("laneVolume":[-80],)";
    EXPECT_LT(level(soundtrack_muted(frames_test::open(p, dir), MIX_RATE, {}), 0.6, 1.4), level(mix, 0.6, 1.4) / 500);

    // A file the project does not hold is left out without failing.
    p.options.clear();
    p.music = frames_test::music("m1", 0, 0.5, 1.5, "media/music-ffffffffffff.wav");
    const auto missing = soundtrack_muted(frames_test::open(p, dir), MIX_RATE, {});
    ASSERT_EQ(missing.size(), 1U);
    EXPECT_EQ(missing[0].size(), 16'000U);
}

// What the mix leaves out for want of its file: the voiceover of a project that plays one, and each playing music
// clip whose file is not in the project, each name once; a clip that is off or on a silenced lane is not missed.
TEST(Mixdown, MissingSoundsAreTheFilesTheMixWantedAndLeftOut) {
    const fs::path dir = clip_tone_and_voiceover_folder("missing");
    const std::string gone = "media/music-ffffffffffff.wav";
    struct Case {
        std::string name;
        std::string kind;
        std::string music;
        bool voiceover = true;
        TrackSet muted;
        std::vector<std::string> missing;
    };
    const auto here = frames_test::music("m1", 0, 0, 1, TONE_FILE);
    const auto both = here + "," + frames_test::music("m2", 1, 0, 1, gone);
    for (const auto& c : std::vector<Case>{
             {"all here", "", here, true, {}, {}},
             {"a missing music file", "own", both, true, {}, {"\u201ct\u201d"}},
             {"the same title twice",
              "own",
              frames_test::music("m1", 0, 0, 1, gone) + "," + frames_test::music("m2", 1, 0, 1, gone),
              true,
              {},
              {"\u201ct\u201d"}},
             {"a silenced lane", "own", both, true, {TrackId{TrackId::Kind::Music, 1}}, {}},
             {"a clip that is off", "own", frames_test::music("m2", 1, 0, 1, gone, R"(,"off":true)"), true, {}, {}},
             {"a script project without its voiceover", "", both, false, {}, {std::string(VOICEOVER), "\u201ct\u201d"}},
             {"a lyric project without its voiceover", "lyric", "", false, {}, {std::string(VOICEOVER)}},
             {"a silenced voice", "lyric", "", false, {TrackId{TrackId::Kind::Voice}}, {}},
             {"an own project has no voiceover", "own", "", false, {}, {}},
         }) {
        SCOPED_TRACE(c.name);
        if (c.voiceover) {
            fs::copy_file(media_test::tone_wav(), dir / "voiceover.wav", fs::copy_options::overwrite_existing);
        } else {
            fs::remove(dir / "voiceover.wav");
        }
        ProjectSpec p;
        p.kind = c.kind;
        p.music = c.music;
        const auto doc = frames_test::open(p, dir);
        EXPECT_EQ(missing_sounds(doc, c.muted), c.missing);
        EXPECT_FALSE(soundtrack_muted(doc, MIX_RATE, c.muted).empty()) << "the mix goes on";
    }
}

// Sources of any channel count and rate mix into the project's bed: a 5.1 clip at 96 kHz, a 5.1 music file at
// 96 kHz and a mono one at 22.05 kHz each sound over their own span, and the mix keeps its rate and length.
TEST(Mixdown, SurroundHighRateAndMonoSourcesMixDown) {
    const fs::path dir = media_test::scratch() / "odd-sources";
    fs::create_directories(dir / "media");
    const auto tone = [](int channels, int rate, double seconds) {
        return std::vector<std::string>{
            "-f",  "lavfi",
            "-i",  fmt::format("sine=f=440:r={}:d={}", rate, seconds),
            "-af", fmt::format("volume=0.5,aformat=channel_layouts={}", channels == 6 ? "5.1" : "mono"),
            "-ar", std::to_string(rate)};
    };
    std::vector<std::string> clip = {"-f", "lavfi", "-i", "testsrc2=s=160x90:r=30:d=1"};
    for (auto& a : tone(6, 96'000, 1)) clip.push_back(a);
    for (const char* a : {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest"})
        clip.emplace_back(a);
    fs::copy_file(media_test::make("surround-96k.mp4", clip), dir / "media" / "clip.mp4",
                  fs::copy_options::overwrite_existing);
    auto wav = tone(6, 96'000, 1);
    fs::copy_file(media_test::make("surround-96k.wav", wav), dir / "media" / "music-aaaaaaaaaaaa.wav",
                  fs::copy_options::overwrite_existing);
    wav = tone(1, 22'050, 1);
    fs::copy_file(media_test::make("mono-22k.wav", wav), dir / "media" / "music-bbbbbbbbbbbb.wav",
                  fs::copy_options::overwrite_existing);

    ProjectSpec p;
    p.duration = 3;
    p.items = frames_test::cut(0, 0, 1, "media/clip.mp4", R"(,"sound":{"volumeDb":0})");
    p.music = frames_test::music("m1", 0, 1, 2, "media/music-aaaaaaaaaaaa.wav") + "," +
              frames_test::music("m2", 1, 2, 3, "media/music-bbbbbbbbbbbb.wav");
    const auto doc = frames_test::open(p, dir);
    ASSERT_EQ(doc.music.size(), 2U);
    const auto mix = soundtrack_muted(doc, MIX_RATE, {});
    ASSERT_EQ(mix.size(), 2U) << "the bed is stereo";
    EXPECT_EQ(mix[0].size(), 3U * MIX_RATE);
    EXPECT_GT(level(mix, 0.2, 0.8), 0.01) << "the 5.1 clip at 96 kHz";
    EXPECT_GT(level(mix, 1.2, 1.8), 0.01) << "the 5.1 music at 96 kHz";
    EXPECT_GT(level(mix, 2.2, 2.8), 0.01) << "the mono music at 22.05 kHz";
    for (const auto& c : mix)
        for (const float x : c) ASSERT_TRUE(std::isfinite(x));
    std::error_code ec;
    fs::remove_all(dir, ec);
}

TEST(Mixdown, StemsSplitTheMix) {
    const fs::path dir = clip_tone_and_voiceover_folder("stems");
    ProjectSpec p;
    p.duration = 2;
    p.kind = "";
    p.items = frames_test::cut(0, 0, 1, "media/clip.mp4", R"(,"sound":{"volumeDb":0})");
    p.music = frames_test::music("m1", 0, 1, 2, TONE_FILE);
    const auto s = stems(frames_test::open(p, dir), MIX_RATE);
    ASSERT_EQ(s.size(), 3U);
    EXPECT_EQ(s[0].first, "Voiceover");
    EXPECT_EQ(s[1].first, "Clips");
    EXPECT_EQ(s[2].first, "Music");
    EXPECT_GT(level(s[0].second, 1.2, 1.8), 0.01);
    EXPECT_GT(level(s[1].second, 0.2, 0.8), 0.01);
    EXPECT_LT(level(s[1].second, 1.2, 1.8), 1e-4);
    EXPECT_GT(level(s[2].second, 1.2, 1.8), 0.01);
    EXPECT_LT(level(s[2].second, 0.2, 0.8), 1e-4);
}

TEST(Mixdown, PropKeys) {
    const auto extra = boost::json::parse(R"({"keys":{"volume":[
        {"t":2,"v":-6,"e":"inOut"},{"t":1,"v":-3,"e":"ease"},{"t":"x","v":1},{"t":0.5,"v":null},
        {"t":-0.0,"v":1,"e":"in"},{"t":0.0,"v":2,"e":"out"},{"t":1e400,"v":0}]}})")
                           .as_object();
    const auto keys = prop_keys(extra, "volume", 10);
    ASSERT_EQ(keys.size(), 4U);
    EXPECT_EQ(keys[0], PropKey(10, 1, 1));
    EXPECT_EQ(keys[1], PropKey(10, 2, 2));
    EXPECT_EQ(keys[2], PropKey(11, -3, 0));
    EXPECT_EQ(keys[3], PropKey(12, -6, 3));
    EXPECT_TRUE(prop_keys(extra, "pan", 0).empty());
    EXPECT_TRUE(prop_keys(boost::json::parse(R"({"keys":{"pan":7}})").as_object(), "pan", 0).empty());
}

TEST(SpeechTrack, WavAndCost) {
    const std::string wav = speech_wav({0.0f, 1.0f, -1.0f, 2.0f, NAN, -0.5f});
    ASSERT_EQ(wav.size(), 44U + 12U);
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
    auto sample = [&](std::size_t i) {
        return static_cast<std::int16_t>(static_cast<unsigned char>(wav[44 + 2 * i]) |
                                         (static_cast<unsigned char>(wav[45 + 2 * i]) << 8));
    };
    EXPECT_EQ(sample(1), 32767);
    EXPECT_EQ(sample(2), -32768);
    EXPECT_EQ(sample(3), 32767);
    EXPECT_EQ(sample(4), 0);
    EXPECT_EQ(sample(5), -16384);

    EXPECT_EQ(scribe_cost(60), "less than 1 cent");
    EXPECT_EQ(scribe_cost(818.2), "about 5 cents");
    EXPECT_EQ(scribe_cost(6074.2), "about $0.37");

    EXPECT_EQ(speech_samples({{1.0f, 3.0f}, {3.0f, 5.0f}}, 16'000), (std::vector<float>{2.0f, 4.0f}));
    EXPECT_EQ(speech_samples({{1, 1, 1, 1, 1, 1}}, 48'000), (std::vector<float>{1, 1}));
}

}  // namespace

namespace {

// The largest difference between two mixes' samples; infinite when their shapes differ.
double largest_difference(const Channels& a, const Channels& b) {
    if (a.size() != b.size()) return INFINITY;
    double most = 0;
    for (std::size_t c = 0; c < a.size(); ++c) {
        if (a[c].size() != b[c].size()) return INFINITY;
        for (std::size_t i = 0; i < a[c].size(); ++i) most = std::max(most, double(std::abs(a[c][i] - b[c][i])));
    }
    return most;
}

// Samples [from, from + n) of a whole mix, silence past its end.
Channels part_of(const Channels& whole, std::size_t from, std::size_t n) {
    Channels out;
    for (const auto& c : whole) {
        kavro_core::sound::Channel p(n, 0.0f);
        for (std::size_t i = 0; i < n && from + i < c.size(); ++i) p[i] = c[from + i];
        out.push_back(std::move(p));
    }
    return out;
}

}  // namespace

// A range of a long project is mixed from the clips sounding there: it equals that range of the whole mix, and
// what it prepares follows the range (its clips and their samples), not the project.
TEST(Mixdown, ARangeIsMixedFromTheClipsSoundingThere) {
    const fs::path dir = clip_tone_and_voiceover_folder("range");
    constexpr int CUTS = 60;
    constexpr double CUT = 0.5;
    ProjectSpec own;
    own.duration = CUTS * CUT;
    for (int k = 0; k < CUTS; ++k) {
        if (k > 0) own.items += ",";
        // Every seventh cut is panned; all of them are heard, so the ducked music is lowered under them.
        own.items +=
            frames_test::cut(k, k * CUT, (k + 1) * CUT, "media/clip.mp4",
                             k % 7 == 3 ? R"(,"sound":{"volumeDb":-3,"pan":40})" : R"(,"sound":{"volumeDb":-3})");
    }
    own.music = frames_test::music("m1", 0, 10, 12, TONE_FILE, R"(,"duck":true)") + "," +
                frames_test::music("m2", 1, 20.2, 21.7, TONE_FILE);
    ProjectSpec lyric;
    lyric.kind = "lyric";
    lyric.duration = 6;
    lyric.music = frames_test::music("m1", 0, 1, 3, TONE_FILE, R"(,"duck":true)");

    struct Case {
        const char* name;
        const ProjectSpec* project;
        TrackSet muted;
        double from, seconds;
    };
    const Case cases[] = {
        {"the first second", &own, {}, 0, 1},        {"across the ducked music", &own, {}, 9.7, 2.5},
        {"past the end", &own, {}, 29.5, 1},         {"the music alone", &own, {TrackId{TrackId::Kind::Main}}, 9.5, 3},
        {"a long range in slices", &own, {}, 0, 30}, {"under the voiceover", &lyric, {}, 0.5, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto doc = frames_test::open(*c.project, dir);
        const auto from = static_cast<std::size_t>(c.from * MIX_RATE);
        const auto n = static_cast<std::size_t>(c.seconds * MIX_RATE);
        const Channels whole = soundtrack_muted(doc, MIX_RATE, c.muted);
        MixWork work;
        const Channels range = soundtrack_range(doc, MIX_RATE, c.muted, from, n, &work);
        EXPECT_LT(largest_difference(range, part_of(whole, from, n)), 1e-4);
        EXPECT_GT(level(range, 0, c.seconds), 1e-3) << "the range is not silence";
        // The channels told before mixing are the mix's; the voiceover's show only once it is decoded.
        const auto channels = soundtrack_channels(doc, MIX_RATE, c.muted);
        if (c.project == &lyric) {
            EXPECT_FALSE(channels.has_value());
        } else {
            ASSERT_TRUE(channels.has_value());
            EXPECT_EQ(*channels, range.size());
        }

        // The clips that sound in the range or in the heard sound around it, each prepared once.
        MixWork all;
        (void)soundtrack_range(doc, MIX_RATE, c.muted, 0, static_cast<std::size_t>(c.project->duration * MIX_RATE),
                               &all);
        const double reach = c.seconds + 2 * (kavro_core::sound::mix::HEARD_LEAD + CUT);
        const double tone_seconds = 2;  // a music clip holds its whole file
        EXPECT_LE(work.clips, static_cast<std::size_t>(reach / CUT) + 3);
        EXPECT_LE(static_cast<double>(work.samples), (2 * reach + tone_seconds) * MIX_RATE);
        EXPECT_LE(work.clips, all.clips);
    }
}

// A song (or a cut or layer at its own speed) longer than the clips a mix holds whole is prepared a window at a time: a
// range of the mix equals that range of the whole mix (the fades, the offset into the song and its end included), while
// what it prepares follows the range, not the song.
TEST(Mixdown, ALongSongIsPreparedAWindowAtATime) {
    const fs::path dir = media_test::scratch() / "long-song";
    fs::create_directories(dir / "media");
    // 12 minutes of mono 16-bit sound at the mix's rate, every sample its own (seeded), so that a window read from
    // the wrong place shows.
    constexpr std::uint32_t SECONDS = 12 * 60;
    {
        const auto le = [](std::string& out, std::uint32_t v, int bytes) {
            for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
        };
        const std::uint32_t n = SECONDS * MIX_RATE;
        std::string wav = "RIFF";
        le(wav, 36 + 2 * n, 4);
        wav += "WAVEfmt ";
        for (const auto& [v, bytes] :
             {std::pair{16u, 4}, {1u, 2}, {1u, 2}, {MIX_RATE, 4}, {2 * MIX_RATE, 4}, {2u, 2}, {16u, 2}})
            le(wav, v, bytes);
        wav += "data";
        le(wav, 2 * n, 4);
        std::uint32_t seed = 12345;
        for (std::uint32_t i = 0; i < n; ++i) {
            seed = seed * 1664525u + 1013904223u;
            le(wav, (seed >> 16) % 16000, 2);
        }
        media_test::write(dir / TONE_FILE, wav);
    }
    ProjectSpec song;
    song.duration = SECONDS;
    song.music = fmt::format(
        R"({{"id":"m1","lane":0,"start":2,"end":{},"offset":7.3,"track":{{"source":"file","url":"{}","title":"t",)"
        R"("author":"a","license":null,"page":null,"duration":720}},"volumeDb":-2,"fadeIn":3,"fadeOut":4,)"
        R"("duck":false}})",
        SECONDS - 20, TONE_FILE);
    // The same sound as one long cut at its own speed, and as a layer over a short cut.
    ProjectSpec cut;
    cut.duration = SECONDS;
    cut.items = frames_test::cut(0, 0, SECONDS - 20, TONE_FILE, R"(,"sound":{"volumeDb":-3})");
    ProjectSpec layer;
    layer.duration = SECONDS;
    layer.overlays = overlay("o1", 0, 1.5, SECONDS - 20, R"(,"sound":{"volumeDb":-1})");
    const std::string layer_file = fmt::format(R"("localPath":"{}")", TONE_FILE);
    layer.overlays = std::regex_replace(layer.overlays, std::regex(R"("localPath":"media/clip.mp4")"), layer_file);

    struct Case {
        const char* name;
        double from, seconds;
    };
    const Case cases[] = {
        {"the start, through the fade in", 0, 8},
        {"the middle, over several slices", 300, 75},
        {"the clip's end, through the fade out and past it", SECONDS - 30, 15},
    };
    for (const ProjectSpec* p : {&song, &cut, &layer}) {
        SCOPED_TRACE(p == &song ? "a song" : p == &cut ? "a cut" : "a layer");
        const auto doc = frames_test::open(*p, dir);
        const Channels whole = soundtrack_muted(doc, MIX_RATE, {});
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const auto from = static_cast<std::size_t>(c.from * MIX_RATE);
            const auto n = static_cast<std::size_t>(c.seconds * MIX_RATE);
            MixWork work;
            const Channels range = soundtrack_range(doc, MIX_RATE, {}, from, n, &work);
            EXPECT_LT(largest_difference(range, part_of(whole, from, n)), 1e-6);
            EXPECT_GT(level(range, 0, c.seconds), 1e-3) << "the range is not silence";
            // Each 30 s slice prepares the sound over the slice and 5 s either side of it.
            EXPECT_LE(static_cast<double>(work.samples), (c.seconds + 3 * 40) * MIX_RATE) << "not the whole sound";
        }
    }
    fs::remove_all(dir);
}
