// The home screen driven frame by frame through the accessibility record, over an in-memory project store.
#include <gtest/gtest.h>

#include <filesystem>

#include "fake_store.h"
#include "kavro_editor/app/app.h"
#include "kavro_editor/editor/state.h"
#include "kavro_editor/home/cards.h"
#include "kavro_os/folders.h"
#include "kavro_os/headless.h"
#include "support/drive.h"

namespace fs = std::filesystem;
using namespace kavro_editor;
using namespace kavro_editor::app;
using Role = ui::a11y::Role;

namespace {

class HomeScreen : public support::AppFrames {
  protected:
    void SetUp() override {
        data = kavro_os::folders::fresh_temp_dir("kavro-home");
        store = std::make_shared<fakes::Store>(data / "projects");
    }
    void TearDown() override { fs::remove_all(data); }

    void start() {
        app = std::make_unique<KavroApp>(Folders{data / "data", data / "projects"}, window, JobMode::Inline, store);
        first_frames();
    }
    // The names of the project cards or rows in the order drawn.
    std::vector<std::string> shown_names() {
        std::vector<std::string> names;
        for (const auto& n : app->a11y().nodes()) {
            if (n.role != Role::Button) {
                continue;
            }
            for (const auto& p : app->home_projects()) {
                if (p.name == n.label) {
                    names.push_back(n.label);
                }
            }
        }
        return names;
    }

    fs::path data;
    std::shared_ptr<fakes::Store> store;
};

}  // namespace

TEST_F(HomeScreen, MakeSeeRenameTrashAndRestoreAProject) {
    start();
    ASSERT_NE(node("No projects yet", Role::Label), nullptr) << "the welcome shows without projects";

    click("New empty project");
    step();  // the project is made on a job: it opens, and the lists read after it come, on later frames
    ASSERT_EQ(app->home_projects().size(), 1u);
    EXPECT_EQ(app->home_projects()[0].name, "0305");
    EXPECT_EQ(app->page(), Page(page::Project{"p1"})) << "a new project opens";
    EXPECT_EQ(app->prefs().last_opened, (std::vector<std::string>{"p1"}));
    ASSERT_NE(app->editor(), nullptr) << "the editor shows the new project";

    click("Projects");  // the editor's way back
    ASSERT_EQ(app->page(), Page(page::Home{}));
    ASSERT_NE(node("0305", Role::Button), nullptr) << "its card is in the grid";

    // Rename from the card menu: the name field takes the keyboard with the whole name selected.
    right_click("0305");
    click("Rename");
    ASSERT_TRUE(app->home.renaming.has_value());
    ASSERT_NE(node("Project name", Role::TextField), nullptr);
    step();  // the field takes the keyboard in the frame after it first shows
    window.type_text(*this, "Beach day");
    ASSERT_TRUE(app->home.renaming.has_value());
    EXPECT_EQ(app->home.renaming->text, "Beach day");
    window.press_key(*this, kavro_os::window::Headless::Key::Enter);
    step();
    EXPECT_FALSE(app->home.renaming.has_value());
    ASSERT_EQ(app->home_projects().size(), 1u);
    EXPECT_EQ(app->home_projects()[0].name, "Beach day");
    EXPECT_NE(node("Beach day", Role::Button), nullptr);

    // Move to Trash after the confirmation.
    right_click("Beach day");
    click("Move to Trash");
    ASSERT_NE(node("Move to Trash?", Role::Label), nullptr);
    click("OK");
    EXPECT_TRUE(app->home_projects().empty());
    EXPECT_EQ(store->trash_rows().size(), 1u);
    EXPECT_NE(node("No projects yet", Role::Label), nullptr);

    // Restore it from the trash drawer.
    click("Trash");
    ASSERT_TRUE(app->trash_open());
    EXPECT_NE(node("30 days left", Role::Label), nullptr);
    EXPECT_NE(node("1 project \xC2\xB7 2.5 MB", Role::Label), nullptr);
    click("Restore");
    ASSERT_EQ(app->home_projects().size(), 1u);
    EXPECT_EQ(app->home_projects()[0].name, "Beach day");
    EXPECT_NE(node("Trash is empty", Role::Label), nullptr);
    click("Close");
    EXPECT_FALSE(app->trash_open());
    EXPECT_NE(node("Beach day", Role::Button), nullptr);
}

