// The voiceover recorder in the editor, on a sound server of the test's own: the toolbar's voiceover button opens
// the "Record audio" panel, a take is recorded from the server's default source (the monitor of its null output,
// into which the test plays a tone) while the project plays, and lands at the playhead as one undoable step.
// Also the recorder's pure parts: the voiceover number, the echo reduction, the status line and the panel's place.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "kavro_core/frame_grid.h"
#include "kavro_editor/editor/record.h"
#include "kavro_editor/editor/state.h"
#include "support/app_on_project.h"
#include "support/pulse.h"

namespace voiceover_gui_test {

namespace record = kavro_editor::editor::record;
using record::Phase;

namespace {

struct Voiceover : support::AppOnProject {
    void SetUp() override {
        auto sound = kavro_capture_testing::Pulse::start();
        ASSERT_TRUE(sound.has_value()) << "PulseAudio did not start";
        pulse.emplace(std::move(*sound));
        // The takes' temporary files go to a folder of this test's own, where it sees that none is left behind:
        // other programs (tests run side by side) write takes into the shared one meanwhile.
        temp = kavro_os::folders::fresh_temp_dir("kavro-voiceover-temp");
        if (const char* was = std::getenv("TMPDIR")) temp_before = was;
        ::setenv("TMPDIR", temp.c_str(), 1);
        support::AppOnProject::SetUp();
        ASSERT_NO_FATAL_FAILURE(open_trip());
        state->record_ui.quick = true;
        frame();
    }
    const kavro_editor::ui::a11y::Node* node(std::string_view label,
                                             std::optional<kavro_editor::ui::a11y::Role> role = std::nullopt) const {
        return support::last_node(app->a11y(), label, role);
    }
    void click(std::string_view label) {
        const auto* n = node(label, kavro_editor::ui::a11y::Role::Button);
        if (n == nullptr) n = node(label);
        if (n == nullptr) {
            for (const auto& x : app->a11y().nodes()) std::cerr << "  node: " << x.label << "\n";
        }
        ASSERT_NE(n, nullptr) << label;
        window.click(drive, n->bounds.center_x(), n->bounds.center_y());
    }
    void open_panel() {
        ASSERT_NO_FATAL_FAILURE(click("Record a voiceover"));
        ASSERT_TRUE(frames_until([&] { return node("Close Record audio") != nullptr; }));
    }
    // Starts a take and waits until it records.
    void record_take() {
        frame();  // the tree of a frame that has seen the last click
        ASSERT_NO_FATAL_FAILURE(click("Record"));
        ASSERT_TRUE(frames_until([&] { return state->record_ui.phase == Phase::Recording; }));
        ASSERT_TRUE(state->playing) << "the project plays under the take";
    }
    void TearDown() override {
        support::AppOnProject::TearDown();
        if (temp_before) {
            ::setenv("TMPDIR", temp_before->c_str(), 1);
        } else {
            ::unsetenv("TMPDIR");
        }
        std::error_code ec;
        std::filesystem::remove_all(temp, ec);
    }
    bool toasted(std::string_view text) const { return node(text) != nullptr; }

