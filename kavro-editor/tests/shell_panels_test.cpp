// The editor's chrome and panels driven headlessly through the application and read through the accessibility
// record: the top bar's theme and layout buttons, the layout menu, the history panel's revert, the gap card and
// the project details.
#include <gtest/gtest.h>
#include <imgui.h>

#include <chrono>
#include <filesystem>

#include "detail/draw.h"
#include "editor_fixture.h"
#include "kavro_core/format.h"
#include "kavro_core/history.h"
#include "kavro_core/json.h"
#include "kavro_core/model.h"
#include "kavro_core/restore_voice.h"
#include "kavro_editor/app/app.h"
#include "kavro_editor/editor/details.h"
#include "kavro_editor/editor/layout_menu.h"
#include "kavro_editor/editor/state.h"
#include "kavro_editor/editor/timeline/paint.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/services.h"
#include "kavro_editor/ui.h"
#include "support/app_on_project.h"

using namespace kavro_editor;
using kavro_editor::ui::a11y::Node;
using kavro_editor::ui::a11y::Role;

namespace {

// The fixture's way of acting like a user: a control is found by its accessible label and clicked
// at the centre of its bounds. The nodes describe a frame already drawn, so a test calls frame()
// after a click before it looks for what the click brought. A node pointer is for reading straight
// away; bounds wanted later are copied out.
struct EditorChrome : support::AppOnProject {
    const Node* node(std::string_view label) const { return app->a11y().find_label(label); }
    // A label that isn't there fails the test with its name. ASSERT_NE returns from this helper
    // only, so the caller runs on to its next line and may report follow-on failures; the first
    // one is the cause.
    void click(std::string_view label) {
        const Node* n = node(label);
        ASSERT_NE(n, nullptr) << label;
        window.click(drive, n->bounds.center_x(), n->bounds.center_y());
    }
    editor::EditorState& open(std::string_view prefs = "{}") {
        // The preferences are a JSON text and go in before the project opens, so that settings
        // such as mainMagnet are already there when the editor is made.
        app->prefs().kept = std::string(prefs);
        app->open("trip-1");
        frame();
        frame();  // the first version, kept by a job, arrives
        return *app->editor();
    }
};

// The fixture project as a script video (no kind) whose voice says `words` (as the project file writes them).
std::string script_video(std::string_view words) {
    std::string text = editor_fixture::small_project("trip-1", "Trip");
    // Plain text replacement of the first match. It depends on the fixture writing both members
    // exactly so, without spaces, and a pattern that isn't found fails the test instead of quietly
    // giving an unchanged project.
    for (const auto& [from, to] : {std::pair<std::string_view, std::string_view>{R"("kind":"own",)", ""},
                                   std::pair<std::string_view, std::string_view>{R"("words":[])", words}}) {
        const auto at = text.find(from);
        // EXPECT and not ASSERT: the fatal kind returns without a value, which doesn't compile in
        // a function that returns a string.
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) text.replace(at, from.size(), to);
    }
    return text;
}

// What the last frame painted on the rows between `top` and `bottom`: the voiceover's bar and its word marks, counted
// by the corners drawn in their colours.
struct VoicePaint {
    int bar = 0;
    int words = 0;
};
VoicePaint voice_paint(bool night, float top, float bottom) {
    const auto colours = editor::timeline::paint::Colors::of(night);
    // Colours are compared as packed values, exactly. `night` must be the look the frame was
    // painted in, and the 0.7 must be the factor the marks are painted with, or the counts are
    // zero with everything on the screen.
    const ImU32 bar = ui::detail::im_color(colours.voice_clip);
    const ImU32 word = ui::detail::im_color(colours.voice_wave.times(0.7f));
    VoicePaint out;
    const ImDrawData* data = ImGui::GetDrawData();
    // The draw data is null until ImGui has rendered a frame; then both counts stay zero.
    for (int l = 0; data != nullptr && l < data->CmdListsCount; ++l) {
        for (const ImDrawVert& v : data->CmdLists[l]->VtxBuffer) {
            // Only the height is checked, both ends included. Anything in the same colour at that
            // height counts, wherever it lies across the window.
            if (v.pos.y < top || v.pos.y > bottom) continue;
            out.bar += v.col == bar ? 1 : 0;
            out.words += v.col == word ? 1 : 0;
        }
    }
    return out;
}

}  // namespace