TEST_F(HomeScreen, EscapeEndsRenamingWithoutRenaming) {
    store->add("a", "Trip", "2025-03-01T10:00:00.000Z");
    start();
    right_click("Trip");
    click("Rename");
    step();
    window.type_text(*this, "Other");
    EXPECT_EQ(app->home.renaming->text, "Other") << "typing replaces the selected name";
    window.press_key(*this, kavro_os::window::Headless::Key::Escape);
    step();
    EXPECT_FALSE(app->home.renaming.has_value());
    EXPECT_EQ(app->home_projects()[0].name, "Trip");
}

TEST_F(HomeScreen, GridListSortAndSelection) {
    store->add("a", "Clip 10", "2025-03-01T10:00:00.000Z");
    store->add("b", "clip 2", "2025-03-03T10:00:00.000Z");
    store->add("c", "Clip 11", "2025-03-02T10:00:00.000Z");
    start();
    EXPECT_EQ(shown_names(), (std::vector<std::string>{"clip 2", "Clip 11", "Clip 10"})) << "newest edit first";

    // The sort menu: "Name" sorts A to Z and is saved.
    click("Sort by: Last edited");
    click("Name");
    EXPECT_EQ(shown_names(), (std::vector<std::string>{"clip 2", "Clip 10", "Clip 11"}));
    EXPECT_EQ(prefs::Prefs::load(data / "data").sort, home::view::SortKey::Name);

    // The list view with its column titles: a second click flips the direction.
    click("List");
    EXPECT_TRUE(app->prefs().list_view);
    EXPECT_TRUE(prefs::Prefs::load(data / "data").list_view);
    ASSERT_NE(node("Name \xE2\x86\x91", Role::Label), nullptr);
    click("Name");
    EXPECT_EQ(shown_names(), (std::vector<std::string>{"Clip 11", "Clip 10", "clip 2"}));
    click("Length");
    EXPECT_FALSE(app->prefs().sort_asc) << "length starts with the longest";

    // Ticks select rows without opening them; the header tick takes every shown project.
    click("Pick Clip 10", Role::CheckBox);
    EXPECT_EQ(app->home.picked, (std::set<std::string>{"a"}));
    EXPECT_EQ(app->page(), Page(page::Home{}));
    ASSERT_NE(node("1 selected", Role::Label), nullptr);
    click("All", Role::CheckBox);
    EXPECT_EQ(app->home.picked.size(), 3u);
    click("Delete");
    ASSERT_NE(node("Move to Trash?", Role::Label), nullptr);
    click("Cancel");
    EXPECT_FALSE(app->home.confirm.has_value());
    EXPECT_EQ(app->home.picked.size(), 3u) << "the selection stays until the move";
    click("Grid");
    EXPECT_TRUE(app->home.picked.empty()) << "switching the view clears the selection";
}

TEST_F(HomeScreen, ShapeFilterAndEmptyResult) {
    store->add("a", "Wide", "2025-03-01T10:00:00.000Z").frame = "16:9";
    store->add("b", "Tall", "2025-03-02T10:00:00.000Z").frame = "9:16";
    start();
    click("Vertical", Role::RadioButton);
    EXPECT_EQ(shown_names(), (std::vector<std::string>{"Tall"}));
    click("Square", Role::RadioButton);
    EXPECT_NE(node("No project has that shape.", Role::Label), nullptr);
    EXPECT_NE(node("0", Role::Label), nullptr) << "the count badge still shows";
}

TEST_F(HomeScreen, TheTopBarsHelpButtonOpensTheGuide) {
    start();
    click("Kavro Guide");
    EXPECT_TRUE(app->guide_ui.open);
    EXPECT_NE(node("Start a project", Role::Label), nullptr);
}

TEST_F(HomeScreen, StoreFailuresBecomeFlaggedToasts) {
    store->add("a", "Trip", "2025-03-01T10:00:00.000Z");
    start();
    store->fail_next = StoreError{"shelf-failed", "Permission denied (os error 13)"};
    right_click("Trip");
    click("Move to Trash");
    click("OK");
    ASSERT_EQ(app->toasts().size(), 1u);
    EXPECT_EQ(app->toasts()[0].text, "That didn\u2019t work: Permission denied (os error 13)");
    EXPECT_TRUE(app->toasts()[0].flagged);
    EXPECT_EQ(app->home_projects().size(), 1u) << "the list stays";
    EXPECT_NE(node("That didn\u2019t work: Permission denied (os error 13)", Role::Label), nullptr)
        << "the toast is drawn";
}

