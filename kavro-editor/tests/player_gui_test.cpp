// The player region of the editor screen driven headlessly: the transport row's buttons act on the editor.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kavro_core/frames.h"
#include "kavro_core/guides.h"
#include "kavro_editor/app/app.h"
#include "kavro_editor/editor/player_row.h"
#include "kavro_editor/editor/state.h"
#include "support/app_on_project.h"

using namespace kavro_editor;
using kavro_editor::ui::a11y::Node;
using kavro_editor::ui::a11y::Role;

namespace {

// Each test starts with the trip project open and finds controls by their accessibility labels, as
// a screen reader would. A click's effect on `state` can be read at once, but labels belong to a
// drawn screen, so the tests call `frame()` before they look for changed text.
struct PlayerScreen : support::AppOnProject {
    void SetUp() override {
        support::AppOnProject::SetUp();
        // A fatal failure inside `open_trip()` returns only from that function; the macro makes
        // `SetUp` return too, and gtest then skips the test's body.
        ASSERT_NO_FATAL_FAILURE(open_trip());
    }
    // Null when no button has this label. The role keeps a plain text with the same words from
    // matching, and tests also use the null to show that a control is gone.
    const Node* button(std::string_view label) const { return app->a11y().find_label(label, Role::Button); }
    void click(std::string_view label) {
        const Node* n = button(label);
        // This assertion leaves only `click`: a missing button marks the test failed, but the
        // test's next lines still run.
        ASSERT_NE(n, nullptr) << label;
        window.click(drive, n->bounds.center_x(), n->bounds.center_y());
    }
};

}  // namespace

// The steps share one editor and build on each other: the clock's format is checked at the 4 s
// where the skips left the playhead, and full screen comes last because it covers the row's
// buttons.
TEST_F(PlayerScreen, TheTransportRowPlaysSkipsLoopsAndShowsTheClock) {
    // The project opens as saved, its gap kept: cuts start at 0 and 6, the gap at 4, and it lasts 10 s.
    EXPECT_NE(app->a11y().find_label("00:00:00:00"), nullptr) << "the clock counts frames by default";
    EXPECT_NE(app->a11y().find_label(" / 00:00:10:00"), nullptr);

    // The start of the gap counts as a cut point like the start of a clip, so from 0 the stops are
    // 4, then 6, and one step back gives 4.
    click("Next cut point");
    EXPECT_DOUBLE_EQ(state->playhead, 4);
    click("Next cut point");
    EXPECT_DOUBLE_EQ(state->playhead, 6);
    click("Previous cut point");
    EXPECT_DOUBLE_EQ(state->playhead, 4);
    frame();
    EXPECT_NE(app->a11y().find_label("00:00:04:00"), nullptr);

    // The frame clock is on at first, so this click turns it off: the same 4 s changes from
    // 00:00:04:00 to 0:04.00.
    click("Show frames");
    frame();
    EXPECT_FALSE(state->frames_clock);
    EXPECT_NE(app->a11y().find_label("0:04.00"), nullptr);

    click("Loop");
    EXPECT_TRUE(state->looping);

    click("Play");
    EXPECT_TRUE(state->playing);
    frame();
    ASSERT_NE(button("Pause"), nullptr) << "the button turns into Pause while playing";
    click("Pause");
    EXPECT_FALSE(state->playing);

    click("Watch full screen");
    frame();
    // `full_screen()` may hold no value. The fallback is the wrong answer here, and again with
    // `true` after leaving, so an unknown state fails the check both times.
    EXPECT_TRUE(window.full_screen().value_or(false));
    EXPECT_NE(app->a11y().find_label("Full screen"), nullptr);
    EXPECT_EQ(button("Play"), nullptr) << "the full-screen view covers the editor";
    // One more frame lets the editor note that the window did reach full screen. That must come
    // before the window leaves by itself below, where the request is expected to drop.
    frame();
    EXPECT_TRUE(state->player_ui.full_screen_seen);

    window.set_full_screen(false);  // left with the window's own control
    frame();
    EXPECT_FALSE(state->player_ui.full_screen_wanted) << "the request goes; the window is not forced back";
    EXPECT_FALSE(window.full_screen().value_or(true));
    frame();
    EXPECT_NE(button("Play"), nullptr) << "the editor is back";
}

