#include "kavro_media/own_music.h"
#include "kavro_media/sound_extract.h"

#include "support/media.h"

#include <kavro_core/store.h>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <regex>

namespace fs = std::filesystem;
namespace json = kavro_core::json;
using namespace kavro_media::own_music;

namespace {

class WritingConverter final : public kavro_media::heic::Converter {
  public:
    bool ok = true;
    bool to_jpeg(const fs::path&, const fs::path& out) override {
        if (!ok) return false;
        media_test::write(out, media_test::read(media_test::picture("p640.jpg", 640, 480)));
        return true;
    }
};

}  // namespace

TEST(OwnMusic, NamesAndIds) {
    EXPECT_EQ(ext_of("a/Song.MP3"), "mp3");
    EXPECT_EQ(ext_of("a/.profile"), std::nullopt);
    EXPECT_EQ(ext_of("noext"), std::nullopt);
    EXPECT_EQ(ext_of("name."), "");
    EXPECT_EQ(ext_of(".."), std::nullopt);
    EXPECT_TRUE(is_sound_file("x.WAV"));
    EXPECT_TRUE(is_sound_file("x.m4a"));
    EXPECT_FALSE(is_sound_file("x.aac"));
    EXPECT_FALSE(is_sound_file("x.flac"));
    EXPECT_TRUE(std::regex_match(hex12(), std::regex("[0-9a-f]{12}")));
    EXPECT_NE(hex12(), hex12());
    EXPECT_EQ(file_title("/a/My Song.mp3"), "My Song.mp3");
    EXPECT_EQ(file_title(std::string(250, 'x') + ".mp3"), std::string(200, 'x'));
    EXPECT_EQ(file_title("/"), "");

    json::Object track = own_track("media/music-0a1b2c3d4e5f.mp3", "Song", 12.5);
    EXPECT_EQ(json::to_text(track), R"({"source":"file","url":"media/music-0a1b2c3d4e5f.mp3","title":"Song",)"
                                    R"("author":"","page":null,"license":null,"duration":12.5})");
    EXPECT_EQ(audio_id_of(track), "aud-0a1b2c3d4e5f");
    EXPECT_EQ(audio_id_of(own_track("https://library/x.mp3", "x", 1)), std::nullopt);
    EXPECT_EQ(json::to_text(own_track("u", "t", std::nan(""))).find("\"duration\":null") != std::string::npos, true);
}