TEST_F(HomeScreen, RenameIgnoresUnchangedEmptyAndTooLongNames) {
    store->add("a", "Trip", "2025-03-01T10:00:00.000Z");
    start();
    const int lists = store->lists;
    app->rename("a", "  Trip ");
    app->rename("a", "   ");
    app->rename("a", std::string(101, 'x'));
    EXPECT_EQ(store->lists, lists) << "no store call, no refresh";
    app->rename("a", std::string(100, 'x'));
    step();  // renamed on a job, shown on the next frame
    EXPECT_EQ(app->home_projects()[0].name, std::string(100, 'x'));
}

TEST_F(HomeScreen, DuplicateRunsAsAJobAndRefreshesWhenItsResultArrives) {
    store->add("a", "Trip", "2025-03-01T10:00:00.000Z");
    start();
    right_click("Trip");
    click("Duplicate");
    step();
    step();  // the home lists are read again on a job when the copy is made
    ASSERT_EQ(app->home_projects().size(), 2u);
    EXPECT_EQ(app->home_projects()[0].name, "Trip (1)");
    EXPECT_EQ(app->jobs().running(), 0u);
}

TEST_F(HomeScreen, PackagesAndFoldersGoThroughTheDialogs) {
    store->add("a", "Trip: day/1", "2025-03-01T10:00:00.000Z");
    store->add("b", "Beach", "2025-03-02T10:00:00.000Z");
    store->add("lyric", "Song", "2025-03-03T10:00:00.000Z").own = false;
    start();

    // Without a canned folder the save dialog counts as cancelled; a project not listed is never exported.
    // (A slow machine may have started the periodic listing in the last frame, so jobs are counted, not zeroed.)
    const unsigned jobs_before = app->jobs().running();
    app->set_dialogs(Dialogs::canned({}, std::nullopt));
    app->export_project("a");
    app->set_dialogs(Dialogs::canned({}, data / "out"));
    app->export_project("lyric");
    EXPECT_EQ(app->busy(), std::nullopt);
    EXPECT_EQ(app->jobs().running(), jobs_before) << "no export job started";

    // The selection bar exports every selected project, each under its own offered file name.
    click("List");
    click("All", Role::CheckBox);
    click("Export");
    EXPECT_EQ(app->busy(), std::nullopt) << "the results arrived";
    std::vector<std::pair<std::string, fs::path>> expected{{"a", data / "out" / "Trip day 1.kavro"},
                                                           {"b", data / "out" / "Beach.kavro"}};
    EXPECT_EQ(store->exported, expected);
    EXPECT_EQ(app->toasts().size(), 2u);
    EXPECT_NE(node("Trip: day/1 was exported.", Role::Label), nullptr);

    // A refused import says why and leaves the list as it was; "Show in Files" goes to the canned list.
    click("Grid");
    app->set_dialogs(Dialogs::canned({}, std::nullopt, data / "in" / "x.kavro"));
    store->fail_next = StoreError{"import-invalid", "This file is not a Kavro project (it is damaged)."};
    click("open a .kavro project");
    EXPECT_EQ(app->toasts().back().text, "That didn\u2019t work: This file is not a Kavro project (it is damaged).");
    EXPECT_EQ(app->home_projects().size(), 2u);
    right_click("Beach");
    click("Show in Files");
    EXPECT_EQ(app->dialogs().revealed(), std::vector<fs::path>{data / "projects" / "b"});
}

TEST_F(HomeScreen, EmptyTrashAndDeleteForeverAskFirst) {
    store->add("a", "One", "2025-03-01T10:00:00.000Z");
    store->add("b", "Two", "2025-03-02T10:00:00.000Z");
    start();
    app->trash_projects({"a", "b"});
    click("Trash");
    click("Delete forever");
    ASSERT_TRUE(app->home.confirm.has_value());
    // A click beside the panel while the question is up keeps the drawer.
    window.click(*this, 200, 500);
    step();
    EXPECT_TRUE(app->trash_open());
    EXPECT_FALSE(app->home.confirm.has_value()) << "the click on the dimmed area cancels the question";
    click("Empty Trash");
    ASSERT_NE(node("Delete everything in Trash? This can\u2019t be undone.", Role::Label), nullptr);
    click("Empty Trash");
    EXPECT_TRUE(store->trash_rows().empty());
    EXPECT_NE(node("0 projects \xC2\xB7 0 B", Role::Label), nullptr);
    const auto* empty = node("Empty Trash", Role::Button);
    ASSERT_NE(empty, nullptr);
    EXPECT_FALSE(empty->enabled);
}

