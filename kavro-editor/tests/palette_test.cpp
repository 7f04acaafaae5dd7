// The command palette of the home pages: opened by its key and the top bar's search, filtered by typing, moved by
// the arrow keys and run by Enter or a click.
#include <gtest/gtest.h>

#include "editor_fixture.h"
#include "kavro_editor/editor/state.h"
#include "kavro_editor/palette.h"
#include "support/app_on_project.h"

using namespace kavro_editor;

namespace {

// Adds a reader of the palette's contents to the fixture with one project on disk. It asks the
// palette's own entries function with the query now held by the home page, so a test can set a
// query and compare the titles without drawing a frame.
struct Palette : support::AppOnProject {
    std::vector<std::string> titles() const {
        std::vector<std::string> out;
        for (const auto& e : palette::entries(app->home_projects(), app->home.palette_query)) {
            if (const auto* p = std::get_if<palette::entry::Project>(&e)) {
                out.push_back(p->name);
            } else {
                // An entry is either a project or an action; std::get would throw if it held
                // something else.
                out.push_back(std::get<palette::entry::Action>(e).label);
            }
        }
        return out;
    }
};

}  // namespace

TEST_F(Palette, TheQueryFiltersProjectsAndActionsInAnyCase) {
    for (const char* id : {"news-2", "other-3"}) {
        editor_fixture::write_project(
            projects, id, editor_fixture::small_project(id, id == std::string("news-2") ? "Renewal" : "Beach"));
    }
    // The two projects were written straight to disk, so the application has to read its folder
    // again to list them.
    app->refresh();
    struct Case {
        const char* query;
        std::vector<std::string> titles;
    };
    // Spaces around the query are dropped and case is ignored. A match may sit inside a word, so
    // "new" finds Renewal, and projects come before actions.
    const Case cases[] = {
        {"  NEW ", {"Renewal", "New project", "New 9:16 project", "New 16:9 project"}},
        {"beach", {"Beach"}},
        {"zzz", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        app->home.palette_query = c.query;
        EXPECT_EQ(titles(), c.titles);
    }
    app->home.palette_query.clear();
    const auto all = palette::entries(app->home_projects(), "");
    // Three projects, the fixture's own and the two written above, and eight actions.
    ASSERT_EQ(all.size(), 3u + 8u);
    const auto* first = std::get_if<palette::entry::Project>(&all.front());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->facts, "16:9 \u00B7 0:10");
}

TEST_F(Palette, KeysOpenMoveAndRunTheHighlightedEntry) {
    window.press_combo(drive, "Mod+KeyK");
    frame();
    ASSERT_TRUE(app->home.palette_open);
    EXPECT_NE(app->a11y().find_label("Search"), nullptr);
    EXPECT_NE(app->a11y().find_label("Actions"), nullptr);
    // The highlight starts on entry 0, so one step up wraps to the last index, the size minus 1,
    // and one step down from there wraps back to 0.
    window.press_combo(drive, "ArrowUp");
    EXPECT_EQ(app->home.palette_pick, palette::entries(app->home_projects(), "").size() - 1)
        << "up from the first goes to the last";
    window.press_combo(drive, "ArrowDown");
    EXPECT_EQ(app->home.palette_pick, 0u) << "down from the last goes to the first";
    window.press_combo(drive, "Enter");
    frame();
    EXPECT_FALSE(app->home.palette_open);
    ASSERT_TRUE(std::holds_alternative<app::page::Project>(app->page())) << "the first entry is the project";
    EXPECT_EQ(std::get<app::page::Project>(app->page()).id, "trip-1");
    // The flag is forced on while a project page is open, to show that the page decides whether
    // the palette is drawn, not the flag alone.
    app->home.palette_open = true;
    frame();
    EXPECT_EQ(app->a11y().find_label("Search"), nullptr) << "not drawn over the editor";
}

TEST_F(Palette, ANewShapedProjectKeepsTheUsersNextShapeAndEscapeOrTheScrimClose) {
    // Set to a value that differs from the shape chosen below, so a change to the preference would
    // show at the end.
    app->prefs().next_shape = "original";
    const auto* search = app->a11y().find_label("Search projects, templates, actions");
    ASSERT_NE(search, nullptr);
    window.click(drive, search->bounds.center_x(), search->bounds.center_y());
    frame();
    ASSERT_TRUE(app->home.palette_open);
    // The key changes the state at once, so the flag can be read without another frame.
    window.press_combo(drive, "Escape");
    EXPECT_FALSE(app->home.palette_open);

    app->home.open_palette();
    frame();
    window.click(drive, 100, 900);  // the dimmed page beside the box
    EXPECT_FALSE(app->home.palette_open);
    // The page is still the home page, so the click closed the palette without also reaching what
    // lies beneath it.
    EXPECT_TRUE(std::holds_alternative<app::page::Home>(app->page())) << "nothing ran";

    app->home.open_palette();
    frame();
    const auto* row = app->a11y().find_label("New 9:16 project");
    ASSERT_NE(row, nullptr);
    window.click(drive, row->bounds.center_x(), row->bounds.center_y());
    frame();
    ASSERT_NE(app->editor(), nullptr);
    // The chosen shape goes to the new project only; the user's stored next shape stays
    // "original".
    EXPECT_EQ(app->editor()->doc.frame(), "9:16");
    EXPECT_EQ(app->prefs().next_shape, "original");
}