TEST(ReadMusic, ChecksInOrder) {
    fs::path dir = media_test::scratch();
    media_test::write(dir / "text.wav", "this is no sound");
    media_test::write(dir / "empty.wav", "");
    fs::path short_wav = media_test::make("short.wav", {"-f", "lavfi", "-i", "sine=f=440:r=8000:d=0.9"});
    // A real sound followed by one skipped chunk up to the limit: it passes the size check and decodes.
    auto padded = [&](const fs::path& p, std::uint64_t size) {
        std::string wav = media_test::read(media_test::tone_wav());
        auto rest = static_cast<std::uint32_t>(size - wav.size() - 8);
        wav += "JUNK";
        for (int k = 0; k < 4; ++k) wav += static_cast<char>((rest >> (8 * k)) & 0xFF);
        media_test::write(p, wav);
        fs::resize_file(p, size);
    };
    fs::path at_limit = dir / "limit.wav";
    fs::path over = dir / "over.wav";
    padded(at_limit, MAX_SOUND_BYTES);
    padded(over, MAX_SOUND_BYTES + 1);
    const std::string cannot = "Kavro can\u2019t read this file. Use an mp3, m4a or wav file.";
    struct Case {
        fs::path path;
        std::optional<std::string_view> ext;
        std::string sentence;
    };
    // A pipe and a device named like sounds are refused in words without being waited on or read: before, the
    // system's "Operation not supported (os error 95)" was said.
    ASSERT_EQ(::mkfifo((dir / "pipe.wav").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", dir / "zero.wav");
    const auto pipe = [](std::string_view name) {
        return fmt::format(
            "\u201c{}\u201d is a pipe, which passes data from one program to another as it is made, not a file kept "
            "on a disk, so it was not read. Add the file the data is saved in instead.",
            name);
    };
    const auto device = [](std::string_view name) {
        return fmt::format(
            "\u201c{}\u201d is a device (a disk, a terminal or the like), not a file kept on a disk, so it was not "
            "read. Add a file instead.",
            name);
    };
    const Case cases[] = {
        {dir / "x.txt", std::nullopt, "Use an mp3, m4a or wav file."},
        {dir / "x.mp3", std::nullopt,
         "\u201cx.mp3\u201d is no longer on this computer. If it was moved, add it again from where it is now."},
        {dir / "pipe.wav", std::nullopt, pipe("pipe.wav")},
        {dir / "zero.wav", std::nullopt, device("zero.wav")},
        {media_test::tone_wav(), std::string_view("WAV"), "Use an mp3, m4a or wav file."},
        {over, std::nullopt, "This file is over 200 MB."},
        {dir / "text.wav", std::nullopt, cannot},
        {dir / "empty.wav", std::nullopt, "This file is empty."},
        {short_wav, std::nullopt, "This file is shorter than a second."},
        {media_test::silent(), std::string_view("m4a"), cannot},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.filename().string());
        auto m = read_music(c.path, c.ext);
        ASSERT_FALSE(m.has_value());
        EXPECT_EQ(m.error().text, c.sentence);
    }
    auto ok = read_music(media_test::tone_wav());
    ASSERT_TRUE(ok.has_value());
    EXPECT_EQ(ok->ext, "wav");
    EXPECT_NEAR(ok->duration, 2.0, 1e-3);
    EXPECT_EQ(ok->bytes.size(), fs::file_size(media_test::tone_wav()));
    // A song is as long as its file says, not as long as its last coded frame runs: 3 s of AAC at 48 kHz was read
    // as 3.008 s.
    const fs::path song =
        media_test::make("song48.m4a", {"-f", "lavfi", "-i", "sine=f=440:r=48000:d=3", "-c:a", "aac"});
    auto three = read_music(song);
    ASSERT_TRUE(three.has_value()) << three.error().text;
    EXPECT_NEAR(three->duration, 3.0, 1e-4);
    auto limit = read_music(at_limit);
    ASSERT_TRUE(limit.has_value()) << limit.error().text;
    EXPECT_EQ(limit->bytes.size(), MAX_SOUND_BYTES);
}

// A sound effect may be as short as a click: a song or a voice under a second is refused, a sound effect is taken,
// one shorter than the shortest clip as a WAV of the same samples followed by silence to half a second (a clip under
// that is dropped when the project opens again), any other unchanged. Before, every sound went through the songs'
// one-second floor, and half the starter library's sound effects could not be added.
TEST(ReadMusic, ASoundEffectMayBeShorterThanASecond) {
    using kavro_media::sound_extract::wav16;
    const fs::path dir = media_test::scratch();
    std::vector<float> click(640);  // 0.08 s at 8 kHz, as a library click is
    for (std::size_t i = 0; i < click.size(); ++i) click[i] = (i % 2 == 0 ? 0.5f : -0.5f) * (1.0f - i / 640.0f);
    const std::string click_wav = wav16({click}, 8000);
    media_test::write(dir / "click.wav", click_wav);
    media_test::write(dir / "empty.wav", wav16({{}}, 8000));
    const fs::path swipe = media_test::make("swipe.wav", {"-f", "lavfi", "-i", "sine=f=440:r=8000:d=0.7"});
    const std::string shorter = "This file is shorter than a second.";
    struct Case {
        const char* what;
        fs::path path;
        AddKind as;
        std::optional<std::string> refused;
        double seconds = 0;
        bool padded = false;
    };
    const Case cases[] = {
        {"a click as music", dir / "click.wav", AddKind::Music, shorter},
        {"a click as a voice", dir / "click.wav", AddKind::Voice, shorter},
        {"a click as a sound effect", dir / "click.wav", AddKind::SoundEffect, std::nullopt, 0.5, true},
        {"a swipe as music", swipe, AddKind::Music, shorter},
        {"a swipe as a sound effect", swipe, AddKind::SoundEffect, std::nullopt, 0.7, false},
        {"nothing as a sound effect", dir / "empty.wav", AddKind::SoundEffect, "This file holds no sound."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto m = read_music(c.path, std::nullopt, c.as);
        if (c.refused) {
            ASSERT_FALSE(m.has_value());
            EXPECT_EQ(m.error().text, *c.refused);
            continue;
        }
        ASSERT_TRUE(m.has_value()) << m.error().text;
        EXPECT_EQ(m->ext, "wav");
        EXPECT_NEAR(m->duration, c.seconds, 1e-3);
        const std::string bytes(m->bytes.begin(), m->bytes.end());
        if (!c.padded) {
            EXPECT_EQ(bytes, media_test::read(c.path)) << "stored as it is";
            continue;
        }
        // The click's own samples, then silence: the same header shape, 4000 samples at its own rate.
        std::vector<float> heard = click;
        heard.resize(4000, 0.0f);
        EXPECT_EQ(bytes, wav16({heard}, 8000));
    }
    // The same way into a project: the stored click is the padded one, its track half a second long.
    const auto imported = import_music_to(dir / "project", dir / "click.wav", "wav", AddKind::SoundEffect);
    ASSERT_TRUE(imported.has_value()) << imported.error().text;
    EXPECT_EQ(json::num_of(imported->first, "duration"), 0.5);
    const auto url = json::str_of(imported->first, "url");
    ASSERT_TRUE(url.has_value());
    EXPECT_EQ(fs::file_size(dir / "project" / std::string(*url)), imported->second);
    EXPECT_EQ(import_music_to(dir / "project", dir / "click.wav", "wav").error().text, shorter);
}

TEST(ImportMusic, StoresTheFileUnderAFreshName) {
    fs::path dir = media_test::scratch();
    fs::copy_file(media_test::tone_wav(), dir / "Song.WAV");
    auto imported = import_music_to(dir / "project", dir / "Song.WAV");
    ASSERT_TRUE(imported.has_value()) << imported.error().text;
    auto url = json::str_of(imported->first, "url");
    ASSERT_TRUE(url.has_value());
    EXPECT_TRUE(std::regex_match(std::string(*url), std::regex("media/music-[0-9a-f]{12}\\.wav")));
    EXPECT_EQ(json::str_of(imported->first, "title"), "Song.WAV");
    EXPECT_EQ(media_test::read(dir / "project" / std::string(*url)), media_test::read(media_test::tone_wav()));
    EXPECT_EQ(imported->second, fs::file_size(media_test::tone_wav()));

    kavro_core::store::Store store(dir / "projects", kavro_core::utc::system_clock());
    auto project = store.create_own_at("Songs", std::nullopt, std::nullopt);
    ASSERT_TRUE(project.has_value());
    auto through = import_music(store, project->id, dir / "Song.WAV");
    ASSERT_TRUE(through.has_value()) << through.error().text;
    fs::path stored = project->folder / std::string(*json::str_of(through->first, "url"));
    EXPECT_EQ(media_test::read(stored), media_test::read(media_test::tone_wav()));
    EXPECT_EQ(import_music(store, "Not An Id", dir / "Song.WAV").error().text, "That project id is not valid.");
}

// The same sound added to a project again is the copy the project keeps already: before, every add wrote another copy
// under a fresh name, and Media showed the file once for each add.
TEST(ImportMusic, TheSameFileAddedAgainIsTheCopyKeptAlready) {
    fs::path dir = media_test::scratch();
    fs::copy_file(media_test::tone_wav(), dir / "Song.wav");
    auto first = import_music_to(dir / "project", dir / "Song.wav");
    auto again = import_music_to(dir / "project", dir / "Song.wav");
    ASSERT_TRUE(first.has_value() && again.has_value());
    EXPECT_EQ(json::str_of(again->first, "url"), json::str_of(first->first, "url"));
    std::size_t copies = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir / "project" / "media")) ++copies;
    EXPECT_EQ(copies, 1u);
    // Another sound is another copy.
    media_test::write(dir / "Other.wav", media_test::read(media_test::tone_wav()) + std::string(64, '\0'));
    auto other = import_music_to(dir / "project", dir / "Other.wav");
    ASSERT_TRUE(other.has_value()) << other.error().text;
    EXPECT_NE(json::str_of(other->first, "url"), json::str_of(first->first, "url"));
}

