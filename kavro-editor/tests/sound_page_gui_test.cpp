// A cut's Sound page driven headlessly through the whole application: the volume and pan sliders, each drag one
// undo step, and what the export then holds (decoded back and measured); the switches; the chain of sound steps
// built, reordered, bypassed and cleared a step at a time.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "editor_fixture.h"
#include "kavro_core/clip_sound.h"
#include "kavro_core/music.h"
#include "kavro_core/sound/chain.h"
#include "kavro_editor/app/app.h"
#include "kavro_editor/editor/details/sound_page.h"
#include "kavro_editor/editor/dialogs.h"
#include "kavro_editor/editor/export_window.h"
#include "kavro_editor/editor/isolate.h"
#include "kavro_editor/editor/menu_target.h"
#include "kavro_editor/editor/sound_panels.h"
#include "kavro_editor/editor/state.h"
#include "kavro_editor/editor/timeline/heads.h"
#include "kavro_net/library_client.h"
#include "kavro_net/models.h"
#include "kavro_net_testing/test_server.h"
#include "kavro_os/folders.h"
#include "kavro_os/fs.h"
#include "kavro_os/headless.h"
#include "kavro_os/process.h"
#include "kavro_test/paths.h"
#include "support/drive.h"
#include "support/exported.h"
#include "support/frames_until.h"

namespace fs = std::filesystem;
namespace chain = kavro_core::sound::chain;
using namespace kavro_editor;
using Role = ui::a11y::Role;

namespace {

constexpr double SECONDS = 2;

std::string project(std::string_view sound) {
    return fmt::format(
        R"({{"schemaVersion":5,"kind":"own","id":"p1","name":"Tone","createdAt":"2026-01-01T10:00:00.000Z",)"
        R"("updatedAt":"2026-01-02T10:00:00.000Z","script":"","options":{{"orientation":"landscape",)"
        R"("quality":"1080p","mix":"videos","voice":null,"cutLengthMode":"free","frameRate":30}},)"
        R"("phrases":[],"keywords":[],"words":[],"candidatesByPhrase":[],"seed":1,"items":[)"
        R"({{"index":0,"start":0,"end":{},"phraseIndex":0,"visual":{{"id":"c","kind":"video","pexelsId":0,)"
        R"("sourceUrl":"media/tone.mp4","localPath":"media/tone.mp4","width":320,"height":180}},"videoOffset":0,)"
        R"("motion":{{"zoomFrom":1,"zoomTo":1,"panX":0,"panY":0}},"keyword":"","sound":{}}}],"duration":{}}})",
        SECONDS, sound, SECONDS);
}

using support::channel_rms;
using support::db;

// The integrated loudness (LUFS) of a file's sound as FFmpeg's EBU R 128 meter reads it: the last value it writes
// to `log` (the meter's own summary goes to standard error, which is not captured here).
double ebur128_integrated(const fs::path& file, const fs::path& log) {
    const auto out = kavro_os::process::run_output(
        {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-i", file.string(), "-vn", "-af",
         "ebur128=metadata=1,ametadata=mode=print:key=lavfi.r128.I:file=" + log.string(), "-f", "null", "-"},
        1 << 16);
    EXPECT_TRUE(out && out->exit_code == 0) << "ffmpeg could not measure " << file;
    std::ifstream in(log);
    double last = -HUGE_VAL;
    for (std::string line; std::getline(in, line);) {
        if (const auto at = line.find("lavfi.r128.I="); at != std::string::npos) last = std::stod(line.substr(at + 13));
    }
    return last;
}

class SoundPage : public ::testing::Test {
  protected:
    fs::path data = kavro_os::folders::fresh_temp_dir("kavro-sound-page");
    // Tall enough that the whole Basic page shows without scrolling.
    kavro_os::window::Headless window{1440, 1800};
    std::unique_ptr<app::KavroApp> app;
    support::Drive drive;
    editor::EditorState* state = nullptr;
    std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now();

