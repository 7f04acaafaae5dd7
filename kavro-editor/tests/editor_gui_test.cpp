// The editor screen driven headlessly through the application object and read through the accessibility record.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "editor_fixture.h"
#include "kavro_core/json.h"
#include "kavro_core/utc.h"
#include "kavro_editor/app/app.h"
#include "kavro_editor/editor/audio_tab.h"
#include "kavro_editor/editor/keys.h"
#include "kavro_editor/editor/state.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/flavor.h"
#include "kavro_net/account.h"
#include "kavro_net_testing/stock_sites.h"
#include "kavro_os/folders.h"
#include "kavro_os/headless.h"
#include "kavro_text/backgrounds.h"
#include "support/app_on_project.h"
#include "support/frames_until.h"

namespace fs = std::filesystem;
using namespace kavro_editor;
using namespace kavro_editor::app;
using kavro_editor::ui::a11y::Node;

namespace {

// Helpers shared by the tests below. They find controls by label in the app's accessibility
// record, so after a change a test runs a frame before it looks for the new labels.
struct EditorScreen : support::AppOnProject {
    const Node* node(std::string_view label) const { return app->a11y().find_label(label); }
    void click(std::string_view label) {
        const Node* n = app->a11y().find_label(label, kavro_editor::ui::a11y::Role::Button);
        // A fatal check ends only this helper, not the test that called it, so the label is
        // printed to tell which click failed.
        ASSERT_NE(n, nullptr) << label;
        window.click(drive, n->bounds.center_x(), n->bounds.center_y());
    }
    // Presses on the strip's centre, moves by `first` to start the drag, then to `total`, and releases.
    void drag(std::string_view label, float dx, float dy) {
        const Node* n = node(label);
        ASSERT_NE(n, nullptr) << label;
        // The centre is copied before any frame runs: the strip moves with the pointer during the
        // drag, and the later positions must still count from where it first stood.
        const float x = n->bounds.center_x();
        const float y = n->bounds.center_y();
        window.move_pointer(x, y);
        frame();
        window.set_button(0, true);
        frame();
        // Ten points along each axis that moves, in its direction, and none along the other. The
        // panel follows only from there, so a drag by 60 changes a size by 50 and one by -40
        // changes it by 30.
        auto start = [](float d) { return d > 0 ? 10.0f : d < 0 ? -10.0f : 0.0f; };
        window.move_pointer(x + start(dx), y + start(dy));
        frame();
        window.move_pointer(x + dx, y + dy);
        frame();
        window.set_button(0, false);
        frame();
    }
    // Works the layout out afresh from the editor's present state, so a size changed by a drag
    // shows here without another frame. The rectangle is the whole window.
    editor::view::Regions regions() { return editor::view::frame({0, 0, 1440, 940}, *app->editor()); }
};

}  // namespace

