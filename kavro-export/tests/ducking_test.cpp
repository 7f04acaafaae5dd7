// Music lowered under the voice, heard in the exported file: a song marked to duck against what plays beside it.
#include "kavro_export/job.h"
#include "kavro_media/audio.h"

#include <gtest/gtest.h>

#include "support/media.h"
#include "support/project.h"
#include "support/tone.h"

#include <algorithm>
#include <cmath>

namespace {

namespace fs = std::filesystem;
using namespace kavro_export::job;

constexpr double RATE = 48'000;
constexpr double SONG_HZ = 55;

// The level in dB of the song's tone in `x` over [from, to) seconds.
double song_db(const std::vector<float>& x, double from, double to) {
    return media_test::tone_db(x, RATE, SONG_HZ, from, to);
}

fs::path silent_picture() {
    return media_test::make("duck-red.mp4", {"-f", "lavfi", "-i", "color=c=red:s=854x480:r=30:d=4", "-c:v", "libx264",
                                             "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
}

// A steady 440 Hz tone: loud enough to be heard, yet nothing like speech.
fs::path tone_wav() {
    return media_test::make("duck-voice-440hz.wav",
                            {"-f", "lavfi", "-i", "aevalsrc=0.3*sin(2*PI*440*t):s=48000:d=2", "-c:a", "pcm_s16le"});
}

fs::path toned_picture() {
    return media_test::make("duck-toned.mp4",
                            {"-f", "lavfi", "-i", "color=c=blue:s=854x480:r=30:d=2", "-f", "lavfi", "-i",
                             "aevalsrc=0.3*sin(2*PI*440*t):s=48000:d=2", "-c:v", "libx264", "-preset", "ultrafast",
                             "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest"});
}

// Brown noise, a rumble with nothing of speech in it: white noise through a first-order low-pass at 1 Hz.
fs::path rumbling_picture() {
    return media_test::make(
        "duck-rumbling.mp4",
        {"-f", "lavfi", "-i", "color=c=green:s=854x480:r=30:d=2", "-f", "lavfi", "-i",
         "anoisesrc=color=white:seed=4:amplitude=1:sample_rate=48000:duration=2,lowpass=f=1:p=1,"
         "volume=24dB",
         "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest"});
}

// The song lowered under the voice (as the Audio tab sets it, 10 dB) against a steady tone sounding for the first
// two of four seconds: a voice from the Audio tab counts as speech wherever it sounds, so the song is lowered under
// it; a video clip's own sound counts only where it sounds like speech, so its tone lowers nothing, nor does its
// rumble of brown noise (which before lowered the song by 9 dB over most of a second).
TEST(ExportDucking, TheSongIsLoweredWhileTheVoiceSoundsAndNotUnderAClipsTone) {
    struct Case {
        const char* what;
        bool voice;      // the tone is a voice on a music lane, else a video clip's own sound
        double lowered;  // dB the song sits lower while the tone plays than after it: at least, or at most
        fs::path (*clip)();
    };
    const Case cases[] = {{"a voice added from a file", true, 6, toned_picture},
                          {"a video clip's steady tone", false, 2, toned_picture},
                          {"a video clip's brown noise", false, 2, rumbling_picture}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path project = media_test::scratch() / (c.voice ? "duck-voice" : "duck-clip");
        fs::create_directories(project / "media");
        const auto copy = [&](const fs::path& from, std::string_view to) {
            fs::copy_file(from, project / "media" / to, fs::copy_options::overwrite_existing);
        };
        copy(silent_picture(), "red.mp4");
        copy(c.clip(), "toned.mp4");
        copy(tone_wav(), "music-00000000000a.wav");
        copy(media_test::make("duck-song-55hz.wav",
                              {"-f", "lavfi", "-i", "aevalsrc=0.5*sin(2*PI*55*t):s=48000:d=4", "-c:a", "pcm_s16le"}),
             "music-00000000005a.wav");

        frames_test::ProjectSpec p;
        p.duration = 4;
        p.options = R"("frameRate":30,)";
        std::string song = frames_test::music("song", 0, 0, 4, "media/music-00000000005a.wav", R"(,"duckDb":10)");
        const std::string plain = R"("volumeDb":0,"fadeIn":0,"fadeOut":0,"duck":false)";
        song.replace(song.find(plain), plain.size(), R"("volumeDb":-16,"fadeIn":0,"fadeOut":0,"duck":true)");
        p.music = song;
        if (c.voice) {
            p.items = frames_test::cut(0, 0, 4, "media/red.mp4");
            std::string voice = frames_test::music("voice", 1, 0, 2, "media/music-00000000000a.wav");
            voice.replace(voice.find(R"("duration":60)"), 13, R"("duration":2,"speech":true)");
            p.music += "," + voice;
        } else {
            p.items = frames_test::cut(0, 0, 2, "media/toned.mp4", R"(,"sound":{"volumeDb":0})") + "," +
                      frames_test::cut(1, 2, 4, "media/red.mp4");
        }

        ExportJob job;
        job.doc = frames_test::open(p, project);
        job.settings = kavro_export::settings::ExportSettings::defaults("480p", 30);
        job.settings.audio = true;
        job.folder = project / "out";
        job.name = "Duck";
        const std::atomic<bool> never{false};
        auto r = run_with(
            job, job.range, job.name, [](const Progress&) {}, never);
        ASSERT_TRUE(r) << r.error().debug();
        auto heard = kavro_media::audio::decode_sound_track(*r->video, std::nullopt, 48'000, std::nullopt);
        ASSERT_TRUE(heard && *heard);
        const auto& left = (*heard)->channels.at(0);
        ASSERT_GE(left.size(), static_cast<std::size_t>(3.5 * RATE));
        const double during = song_db(left, 0.5, 1.5), after = song_db(left, 2.5, 3.5);
        EXPECT_NEAR(after, 20 * std::log10(0.5) - 16, 0.5) << "the song at its own level after the tone";
        if (c.voice) {
            EXPECT_LE(during, after - c.lowered) << "during " << during << " dB, after " << after << " dB";
        } else {
            EXPECT_NEAR(during, after, c.lowered);
            // Nowhere lowered, not even for a moment.
            for (double t = 0; t + 0.2 <= 2; t += 0.1) EXPECT_NEAR(song_db(left, t, t + 0.2), after, c.lowered) << t;
        }
    }
}

}  // namespace