    std::optional<kavro_capture_testing::Pulse> pulse;
    std::filesystem::path temp;
    std::optional<std::string> temp_before;
};

}  // namespace

TEST_F(Voiceover, ATakeRecordedWhileTheProjectPlaysLandsAtThePlayheadAsOneStep) {
    ASSERT_GT(state->length(), 4.0) << "the fixture plays long enough for the take";
    const auto music_before = state->doc.music.size();
    state->seek(1.2344);
    ASSERT_NO_FATAL_FAILURE(open_panel());
    EXPECT_NE(node("Level 0%"), nullptr) << "no microphone is open before Record";
    EXPECT_NE(node("00:00"), nullptr);
    const auto* mute = node("Mute the project while recording", kavro_editor::ui::a11y::Role::CheckBox);
    ASSERT_NE(mute, nullptr);
    EXPECT_EQ(mute->checked, std::optional<bool>(true));

    ASSERT_NO_FATAL_FAILURE(record_take());
    EXPECT_TRUE(state->sound.hushed.load()) << "muted while recording";
    EXPECT_NE(node("Stop recording"), nullptr);
    EXPECT_FALSE(node("Echo reduction", kavro_editor::ui::a11y::Role::CheckBox)->enabled)
        << "the take's options are greyed during a take";
    EXPECT_TRUE(node("Prompter", kavro_editor::ui::a11y::Role::CheckBox)->enabled);
    // A tone into the null output comes back from its monitor: the level meter moves.
    std::thread tone([&] { (void)pulse->play_tone(440, 1.5); });
    const bool heard = frames_until([&] {
        const auto* meter = app->a11y().find_label("Level 0%");
        return meter == nullptr && state->record_ui.mic && state->record_ui.mic->level() > 0.05f;
    });
    tone.join();
    EXPECT_TRUE(heard) << "the meter shows the tone";
    ASSERT_NO_FATAL_FAILURE(click("Stop recording"));
    ASSERT_TRUE(frames_until([&] { return state->record_ui.phase == Phase::Idle; }));
    EXPECT_FALSE(state->playing) << "the take's playback stops with it";
    EXPECT_FALSE(state->sound.hushed.load()) << "the project is heard again";

    ASSERT_EQ(state->doc.music.size(), music_before + 1) << ::testing::PrintToString(state->doc.music.size());
    const auto& clip = state->doc.music[state->doc.music.size() - 1];
    EXPECT_EQ(clip.track.title, "Voiceover 1");
    // 1.2344 s shows frame 37 at 30 frames a second, which starts at 1.2333 s.
    EXPECT_DOUBLE_EQ(clip.start, 1.233) << "on the frame shown when the take began, to the millisecond";
    EXPECT_GE(clip.end - clip.start, 1.0);
    EXPECT_DOUBLE_EQ(clip.volume_db, 0.0);
    EXPECT_FALSE(clip.sfx);
    EXPECT_EQ(state->editing.pick.music, std::optional<std::string>(clip.id)) << "the new take is picked";
    ASSERT_EQ(clip.track.source, "file");
    EXPECT_TRUE(std::filesystem::is_regular_file(state->doc.folder / clip.track.url)) << clip.track.url;
    for (const auto& f : std::filesystem::directory_iterator(std::filesystem::temp_directory_path())) {
        EXPECT_FALSE(f.path().filename().string().starts_with("kavro-take-")) << "the temporary take is removed";
    }

    // A second take is numbered on; one undo takes it away again.
    state->seek(3.0);
    ASSERT_NO_FATAL_FAILURE(record_take());
    std::thread again([&] { (void)pulse->play_tone(660, 0.8); });
    again.join();
    // Long enough to be kept as a file (a second at least), however quickly the tone went by.
    ASSERT_TRUE(frames_until([&] { return !state->record_ui.mic || state->record_ui.mic->kept() > 1.2; }));
    // Pausing the project ends the take.
    state->play_pause();
    ASSERT_TRUE(frames_until([&] { return state->record_ui.phase == Phase::Idle; }));
    ASSERT_EQ(state->doc.music.size(), music_before + 2);
    EXPECT_EQ(state->doc.music[state->doc.music.size() - 1].track.title, "Voiceover 2");
    ASSERT_TRUE(state->undo().has_value());
    EXPECT_EQ(state->doc.music.size(), music_before + 1) << "the placed take is one step";
}

TEST_F(Voiceover, ATooShortTakeIsSaidAndClosingDuringATakeKeepsNothing) {
    const auto music_before = state->doc.music.size();
    ASSERT_NO_FATAL_FAILURE(open_panel());
    ASSERT_NO_FATAL_FAILURE(record_take());
    ASSERT_NO_FATAL_FAILURE(click("Stop recording"));
    ASSERT_TRUE(frames_until([&] { return toasted("The recording was too short to keep."); }));
    EXPECT_EQ(state->record_ui.phase, Phase::Idle);
    EXPECT_EQ(state->doc.music.size(), music_before);

    // A take long enough to be kept, had it been stopped: closing the panel still keeps nothing of it.
    ASSERT_NO_FATAL_FAILURE(record_take());
    ASSERT_TRUE(frames_until([&] { return state->record_ui.mic && state->record_ui.mic->kept() > 0.7; }));
    ASSERT_EQ(state->record_ui.phase, Phase::Recording);
    ASSERT_NO_FATAL_FAILURE(click("Close Record audio"));
    frame();
    EXPECT_FALSE(state->recorder_open);
    EXPECT_FALSE(state->playing);
    EXPECT_FALSE(state->sound.hushed.load());
    EXPECT_FALSE(state->record_ui.mic.has_value()) << "the microphone is closed";
    for (int k = 0; k < 5; ++k) frame();
    EXPECT_EQ(state->doc.music.size(), music_before) << "nothing is kept";
    EXPECT_EQ(node("Record audio"), nullptr);
}

TEST_F(Voiceover, ThePanelsOptionsAndPrompterAreKeptInTheRecordingChoices) {
    ASSERT_NO_FATAL_FAILURE(open_panel());
    const auto* record_at = node("Record");
    ASSERT_NE(record_at, nullptr);
    const float bottom_before = record_at->bounds.center_y();
    ASSERT_NO_FATAL_FAILURE(click("Echo reduction"));
    frame();
    EXPECT_FALSE(state->record_prefs.echo);
    ASSERT_NO_FATAL_FAILURE(click("Prompter"));
    frame();
    ASSERT_TRUE(state->record_prefs.prompter);
    EXPECT_NE(node("Prompter text"), nullptr);
    EXPECT_NEAR(node("Record")->bounds.center_y(), bottom_before, 0.5f)
        << "the panel grows upwards from its anchor, so its bottom stays";
    ASSERT_NO_FATAL_FAILURE(click("Fast"));
    frame();
    EXPECT_EQ(state->record_prefs.prompter_speed, 2u);

    // With a prompter text, the count-in and the text are drawn over the preview.
    state->record_prefs.prompter_text = "Rome grew fast.";
    state->record_ui.quick = false;
    ASSERT_NO_FATAL_FAILURE(click("Record"));
    ASSERT_TRUE(frames_until([&] { return node("Recording starts in 3") != nullptr; }));
    EXPECT_NE(node("Starting in 3\u2026"), nullptr);
    EXPECT_FALSE(node("Record", kavro_editor::ui::a11y::Role::Button)->enabled)
        << "the button waits through the count-in";
    ASSERT_NO_FATAL_FAILURE(click("Close Record audio"));
    frame();
    EXPECT_EQ(node("Recording starts in 3"), nullptr);
    EXPECT_EQ(state->record_ui.phase, Phase::Idle);
}

TEST_F(Voiceover, InAnOwnFootageVideoATakeGoesOnPastTheEndUntilStop) {
    // An own-footage video's timeline has no end of its own: a take started at its end (or in an empty one,
    // where nothing plays) records until Stop.
    state->doc.project.kind = kavro_core::model::Kind::Own;
    const double end = state->length();
    state->seek(end);
    const auto music_before = state->doc.music.size();
    ASSERT_NO_FATAL_FAILURE(open_panel());
    ASSERT_NO_FATAL_FAILURE(record_take());
    std::thread tone([&] { (void)pulse->play_tone(440, 1.0); });
    tone.join();
    for (int k = 0; k < 3; ++k) frame();
    EXPECT_EQ(state->record_ui.phase, Phase::Recording) << "still recording after the project stopped at its end";
    ASSERT_NO_FATAL_FAILURE(click("Stop recording"));
    ASSERT_TRUE(frames_until([&] { return state->record_ui.phase == Phase::Idle; }));
    ASSERT_EQ(state->doc.music.size(), music_before + 1);
    // At the end the player shows the last frame, and the take begins there as whatever is added at the playhead does.
    const double last_frame = static_cast<double>(kavro_core::frame_grid::last_frame(end, 30)) / 30;
    EXPECT_DOUBLE_EQ(state->doc.music[state->doc.music.size() - 1].start, std::round(last_frame * 1000) / 1000)
        << "on the frame shown at the old playhead, though the project played from 0";
}

TEST_F(Voiceover, ATakeWithNoFreeMusicLaneIsRefusedWithOneSentence) {
    kavro_core::music::MusicTrack track;
    track.source = "file";
    track.url = "media/music-0123456789ab.wav";
    track.title = "Voiceover 1";
    track.duration = 2;
    const auto before = state->doc.music.size();
    std::size_t placed = 0;
    while (placed < 8 && state->place_take(track, 1.0)) ++placed;
    ASSERT_LT(placed, 8u) << "the lanes fill up";
    std::size_t over = 0;
    for (const auto& c : state->doc.music) over += c.start < 3.0 && c.end > 1.0 ? 1 : 0;
    EXPECT_EQ(over, 4u) << "all four lanes are taken there";
    frame();
    EXPECT_NE(node("The Music track is full there (4 lanes). Move or delete a clip first."), nullptr);
    EXPECT_EQ(state->doc.music.size(), before + placed);
}

TEST(VoiceoverNumber, IsOneMoreThanTheLargestVoiceoverN) {
    struct Case {
        std::vector<std::string> titles;
        std::uint64_t next;
    };
    const Case cases[] = {
        {{}, 1},
        {{"Voiceover 2", "Voiceover 10", "Voiceover  7  ", "Voiceover +3"}, 11},
        {{"voiceover 12", "Voiceover", "Voiceover x", "Voiceover -4", "Voiceover 1x", "Voiceover ++2"}, 1},
        {{"Voiceover 99999999999999999999"}, 1},  // does not fit: not a number
        {{"Voiceover 18446744073709551615"}, 18446744073709551615ull},
        {{"Voiceover 0"}, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(record::next_voiceover_number(c.titles), c.next) << ::testing::PrintToString(c.titles);
    }
}

TEST(VoiceoverTake, EchoReductionPullsDownTheQuietTailAfterSpeechAndGlides) {
    // 0.3 s loud at 48 kHz, then 0.3 s some 40 dB under it: the tail's blocks go towards a quarter.
    const std::uint32_t rate = 48'000;
    std::vector<float> x(rate * 6 / 10);
    for (std::size_t i = 0; i < x.size(); ++i) {
        const float a = i < rate * 3 / 10 ? 0.5f : 0.005f;
        x[i] = a * float(std::sin(2 * 3.14159265 * 440 * double(i) / rate));
    }
    const auto before = x;
    record::reduce_tails(x, rate);
    const std::size_t loud_end = rate * 3 / 10;
    for (std::size_t i = 0; i < loud_end; ++i) ASSERT_FLOAT_EQ(x[i], before[i]) << i;
    // The first tail samples glide: just after the step the gain is still near 1.
    EXPECT_GT(std::abs(x[loud_end + 5] / before[loud_end + 5]), 0.9f);
    const std::size_t late = x.size() - 100;
    EXPECT_NEAR(x[late] / before[late], 0.25f, 0.01f);
    // Steady quiet sound with no louder block in the second before it is left alone.
    std::vector<float> flat(rate / 2, 0.005f);
    record::reduce_tails(flat, rate);
    EXPECT_FLOAT_EQ(flat.back(), 0.005f);
}

TEST(VoiceoverTake, CleaningKeepsTheLengthAndRunsAtLowRates) {
    for (const std::uint32_t rate : {48'000u, 160u}) {
        std::vector<float> x(rate, 0.0f);
        for (std::size_t i = 0; i < x.size(); ++i) x[i] = 0.2f * float(std::sin(double(i) * 0.37));
        const auto out = record::finish_take(x, rate, true, true);
        EXPECT_EQ(out.size(), x.size()) << rate;
        for (const float s : out) ASSERT_TRUE(std::isfinite(s)) << rate;
    }
}

TEST(VoiceoverPanel, StatusLinePlaceAndPrompterSpeed) {
    using Clock = std::chrono::steady_clock;
    const auto now = Clock::now();
    record::RecordUi r;
    EXPECT_EQ(record::status_text(r, now), "00:00");
    r.phase = Phase::CountingIn;
    r.count = 2;
    EXPECT_EQ(record::status_text(r, now), "Starting in 2\u2026");
    r.phase = Phase::Recording;
    r.started_at = now - std::chrono::seconds(75 * 60 + 3);
    EXPECT_EQ(record::status_text(r, now), "75:03");
    r.started_at = now - std::chrono::milliseconds(9'400);
    EXPECT_EQ(record::status_text(r, now), "00:09");
    r.phase = Phase::Keeping;
    EXPECT_EQ(record::status_text(r, now), "Saving\u2026");

    const kavro_editor::ui::Rect content{0, 0, 1000, 800};
    struct Case {
        kavro_editor::ui::Rect anchor;
        bool prompter;
        kavro_editor::ui::Rect panel;
    };
    const Case cases[] = {
        {{600, 700, 628, 728}, false, {328, 392, 628, 692}},  {{600, 700, 628, 728}, true, {328, 272, 628, 692}},
        {{10, 700, 38, 728}, false, {8, 392, 308, 692}},       // near the left edge
        {{980, 700, 1000, 728}, false, {692, 392, 992, 692}},  // near the right edge
        {{600, 100, 628, 128}, false, {328, 8, 628, 308}},     // near the top: over the anchor
    };
    for (const auto& c : cases) {
        const auto got = record::panel_place(content, c.anchor, c.prompter);
        EXPECT_EQ(got.min_x, c.panel.min_x);
        EXPECT_EQ(got.min_y, c.panel.min_y);
        EXPECT_EQ(got.max_x, c.panel.max_x);
        EXPECT_EQ(got.max_y, c.panel.max_y);
    }
    // A window narrower than the panel keeps it at the left margin.
    EXPECT_EQ(record::panel_place({0, 0, 200, 800}, {150, 700, 178, 728}, false).min_x, 8);

    EXPECT_EQ(record::prompter_speed(0), 18);
    EXPECT_EQ(record::prompter_speed(1), 30);
    EXPECT_EQ(record::prompter_speed(2), 45);
    EXPECT_EQ(record::prompter_speed(7), 45);
}

}  // namespace voiceover_gui_test