TEST_F(EditorScreen, OpensFromHomeWithItsRegionsResizesAndSavesOnTheWayBack) {
    ASSERT_TRUE(std::holds_alternative<page::Home>(app->page()));
    click("Trip");  // the project's card on the home page
    frame();
    ASSERT_TRUE(std::holds_alternative<page::Project>(app->page()));
    ASSERT_NE(app->editor(), nullptr) << "a project whose media files are missing still opens";
    auto* state = app->editor();
    EXPECT_NE(node("Trip"), nullptr) << "the title shows the project's name";
    EXPECT_NE(node("Projects"), nullptr) << "the way back";
    EXPECT_EQ(node("Everything"), nullptr) << "an empty bin on the Import view fills the left panel";

    // Regions at their default sizes: at 940 points the timeline takes 45.3 %.
    auto g = regions();
    // 45.3 % of 940 is 425.82, and the height is expected as the whole number 426.
    EXPECT_EQ(g.timeline.height(), 426);
    EXPECT_EQ(g.right.width(), 440);
    // The width, 386.64, is not rounded, unlike the timeline's height, hence the tolerance.
    EXPECT_NEAR(g.left.width(), 1432 * 0.27f, 1e-3);
    // The strip that takes the drag fills the space between the two panels and reaches one point
    // into each.
    EXPECT_EQ(node("ed-side-left")->bounds,
              (ui::Rect{g.left.max_x - 1, g.left.min_y, g.player.min_x + 1, g.left.max_y}));
    EXPECT_EQ(node("ed-side-right")->bounds,
              (ui::Rect{g.player.max_x - 1, g.right.min_y, g.right.min_x + 1, g.right.max_y}));
    // This strip lies over the timeline's upper edge, 2 points above it and 4 below, so it is 6
    // points high.
    EXPECT_EQ(node("ed-tl-edge")->bounds,
              (ui::Rect{g.timeline.min_x, g.timeline.min_y - 2, g.timeline.max_x, g.timeline.min_y + 4}));
    EXPECT_EQ(app->left_panel_rect, g.left);

    // The left edge follows the pointer from where the drag started, within its limits.
    const float left0 = g.left.width();
    drag("ed-side-left", 60, 0);
    ASSERT_TRUE(state->left_width);
    EXPECT_NEAR(*state->left_width, left0 + 50, 1e-3);
    EXPECT_EQ(state->edge_drag.edge, editor::EdgeDrag::Edge::None) << "the drag ended";
    // Read again because the drag has just changed the left panel's width.
    g = regions();
    // What one of the two gains the other loses, so their sum stays the same at any left width.
    // Taking the player's 360 points from it gives the widest left panel.
    const float upper = g.player.width() + g.left.width() - 360;
    drag("ed-side-left", 2000, 0);
    EXPECT_NEAR(*state->left_width, upper, 1e-3) << "the player keeps 360 points";
    drag("ed-side-left", -2000, 0);
    EXPECT_EQ(*state->left_width, 300) << "never narrower than 300";
    // Looked up anew, since the strip now stands at the narrowest position and not where the first
    // drag found it.
    const Node* edge = node("ed-side-left");
    window.double_click(drive, edge->bounds.center_x(), edge->bounds.center_y());
    // The default is the absence of a width, not a stored number, so the panel goes back to its
    // share of the window.
    EXPECT_FALSE(state->left_width) << "a double click restores the default";

    drag("ed-side-right", -40, 0);
    // The first 10 of the 40 points start the drag, and the other 30 are added to the default 440.
    EXPECT_NEAR(*state->right_width, 440 + 30, 1e-3) << "dragging the right edge leftwards widens the right panel";

    drag("ed-tl-edge", 0, -100);
    EXPECT_NEAR(*state->timeline_height, 426 + 90, 1e-3) << "dragging upwards grows the timeline";
    drag("ed-tl-edge", 0, -2000);
    // The upper limit leaves 240 points above the timeline: 940 - 240 = 700. The lower limit,
    // checked next, is a fixed 220.
    EXPECT_EQ(*state->timeline_height, 940 - 240);
    drag("ed-tl-edge", 0, 2000);
    EXPECT_EQ(*state->timeline_height, 220);
    frame();
    // The sizes are looked for twice: in the preferences held in memory, then in the file on disk.
    const auto kept = kavro_core::json::parse(app->prefs().kept);
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(kavro_core::json::num_of(kept->at("editor").as_object(), "timelineH"), 220)
        << "sizes are copied into the preferences";
    // The searched text has a space after the colon, so this check also depends on how the
    // preferences file is laid out.
    EXPECT_NE(editor_fixture::read(data / "data" / "kavro-editor.json").find("\"timelineH\": 220"), std::string::npos)
        << "and saved";

    // The rail switches the left tabs; a tab whose panel is not drawn yet says so instead of showing a blank panel.
    click("Audio");
    // The open tab is kept as a number. The tests pin 0 for Media, 1 for Audio, 8 for Adjustment
    // and 10 for Templates, so renumbering the tabs breaks them.
    EXPECT_EQ(state->left_tab, 1);
    frame();
    (void)state->audio_ui.search_job.wait_until(std::chrono::steady_clock::now() + std::chrono::seconds(60));
    // The wait above covers the job alone and its result is ignored. The words are looked for
    // after two more frames, and the check below fails if they never come.
    frame();
    frame();
    EXPECT_NE(node(editor::audio::OWN_KEYS_ONLY), nullptr) << "the Audio tab says why it cannot search";
    click("Yours");
    frame();
    EXPECT_NE(node("Add a music file\u2026"), nullptr);
    // Its own music lists every sound of the bin, whatever the bin shows.
    state->doc.project.extra["binAudio"] = *kavro_core::json::parse(
        R"([{"id": "aud-0000000000b1", "track": {"source": "file", "url": "media/music-0000000000b1.wav",
             "title": "Own song", "author": "", "page": null, "license": null, "duration": 30},
             "bin": {"addedAt": 400, "folder": "f1"}}])");
    // The sound is written straight into the project, and the bin is set to show pictures only, a
    // filter that would hide it if the Audio tab obeyed it.
    state->bin.filter = editor::media_actions::BinFilter::Photos;
    frame();
    EXPECT_NE(node("Own song"), nullptr) << "a sound in a folder shows while the bin shows pictures";
    // The filter and the sounds are put back by hand, because the steps below go on with the same
    // open project.
    state->bin.filter = editor::media_actions::BinFilter::All;
    state->doc.project.extra["binAudio"] = kavro_core::json::Array{};
    click("Adjustment");
    EXPECT_EQ(state->left_tab, 8);
    frame();
    EXPECT_NE(node("Custom adjustment"), nullptr) << "the Adjustment tab shows its tiles";
    click("Templates");
    EXPECT_EQ(state->left_tab, 10);
    // Each edition's words point to where its video templates are.
    const std::uint8_t edition = kavro_editor::flavor::FLAVOR.load();
    for (const auto& [flavor, words] :
         {std::pair<std::uint8_t, std::string_view>{0,
                                                    "Video templates are on the home screen, under Home \u203a "
                                                    "Templates; text templates are here under Text \u203a Text "
                                                    "template."},
          std::pair<std::uint8_t, std::string_view>{1,
                                                    "Video templates open from the home screen's search: type "
                                                    "\u201cTemplates\u201d there; text templates are here under "
                                                    "Text \u203a Text template."}}) {
        SCOPED_TRACE(flavor);
        // The edition is switched while the editor is open, and a single frame is enough for the
        // page to show the other words.
        kavro_editor::flavor::FLAVOR.store(flavor);
        frame();
        EXPECT_NE(node(words), nullptr);
    }
    // The edition is a global that outlives this test, so it must be put back. The checks in the
    // loop are non-fatal for that reason's sake: a failed one still reaches this line, where a
    // fatal one would leave the other edition set.
    kavro_editor::flavor::FLAVOR.store(edition);
    click("Media");
    EXPECT_EQ(state->left_tab, 0);

    // With media in the bin the views show in the side navigation.
    state->doc.project.extra["bin"] = kavro_core::json::Array{kavro_core::json::Object{{"id", "m1"}}};
    // An entry with nothing but an id is enough to make the bin count as filled, and after this
    // frame the side navigation can be clicked.
    frame();
    click("Library");
    // The views are numbered too: 3 is Library and 0 is Everything.
    EXPECT_EQ(state->media_view, 3);
    frame();
    // The shelves are numbered 0 Kavro library, 1 Stock, 2 Backgrounds and 3 Green screen, so the
    // shelf shown first is not the one numbered 0.
    EXPECT_EQ(state->library_ui.library_shelf, 2) << "the Backgrounds shelf first";
    EXPECT_NE(node("Add Black"), nullptr) << "the Backgrounds shelf shows its swatches";
    click("Stock");
    EXPECT_EQ(state->library_ui.library_shelf, 1);
    frame();
    EXPECT_NE(node("Search stock media"), nullptr) << "the Stock shelf draws its search";
    click("Kavro library");
    EXPECT_EQ(state->library_ui.library_shelf, 0);
    frame();
    EXPECT_NE(node(kavro_net::account::NO_SERVER_WORDS), nullptr)
        << "no account server to sign in to: the shelf says so and sends nothing";
    EXPECT_NE(node("Animals"), nullptr) << "the topic chips";
    click("Green screen");
    EXPECT_EQ(state->library_ui.library_shelf, 3);
    // No Pexels or Pixabay key is kept here: the search asks nothing and says where green screens come from.
    (void)support::frames_until([&] { frame(); }, [&] { return node("Add a key") != nullptr; });
    // The result of the wait above is dropped, so this line is what fails when the words do not
    // appear in time.
    EXPECT_NE(node("Add a key"), nullptr);
    EXPECT_NE(node("Butterflies"), nullptr) << "the green-screen chips";
    click("Link");
    EXPECT_EQ(state->media_view, 3) << "Link opens its card over the view";
    frame();
    EXPECT_TRUE(state->link_ui.open);
    EXPECT_NE(node("Clip from a link"), nullptr);
    EXPECT_NE(node("Paste a video link (YouTube, Vimeo, archive.org)\u2026"), nullptr) << "the card takes a link";
    // The same question is asked again after Cancel, so that a card which closes but leaves the
    // keys blocked is caught.
    EXPECT_TRUE(editor::keys::blocked(state->key_parts())) << "the editor's keys wait while the card is open";
    click("Cancel");
    frame();
    EXPECT_FALSE(state->link_ui.open);
    EXPECT_FALSE(editor::keys::blocked(state->key_parts()));
    click("Everything");
    EXPECT_EQ(state->media_view, 0);

    // A pending change is saved on the way back home.
    state->doc.project.name = "Trip to the sea";
    // The name was written straight into the document, past the editor's commands, so the step's
    // name is added here by hand and touch() marks the project as changed.
    state->editing.pending_steps.push_back("Rename");
    state->touch();
    click("Projects");
    EXPECT_TRUE(std::holds_alternative<page::Home>(app->page()));
    EXPECT_EQ(app->editor(), nullptr);
    EXPECT_FALSE(app->opened());
    frame();
    EXPECT_NE(node("Trip to the sea"), nullptr) << "the home list shows the saved name";
    // Read from the disk, because the name on the home page could also come from memory.
    const auto saved = kavro_core::json::parse(editor_fixture::read(projects / "trip-1" / "project.json"));
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->at("name"), "Trip to the sea");
    EXPECT_EQ(app->prefs().last_opened.front(), "trip-1");
}

