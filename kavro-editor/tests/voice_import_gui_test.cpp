// A spoken recording brought in through each way a sound enters a project (its file, or the sound of a video) is
// placed as a voice, and the song set to lower under the voice is heard lower in the export while the voice speaks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "kavro_core/music.h"
#include "kavro_editor/app/app.h"
#include "kavro_media/audio.h"
#include "support/editor_gui.h"
#include "support/exported.h"
#include "support/tone.h"

namespace fs = std::filesystem;
using namespace kavro_editor;
using Role = ui::a11y::Role;

namespace {

constexpr double RATE = 48'000;
constexpr double SONG_HZ = 55;

// The level in dB of the song's tone in `x` over [from, to) seconds.
double song_db(const std::vector<float>& x, double from, double to) {
    return media_test::tone_db(x, RATE, SONG_HZ, from, to);
}

class VoiceImportGui : public support::EditorGui {
  protected:
    VoiceImportGui() : EditorGui("kavro-voice-import") {}

    // Project "p1" of a silent 6 s clip, a content library holding the spoken file as a music item, and the
    // application opened on the Audio tab with `files` as the dialogs' answers.
    void open(std::deque<fs::path> files) {
        const fs::path folder = data / "projects" / "p1";
        fs::create_directories(folder / "media");
        support::ffmpeg(folder / "media", "clip.mp4",
                        {"-f", "lavfi", "-i", "testsrc=size=320x180:rate=30:duration=6", "-c:v", "libx264", "-g", "30",
                         "-pix_fmt", "yuv420p"});
        editor_fixture::write_project(data / "projects", "p1", support::clip_project({"", "", ""}));
        const fs::path library = data / "data" / "library";
        fs::create_directories(library / "files");
        fs::copy_file(voice, library / "files" / "talk.wav", fs::copy_options::overwrite_existing);
        std::ofstream(library / "a-talk.json")
            << R"({"kind":"music","name":"Talk","group":"spoken","data":{"engine":"data","id":"talk",)"
               R"("file":"files/talk.wav","type":"audio/wav","meta":{"author":"Ann","duration":3}}})";
        start_app(data / "data", std::move(files));
        ASSERT_NO_FATAL_FAILURE(open_p1());
        frames(2);
        tab("Audio");
    }
    void click(std::string_view label, std::optional<Role> role = Role::Button) {
        press(label, role);
        frames(2);
    }
    void tab(std::string_view name) {
        press(name, Role::Button);
        frames(3);
    }
    // "Add a music file…" on the Yours shelf, waited for until it is placed.
    void add_music_file() {
        click("Yours");
        click("Add a music file\u2026");
        ASSERT_TRUE(frames_until([&] { return !state->audio_ui.adding; }));
        frame();
    }
    // The "Add" button of the Yours shelf's row playing `title`.
    void add_from_yours(std::string_view title) {
        click("Yours");
        const auto* play = node(fmt::format("Play {}", title), Role::Button);
        ASSERT_NE(play, nullptr) << "no row of " << title << " on the shelf";
        const float y = play->bounds.center_y();
        const ui::a11y::Node* add = nullptr;
        for (const auto& n : app->a11y().nodes()) {
            if (n.label == "Add" && n.role == Role::Button && std::abs(n.bounds.center_y() - y) < 14) add = &n;
        }
        ASSERT_NE(add, nullptr) << "no Add in the row of " << title;
        window.click(drive, add->bounds.center_x(), add->bounds.center_y());
        frames(2);
    }
    // The Media tab's Import button, the dialog answering the next file.
    void import_from_media() {
        tab("Media");
        click("Import pictures and clips\u2026");
        frames(2);
    }
    // The tile of `title` in the media bin (the Media tab's Import view) dragged below the last music lane, at the
    // start of the video.
    void drag_from_bin(std::string_view title) {
        tab("Media");
        click("Import");
        ASSERT_TRUE(app->left_panel_rect.has_value());
        const ui::Rect area = *app->left_panel_rect;
        const ui::a11y::Node* tile = nullptr;
        for (const auto& n : app->a11y().nodes()) {
            if (n.label == title && n.bounds.center_x() >= area.min_x && n.bounds.center_x() <= area.max_x &&
                n.bounds.center_y() >= area.min_y && n.bounds.center_y() <= area.max_y)
                tile = &n;
        }
        ASSERT_NE(tile, nullptr) << "no tile of " << title << " in the bin";
        ASSERT_TRUE(state->timeline_view.last.has_value());
        const auto& last = *state->timeline_view.last;
        ASSERT_FALSE(last.layout.music.empty());
        const auto& lane = last.layout.music.back();
        const float x1 = static_cast<float>(last.origin.first + 16 + 0.02 * state->zoom);
        const float y1 = static_cast<float>(last.origin.second + lane.top + lane.height + 6);
        drag_between(tile->bounds.center_x(), tile->bounds.center_y(), x1, y1);
    }

