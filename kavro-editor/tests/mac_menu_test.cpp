// The menu bar's commands: queued by id, carried out in order at the next frame, each only where it applies.
#include <gtest/gtest.h>

#include <set>

#include "kavro_editor/editor/state.h"
#include "kavro_editor/mac_menu.h"
#include "kavro_editor/palette.h"
#include "support/app_on_project.h"

using namespace kavro_editor;
using namespace kavro_editor::app;

namespace {

// Each test hands ids to `mac_menu::choose`, draws a frame so that the queued commands run, then
// reads the outcome from the app's page, store, open panels or editor state. The model test needs
// no app: it walks the menu tables alone. The app is on the Home page until `open_trip` brings up
// the project "trip-1", so tests that cover both pages check Home first.
struct MenuBar : support::AppOnProject {
    void open_trip() {
        app->open("trip-1");
        frame();
        frame();  // the first version's result comes back
        // ASSERT_NE leaves by a plain return, so this helper has to return void.
        ASSERT_NE(app->editor(), nullptr);
    }
};

}  // namespace

// One set gathers the ids of all menus, so an id repeated in two different menus fails as surely
// as one repeated within a menu. Items of any other kind than Own must carry no id and are not
// counted.
TEST(MenuModel, TheMenusAndTheirCommandsInOrder) {
    std::vector<std::string_view> titles;
    std::vector<std::string_view> file_ids;
    std::set<std::string_view> ids;
    for (const auto& menu : mac_menu::menus()) {
        titles.push_back(menu.title);
        for (const auto& item : menu.items) {
            if (item.kind != mac_menu::Item::Kind::Own) {
                EXPECT_TRUE(item.id.empty()) << item.label;
                continue;
            }
            EXPECT_TRUE(ids.insert(item.id).second) << "the id " << item.id << " is used once";
            if (menu.title == "File") {
                file_ids.push_back(item.id);
            }
        }
    }
    EXPECT_EQ(titles, (std::vector<std::string_view>{"Kavro", "File", "Edit", "Window", "Help"}));
    EXPECT_EQ(file_ids, (std::vector<std::string_view>{"new", "import", "export", "home"}));
    // 2 + 4 + 8 + 5 = 19, which leaves no Own item for the Window menu. A command added to any
    // menu changes this sum.
    EXPECT_EQ(ids.size(), 19u) << "about, settings, 4 of File, 8 of Edit, 5 of Help";
}

// Every command of the menu bar and of the palette is a row of the table in force: the application's rows on the
// Home page, and they together with the project's rows in an open editor's one table.
TEST_F(MenuBar, EveryMenuAndPaletteCommandIsARowOfTheTableInForce) {
    const auto rows_of = [&](bool editor_open) {
        SCOPED_TRACE(editor_open ? "editor" : "home");
        std::vector<std::string> ids;
        for (const auto& menu : mac_menu::menus()) {
            for (const auto& item : menu.items) {
                if (item.kind == mac_menu::Item::Kind::Own) {
                    ids.emplace_back(item.id);
                }
            }
        }
        for (const auto& e : palette::entries(app->home_projects(), "")) {
            if (const auto* action = std::get_if<palette::entry::Action>(&e)) {
                ids.push_back(action->id);
            }
        }
        for (const std::string& id : ids) {
            SCOPED_TRACE(id);
            // The lookup goes by the first part `head_and_tail` gives, so an id with a tail is
            // matched to the row of its head.
            const auto* row = app->commands().find(editor::commands::head_and_tail(id).first);
            if (editor_open) {
                ASSERT_NE(row, nullptr);
                continue;
            }
            // On the Home page only the project's editing rows are missing.
            const bool editing =
                std::set<std::string_view>{"undo", "redo", "cut", "copy", "paste", "delete", "split", "selectAll"}
                    .contains(id);
            // This fails both ways: when a general command has no row on the Home page, and when
            // an editing one such as "undo" has one.
            EXPECT_EQ(row != nullptr, !editing);
            if (row != nullptr) {
                EXPECT_TRUE(row->needs_no_session());
            }
        }
    };
    // The lambda reads the app's table at the time of the call, so the Home pass has to come
    // before the project is opened.
    rows_of(false);
    open_trip();
    rows_of(true);
}