TEST_F(EditorScreen, ClosingTheWindowLeavesTheProjectAndSavesIt) {
    app->open("trip-1");
    frame();
    ASSERT_NE(app->editor(), nullptr);
    app->editor()->doc.project.name = "Kept";
    app->editor()->touch();
    // This only asks. The app answers in the next frame, and with a project open the answer is to
    // save it and go back to Home while the window stays open.
    window.ask_close();
    frame();
    EXPECT_FALSE(window.closed);
    EXPECT_TRUE(std::holds_alternative<page::Home>(app->page()));
    // The quotes belong to the searched text, so only a whole JSON string matches and not a longer
    // name containing the word.
    EXPECT_NE(editor_fixture::read(projects / "trip-1" / "project.json").find("\"Kept\""), std::string::npos);
}

TEST_F(EditorScreen, ARefusedProjectShowsWhyOnItsPage) {
    // The items are a string where a list belongs, so the file is valid JSON but not a valid
    // project.
    editor_fixture::write_project(projects, "bad-1", R"({"id":"bad-1","name":"Bad","items":"nope"})");
    // This project is sound in itself; only the id inside it differs from the name of its folder.
    editor_fixture::write_project(projects, "other-2", editor_fixture::small_project("someone-else", "Other"));
    // Four ways to be refused: broken content, an id unlike its folder, a folder that does not
    // exist, and an id with capitals. The sentences are compared by their start, so the first case
    // leaves open what follows.
    const struct {
        const char* id;
        const char* starts;
    } cases[] = {
        {"bad-1", "This project file can't be opened"},
        {"other-2", "This project file can't be opened: its id doesn't match its folder."},
        {"gone-3", "That project no longer exists."},
        {"Bad-Id", "That project id is not valid."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        app->open(c.id);
        frame();
        // A refused project stays the current page under the id that was asked for; the app does
        // not go Home by itself.
        EXPECT_EQ(app->page(), Page(page::Project{c.id}));
        EXPECT_EQ(app->editor(), nullptr);
        // The heading has a curly apostrophe while the sentences in the table have a straight one,
        // so the two must not be swapped in a search.
        EXPECT_NE(node("This project can\u2019t be opened"), nullptr);
        const auto& nodes = app->a11y().nodes();
        EXPECT_TRUE(std::any_of(nodes.begin(), nodes.end(), [&](const Node& n) {
            return n.label.starts_with(c.starts);
        })) << "the store's sentence is on the page";
        click("Back to Home");
        frame();
        EXPECT_TRUE(std::holds_alternative<page::Home>(app->page()));
    }
    EXPECT_TRUE(app->toasts().empty()) << "the page says it, not a toast as well";
    // A page whose id breaks the id rule never gets an editor.
    app->go(page::Project{"Trip-1"});
    // The id differs from the existing trip-1 only by its capital, so a lookup that ignored case
    // would find a project to open.
    frame();
    EXPECT_EQ(app->editor(), nullptr);
}

TEST_F(EditorScreen, AnotherProjectReplacesTheEditorAfterSavingIt) {
    editor_fixture::write_project(projects, "next-2", editor_fixture::small_project("next-2", "Next"));
    app->open("trip-1");
    frame();
    app->editor()->doc.project.name = "Trip saved";
    app->editor()->touch();
    // The second project is opened straight over the first, without closing it or going Home, so
    // the change must be saved by the switch itself.
    app->open("next-2");
    frame();
    ASSERT_NE(app->editor(), nullptr);
    EXPECT_EQ(app->editor()->id, "next-2");
    EXPECT_NE(editor_fixture::read(projects / "trip-1" / "project.json").find("\"Trip saved\""), std::string::npos);
    EXPECT_EQ(app->prefs().last_opened.front(), "next-2");
}

// A project the editor saved with a gap between its cuts opens as it was saved, with the magnet off or on: the gap
// stays, no step is recorded, and the file is the same bytes after opening, some frames and closing.
TEST_F(EditorScreen, OpeningAProjectTheEditorSavedChangesNothingWithTheMagnetOffOrOn) {
    // The editor writes the file first, so that what is compared is its own form.
    app->prefs().kept = R"({"editor": {"mainMagnet": false}})";
    app->open("trip-1");
    frame();
    ASSERT_NE(app->editor(), nullptr);
    // Nothing is changed here; touch() alone makes closing write the file again, in the editor's
    // own form.
    app->editor()->touch();
    app->close_editor();
    frame();
    const std::string saved = editor_fixture::read(projects / "trip-1" / "project.json");
    // Without a gap in the file the comparisons below would pass without testing anything, so the
    // test stops here.
    ASSERT_NE(saved.find("\"gap\""), std::string::npos) << saved;

    struct Case {
        const char* name;
        const char* prefs;
        bool magnet;
    };
    // The second case leaves the setting out altogether, which also shows that the magnet is on by
    // default.
    const Case cases[] = {
        {"magnet off", R"({"editor": {"mainMagnet": false}})", false},
        {"magnet on", R"({})", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the project is opened, because the new editor takes its magnet from the
        // preferences.
        app->prefs().kept = c.prefs;
        app->open("trip-1");
        frame();
        auto* state = app->editor();
        ASSERT_NE(state, nullptr);
        EXPECT_EQ(state->editing.magnet, c.magnet);
        EXPECT_EQ(state->doc.project.items.size(), 3u) << "the saved gap stays";
        EXPECT_TRUE(state->editing.history.undo_steps().empty());
        EXPECT_TRUE(state->editing.pending_steps.empty());
        // Some idle frames, in which a change made or a save put off at opening would come to
        // light.
        for (int k = 0; k < 5; ++k) {
            frame();
        }
        EXPECT_FALSE(state->save_pending());
        // Both cases compare with the same first copy, so a change made in the first also shows in
        // the second.
        EXPECT_EQ(editor_fixture::read(projects / "trip-1" / "project.json"), saved) << "while open";
        app->close_editor();
        frame();
        EXPECT_EQ(editor_fixture::read(projects / "trip-1" / "project.json"), saved) << "after closing";
    }
}

// The top bar says when this editor saved the project, never the time a file brought from elsewhere carries.
TEST_F(EditorScreen, TheTopBarSaysASaveOnlyOnceTheEditorMadeOne) {
    // Gives the first label that begins with these words, or an empty string when no save is
    // shown.
    auto saved_label = [&]() -> std::string {
        for (const auto& n : app->a11y().nodes()) {
            if (n.label.rfind("Auto saved", 0) == 0) return n.label;
        }
        return {};
    };
    open_trip();  // its file says it was saved on 2 January 2026
    frame();
    EXPECT_EQ(saved_label(), "") << "nothing was saved yet";
    state->touch();
    ASSERT_TRUE(state->save_now());
    // The label need not be there in the first frame after the save, so frames run until it is.
    ASSERT_TRUE(support::frames_until([&] { frame(); }, [&] { return !saved_label().empty(); }));
    // The words depend on the clock, so the expected text is built by the view's own function from
    // the moment of the save.
    EXPECT_EQ(saved_label(),
              "Auto saved: " + editor::view::saved_words_at(kavro_core::utc::rfc3339_ms(*state->editing.saved_at),
                                                            std::chrono::system_clock::now()));
    EXPECT_EQ(saved_label().find("2026"), std::string::npos) << "not the time the file came with";
}

TEST_F(EditorScreen, TheLastOpenedCardFallsBackToTheNewestEditLaterOnTies) {
    for (const char* id : {"one-1", "two-2", "three-3"}) {
        editor_fixture::write_project(projects, id, editor_fixture::small_project(id, id));
    }
    // The files were written behind the app's back, so its list must be read again. With the
    // fixture's own project it then holds four.
    app->refresh();
    ASSERT_EQ(app->home_projects().size(), 4u);
    // No project has been opened yet, so the choice falls back to the time of the last edit.
    const auto newest = app->last_opened();
    ASSERT_TRUE(newest.has_value());
    // All four share their stamp: the later in the list wins.
    EXPECT_EQ(newest->id, app->home_projects().back().id);
    app->open("two-2");
    EXPECT_EQ(app->last_opened()->id, "two-2") << "a project opened before comes first";
}

TEST_F(EditorScreen, ThePlayheadIsKeptWhenTheProjectClosesAndResumedWhenItOpens) {
    app->open("trip-1");
    frame();
    ASSERT_NE(app->editor(), nullptr);
    EXPECT_TRUE(app->editor()->frames_clock) << "the player clock counts frames unless the user said otherwise";
    // 3.5 has an exact binary form, so the checks below can compare for equality even after the
    // value was written as text and read back.
    app->editor()->seek(3.5);
    app->close_editor();
    frame();
    ASSERT_FALSE(app->prefs().playheads.empty());
    EXPECT_EQ(app->prefs().playheads.front(), (std::pair<std::string, double>{"trip-1", 3.5}));
    // Loaded afresh from the folder, so a value held only by the running app would not pass.
    EXPECT_EQ(kavro_editor::prefs::Prefs::load(data / "data").playhead("trip-1"), 3.5) << "written, not only kept";

    app->open("trip-1");
    frame();
    ASSERT_NE(app->editor(), nullptr);
    EXPECT_EQ(app->editor()->playhead, 3.5);
}

TEST_F(EditorScreen, APanelEdgeDragIsWrittenToThePreferencesOnceItEnds) {
    app->open("trip-1");
    frame();
    const fs::path file = data / "data" / kavro_editor::prefs::FILE_NAME;
    // Whether the file keeps a left panel width (the document writes the key as null until one is set).
    const auto left_width = [&] {
        // Each step allows for something absent: a missing file reads as empty text, which does
        // not parse, and a missing or null key is no number. All of these count as no width kept.
        const auto doc = kavro_core::json::parse(editor_fixture::read(file));
        const auto* editor = doc && doc->is_object() ? doc->as_object().if_contains("editor") : nullptr;
        const auto* w = editor != nullptr && editor->is_object() ? editor->as_object().if_contains("leftW") : nullptr;
        return w != nullptr && w->is_number();
    };
    const Node* edge = node("ed-side-left");
    ASSERT_NE(edge, nullptr);
    // The steps of drag() are written out here because the file must be checked between the moves,
    // while the button is still down.
    const float x = edge->bounds.center_x();
    const float y = edge->bounds.center_y();
    window.move_pointer(x, y);
    frame();
    window.set_button(0, true);
    frame();
    for (float dx : {10.0f, 30.0f, 60.0f}) {
        window.move_pointer(x + dx, y);
        frame();
        // The width in memory follows from the first 10 points on, so the check after it shows a
        // write held back and not a drag that never began.
        ASSERT_TRUE(app->editor()->left_width.has_value());
        EXPECT_FALSE(left_width()) << "nothing written mid-drag";
    }
    window.set_button(0, false);
    frame();
    frame();
    EXPECT_TRUE(left_width()) << "the size is written when it ends";
}

// Opening the Green screen shelf with no key of one's own kept sends nothing to the stock sites: here both sites
// are a loopback stand-in this run trusts, and it is never asked.
TEST_F(EditorScreen, TheGreenScreenShelfAsksNoSiteWithoutAKey) {
    // Both site addresses are pointed at this one server, so its single count of hits covers both.
    kavro_net::testing::StockSites sites;
    const std::string base = sites.base();
    const std::string ca = sites.ca_file().string();
    ::setenv("KAVRO_PEXELS_API", base.c_str(), 1);
    ::setenv("KAVRO_PIXABAY_API", base.c_str(), 1);
    ::setenv("KAVRO_CA_FILE", ca.c_str(), 1);
    // The addresses are taken up when the app is built, so it must be built again. The old one
    // goes first, since a plain assignment would build the new app while the old one still used
    // the same window and folders.
    app.reset();
    app = std::make_unique<KavroApp>(Folders{data / "data", projects}, window, JobMode::Inline);
    // The driver holds a plain pointer to the app, which would otherwise still point to the
    // destroyed one.
    drive.app = app.get();
    // Removed at once so that later tests do not see them. The new app has already taken the
    // values, as the check below shows.
    for (const char* name : {"KAVRO_PEXELS_API", "KAVRO_PIXABAY_API", "KAVRO_CA_FILE"}) ::unsetenv(name);
    frame();
    ASSERT_EQ(app->network().stock->endpoints().pexels, base) << "the stand-in is the site the shelf would ask";

    open_trip();
    state->doc.project.extra["bin"] = kavro_core::json::Array{kavro_core::json::Object{{"id", "m1"}}};
    frame();
    click("Library");
    frame();
    click("Green screen");
    ASSERT_EQ(state->library_ui.library_shelf, 3);
    (void)support::frames_until([&] { frame(); }, [&] { return node("Add a key") != nullptr; });
    EXPECT_NE(node("Add a key"), nullptr) << "the shelf says where green screens come from";
    // A topic chip is the shortest way to start a search, so the zero below covers a click as well
    // as the opening of the shelf.
    click("Butterflies");
    frame();
    EXPECT_EQ(sites.server().total_hits(), 0U) << "no key: no site is asked";
}

TEST_F(EditorScreen, TheWheelScrollsTheBackgroundsShelfToItsLastRow) {
    app->open("trip-1");
    frame();
    auto* state = app->editor();
    ASSERT_NE(state, nullptr);
    state->doc.project.extra["bin"] = kavro_core::json::Array{kavro_core::json::Object{{"id", "m1"}}};
    frame();
    click("Library");
    frame();
    ASSERT_EQ(state->library_ui.library_shelf, 2);
    // Taken from the table itself, so the test still aims at the last row when backgrounds are
    // added.
    const auto& last = kavro_text::backgrounds::LIBRARY.back();
    const std::string last_add = "Add " + std::string(last.name);
    const Node* first = node("Add Black");
    ASSERT_NE(first, nullptr);
    const auto left = regions().left;
    // The record also holds controls that lie outside the visible panel, so the last swatch can be
    // found before any scrolling.
    ASSERT_NE(node(last_add), nullptr);
    // Kept as a number, to be compared with the place of the swatch after scrolling.
    const float before = node(last_add)->bounds.min_y;
    ASSERT_GT(before, left.max_y) << "the fixture needs a shelf taller than the panel";
    // The pointer must stand over the shelf, as the wheel acts on what lies under it.
    window.move_pointer(first->bounds.center_x(), first->bounds.center_y());
    frame();
    // A notch at a time until the last row stands inside the panel, however long the shelf is.
    for (int i = 0; i < 60; ++i) {
        const Node* n = node(last_add);
        // Stops once the swatch's lower edge is inside the panel. The limit of 60 notches ends the
        // loop if the shelf does not move, and the checks below then fail.
        if (n != nullptr && n->bounds.max_y <= left.max_y) break;
        window.scroll_wheel(0, -1);
        frame();
    }
    for (int i = 0; i < 30; ++i) {
        frame();  // the scroll glides to its place
    }
    const Node* n = node(last_add);
    ASSERT_NE(n, nullptr);
    EXPECT_LT(n->bounds.min_y, before) << "the wheel moves the shelf";
    EXPECT_LE(n->bounds.max_y, left.max_y) << "the last row can be reached";

    // A click anywhere on a swatch adds that background, not only on the small plus in its corner.
    window.move_pointer(left.center_x(), left.center_y());
    for (int i = 0; i < 60; ++i) {
        const Node* b = node("Add Black");
        // Scrolls back until the first swatch stands at least 40 points below the panel's top, so
        // that its upper corner is in view for the click.
        if (b != nullptr && b->bounds.min_y >= left.min_y + 40) break;
        window.scroll_wheel(0, 1);
        frame();
    }
    for (int i = 0; i < 30; ++i) frame();
    const Node* black = node("Add Black");
    ASSERT_NE(black, nullptr);
    ASSERT_GT(black->bounds.width(), 60) << "the whole swatch takes the click";
    // Eight points in from the upper left corner. The helper click() would press the centre, so
    // the position is given to the window directly.
    const float bx = black->bounds.min_x + 8, by = black->bounds.min_y + 8;
    // Counted before the click, so that the check asks for exactly one new undo step whatever the
    // history held.
    const auto steps = state->editing.history.undo_steps().size();
    window.click(drive, bx, by);
    frame();
    frame();
    EXPECT_EQ(state->editing.history.undo_steps().size(), steps + 1) << "the background was added";
}