TEST_F(EditorChrome, TheThemeButtonFlipsTheLookAndSavesItEachTime) {
    open();
    const bool night = app->night();
    const auto file = data / "data" / prefs::FILE_NAME;
    // Two rounds, there and back: the button is tried from both looks, and the look ends as it
    // began, which the check after the loop confirms.
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const bool was = app->night();
        click(was ? "Light mode" : "Night mode");
        EXPECT_EQ(app->night(), !was);
        // Read afresh from the data folder, so this checks the file and not the running app's own
        // copy. It comes before the next frame, so the click itself must have saved it.
        EXPECT_EQ(prefs::Prefs::load(data / "data").night, !was) << "saved at once";
        frame();
        EXPECT_NE(node(!was ? "Light mode" : "Night mode"), nullptr) << "the button names the other look";
    }
    EXPECT_EQ(app->night(), night);
    EXPECT_TRUE(std::filesystem::exists(file));
}

TEST_F(EditorChrome, TheLayoutMenuChoosesSavesAndUsesLayouts) {
    // The reference stays good for the whole test, as the project is opened once and the editor
    // stays open.
    auto& state = open();
    const Node* n = node("Layout");
    ASSERT_NE(n, nullptr);
    click("Layout");
    frame();
    ASSERT_TRUE(state.layout_menu_at.has_value());
    EXPECT_NE(node("Timeline first"), nullptr);
    click("Layout");
    frame();
    EXPECT_FALSE(state.layout_menu_at.has_value()) << "a second click closes it";

    // 940 points less the 40-point top bar: 900 - 312 = 588.
    click("Layout");
    frame();
    click("Timeline first");
    frame();
    EXPECT_EQ(state.layout, "timeline");
    // Follows from the window's height: another window size in the fixture changes this number and
    // the one in the saved slot.
    EXPECT_EQ(state.timeline_height, 588);
    EXPECT_FALSE(state.layout_menu_at.has_value()) << "a choice closes the menu";

    click("Layout");
    frame();
    // Slots are numbered from 1 in the menu and from 0 in the list, so this fills index 1. The
    // list comes out three long, with the untouched slots empty.
    click("Save layout as 2");
    frame();
    ASSERT_EQ(state.saved_layouts.size(), 3u);
    ASSERT_TRUE(state.saved_layouts[1].has_value());
    EXPECT_EQ(state.saved_layouts[1]->layout, "timeline");
    EXPECT_EQ(state.saved_layouts[1]->timeline_height, 588);
    ASSERT_FALSE(app->toasts().empty());
    EXPECT_EQ(app->toasts().back().text, "Saved as Layout 2");
    // Gives the editor a frame in which to write its settings into the kept preferences before
    // they are parsed.
    frame();
    const auto kept = kavro_core::json::parse(app->prefs().kept);
    ASSERT_TRUE(kept.has_value());
    const auto& slots = kept->at("editor").at("savedLayouts").as_array();
    ASSERT_EQ(slots.size(), 3u);
    // An empty slot is written as null and not left out; otherwise the slots after it would move
    // up and Layout 2 would come back as Layout 1.
    EXPECT_TRUE(slots[0].is_null());
    EXPECT_EQ(slots[1].at("layout"), "timeline");

    click("Layout");
    frame();
    click("Player first");
    frame();
    EXPECT_EQ(state.left_width, 300);
    EXPECT_EQ(state.right_width, 300);
    EXPECT_EQ(state.timeline_height, 220);

    click("Layout");
    frame();
    // The steps after this rely on the menu being closed by the click even though the slot is
    // empty: the Layout button toggles, so on an open menu the next click would shut it and
    // "Layout 2" wouldn't be found.
    click("Layout 1");
    frame();
    EXPECT_EQ(state.layout, "player") << "an empty slot changes nothing";
    click("Layout");
    frame();
    click("Layout 2");
    frame();
    EXPECT_EQ(state.layout, "timeline");
    // Player first had set this width to 300. The slot was saved while no width was set, so using
    // it must clear the 300 and not leave it standing.
    EXPECT_FALSE(state.left_width.has_value()) << "a slot brings its absent sizes too";
    EXPECT_EQ(state.timeline_height, 588);

    click("Layout");
    frame();
    // Default already leads to the studio layout; resetting after it must leave that layout in
    // place, with no timeline height of its own.
    click("Default");
    frame();
    click("Layout");
    frame();
    click("Reset current layout");
    frame();
    EXPECT_EQ(state.layout, "studio");
    EXPECT_FALSE(state.timeline_height.has_value());
}