// At the video's end the frame clock names the frame the player shows there, its last: the 10 s video at 30 fps
// has frames up to 00:00:09:29, and 00:00:10:00 is only its length. However the playhead got to the end or past it.
TEST_F(PlayerScreen, AtTheEndTheFrameClockNamesTheLastFrame) {
    struct Case {
        const char* name;
        std::function<void()> go;
    };
    // Each entry reaches the end by another path: a command, a seek to 99 and a scrub to 10.6.
    // Both times past the end must be held at 10.
    const std::vector<Case> cases = {
        {"the End key's command", [&] { ASSERT_TRUE(state->command_table.run(*state, "lastFrame").has_value()); }},
        {"a seek far past the end", [&] { state->seek(99); }},
        {"the ruler scrubbed past the end", [&] { state->scrub_to(10.6); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Back to 0 first, or the 10 left by the case before would satisfy the checks even if this
        // one moved nothing.
        state->seek(0);
        frame();
        c.go();
        frame();
        // Only the clock's text steps back a frame; the playhead itself stays at 10. At 30 fps, 10
        // s hold 300 frames numbered from 0, so the last is 299: 9 s and 29 frames.
        EXPECT_DOUBLE_EQ(state->playhead, 10) << "held at the end";
        EXPECT_NE(app->a11y().find_label("00:00:09:29"), nullptr) << "the last frame, which the player shows";
        // Labels are matched whole: the length " / 00:00:10:00" is on screen too and does not
        // count as this one.
        EXPECT_EQ(app->a11y().find_label("00:00:10:00"), nullptr) << "no such frame in the video";
        EXPECT_NE(app->a11y().find_label(" / 00:00:10:00"), nullptr) << "the length";
    }
    // A time within the video reads as before.
    state->seek(4);
    frame();
    EXPECT_NE(app->a11y().find_label("00:00:04:00"), nullptr);
}

TEST_F(PlayerScreen, ThePlayerMenuOpensTheScopesOverThePictureAndTheirTabsSwitchAndClose) {
    using editor::player_tools::ScopeKind;
    click("Player menu");
    frame();
    ASSERT_NE(app->a11y().find_label("Vectorscope"), nullptr) << "the menu lists the scopes";
    click("Waveform");
    frame();
    EXPECT_EQ(state->tools_ui.scope, ScopeKind::Waveform);
    EXPECT_FALSE(state->player_ui.player_menu_open) << "choosing a row closes the menu";
    // The sample comes some frames after the scope is shown, so frames are run until it is there;
    // the checks below dereference it.
    ASSERT_TRUE(frames_until([&] { return state->player.scope_sample().has_value(); }))
        << "a scope just shown gets a sample of the picture on screen";
    // Kept to compare after the tab changes: an equal serial there means no new sample was taken.
    const auto serial = state->player.scope_serial();
    frames_until([&] { return state->player.scope_texture().has_value(); });
    EXPECT_TRUE(state->player.scope_texture().has_value());
    const auto* made = state->player.scope_picture(ScopeKind::Waveform);
    ASSERT_NE(made, nullptr) << "the shown scope's picture comes made with the sample";
    EXPECT_EQ(*made, editor::player_tools::scope_picture(ScopeKind::Waveform, *state->player.scope_sample()));
    // Only the shown kind has a picture made; the others give null.
    EXPECT_EQ(state->player.scope_picture(ScopeKind::Histogram), nullptr);

    click("Histogram");
    frame();
    EXPECT_EQ(state->tools_ui.scope, ScopeKind::Histogram);
    frame();
    EXPECT_EQ(state->player.scope_serial(), serial) << "another tab reads the same sample again";

    click("Close the scope");
    frame();
    EXPECT_FALSE(state->tools_ui.scope);
    EXPECT_EQ(button("Close the scope"), nullptr);
    // The sample outlives the panel's closing click, so another frame is run before checking that
    // it was dropped.
    frame();
    EXPECT_FALSE(state->player.scope_sample()) << "the sample goes with the panel";
}

// The player menu's speed grid under its header sets the playback speed; its zoom chips zoom and fit; the
// platforms' guides are greyed on a 16:9 frame, where the margins count as the kind shown; a click on the menu's
// own button closes it.
TEST_F(PlayerScreen, ThePlayerMenuSetsSpeedZoomAndGuidesFromItsGridAndChips) {
    namespace player_row = editor::player_row;
    using player_row::Entry;
    // Builds the menu's entries anew from the current state at each call, so a check after a click
    // sees what that click changed. The entry is returned as a copy, or as `nullopt` when no row
    // has the text.
    const auto row = [&](std::string_view text) -> std::optional<Entry> {
        for (const Entry& e : player_row::player_menu_entries(state->player_row_parts())) {
            if (e.text == text) return e;
        }
        return std::nullopt;
    };
    click("Player menu");
    frame();
    EXPECT_NE(app->a11y().find_label("Playback speed"), nullptr);
    EXPECT_NE(app->a11y().find_label("Scopes"), nullptr);
    click("1.5×");
    frame();
    EXPECT_DOUBLE_EQ(state->tools_ui.rate, 1.5);
    EXPECT_FALSE(state->player_ui.player_menu_open);
    const auto rows = player_row::player_menu_entries(state->player_row_parts());
    ASSERT_EQ(rows.back().kind, Entry::Kind::Grid);
    ASSERT_EQ(rows.back().cells.size(), 4u);
    std::vector<std::string> labels;
    // The star marks the selected cell, so one comparison covers the labels, their order and the
    // selection: a rate of 1.5 gives "1.5×*".
    for (const auto& c : rows.back().cells) labels.push_back(c.label + (c.selected ? "*" : ""));
    EXPECT_EQ(labels, (std::vector<std::string>{"0.5×", "1×", "1.5×*", "2×"}));
    EXPECT_EQ(rows[rows.size() - 2].text, "Playback speed");

    click("Player menu");
    frame();
    click("Zoom in");
    frame();
    EXPECT_DOUBLE_EQ(state->tools_ui.player_zoom, 1.5);
    ASSERT_TRUE(row("Zoom"));
    // The middle chip shows the zoom as a percentage: 1.5 reads "150%", and after Fit 1 reads
    // "100%".
    EXPECT_EQ(row("Zoom")->chips[1].text, "150%");
    click("Player menu");
    frame();
    click("Fit");
    frame();
    EXPECT_DOUBLE_EQ(state->tools_ui.player_zoom, 1);
    EXPECT_EQ(row("Zoom")->chips[1].text, "100%");

    ASSERT_NE(state->doc.frame(), "9:16");
    // Set directly in the state, since the platforms' rows are greyed on this frame and a click
    // could not choose TikTok.
    state->tools_ui.guides_on = true;
    state->tools_ui.guide_kind = kavro_core::guides::GuideKind::TikTok;
    click("Player menu");
    frame();
    ASSERT_TRUE(row("TikTok"));
    EXPECT_FALSE(row("TikTok")->enabled);
    EXPECT_FALSE(row("TikTok")->ticked);
    EXPECT_TRUE(row("Safe margins")->ticked) << "off 9:16 the margins are the kind shown";
    click("Instagram Reels");
    frame();
    // The stored kind stays TikTok even while the margins are ticked: the frame's shape changes
    // what is shown, not what was chosen.
    EXPECT_EQ(state->tools_ui.guide_kind, kavro_core::guides::GuideKind::TikTok) << "a greyed row does nothing";
    EXPECT_TRUE(state->player_ui.player_menu_open);

    click("Player menu");
    frame();
    EXPECT_FALSE(state->player_ui.player_menu_open) << "the button closes the menu it opened";
    // A second frame shows that the closing click does not open the menu again.
    frame();
    EXPECT_FALSE(state->player_ui.player_menu_open);
}

// The sound meters read the soundtrack at the playhead: a sine at -12 dBFS reads -12 dB, a sample at the top
// lights the clip light until the meter is clicked, and the loudness panel says what the mix measured.
TEST_F(PlayerScreen, TheSoundMetersReadTheMixAndAClickClearsTheClipLight) {
    constexpr std::size_t RATE = 48000;
    // Two channels of 4 s, 192,000 samples each. The amplitude is 10^(-12/20), about 0.251.
    kavro_core::sound::Channels sine(2, std::vector<float>(4 * RATE));
    const auto amplitude = static_cast<float>(std::pow(10.0, -12.0 / 20));
    for (std::size_t i = 0; i < sine[0].size(); ++i) {
        sine[0][i] = sine[1][i] = amplitude * static_cast<float>(std::sin(2 * 3.141592653589793 * 1000 * i / RATE));
    }
    // Sample 143,900, about 2 ms before 3 s, so a meter read at 3.0 has to take in the sound just
    // before the playhead.
    sine[1][3 * RATE - 100] = 0.95f;  // just before 3 s, on the right
    // A running mixer keeps the mixdown it started with: let the project's own premix finish first.
    ASSERT_TRUE(frames_until([&] { return !state->sound.mixing(); }));
    // The function ignores the project and returns the sine, of which it holds its own copy.
    state->sound.set_mixdown([sine](const kavro_core::editor_doc::EditorDoc&, std::uint32_t,
                                    const editor::sound::TrackSet&) { return sine; });
    state->sound.remix(state->doc, state->editing.muted);
    // Two things are awaited: the installed mix is the latest one asked for, and its summary is
    // ready. This sine measures about -12 LUFS, well above the -30 limit.
    ASSERT_TRUE(frames_until([&] {
        const auto l = state->sound.loudness(1);
        return state->sound.installed_mix() == state->sound.remixes() && l.summary && l.summary->integrated > -30;
    }));

    click("Player menu");
    frame();
    click("Sound meters");
    frame();
    frame();
    ASSERT_TRUE(state->tools_ui.meters_on);
    state->seek(1.5);
    frame();
    frame();
    // A reference, so the later checks read the levels and lights as the newest frame left them.
    const auto& meter = state->tools_ui.meter;
    ASSERT_EQ(meter.levels.size(), 2u);
    EXPECT_NEAR(meter.levels[0], -12, 0.5);
    EXPECT_NEAR(meter.levels[1], -12, 0.5);
    // With no clip the meter is a button called "Sound meters"; while the light is on, its label
    // is the "click to clear" text used below.
    EXPECT_NE(button("Sound meters"), nullptr);

    // The panel says the mix's own measures, to one decimal.
    const auto l = state->sound.loudness(1.5);
    const std::string said = fmt::format(
        "Loudness: momentary {:.1f} LUFS, short-term {:.1f} LUFS, integrated {:.1f} LUFS, true peak {:.1f} dBTP. "
        "YouTube aims at −14 LUFS, TV at −23.",
        l.momentary, l.short_term, l.summary->integrated, l.summary->true_peak_db);
    EXPECT_NE(app->a11y().find_label(said), nullptr) << said;

    state->seek(3.0);
    frame();
    frame();
    EXPECT_TRUE(meter.clips[1]) << "0.95 reached the top";
    EXPECT_FALSE(meter.clips[0]);
    // At 3.5 s there is only the -12 dB sine again, so a light still on here was kept, not lit
    // anew.
    state->seek(3.5);
    frame();
    frame();
    EXPECT_TRUE(meter.clips[1]) << "the light stays on after the peak has passed";
    click("The sound reached the top — click to clear");
    frame();
    frame();
    EXPECT_FALSE(state->tools_ui.meter.clips[1]);
    EXPECT_NE(button("Sound meters"), nullptr);
}

// "Show on another screen" puts the preview picture into a second window at the frame's shape; closing that
// window switches the row off, and the row opens it again.
TEST_F(PlayerScreen, TheSecondScreenShowsThePreviewUntilItsWindowIsClosed) {
    // The second window must show the player's own texture, whose id is read below, so it has to
    // exist first.
    ASSERT_TRUE(frames_until([&] { return state->player.texture().has_value(); }));
    click("Player menu");
    frame();
    click("Show on another screen");
    frame();
    ASSERT_TRUE(state->tools_ui.second_screen_on);
    ASSERT_TRUE(window.second_shown.has_value());
    EXPECT_EQ(window.second_shown->title, "Kavro");
    EXPECT_EQ(window.second_shown->width, 960);
    EXPECT_EQ(window.second_shown->height, 540);
    EXPECT_EQ(window.second_shown->texture, state->player.texture()->id) << "the same picture as the player";
    const auto ratio = kavro_core::frames::ratio(state->doc.frame());
    // Only the quotient matters, so the two sides may state the same shape in different numbers.
    EXPECT_DOUBLE_EQ(window.second_shown->ratio_w / window.second_shown->ratio_h, ratio.width / ratio.height);
    EXPECT_NE(app->a11y().find_label("Another screen"), nullptr);

    // It stays while the player fills the screen.
    click("Watch full screen");
    frame();
    frame();
    EXPECT_TRUE(window.second_shown.has_value());
    window.set_full_screen(false);
    frame();
    frame();

    window.close_second_window();
    // The first frame notices the closed window and switches the setting off; the window and its
    // label are checked after one more.
    frame();
    EXPECT_FALSE(state->tools_ui.second_screen_on) << "closing the window switches the row off";
    frame();
    EXPECT_FALSE(window.second_shown.has_value());
    EXPECT_EQ(app->a11y().find_label("Another screen"), nullptr);

    click("Player menu");
    frame();
    click("Show on another screen");
    frame();
    EXPECT_TRUE(window.second_shown.has_value()) << "the row opens it again";
}

TEST_F(PlayerScreen, TheHeaderNamesTheRowsThePreviewLeavesOut) {
    using editor::TrackId;
    using editor::TrackSwitch;
    EXPECT_EQ(editor::player_row::row_notes(state->editing), "") << "nothing hidden or muted: no note";
    struct Case {
        TrackSwitch what;
        TrackId row;
        const char* notes;
    };
    // Each case toggles one switch on top of those before it, so the order matters. Music was
    // muted first, yet Captions is named before it: the note has its own order. Rows count from 0,
    // so music row 1 reads "Music 2". A lock adds nothing, and the last case mutes Music again,
    // which unmutes it.
    const Case cases[] = {
        {TrackSwitch::Mute, {TrackId::Kind::Music, 1}, "Preview: Music 2 muted"},
        {TrackSwitch::Hide, {TrackId::Kind::Captions, 0}, "Preview: Captions hidden \u00b7 Music 2 muted"},
        {TrackSwitch::Hide,
         {TrackId::Kind::Overlay, 0},
         "Preview: Captions hidden \u00b7 Music 2 muted \u00b7 Overlay 1 hidden"},
        {TrackSwitch::Lock,
         {TrackId::Kind::Main, 0},
         "Preview: Captions hidden \u00b7 Music 2 muted \u00b7 Overlay 1 hidden"},
        {TrackSwitch::Mute, {TrackId::Kind::Music, 1}, "Preview: Captions hidden \u00b7 Overlay 1 hidden"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.notes);
        state->toggle_track(c.what, c.row);
        frame();
        EXPECT_EQ(editor::player_row::row_notes(state->editing), c.notes);
        EXPECT_NE(app->a11y().find_label(c.notes), nullptr) << "shown in the player's header";
    }
}