// A sound that holds speech comes in as a voice whichever way takes it: the bin's import (through the store), the
// one into a project folder (own music, library and found tracks) and the sound taken out of a video all mark its
// track; a song or a steady tone stays music. Before, the sound of a video was never heard for speech, so a talking
// head's voice came in as a song.
TEST(ImportMusic, MarksATrackThatHoldsSpeech) {
    // Spoken syllables: a buzz, a hiss and a pause, again and again.
    const std::string syllables =
        "aevalsrc='if(lt(mod(t\\,0.35)\\,0.18)\\, 0.3*sgn(sin(2*PI*100*t))\\, if(lt(mod(t\\,0.35)\\,0.25)\\, "
        "0.2*(2*random(0)-1)\\, 0))':s=48000:d=3";
    const fs::path talk = media_test::make("own-talk.wav", {"-f", "lavfi", "-i", syllables, "-c:a", "pcm_s16le"});
    const fs::path song =
        media_test::make("own-song-55hz.wav", {"-f", "lavfi", "-i", "aevalsrc=0.5*sin(2*PI*55*t):s=48000:d=4"});
    const auto video_of = [](std::string_view name, const std::string& sound) {
        return media_test::make(name, {"-f", "lavfi", "-i", "testsrc2=s=64x48:r=10:d=3", "-f", "lavfi", "-i", sound,
                                       "-shortest", "-c:v", "libx264", "-preset", "ultrafast", "-c:a", "aac"});
    };
    const fs::path talking_head = video_of("own-talking-head.mp4", syllables);
    const fs::path music_video = video_of("own-music-video.mp4", "aevalsrc=0.5*sin(2*PI*55*t):s=48000:d=3");
    const fs::path dir = media_test::scratch() / "speech-marks";
    kavro_core::store::Store store(dir / "projects", kavro_core::utc::system_clock());
    auto project = store.create_own_at("Voices", std::nullopt, std::nullopt);
    ASSERT_TRUE(project.has_value());
    enum class Way { Bin, Folder, Video };
    struct Case {
        const char* what;
        fs::path file;
        Way way;
        bool speech;
    };
    const Case cases[] = {
        {"speech into the bin", talk, Way::Bin, true},
        {"speech into a project folder", talk, Way::Folder, true},
        {"the sound of a talking head", talking_head, Way::Video, true},
        {"a song into the bin", song, Way::Bin, false},
        {"a song into a project folder", song, Way::Folder, false},
        {"the sound of a music video", music_video, Way::Video, false},
        {"a steady tone into a project folder", media_test::tone_wav(), Way::Folder, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tl::expected<json::Object, kavro_media::MediaError> made = tl::make_unexpected(kavro_media::MediaError{});
        if (c.way == Way::Video) {
            made = extract_audio_to(dir, c.file).map([](Extracted e) { return std::move(e.track); });
        } else {
            made = (c.way == Way::Bin ? import_music(store, project->id, c.file) : import_music_to(dir, c.file))
                       .map([](Imported i) { return std::move(i.first); });
        }
        ASSERT_TRUE(made.has_value()) << made.error().text;
        const auto track = kavro_core::music::track_of(json::Value(*made));
        ASSERT_TRUE(track.has_value()) << json::to_text(*made);
        EXPECT_EQ(kavro_core::music::is_voice(*track), c.speech) << json::to_text(*made);
    }
}

TEST(ExtractAudio, WavOfAVideosSoundOrItsSentence) {
    fs::path dir = media_test::scratch();
    fs::path project = dir / "project";
    auto taken = extract_audio_to(project, media_test::h264_aac());
    ASSERT_TRUE(taken.has_value()) << taken.error().text;
    EXPECT_TRUE(std::regex_match(taken->audio_id, std::regex("aud-[0-9a-f]{12}")));
    EXPECT_EQ(audio_id_of(taken->track), taken->audio_id);
    EXPECT_EQ(json::str_of(taken->track, "title"), "h264 (audio)");
    fs::path wav = project / std::string(*json::str_of(taken->track, "url"));
    EXPECT_EQ(fs::file_size(wav), taken->bytes);
    EXPECT_EQ(media_test::read(wav).substr(0, 4), "RIFF");
    EXPECT_NEAR(*json::num_of(taken->track, "duration"), 2.0, 0.05);

    media_test::write(dir / "text.mkv", "not a video");
    fs::path long_sound =
        media_test::make("long.mkv", {"-f", "lavfi", "-i", "anullsrc=r=8000:cl=mono", "-t", "1200", "-c:a", "flac"});
    fs::path blip =
        media_test::make("blip.mp4", {"-f", "lavfi", "-i", "testsrc2=s=64x48:r=10:d=1", "-f", "lavfi", "-i",
                                      "sine=r=48000:d=0.5", "-c:v", "libx264", "-preset", "ultrafast", "-c:a", "aac"});
    const std::pair<fs::path, std::string> refusals[] = {
        {media_test::picture("p400.png", 400, 300), "Choose a video file"},
        {media_test::silent(), "This video has no sound"},
        {dir / "text.mkv", "This video can\u2019t be read here"},
        {long_sound, "Too long \u2014 at most 15 minutes of sound"},
        {blip, "Its sound is under a second"},
    };
    for (const auto& [path, sentence] : refusals) {
        SCOPED_TRACE(path.filename().string());
        auto r = extract_audio_to(project, path);
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error().text, sentence);
    }
}