// A project the last run ended in without leaving it (a crash in it, or the program killed) is offered on Home
// saying so, and opens only when asked; once a run leaves it or quits, it is offered to resume again.
TEST_F(HomeScreen, AProjectTheLastRunEndedInIsOfferedSayingSoAndNotResumed) {
    start();
    click("New empty project");
    step();
    ASSERT_EQ(app->page(), Page(page::Project{"p1"}));
    app.reset();  // the run ends in the project: it neither left it nor quit
    start();
    EXPECT_EQ(app->page(), Page(page::Home{})) << "nothing opens unasked";
    EXPECT_EQ(app->left_open(), "p1");
    EXPECT_NE(node(home::cards::LEFT_OPEN_WORDS, Role::Label), nullptr);
    EXPECT_EQ(node("Resume at 0:00", Role::Button), nullptr) << "no button takes the person back into it unasked";
    click("Open", Role::Button);
    step();
    EXPECT_EQ(app->page(), Page(page::Project{"p1"})) << "it opens when asked";
    EXPECT_EQ(app->left_open(), std::nullopt);
    click("Projects");
    ASSERT_EQ(app->page(), Page(page::Home{}));
    EXPECT_EQ(node(home::cards::LEFT_OPEN_WORDS, Role::Label), nullptr);

    const struct {
        const char* how;
        bool quit;  // quits with the project open, else leaves it for Home first
    } ends[] = {{"left for Home", false}, {"quit in it", true}};
    for (const auto& end : ends) {
        SCOPED_TRACE(end.how);
        app.reset();
        start();
        EXPECT_EQ(app->left_open(), std::nullopt);
        EXPECT_EQ(node(home::cards::LEFT_OPEN_WORDS, Role::Label), nullptr);
        click("Resume at 0:00", Role::Button);
        step();
        ASSERT_EQ(app->page(), Page(page::Project{"p1"}));
        if (!end.quit) click("Projects");
        app->finish_writes(std::chrono::seconds(5));
    }
}

TEST_F(HomeScreen, NightSwitchSavesThePreference) {
    start();
    click("Switch to Light");
    EXPECT_FALSE(app->night());
    EXPECT_FALSE(prefs::Prefs::load(data / "data").night);
    ASSERT_NE(node("Switch to Night"), nullptr);
}

TEST_F(HomeScreen, AThousandProjectsDrawOnlyWhatIsInSight) {
    for (int i = 0; i < 1000; ++i) {
        store->add(fmt::format("p{}", i), fmt::format("Project {}", i),
                   fmt::format("2025-03-01T10:{:02}:{:02}.000Z", i / 60, i % 60));
    }
    start();
    EXPECT_NE(node("Project 999", Role::Button), nullptr) << "the newest is in sight";
    EXPECT_EQ(node("Project 0", Role::Button), nullptr) << "the oldest is far below";
    EXPECT_LT(window.last_vertex_count, 65536);
    click("List");
    EXPECT_NE(node("Project 999", Role::Button), nullptr);
    EXPECT_EQ(node("Project 0", Role::Button), nullptr);
    EXPECT_LT(window.last_vertex_count, 65536);
}

TEST_F(HomeScreen, CardMenuHintsAreTheKeysThatWorkHere) {
    store->add("a", "Trip", "2025-03-01T10:00:00.000Z");
    start();
    right_click("Trip");
    const auto* reveal = node("Show in Files", Role::Button);
    ASSERT_NE(reveal, nullptr) << "the file manager is named as this system names it";
    // Each hint is the label drawn on its row's line.
    struct Row {
        std::string_view label;
        std::string_view hint;
    };
    for (const Row& row : {Row{"Open", "Enter"}, Row{"Rename", "F2"}, Row{"Duplicate", "Ctrl+D"},
                           Row{"Export project\u2026", "Ctrl+E"}, Row{"Move to Trash", "Backspace"}}) {
        SCOPED_TRACE(row.label);
        const auto* item = node(row.label, Role::Button);
        const auto* hint = node(row.hint, Role::Label);
        ASSERT_NE(item, nullptr);
        ASSERT_NE(hint, nullptr);
        EXPECT_GE(hint->bounds.center_y(), item->bounds.min_y);
        EXPECT_LE(hint->bounds.center_y(), item->bounds.max_y);
    }
    for (const auto& n : app->a11y().nodes()) {
        SCOPED_TRACE(n.label);
        for (const std::string_view mac : {"\u2318", "\u2325", "\u232B", "\u21B5", "Finder"}) {
            EXPECT_EQ(n.label.find(mac), std::string::npos);
        }
    }
    // The shown key does what the row does: Enter opens the menu's project.
    window.press_combo(*this, "Enter");
    step();
    EXPECT_EQ(app->page(), Page(page::Project{"a"}));
}