TEST_F(MenuBar, CommandsThatNeedAProjectDoNothingOnTheHomePage) {
    // The dialogs are answered in advance, so "import" meets a cancelled choice without a user.
    app->set_dialogs(Dialogs::canned({}, std::nullopt));
    for (const char* id : {"home", "undo", "copy", "export", "import", "shortcuts"}) {
        mac_menu::choose(id);
    }
    frame();
    EXPECT_TRUE(std::holds_alternative<page::Home>(app->page()));
    EXPECT_EQ(app->store().list().size(), 1u) << "a cancelled import makes no project";
    EXPECT_TRUE(app->toasts().empty());
}

TEST_F(MenuBar, KavroGuideOpensTheGuide) {
    mac_menu::choose("guide");
    frame();
    EXPECT_TRUE(app->guide_ui.open);
    EXPECT_TRUE(app->toasts().empty());
}

TEST_F(MenuBar, SendFeedbackOpensTheFeedbackPanel) {
    mac_menu::choose("feedback");
    frame();
    EXPECT_TRUE(app->feedback_ui.open);
    // The open flag is set by the first frame; the panel's label is looked for after one more.
    frame();
    EXPECT_NE(support::last_node(app->a11y(), "Your note"), nullptr);
}

TEST_F(MenuBar, WhatsNewOpensTheReleaseNotesOverTheHomeAndTheEditor) {
    for (const bool editing : {false, true}) {
        SCOPED_TRACE(editing ? "editor" : "home");
        if (editing) {
            open_trip();
        }
        mac_menu::choose("whatsnew");
        frame();
        ASSERT_EQ(app->update_ui.open, std::optional<updates::ui::NotesView>(updates::ui::AllNotes{}));
        EXPECT_NE(support::last_node(app->a11y(), "What\u2019s new"), nullptr) << "the window's title";
        EXPECT_TRUE(app->toasts().empty());
        // Closed again, so that the editor's pass cannot succeed on a window left open by the Home
        // pass.
        app->update_ui.open.reset();
    }
}

TEST_F(MenuBar, ChoicesMadeBeforeAFrameRunInTheOrderChosen) {
    open_trip();
    mac_menu::choose("home");
    mac_menu::choose("new");
    frame();
    frame();  // the new project is made on a job and opens when its result comes in
    const auto* opened = std::get_if<page::Project>(&app->page());
    ASSERT_NE(opened, nullptr) << "back home, then a new project opened";
    // The id rules out "trip-1" simply having stayed open, and the count of 2 below shows that
    // exactly one project was added.
    EXPECT_NE(opened->id, "trip-1");
    EXPECT_EQ(app->store().list().size(), 2u);
}

TEST_F(MenuBar, EditCommandsRunTheEditorsKeyActions) {
    open_trip();
    auto& state = *app->editor();
    const std::size_t cuts = state.doc.project.items.size();
    // The playhead is moved to 1 before splitting. With n items the count goes to n + 1 and back
    // to n, and each command gets its own frame because the count is read in between.
    state.seek(1);
    mac_menu::choose("split");
    frame();
    EXPECT_EQ(state.doc.project.items.size(), cuts + 1);
    mac_menu::choose("undo");
    frame();
    EXPECT_EQ(state.doc.project.items.size(), cuts);
    mac_menu::choose("redo");
    mac_menu::choose("home");
    frame();
    // Redo and home share one frame, and the check asks the app for its page rather than going
    // through `state`, which refers to the editor being left.
    EXPECT_TRUE(std::holds_alternative<page::Home>(app->page()));
}