TEST(Heic, ConvertsThroughThePlatformAndPairsLivePhotos) {
    EXPECT_TRUE(is_heic("IMG_1.HEIC"));
    EXPECT_TRUE(is_heic("x.heif"));
    EXPECT_FALSE(is_heic("x.jpg"));

    fs::path dir = media_test::scratch();
    WritingConverter conv;
    auto jpeg = heic_as_jpeg(dir / "IMG_7.HEIC", dir / "work", conv);
    ASSERT_TRUE(jpeg.has_value());
    EXPECT_EQ(*jpeg, dir / "work" / "IMG_7.jpg");
    conv.ok = false;
    EXPECT_FALSE(heic_as_jpeg(dir / "IMG_8.HEIC", dir / "work", conv).has_value());
    media_test::write(dir / "phone.heic", std::string("\0\0\0\x18"
                                                      "ftypheic",
                                                      12));
    EXPECT_FALSE(heic_as_jpeg(dir / "phone.heic", dir / "work").has_value());  // FFmpeg reads no HEIF pictures

    using P = std::vector<fs::path>;
    EXPECT_EQ(pair_live_photos(P{"a/IMG_1.HEIC", "a/img_1.mov"}), P{"a/img_1.mov"});
    EXPECT_EQ(pair_live_photos(P{"a/IMG_1.HEIC", "b/IMG_1.MOV"}), (P{"a/IMG_1.HEIC", "b/IMG_1.MOV"}));
    EXPECT_EQ(pair_live_photos(P{"a/IMG_2.heic", "a/x.jpg"}), (P{"a/IMG_2.heic", "a/x.jpg"}));
}