TEST(LayoutChoices, SizesFollowTheLayoutAndUnknownNamesChangeNothing) {
    // These checks call the layout functions on a bare state with an empty document, so no app,
    // window or frame is needed.
    editor::EditorState state("p", kavro_core::editor_doc::EditorDoc{}, true);
    struct Case {
        const char* name;
        float area;
        std::optional<float> timeline;
    };
    // The timeline gets the area less 312, but no less than 220: 900 - 312 = 588, while 400 - 312
    // = 88 is too little and gives 220. The studio layout sets no height, so its value is absent,
    // not zero.
    const Case cases[] = {{"timeline", 900, 588}, {"timeline", 400, 220}, {"studio", 900, std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The state is shared by the cases. The reset runs under the layout the last case left,
        // then again under studio, so that no size of one case reaches the next.
        editor::layouts::reset(state, 0);
        state.layout = "studio";
        editor::layouts::reset(state, 0);
        editor::layouts::choose(state, c.name, c.area);
        EXPECT_EQ(state.timeline_height, c.timeline);
    }
    // Player first sets both widths and the height, so the checks for absent sizes below have
    // something to see cleared.
    editor::layouts::choose(state, "player", 900);
    editor::layouts::choose(state, "studio", 900);
    EXPECT_EQ(state.left_width, std::nullopt) << "Default puts the default sizes back";
    EXPECT_EQ(state.right_width, std::nullopt);
    EXPECT_EQ(state.timeline_height, std::nullopt);
    editor::layouts::choose(state, "nope", 900);
    EXPECT_EQ(state.layout, "studio");
    // The list now holds one slot, at index 0, with a layout name the editor doesn't know. Index 2
    // is therefore past its end, and using it must return false and not read beyond the list.
    state.saved_layouts = {editor::layouts::SavedLayout{"weird", 1, 2, 3}};
    EXPECT_FALSE(editor::layouts::use_slot(state, 0)) << "a slot of an unknown layout cannot be used";
    EXPECT_FALSE(editor::layouts::use_slot(state, 2));
    // Saving past the end grows the list from one slot to three and leaves index 1 empty in
    // between.
    editor::layouts::save_slot(state, 2);
    ASSERT_EQ(state.saved_layouts.size(), 3u);
    EXPECT_FALSE(state.saved_layouts[1].has_value());
    EXPECT_TRUE(state.saved_layouts[2].has_value());
    // Index 3 would be a fourth slot: the save is ignored and the list stays at three.
    editor::layouts::save_slot(state, 3);
    EXPECT_EQ(state.saved_layouts.size(), 3u);
}

TEST_F(EditorChrome, TheHistoryPanelListsVersionsAndRevertsToOne) {
    auto& state = open(R"({"editor": {"mainMagnet": false}})");
    ASSERT_EQ(state.editing.versions.size(), 1u) << "the opened project is kept as its first version";
    // Copied while it is the only version, so it is surely the opened project's, and it stays
    // valid when the list grows.
    const std::string first = state.editing.versions.front().id;
    const std::string name = state.doc.project.name;
    const std::size_t before = state.doc.project.items.size();
    // An edit is a function from one snapshot to the next, and its label becomes the version's
    // name in History, which is how the row is found below.
    ASSERT_TRUE(state.edit({.label = "Remove a clip"}, [](editor::Snapshot s) {
        s.items.pop_back();
        return s;
    }));
    const std::size_t cuts = state.doc.project.items.size();
    // The edit alone adds no version here; the save does, and the frame after it brings the list
    // up to date.
    ASSERT_TRUE(state.save_now());
    frame();
    ASSERT_EQ(state.editing.versions.size(), 2u);

    click("History");
    frame();
    EXPECT_NE(node("2 versions"), nullptr);
    EXPECT_NE(node("Current"), nullptr) << "the newest version is the current one";
    EXPECT_NE(node("Remove a clip"), nullptr);
    // A Revert button is labelled with the name of the version it goes back to; the first version
    // is named "Opened the project".
    click("Revert to Opened the project");
    frame();
    EXPECT_EQ(state.doc.project.items.size(), before) << "the removed clip is back";
    EXPECT_EQ(state.doc.project.name, name);
    EXPECT_EQ(state.editing.current_version, first);
    EXPECT_TRUE(state.undo().has_value()) << "a revert is a step that undo takes back";
    // The fixture has three items and the edit took one, so the count goes 3, 2, back to 3 with
    // the revert, and to 2 again with the undo.
    EXPECT_EQ(state.doc.project.items.size(), cuts);
}

// A script video whose earlier version is timed to another take of its voice, and keeps no file of it: History's
// revert to that version plays the video without a voiceover (as the editor says), and the voice row shows that.
// It draws no bar and no word marks, a pick on it is cleared with its Volume, Fade, Clean up and Voice changer, and a
// click on it picks nothing. Undoing the revert brings the voiceover back, and the row whole with it.
TEST_F(EditorChrome, AVersionPlayedWithoutItsVoiceoverLeavesTheVoiceRowEmptyUntilTheRevertIsUndone) {
    const std::filesystem::path folder = projects / "trip-1";
    auto earlier = kavro_core::json::parse(script_video(R"("words":[{"text":"Hello","start":0.5,"end":0.9}])"));
    ASSERT_TRUE(earlier.has_value());
    // Recorded by the plain call, which is given no voice, and dated 20 minutes back so that it
    // comes before the version below, dated 10 minutes back. The project file is overwritten only
    // after this.
    ASSERT_TRUE(kavro_core::history::record(folder, {"Made the video"}, *earlier,
                                            std::chrono::system_clock::now() - std::chrono::minutes(20)));
    // The version open now, voiced again, keeps its voiceover.
    const std::string now = script_video(R"("words":[{"text":"Hello","start":1.0,"end":1.6},)"
                                         R"({"text":"again","start":2.5,"end":3.1},)"
                                         R"({"text":"everyone","start":4.2,"end":5.0}])");
    editor_fixture::write_project(projects, "trip-1", now);
    // Ten seconds of silence, longer than the last word, which ends at 5.0. The file has to be in
    // the folder before the next call, which records the version together with its voice.
    const std::filesystem::path voice = support::ffmpeg(
        folder, "voiceover.wav", {"-f", "lavfi", "-i", "anullsrc=r=48000:cl=mono", "-t", "10", "-c:a", "pcm_s16le"});
    ASSERT_TRUE(
        kavro_core::restore_points::record_with_voice(folder, {"Voiced again"}, *kavro_core::json::parse(now),
                                                      std::chrono::system_clock::now() - std::chrono::minutes(10)));
    auto& state = open(R"({"editor": {"mainMagnet": false}})");
    ASSERT_TRUE(frames_until([&] { return node("Track Voiceover") != nullptr && node("Cut 1") != nullptr; }));
    // Copied, since later frames renew the nodes. The same place is used for all three looks at
    // the row, so the empty row is clicked exactly where the bar had been.
    const ui::Rect row = node("Track Voiceover")->bounds;
    // The click takes its x from the first cut and its y from the voice row, so it lands at a
    // moment within the video.
    const float on_row_x = node("Cut 1")->bounds.center_x();
    // What the row shows, and what a click on it picks and offers.
    struct Row {
        VoicePaint paint;
        bool clip = false;    // its accessible node
        bool picked = false;  // after a click on it
        bool page = false;    // the voiceover's page of controls
    };
    // The paint is read before the click, so it shows the row as it stood. The click has a lasting
    // effect: where there is a voiceover, it stays picked after this returns, and the revert below
    // depends on that.
    const auto row_now = [&] {
        frame();
        Row r;
        r.paint = voice_paint(app->night(), row.min_y, row.max_y);
        r.clip = node("Voiceover clip") != nullptr;
        window.click(drive, on_row_x, row.center_y());
        frame();
        r.picked = state.editing.pick.voice;
        r.page = node("Voice changer") != nullptr && node("Clean up") != nullptr;
        return r;
    };
    const Row whole = row_now();
    EXPECT_GT(whole.paint.bar, 0) << "the voiceover's bar";
    EXPECT_GT(whole.paint.words, 0) << "its word marks";
    EXPECT_TRUE(whole.clip);
    EXPECT_TRUE(whole.picked);
    EXPECT_TRUE(whole.page);

    // Picked as the revert comes: the pick goes with the voiceover.
    click("History");
    ASSERT_TRUE(frames_until([&] { return node("Revert to Made the video") != nullptr; }));
    click("Revert to Made the video");
    // The voice file leaving the folder is the sign that the revert has been carried out; it may
    // take several frames, hence the wait.
    ASSERT_TRUE(frames_until([&] { return !std::filesystem::exists(voice); })) << "it plays without a voiceover";
    frame();
    EXPECT_NE(node("That version\u2019s voiceover isn\u2019t kept on this computer any more, so the video plays "
                   "without it."),
              nullptr);
    EXPECT_FALSE(state.editing.pick.voice) << "the pick of a voiceover that is gone is cleared";
    EXPECT_EQ(node("Voice changer"), nullptr) << "and its controls with it";
    const Row empty = row_now();
    EXPECT_EQ(empty.paint.bar, 0) << "no bar";
    EXPECT_EQ(empty.paint.words, 0) << "no word marks";
    EXPECT_FALSE(empty.clip);
    EXPECT_FALSE(empty.picked) << "nothing to pick";
    EXPECT_FALSE(empty.page) << "no controls for a voice that isn't there";

    ASSERT_TRUE(state.undo().has_value());
    // The undo returns before the file is back, so the row is looked at only once the file exists
    // again.
    ASSERT_TRUE(frames_until([&] { return std::filesystem::exists(voice); })) << "its voiceover is back";
    const Row back = row_now();
    EXPECT_GT(back.paint.bar, 0);
    EXPECT_GT(back.paint.words, 0);
    EXPECT_TRUE(back.clip);
    EXPECT_TRUE(back.picked);
    EXPECT_TRUE(back.page);
}

// A revert starts a save, and the line "Saving your latest change…" shows at the list's top meanwhile: the rows keep
// their places, so that a second click lands on the row it was aimed at. Before, the line pushed every row down 38
// points while it showed.
TEST_F(EditorChrome, TheHistoryRowsStayWhereTheyAreWhileTheProjectSaves) {
    auto& state = open(R"({"editor": {"mainMagnet": false}})");
    const std::string first = state.editing.versions.front().id;
    // Each edit is saved on its own, so each becomes a version: with the opened project that makes
    // three.
    for (const char* label : {"Remove a clip", "Remove another clip"}) {
        ASSERT_TRUE(state.edit({.label = label}, [](editor::Snapshot s) {
            s.items.pop_back();
            return s;
        }));
        ASSERT_TRUE(state.save_now());
        frame();
    }
    ASSERT_EQ(state.editing.versions.size(), 3u);
    click("History");
    frame();
    // Returns a copy of the bounds, to compare across frames, and nothing when the label isn't
    // found.
    const auto where = [&](std::string_view label) {
        const Node* n = node(label);
        return n != nullptr ? std::optional<ui::Rect>(n->bounds) : std::nullopt;
    };
    const auto row = where("Remove a clip");
    const auto revert = where("Revert to Opened the project");
    // Both must be found here. Two absent places compare equal, so without this check the
    // comparisons below could pass with no rows at all.
    ASSERT_TRUE(row && revert);

    click("Revert to Remove a clip");
    frame();
    // The rows are only worth comparing while the save runs, as that is when the extra line shows;
    // without this the test could pass after the save had ended.
    ASSERT_TRUE(state.save_pending()) << "the revert's save is under way";
    EXPECT_EQ(where("Remove a clip"), row);
    EXPECT_EQ(where("Revert to Opened the project"), revert);
    // A second click where the first row's Revert was reverts to that version, not to another.
    window.click(drive, revert->center_x(), revert->center_y());
    frame();
    EXPECT_EQ(state.editing.current_version, first);
}

// Turning the magnet on with a gap between the pictures changes the video: a toast says what the step did. The
// History row of a version whose step's words are longer than the row gives the whole of them as its hover text.
TEST_F(EditorChrome, TheMagnetSaysWhatItDidAndTheHistoryRowGivesTheWholeLabel) {
    auto& state = open(R"({"editor": {"mainMagnet": false}})");
    ASSERT_TRUE(kavro_core::model::is_gap(state.doc.project.items[1])) << "the project is saved with a gap 4\u20136";
    frame();
    // The click is a step in the project as well as a change of setting, so the magnet, the items
    // and the toast are all checked after it.
    click("Main track magnet");
    frame();
    ASSERT_TRUE(state.editing.magnet);
    EXPECT_FALSE(kavro_core::model::is_gap(state.doc.project.items[1])) << "the gap closed";
    ASSERT_FALSE(app->toasts().empty());
    EXPECT_EQ(app->toasts().back().text, "Magnet on: gaps closed.");
    ASSERT_TRUE(state.save_now());
    frame();

    // The words are made up for their length; the edit below only removes the last item, and the
    // label is taken as given.
    const std::string label =
        "Magnet on: gaps closed, removed the text \u201cSUNDAY: THE LAKE\u201d, and shortened the sound "
        "\u201csong.mp3\u201d";
    ASSERT_TRUE(state.edit({.label = label}, [](editor::Snapshot s) {
        s.items.pop_back();
        return s;
    }));
    ASSERT_TRUE(state.save_now());
    frame();
    click("History");
    frame();
    // Found by the full text, so the accessible name must stay whole even where the row has no
    // space to paint all of it.
    const Node* row = node(label);
    ASSERT_NE(row, nullptr) << "the row is named by the whole label";
    window.move_pointer(row->bounds.min_x + 60, row->bounds.center_y());
    frame();
    frame();
    const auto& told = app->gui().tip();
    ASSERT_TRUE(told.has_value()) << "the row has a hover text";
    EXPECT_EQ(told->text, label);
}

// What the details panel says of a project on the account: its backup's state, or why no backup will come.
TEST(AccountWords, SayWhatIsSo) {
    using kavro_net::cloud::CloudStatus;
    using kavro_net::cloud::Kind;
    struct Backup final : kavro_editor::services::Cloud {
        bool on_account = false;
        bool switched_on = true;
        // Empty while nothing is known of the project's upload, which is a different answer from a
        // failed one.
        std::optional<CloudStatus> told;
        bool running() const override { return on_account; }
        void saw(const std::vector<std::pair<std::string, std::string>>&) override {}
        void open_dialog() override {}
        std::optional<CloudStatus> status(std::string_view) const override { return told; }
        bool enabled() const override { return switched_on; }
        void set_enabled(bool on) override { switched_on = on; }
        std::optional<std::string> usage_words(bool) override { return std::nullopt; }
        void back_up(std::string_view) override {}
    };
    struct Case {
        const char* what;
        bool server, running, on;
        std::optional<CloudStatus> status;
        const char* words;
    };
    // The reasons are tried in order: server, sign-in, switch, then the upload's state. In the
    // first case nobody is signed in either, yet the missing server is what is named. A failure
    // with a reason adds it after a colon, and one without stays a bare "Not saved".
    const Case cases[] = {
        {"no account server", false, false, true, std::nullopt, "Not saved: no account server"},
        {"nobody signed in", true, false, true, std::nullopt, "Not saved: not signed in"},
        {"saving switched off", true, true, false, std::nullopt, "Saving off"},
        {"waiting for its upload", true, true, true, std::nullopt, "Not saved yet"},
        {"saved", true, true, true, CloudStatus{Kind::Saved, 1}, "Saved to account"},
        {"refused, and why", true, true, true, CloudStatus{Kind::Failed, 1, "The project is too large."},
         "Not saved: The project is too large."},
        {"refused, nothing told", true, true, true, CloudStatus{Kind::Failed, 1}, "Not saved"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Backup backup;
        backup.on_account = c.running;
        backup.switched_on = c.on;
        backup.told = c.status;
        EXPECT_EQ(kavro_editor::services::account_words(backup, c.server, "trip"), c.words);
    }
}

TEST(HistoryWords, LengthsReadAsClocks) {
    // Seconds are rounded, not cut: 59.9 becomes 60 and reads 1:00. 3725 is 3600 + 2 * 60 + 5, so
    // 1:02:05, with minutes padded once there are hours. A length that isn't a number or is below
    // zero reads 0:00.
    const std::pair<double, const char*> cases[] = {{59.9, "1:00"},         {3725, "1:02:05"}, {0, "0:00"},
                                                    {std::nan(""), "0:00"}, {-3, "0:00"},      {600, "10:00"}};
    for (const auto& [seconds, words] : cases) {
        SCOPED_TRACE(words);
        EXPECT_EQ(kavro_core::format::length_text(seconds), words);
    }
}

TEST_F(EditorChrome, APickedGapShowsTheGapCardWhichClosesGaps) {
    auto& state = open(R"({"editor": {"mainMagnet": false}})");
    // Two pictures with the gap between them at index 1.
    ASSERT_EQ(state.doc.project.items.size(), 3u);
    EXPECT_NE(node("Modify"), nullptr) << "with nothing picked the project details show";
    // The same words as the "no account server" case of the AccountWords test, put after "Account:
    // ".
    EXPECT_NE(node("Account: Not saved: no account server"), nullptr) << "no save is promised where none can come";
    // The pick is set directly, by the item's index, so this tests the card and not the click on
    // the timeline.
    state.editing.pick.cut = 1;
    frame();
    // The gap runs from 4 to 6 seconds, so 2.0 s.
    EXPECT_NE(node("Gap \u00B7 2.0 s"), nullptr);
    EXPECT_EQ(node("Modify"), nullptr);
    click("Close all gaps");
    frame();
    EXPECT_EQ(state.doc.project.items.size(), 2u);
    // The step waits here under its label, since no save has been asked for yet.
    EXPECT_EQ(state.editing.pending_steps.back(), "Closed every gap");
    EXPECT_EQ(node("Gap \u00B7 2.0 s"), nullptr) << "no gap is picked any more";
    // With the gap gone, the picture that was at index 2 is at index 1, so the panel has a clip to
    // show.
    EXPECT_NE(node("Picture"), nullptr) << "and its clip panel shows";
}

TEST_F(EditorChrome, TheProjectDetailsShowTheProjectAndItsFolder) {
    auto& state = open();
    EXPECT_NE(node("16:9"), nullptr);
    EXPECT_NE(node("1080p"), nullptr);
    EXPECT_NE(node("30 fps"), nullptr);
    EXPECT_NE(node(state.doc.folder.string()), nullptr);
    // Set before the click: the canned dialogs keep a list of the folders they were asked to
    // reveal, which the test then reads.
    app->set_dialogs(app::Dialogs::canned({}, std::nullopt));
    frame();
    click("Show in Files");
    frame();
    // Exactly one entry: one click must ask for the folder once.
    ASSERT_EQ(app->dialogs().revealed().size(), 1u);
    EXPECT_EQ(app->dialogs().revealed().front(), state.doc.folder);
}