    // `tracks` sound tracks: the first is the tone, each further one a quieter tone of its own pitch.
    void open(std::string_view sound, int tracks = 1) {
        const fs::path folder = data / "projects" / "p1";
        fs::create_directories(folder / "media");
        // A steady stereo tone, the same on both sides, so that levels compare sample for sample.
        std::vector<std::string> args{
            "-f", "lavfi", "-i", fmt::format("color=c=blue:size=320x180:rate=30:duration={}", SECONDS),
            "-f", "lavfi", "-i", fmt::format("sine=frequency=440:sample_rate=48000:duration={}", SECONDS)};
        for (int i = 1; i < tracks; ++i) {
            args.insert(args.end(),
                        {"-f", "lavfi", "-i",
                         fmt::format("sine=frequency={}:sample_rate=48000:duration={}", 440 + 220 * i, SECONDS)});
        }
        args.insert(args.end(),
                    {"-filter_complex", "[1:a]volume=0.25,pan=stereo|c0=c0|c1=c0[a]", "-map", "0:v", "-map", "[a]"});
        for (int i = 1; i < tracks; ++i) args.insert(args.end(), {"-map", fmt::format("{}:a", i + 1)});
        args.insert(args.end(), {"-c:v", "libx264", "-g", "30", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a",
                                 "aac", "-b:a", "192k", "-shortest"});
        support::ffmpeg(folder / "media", "tone.mp4", args);
        editor_fixture::write_project(data / "projects", "p1", project(sound));
        app = std::make_unique<app::KavroApp>(app::Folders{data / "data", data / "projects"}, window,
                                              app::JobMode::Inline);
        app->set_dialogs(app::Dialogs::canned({}, data / "out"));
        drive.app = app.get();
        frame();
        app->open("p1");
        frame();
        state = app->editor();
        ASSERT_NE(state, nullptr);
        // The editor's clock stands still: the repeats of a slider gesture fold into one step however slowly a
        // loaded machine draws the frames between them.
        state->clock = [this] { return now; };
        editor::edit::Pick p;
        p.cut = 0;
        state->editing.pick = p;
        frames(2);
        click("Sound");
        frames(2);
    }
    void TearDown() override {
        app.reset();
        std::error_code ec;
        fs::remove_all(data, ec);
    }
    void frame() { window.frame(drive); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    const ui::a11y::Node* node(std::string_view label, std::optional<Role> role = std::nullopt) {
        return support::last_node(app->a11y(), label, role);
    }
    void click(std::string_view label, std::optional<Role> role = Role::Button) {
        const auto* n = node(label, role);
        ASSERT_NE(n, nullptr) << "no node " << label;
        window.click(drive, n->bounds.center_x(), n->bounds.center_y());
        frame();
    }
    // Clicks a slider's track where `value` lies, then steps with the arrows until it shows exactly that value.
    void set_slider(std::string_view label, double min, double max, double step, double value,
                    const std::function<double()>& read) {
        const auto* n = node(label, Role::Slider);
        ASSERT_NE(n, nullptr) << "no slider " << label;
        const float t = static_cast<float>((value - min) / (max - min));
        window.click(drive, n->bounds.min_x + 10 + t * (n->bounds.width() - 20), n->bounds.center_y());
        frame();
        for (int i = 0; i < 20 && std::abs(read() - value) > step / 2; ++i) {
            window.press_combo(drive, read() < value ? "ArrowRight" : "ArrowLeft");
            frame();
        }
        ASSERT_NEAR(read(), value, 1e-9) << label;
    }
    std::size_t steps() const { return state->editing.history.undo_steps().size(); }
    // The label of the newest step; empty when there is none.
    std::string last_label() const {
        const auto& undo = state->editing.history.undo_steps();
        return undo.empty() ? std::string() : undo.back().label;
    }
    std::optional<kavro_core::clip_sound::ClipSound> sound() const {
        return kavro_core::clip_sound::clip_sound_of(state->doc.project.items[0].extra);
    }
    // Exports the project into `dir` and gives back the written video, its pictures small: these tests hear it.
    fs::path export_into(const fs::path& dir) {
        return support::export_into(
            *app, dir, [this] { frame(); }, [this](std::string_view label) { click(label); }, "480p");
    }
};

}  // namespace

TEST_F(SoundPage, MinusSixDecibelsPannedLeftExportsSixDecibelsLowerOnTheLeftOnly) {
    open(R"({"volumeDb":0})");
    const fs::path before = export_into(data / "before");
    ASSERT_FALSE(before.empty());

    const std::size_t was = steps();
    set_slider("Volume", -60, 20, 0.1, -6, [&] { return sound()->volume_db; });
    EXPECT_EQ(steps(), was + 1) << "the click and the arrow steps are one gesture";
    EXPECT_EQ(last_label(), "Clip sound volume");
    set_slider("Pan", -100, 100, 1, -100,
               [&] { return kavro_core::clip_sound::sound_settings_of(sound()->chain).pan * 100; });
    EXPECT_EQ(steps(), was + 2);
    EXPECT_EQ(last_label(), "Pan");

    const fs::path after = export_into(data / "after");
    ASSERT_FALSE(after.empty());
    const auto [l0, r0] = channel_rms(before);
    const auto [l1, r1] = channel_rms(after);
    ASSERT_GT(l0, 0.005) << "the tone was exported at all";
    EXPECT_NEAR(db(r0 / l0), 0, 0.1) << "the tone sits in the middle to begin with";
    EXPECT_NEAR(db(l1 / l0), -6, 0.1) << "the left channel is 6 dB lower";
    EXPECT_LT(db(r1 / l0), -60) << "nothing is left on the right";

    // Undo takes back the pan, then the volume, a step each.
    ASSERT_TRUE(state->undo());
    EXPECT_EQ(kavro_core::clip_sound::sound_settings_of(sound()->chain).pan, 0);
    ASSERT_TRUE(state->undo());
    EXPECT_EQ(sound()->volume_db, 0);
}

TEST_F(SoundPage, TheNormaliseStepExportsTheClipAtMinusFourteenLufs) {
    open(R"({"volumeDb":0})");
    const fs::path before = export_into(data / "before");
    ASSERT_FALSE(before.empty());
    const double raw = ebur128_integrated(before, data / "before.txt");
    click("Voice changer", Role::RadioButton);
    frame();
    click("Normalize loudness");
    EXPECT_EQ(last_label(), "Add Normalize loudness");
    const fs::path after = export_into(data / "after");
    ASSERT_FALSE(after.empty());
    const double normalised = ebur128_integrated(after, data / "after.txt");
    EXPECT_NEAR(raw, -30.8, 0.5) << "the tone at a 32nd of full scale on both sides, as exported";
    EXPECT_NEAR(normalised, -14, 0.5) << "measured by FFmpeg's EBU R 128 meter";
}

TEST_F(SoundPage, SwitchesWriteTheirSettingsAndTheSoundTurnsOffAndOn) {
    open(R"({"volumeDb":-3})");
    EXPECT_EQ(node("The track after"), nullptr) << "a file of one sound track shows no track row";
    const std::size_t was = steps();
    click("Reduce noise");
    EXPECT_EQ(last_label(), "Reduce noise on");
    frames(12);  // the strength slider slides open
    EXPECT_NE(node("Strength", Role::Slider), nullptr);
    // Once the sound is cleaned, the row says which remover cleaned it (this test program has no model).
    EXPECT_TRUE(support::frames_until(
        [&] { frame(); },
        [&] {
            return node(
                       "Noise reduced by the spectral noise reducer, because no noise-suppression model is set up in "
                       "this program.") != nullptr;
        },
        std::chrono::minutes(2)));
    click("Enhance voice");
    EXPECT_EQ(last_label(), "Enhance voice on");
    click("Fill channel");
    EXPECT_EQ(last_label(), "Fill channel");
    const auto settings = kavro_core::clip_sound::sound_settings_of(sound()->chain);
    EXPECT_EQ(settings.denoise, 60);
    EXPECT_EQ(settings.voice_enhance, 70);
    EXPECT_EQ(settings.fill, 0) << "fill starts with the left channel";
    frame();
    click("Right to both", Role::RadioButton);
    EXPECT_EQ(kavro_core::clip_sound::sound_settings_of(sound()->chain).fill, 1);
    EXPECT_EQ(steps(), was + 4);

    click("Play its sound");
    EXPECT_EQ(last_label(), "Clip sound off");
    EXPECT_FALSE(sound());
    frame();
    EXPECT_NE(node("Separate audio"), nullptr) << "the page of a clip whose sound is off";
    EXPECT_EQ(node("Volume", Role::Slider), nullptr);
    click("Play its sound");
    EXPECT_EQ(last_label(), "Clip sound on");
    ASSERT_TRUE(sound());
    EXPECT_EQ(sound()->volume_db, -3) << "the settings come back with the sound";
    EXPECT_EQ(kavro_core::clip_sound::sound_settings_of(sound()->chain).fill, 1);
}

// A file of three sound tracks: a stored track past the last shows the last, and the arrows step through the
// tracks, each one step named after the track it chose.
TEST_F(SoundPage, TheSoundTrackRowStepsThroughTheFilesTracks) {
    open(R"({"volumeDb":0,"track":7})", 3);
    const auto* after = node("The track after");
    const auto* before = node("The track before");
    ASSERT_NE(after, nullptr);
    ASSERT_NE(before, nullptr);
    EXPECT_FALSE(after->enabled) << "the last track is shown";
    EXPECT_TRUE(before->enabled);
    const std::size_t was = steps();
    click("The track before");
    EXPECT_EQ(last_label(), "Sound track 2");
    EXPECT_EQ(kavro_core::clip_sound::sound_settings_of(sound()->chain).track, 1u);
    frame();
    click("The track before");
    EXPECT_EQ(last_label(), "Sound track 1");
    EXPECT_FALSE(kavro_core::clip_sound::sound_settings_of(sound()->chain).track)
        << "the first track is stored as none";
    frame();
    EXPECT_FALSE(node("The track before")->enabled);
    EXPECT_TRUE(node("The track after")->enabled);
    EXPECT_EQ(steps(), was + 2);
}

TEST_F(SoundPage, AChainIsBuiltReorderedBypassedAndClearedAStepAtATime) {
    open(R"({"volumeDb":0})");
    click("Voice changer", Role::RadioButton);
    frame();
    const std::size_t was = steps();
    for (const char* add : {"Robot", "Low cut", "Bass"}) {
        SCOPED_TRACE(add);
        click(add);
        EXPECT_EQ(last_label(), fmt::format("Add {}", add));
        frame();
    }
    const auto keys = [&] {
        std::vector<std::string> out;
        for (const auto& s : chain::chain_of(sound()->chain)) out.emplace_back(s.kind.key());
        return out;
    };
    EXPECT_EQ(keys(), (std::vector<std::string>{"robot", "lowCut", "bass"}));

    click("Move Bass up");
    EXPECT_EQ(last_label(), "Move Bass");
    EXPECT_EQ(keys(), (std::vector<std::string>{"robot", "bass", "lowCut"}));
    frame();
    click("Bypass Robot");
    EXPECT_EQ(last_label(), "Bypass Robot");
    EXPECT_TRUE(chain::chain_of(sound()->chain)[0].off);
    frame();
    EXPECT_NE(node("Hear Robot"), nullptr);
    EXPECT_EQ(steps(), was + 5) << "every change is a step of its own";

    ASSERT_TRUE(state->undo());
    EXPECT_FALSE(chain::chain_of(sound()->chain)[0].off);
    frame();
    click("Robot");
    EXPECT_EQ(last_label(), "Remove Robot") << "the tile of a kind in the chain takes it out";
    EXPECT_EQ(keys(), (std::vector<std::string>{"bass", "lowCut"}));
    frame();
    click("None");
    EXPECT_EQ(last_label(), "Clear sound effects");
    EXPECT_TRUE(chain::chain_of(sound()->chain).empty());
    EXPECT_EQ(sound()->volume_db, 0);
}

// A step's own settings: a voice effect's sliders start at its defaults and write the setting; while the step is
// bypassed they change nothing. A full chain refuses new kinds but still takes a step out through its tile.
TEST_F(SoundPage, AStepsSettingsAreTunedOnlyWhileItIsOnAndAFullChainTakesNoMore) {
    std::string fx;
    for (const char* kind : {"robot", "echo", "bass", "treble", "room", "cathedral", "stadium", "vinyl", "whisper",
                             "pitch", "enhance", "normalize"}) {
        fx += fmt::format(R"({}{{"kind":"{}","value":0}})", fx.empty() ? "" : ",", kind);
    }
    open(fmt::format(R"({{"volumeDb":0,"fx":[{}]}})", fx));
    click("Voice changer", Role::RadioButton);
    frames(2);
    ASSERT_EQ(chain::chain_of(sound()->chain).size(), chain::MAX_STEPS);
    const auto param = [&](std::string_view key) -> std::optional<double> {
        const auto step = chain::chain_of(sound()->chain)[0];
        if (!step.params) return std::nullopt;
        for (const auto& [k, v] : *step.params) {
            if (k == key) return v;
        }
        return std::nullopt;
    };
    const auto* tone = node("Tone", Role::Slider);
    ASSERT_NE(tone, nullptr) << "the robot's own settings";
    set_slider("Tone", 20, 400, 1, 120, [&] { return param("tone").value_or(80); });
    EXPECT_EQ(last_label(), "Robot settings");
    EXPECT_EQ(param("tone"), 120);

    click("Bypass Robot");
    frame();
    const std::size_t was = steps();
    tone = node("Tone", Role::Slider);
    ASSERT_NE(tone, nullptr) << "a bypassed step keeps its sliders";
    window.click(drive, tone->bounds.min_x + 20, tone->bounds.center_y());
    frames(2);
    EXPECT_EQ(steps(), was) << "a bypassed step ignores its sliders";
    EXPECT_EQ(param("tone"), 120);
    ASSERT_NE(node("Hear Robot"), nullptr) << "the page is still shown";

    // The catalogue lies below the twelve rows: the panel is scrolled until a tile shows.
    const auto* over = node("Voice changer", Role::RadioButton);
    ASSERT_NE(over, nullptr);
    window.move_pointer(over->bounds.center_x(), over->bounds.max_y + 200);
    const auto reveal = [&](std::string_view label) {
        for (int i = 0; i < 60; ++i) {
            const auto* n = node(label, Role::Button);
            const float y = n != nullptr ? n->bounds.center_y() : 2000;
            if (y > 250 && y < 700) return;
            window.scroll_wheel(0, y <= 250 ? 1 : -1);
            frame();
        }
        frames(20);
    };
    reveal("Low cut");
    frames(20);
    reveal("Low cut");
    click("Low cut");
    ASSERT_NE(node("Hear Robot"), nullptr) << "the page is still shown after the full-chain tile";
    reveal("Echo");
    frames(20);
    reveal("Echo");
    EXPECT_EQ(steps(), was) << "twelve steps take no thirteenth";
    click("Echo");
    EXPECT_EQ(last_label(), "Remove Echo");
    EXPECT_EQ(chain::chain_of(sound()->chain).size(), chain::MAX_STEPS - 1);
}

// A stored chain of 100 steps plays its first twelve kinds and says, under its rows, how many it leaves out.
TEST_F(SoundPage, AStoredChainOfAHundredStepsPlaysTwelveAndSaysTheRestAreLeftOut) {
    const char* kinds[] = {"robot", "echo", "bass",  "treble",  "room",      "cathedral", "stadium",
                           "vinyl", "eq",   "pitch", "enhance", "normalize", "whisper"};
    std::string fx;
    for (int i = 0; i < 100; ++i) {
        fx += fmt::format(R"({}{{"kind":"{}","value":0}})", fx.empty() ? "" : ",", kinds[i % 13]);
    }
    open(fmt::format(R"({{"volumeDb":0,"fx":[{}]}})", fx));
    click("Voice changer", Role::RadioButton);
    frames(2);
    EXPECT_EQ(chain::chain_of(sound()->chain).size(), chain::MAX_STEPS);
    EXPECT_NE(node("Bypass Robot"), nullptr);
    EXPECT_EQ(node("Bypass Whisper"), nullptr) << "the thirteenth kind is not played";
    EXPECT_NE(node("88 more sound effects stored with this sound are left out: a chain plays at most 12, each kind "
                   "once."),
              nullptr);
    EXPECT_EQ(editor::details::left_out_sentence(1),
              "1 more sound effect stored with this sound is left out: a chain plays at most 12, each kind once.");
    ASSERT_TRUE(support::frames_until([&] { frame(); }, [&] { return state->sound.ready(); }, std::chrono::minutes(2)))
        << "the mix goes on";
}

TEST_F(SoundPage, ASeparatedSoundGoesOnTheMusicTrackAndComesBackOnItsClip) {
    open(R"({"volumeDb":-4,"pan":-30})");
    const std::size_t was = steps();
    click("Separate audio");
    // Waited for with pauses between frames, so that the job's thread gets the cores of a loaded machine.
    (void)support::frames_until([&] { frame(); }, [&] { return !state->doc.music.empty(); }, std::chrono::minutes(3));
    ASSERT_EQ(state->doc.music.size(), 1u) << "the separated sound was placed";
    EXPECT_EQ(steps(), was + 1);
    EXPECT_EQ(last_label(), "Separated the clip's sound");
    const auto& m = state->doc.music[0];
    EXPECT_EQ(m.start, 0);
    EXPECT_NEAR(m.end, SECONDS, 1e-6);
    EXPECT_EQ(m.volume_db, -4);
    EXPECT_TRUE(m.extra.contains("separatedFrom"));
    EXPECT_EQ(kavro_core::json::num_of(m.extra, "pan"), -30);
    EXPECT_TRUE(fs::is_regular_file(data / "projects" / "p1" / m.track.url)) << m.track.url;
    EXPECT_FALSE(sound()) << "the clip's own sound is off";

    editor::edit::Pick p;
    p.music = m.id;
    state->editing.pick = p;
    frames(2);
    click("Put the sound back");
    EXPECT_EQ(last_label(), "Put the sound back on the clip");
    EXPECT_TRUE(state->doc.music.empty());
    ASSERT_TRUE(sound());
    EXPECT_EQ(sound()->volume_db, -4);
    EXPECT_EQ(kavro_core::clip_sound::sound_settings_of(sound()->chain).pan, -0.3);
    EXPECT_EQ(steps(), was + 2);
}

TEST_F(SoundPage, AClipWhoseFileVanishedSaysSoAndTheMixGoesOnWithoutIt) {
    open(R"({"volumeDb":0})");
    fs::remove(data / "projects" / "p1" / "media" / "tone.mp4");
    frame();  // the page as it is without the file (no voice isolation to offer)
    const std::size_t was = steps();
    click("Separate audio");
    EXPECT_NE(std::find_if(app->toasts().begin(), app->toasts().end(),
                           [](const auto& t) { return t.text == "This clip has no sound."; }),
              app->toasts().end());
    EXPECT_TRUE(state->doc.music.empty());
    set_slider("Volume", -60, 20, 0.1, -6, [&] { return sound()->volume_db; });
    EXPECT_EQ(steps(), was + 1) << "the settings still change";
    const fs::path out = export_into(data / "out");
    ASSERT_FALSE(out.empty()) << "the export goes on without the missing sound";
}

TEST_F(SoundPage, SyncWithTheVoiceWithoutAVoiceoverSaysSoAndChangesNothing) {
    open(R"({"volumeDb":0})");
    const std::size_t was = steps();
    const auto items = state->doc.project.items;
    click("Sync with the voice");
    EXPECT_NE(std::find_if(app->toasts().begin(), app->toasts().end(),
                           [](const auto& t) { return t.text == "There is no voice to match it with"; }),
              app->toasts().end());
    EXPECT_EQ(steps(), was);
    EXPECT_TRUE(state->doc.project.items == items);
}

// "Sync with the voice" lines a cut up with the voiceover by its sound: the voice holds the clip's sound (tone
// bursts at uneven times) 0.4 s further into the clip than the cut plays it, and the cut's offset moves there
// within a frame, as one step.
TEST_F(SoundPage, SyncWithTheVoiceFindsAKnownOffsetWithinAFrame) {
    open(R"({"volumeDb":0})");
    const fs::path media = state->doc.folder / "media";
    // Tone bursts at uneven times: the sound at time `at` of the clip.
    const auto bursts = [](std::string_view at) {
        return fmt::format("aevalsrc=0.5*sin(2*PI*440*{0})*lt(mod(3.7*{0}*{0}+1.3*{0}\\,1)\\,0.12):s=48000", at);
    };
    support::ffmpeg(media, "bursts.mp4",
                    {"-f",       "lavfi",     "-i",       "color=c=blue:size=320x180:rate=30:duration=4",
                     "-f",       "lavfi",     "-i",       bursts("t") + ":d=4",
                     "-c:v",     "libx264",   "-g",       "30",
                     "-preset",  "ultrafast", "-pix_fmt", "yuv420p",
                     "-c:a",     "aac",       "-b:a",     "192k",
                     "-shortest"});
    fs::rename(media / "bursts.mp4", media / "tone.mp4");
    support::ffmpeg(state->doc.folder, "voiceover.wav",
                    {"-f", "lavfi", "-i", bursts("(t+0.4)") + ":d=3", "-c:a", "pcm_s16le"});
    const std::size_t was = steps();
    click("Sync with the voice");
    ASSERT_TRUE(support::frames_until([&] { frame(); }, [&] { return steps() == was + 1 || !app->toasts().empty(); }));
    frame();
    EXPECT_EQ(steps(), was + 1);
    EXPECT_EQ(last_label(), "Synced the clip with the voice");
    EXPECT_NEAR(state->doc.project.items[0].shot().video_offset, 0.4, 1.0 / 30) << "within a frame";
    EXPECT_NE(std::find_if(app->toasts().begin(), app->toasts().end(),
                           [](const auto& t) { return t.text == "Moved 0.40 s to match the voice"; }),
              app->toasts().end());
    EXPECT_EQ(state->doc.project.items[0].start, 0);
}

// The cut's menu row "Separate audio" opens the clip's Sound page and starts the job there; the job finishes with
// the page closed (another clip picked, another tab shown), as one step.
TEST_F(SoundPage, TheMenuRowSeparatesTheSoundWithThePageClosed) {
    open(R"({"volumeDb":-4})");
    state->details_ui.clip_tab = 0;
    state->editing.pick = {};
    frames(2);
    const std::size_t was = steps();
    const editor::menus::MenuTarget cut{editor::menus::MenuTarget::Kind::Cut, 0, {}};
    const auto done = state->command_table.run(*state, "separateAudio", {0, {}, &cut});
    ASSERT_TRUE(done) << done.error();
    EXPECT_EQ(state->editing.pick.cut, 0U) << "the clip is picked";
    frame();
    EXPECT_NE(node("Separating the sound\u2026"), nullptr) << "its Sound page shows the job";
    state->editing.pick = {};
    state->details_ui.clip_tab = 0;
    // Waited for with pauses between frames, so that the job's thread gets the cores of a loaded machine.
    (void)support::frames_until([&] { frame(); }, [&] { return !state->doc.music.empty(); }, std::chrono::minutes(3));
    ASSERT_EQ(state->doc.music.size(), 1u) << "the separated sound was placed with no Sound page drawn";
    EXPECT_EQ(steps(), was + 1);
    EXPECT_EQ(last_label(), "Separated the clip's sound");
    EXPECT_FALSE(sound()) << "the clip's own sound is off";
}

// Voice isolation end to end with a stand-in for the separation network (the voice a quarter of the left and half
// of the right, the rest three quarters of the left and half of the right): without the model the section offers
// its download; once a model is there the job runs, says "Voice isolated", and the export plays the voice;
// "Remove vocal" then plays the rest from the same files, with no second job. Each choice is one step.
TEST_F(SoundPage, IsolatingTheVoiceRunsTheModelAndTheMixPlaysTheChosenPart) {
    namespace iso = editor::isolate;
    open(R"({"volumeDb":0})");
    const fs::path plain = export_into(data / "plain");
    ASSERT_FALSE(plain.empty());
    const std::size_t was = steps();

    click("Isolate voice");
    EXPECT_EQ(last_label(), "Isolate voice: Keep vocal");
    frame();
    EXPECT_TRUE(std::holds_alternative<iso::AskDownload>(state->isolate_ui.step));
    const fs::path folder = data / "data" / "models" / "htdemucs";
    EXPECT_NE(node("Isolate voice works on this computer with a one-time download of its AI model (165 MB). Nothing "
                   "is sent anywhere."),
              nullptr);
    // The download (from a stand-in hub here, which has no such file) fails in a sentence with Try again.
    {
        kavro_net::testing::TestServer hub(kavro_net::testing::Scheme::Https);
        const std::string path =
            "/StemSplitio/htdemucs-onnx/resolve/d54ed9eb60e258ea82131c6ee14578628816456a/htdemucs_fp16weights.onnx";
        hub.route("GET", path,
                  [](const kavro_net::testing::Asked&) { return kavro_net::testing::Answer{.status = 404}; });
        ::setenv("KAVRO_CA_FILE", hub.ca_file().c_str(), 1);
        ::setenv("KAVRO_MODEL_BASE", hub.url_as("localhost", "").c_str(), 1);
        // The card grows to the question's height before its button can be pressed.
        ASSERT_TRUE(support::frames_until(
            [&] { frame(); },
            [&] {
                const auto* button = node("Download (165 MB)", Role::Button);
                const auto* card = node(
                    "Isolate voice works on this computer with a one-time download of its AI model "
                    "(165 MB). Nothing is sent anywhere.");
                return button != nullptr && card != nullptr && button->bounds.min_y > card->bounds.max_y;
            }));
        frames(30);
        click("Download (165 MB)");
        const std::string failed = "The model couldn't be downloaded. Check the internet connection and try again.";
        const bool told = support::frames_until([&] { frame(); }, [&] { return node(failed) != nullptr; });
        ::unsetenv("KAVRO_MODEL_BASE");
        ::unsetenv("KAVRO_CA_FILE");
        ASSERT_TRUE(told) << "step " << state->isolate_ui.step.index();
        EXPECT_EQ(hub.hits(path), 1U) << "asked the stand-in hub for the pinned file, once";
        EXPECT_NE(node("Try again", Role::Button), nullptr);
        EXPECT_FALSE(fs::exists(folder / "htdemucs_fp16weights.onnx"));
    }

    // A model placed by hand is taken by Try again (here a stand-in, which the section takes by its own size and
    // digest).
    fs::create_directories(folder);
    fs::copy_file(fs::path(kavro_test::paths::SPEECH_MODELS) / "isolate_scale.onnx",
                  folder / "htdemucs_fp16weights.onnx");
    const std::string weights = kavro_os::read_all(folder / "htdemucs_fp16weights.onnx").value_or("");
    state->isolate_ui.model = kavro_net::models::HTDEMUCS;
    state->isolate_ui.model->sha256 = kavro_net::library::sha256_hex(weights);
    state->isolate_ui.model->size = weights.size();
    click("Try again");
    const auto said = [&] {
        return std::find_if(app->toasts().begin(), app->toasts().end(),
                            [](const auto& t) { return t.text == "Voice isolated"; }) != app->toasts().end();
    };
    ASSERT_TRUE(support::frames_until([&] { frame(); }, said))
        << "the job ran once the model was there; step " << state->isolate_ui.step.index() << " "
        << (std::holds_alternative<iso::Failed>(state->isolate_ui.step)
                ? std::get<iso::Failed>(state->isolate_ui.step).sentence
                : "");
    EXPECT_TRUE(std::holds_alternative<iso::Idle>(state->isolate_ui.step));
    const auto source = iso::source_of(*state, iso::Clip{editor::details::Cut{0}});
    ASSERT_TRUE(source);
    EXPECT_TRUE(iso::made(state->doc.folder, *source));
    EXPECT_EQ(steps(), was + 1) << "making the files is no step";

    const fs::path voice = export_into(data / "voice");
    ASSERT_FALSE(voice.empty());
    const auto [l0, r0] = channel_rms(plain);
    const auto [l1, r1] = channel_rms(voice);
    EXPECT_NEAR(db(l1 / l0), db(0.25), 0.2) << "the left of the voice";
    EXPECT_NEAR(db(r1 / r0), db(0.5), 0.2) << "the right of the voice";

    click("Remove vocal");
    EXPECT_EQ(last_label(), "Isolate voice: Remove vocal");
    frame();
    EXPECT_TRUE(std::holds_alternative<iso::Idle>(state->isolate_ui.step)) << "both parts were made by one job";
    const fs::path rest = export_into(data / "rest");
    ASSERT_FALSE(rest.empty());
    const auto [l2, r2] = channel_rms(rest);
    EXPECT_NEAR(db(l2 / l0), db(0.75), 0.2);
    EXPECT_NEAR(db(r2 / r0), db(0.5), 0.2);

    click("Isolate voice");
    EXPECT_EQ(last_label(), "Isolate voice off");
    EXPECT_EQ(steps(), was + 3);
    ASSERT_TRUE(state->undo());
    EXPECT_EQ(editor::sound_panels::isolate_mode(sound()->chain), editor::sound_panels::Isolate::Background);
}

namespace {

// The sound page fixture with music clip "m1" (a song 8 s long, the first 2 s on the first music lane) picked.
class MusicSound : public SoundPage {
  protected:
    void open_music(std::string_view kept) {
        open(R"({"volumeDb":0})");
        auto s = state->snapshot();
        kavro_core::music::MusicClip m;
        m.id = "m1";
        m.start = 0;
        m.end = SECONDS;
        m.track.source = "file";
        m.track.url = "media/music-1.mp3";
        m.track.title = "Song";
        m.track.duration = 8;
        m.extra = kavro_core::json::Kept(kavro_core::json::parse(kept)->as_object());
        s.music = {m};
        state->apply(s);
        state->editing.pick = editor::edit::Pick::of_music("m1");
        frames(3);
    }
    const kavro_core::json::Object& kept() const { return state->doc.music[0].extra.get(); }
    std::string kept_text() const { return kavro_core::json::to_text(kavro_core::json::Value(kept())); }
};

}  // namespace

// The music clip's Basic tab: pan, fill channel and voice enhancement, each change one step; a pan drag one.
TEST_F(MusicSound, TheMusicClipsPanFillAndEnhanceAreOneStepEach) {
    open_music("{}");
    const std::size_t was = steps();
    set_slider("Pan", -100, 100, 1, -100, [&] { return kavro_core::clip_sound::sound_settings_of(kept()).pan * 100; });
    EXPECT_EQ(steps(), was + 1);
    EXPECT_EQ(last_label(), "Pan");
    click("Fill channel", std::nullopt);
    EXPECT_EQ(kept_text(), R"({"pan":-100,"fill":"left"})");
    frames(2);
    click("Right to both", std::nullopt);
    EXPECT_EQ(kavro_core::json::to_text(kept().at("fill")), R"("right")");
    click("Enhance voice", std::nullopt);
    EXPECT_EQ(last_label(), "Enhance voice");
    EXPECT_EQ(kavro_core::json::to_text(kept().at("voiceEnhance")), R"({"strength":70})");
    EXPECT_EQ(steps(), was + 4);
    frames(12);  // the strength slider slides open
    EXPECT_NE(node("Enhance strength", Role::Slider), nullptr);
    // The switch waits while the premix catches up with the enhancement.
    EXPECT_TRUE(support::frames_until([&] { frame(); },
                                      [&] { return state->sound.installed_mix() >= state->sound.remixes(); },
                                      std::chrono::minutes(2)));
    frame();
    click("Enhance voice", std::nullopt);
    EXPECT_EQ(last_label(), "Enhance voice off");
    EXPECT_EQ(kept().if_contains("voiceEnhance"), nullptr);
}

// A strength beyond 100 shows the switch on; a bare number is no setting and shows it off.
TEST_F(MusicSound, AnOddEnhanceValueShowsAsItReads) {
    open_music(R"({"voiceEnhance":{"strength":150}})");
    frames(12);
    EXPECT_NE(node("Enhance strength", Role::Slider), nullptr) << "on";
    state->doc.music.edit(0).extra =
        kavro_core::json::Kept(kavro_core::json::parse(R"({"voiceEnhance":5})")->as_object());
    frames(14);
    EXPECT_EQ(node("Enhance strength", Role::Slider), nullptr) << "off";
}

// The music clip's Voice changer tab builds its own chain.
TEST_F(MusicSound, TheMusicClipsChainIsBuiltOnItsVoiceChangerTab) {
    open_music("{}");
    click("Voice changer", std::nullopt);
    frames(2);
    click("Robot");
    EXPECT_EQ(last_label(), "Add Robot");
    ASSERT_EQ(chain::chain_of(kept()).size(), 1U);
    EXPECT_EQ(chain::chain_of(kept())[0].kind.key(), "robot");
}

// The voiceover page: the defaults with nothing stored, a switch and a reset as steps, the chain on its own tab.
TEST_F(MusicSound, TheVoiceoverPageWritesTheVoicesSettings) {
    open(R"({"volumeDb":0})");
    state->editing.pick = {};
    state->editing.pick.voice = true;
    frames(3);
    const auto stored = [&] { return editor::sound_panels::voice_now(*state); };
    ASSERT_NE(node("Normalize loudness", std::nullopt), nullptr);
    const auto* reset = node("Reset Basic");
    ASSERT_NE(reset, nullptr);
    const std::size_t was = steps();
    click("Reset Basic");
    EXPECT_EQ(steps(), was) << "nothing stored: the reset is disabled";

    click("Reduce noise", std::nullopt);
    EXPECT_EQ(last_label(), "Reduce noise on");
    ASSERT_TRUE(stored());
    EXPECT_EQ(stored()->denoise, 60);
    click("Normalize loudness", std::nullopt);
    EXPECT_EQ(last_label(), "Normalize loudness");
    EXPECT_FALSE(stored()->normalize);
    set_slider("Volume", -60, 20, 0.1, -6, [&] { return stored()->volume_db; });
    EXPECT_EQ(last_label(), "Voice volume");
    EXPECT_EQ(steps(), was + 3);

    click("Voice changer", std::nullopt);
    frames(2);
    click("Robot");
    EXPECT_EQ(last_label(), "Add Robot");
    EXPECT_EQ(stored()->chain().size(), 1U);
    EXPECT_EQ(stored()->volume_db, -6) << "the other settings are carried over";
    for (const char* level : {"Enhance voice", "Normalize loudness"}) {
        EXPECT_EQ(node(level, std::nullopt), nullptr) << "the voiceover has its own " << level;
    }

    click("Basic", std::nullopt);
    frames(2);
    click("Reset Basic");
    EXPECT_EQ(last_label(), "Reset voice");
    EXPECT_FALSE(stored()) << "the reset takes the chain along";
}

// The music lane's popup: the lane's volume (the popup stays open), its row height (closes it), and its deletion.
TEST_F(MusicSound, TheMusicLanesPopupSetsItsVolumeAndHeight) {
    open_music("{}");
    // The lane's head is looked up again in the tree of the frame that clicks it: a node of an earlier frame is
    // gone (the tree is rebuilt each frame), and the lane grows taller in between.
    const auto open_popup = [&] {
        const auto* head = node("Track Music 1");
        ASSERT_NE(head, nullptr) << "no head of the music lane";
        for (const auto& n : app->a11y().nodes()) {
            const float y = n.bounds.center_y();
            if (n.label == "Track options" && y > head->bounds.min_y && y < head->bounds.max_y) {
                window.click(drive, n.bounds.center_x(), y);
                frames(2);
                return;
            }
        }
        FAIL() << "no options button on the music lane";
    };
    open_popup();
    ASSERT_NE(node("Track volume", Role::Slider), nullptr);
    const std::size_t was = steps();
    set_slider("Track volume", -60, 20, 0.1, -6, [&] { return editor::sound_panels::lane_volume(*state, 0); });
    EXPECT_EQ(steps(), was + 1);
    EXPECT_EQ(last_label(), "Volume of sound track 1");
    EXPECT_EQ(kavro_core::json::to_text(*state->doc.project.options.extra.if_contains("laneVolume")), "[-6]");
    EXPECT_NE(node("Row height", std::nullopt), nullptr) << "a volume change leaves the popup open";
    click("Tall", std::nullopt);
    EXPECT_EQ(state->lane_sizes.at("mu0"), "tall");
    EXPECT_EQ(node("Row height", std::nullopt), nullptr) << "a height closes it";
    open_popup();
    click("Delete track", std::nullopt);
    ASSERT_TRUE(state->timeline_view.heads.delete_ask);
    EXPECT_EQ(state->timeline_view.heads.delete_ask->kind, kavro_core::timeline::scene::TrackId::Kind::Music);
}

TEST(LanePopup, ItStaysFourInsideTheWindow) {
    using editor::timeline::heads::lane_pop_origin;
    EXPECT_EQ(lane_pop_origin(0, 0, 1440, 900, {1400, 880}), (std::pair<float, float>{1440 - 384, 900 - 218}));
    EXPECT_EQ(lane_pop_origin(0, 0, 1440, 900, {0, 0}), (std::pair<float, float>{4, 4}));
    EXPECT_EQ(lane_pop_origin(0, 0, 1440, 900, {300, 200}), (std::pair<float, float>{300, 200}));
}