    fs::path song, voice;
};

// Each way in places the spoken file as a voice (its own level, not lowered itself) beside the song, which is
// added as music set to lower under the voice; the export holds the song lower while the voice speaks than after.
TEST_F(VoiceImportGui, ASpokenFileIsAVoiceWhicheverWayItCameInAndTheSongDropsUnderIt) {
    const fs::path in = data / "in";
    fs::create_directories(in);
    song = support::ffmpeg(in, "song.wav",
                           {"-f", "lavfi", "-i", "aevalsrc=0.5*sin(2*PI*55*t):s=48000:d=6", "-c:a", "pcm_s16le"});
    // Spoken syllables: a buzz, a hiss and a pause, again and again, for the first three seconds.
    voice = support::ffmpeg(in, "voice.wav",
                            {"-f", "lavfi", "-i",
                             "aevalsrc='if(lt(mod(t\\,0.35)\\,0.18)\\, 0.3*sgn(sin(2*PI*100*t))\\, "
                             "if(lt(mod(t\\,0.35)\\,0.25)\\, 0.2*(2*random(0)-1)\\, 0))':s=48000:d=3",
                             "-c:a", "pcm_s16le"});
    const fs::path talking =
        support::ffmpeg(in, "talking.mp4",
                        {"-f", "lavfi", "-i", "testsrc=size=320x180:rate=30:duration=3", "-i", voice.string(),
                         "-shortest", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac"});
    struct Case {
        const char* what;
        std::deque<fs::path> answers;  // the dialogs' files, the song's first
        std::function<void()> bring;
        std::string title;  // the voice clip's title
    };
    const Case cases[] = {
        {"Media \u203a Import, then Add on Audio \u203a Yours",
         {song, voice},
         [this] {
             import_from_media();
             tab("Audio");
             add_from_yours("voice.wav");
         },
         "voice.wav"},
        {"dropped on the window, then dragged from the bin onto the timeline",
         {song},
         [this] {
             window.drop_files(drive, {voice.string()});
             frames(3);
             drag_from_bin("voice.wav");
         },
         "voice.wav"},
        {"Media \u203a Import, then dragged from the bin onto the timeline",
         {song, voice},
         [this] {
             import_from_media();
             drag_from_bin("voice.wav");
         },
         "voice.wav"},
        {"Audio \u203a Yours \u203a Add a music file\u2026", {song, voice}, [this] { add_music_file(); }, "voice.wav"},
        // Before, the sound taken out of a video was never heard for speech and came in as a song.
        {"the sound of a talking video, taken on Audio \u203a Extracted and added from there",
         {song, talking},
         [this] {
             click("Extracted");
             click("Extract from a video\u2026");
             ASSERT_TRUE(frames_until([&] { return !state->audio_ui.extracting; }));
             frames(2);
             click("Add talking (audio) at the playhead");
         },
         "talking (audio)"},
        {"a music item of the Kavro library",
         {song},
         [this] {
             click("Music");
             click("Add Talk at the playhead");
             ASSERT_TRUE(frames_until([&] { return !state->audio_ui.adding; }));
             frame();
         },
         "Talk"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(open(c.answers));
        state->seek(0);
        ASSERT_NO_FATAL_FAILURE(add_music_file());
        ASSERT_EQ(state->doc.music.size(), 1U) << toasts();
        EXPECT_TRUE(state->doc.music[0].duck) << "the song is lowered under the voice";
        ASSERT_NO_FATAL_FAILURE(c.bring());
        ASSERT_EQ(state->doc.music.size(), 2U) << toasts();
        const auto& talk = state->doc.music[1];
        EXPECT_EQ(talk.track.title, c.title);
        EXPECT_TRUE(kavro_core::music::is_voice(talk.track));
        EXPECT_EQ(talk.volume_db, 0) << "a voice's own level";
        EXPECT_FALSE(talk.duck) << "a voice is not lowered under the voice";
        EXPECT_LT(talk.start, 0.1);

        const fs::path video = support::export_into(
            *app, data / fmt::format("exported-{}", n++), [this] { frame(); },
            [this](std::string_view label) { click(label); }, "480p");
        ASSERT_FALSE(video.empty());
        const auto heard = kavro_media::audio::decode_sound_track(video, std::nullopt, 48'000, std::nullopt);
        ASSERT_TRUE(heard && *heard);
        const auto& left = (*heard)->channels.at(0);
        ASSERT_GE(left.size(), static_cast<std::size_t>(5 * RATE));
        const double during = song_db(left, 1, 2), after = song_db(left, 3.8, 4.8);
        EXPECT_NEAR(after, 20 * std::log10(0.5) - 16, 0.5) << "the song at its own level after the voice";
        EXPECT_LE(during, after - 6) << "during " << during << " dB, after " << after << " dB";

        app.reset();
        fs::remove_all(data / "data");
        fs::remove_all(data / "projects");
        fs::remove_all(data / "out");
    }
}

}  // namespace
