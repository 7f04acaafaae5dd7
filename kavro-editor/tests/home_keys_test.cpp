// The home keys: closing the innermost open thing, a new project, and renaming, duplicating or trashing the project
// under the pointer or the selection.
#include <gtest/gtest.h>

#include "editor_fixture.h"
#include "kavro_editor/app/app.h"
#include "kavro_editor/editor/state.h"
#include "kavro_editor/home_keys.h"
#include "support/app_on_project.h"

using namespace kavro_editor;

namespace {

struct HomeKeys : support::AppOnProject {
    void keys(std::initializer_list<std::string> pressed) {
        const std::vector<std::string> list(pressed);
        keys::handle(*app, list);
    }
};

}  // namespace

TEST_F(HomeKeys, EscapeClosesTheInnermostOpenThingFirst) {
    app->open_trash(true);
    app->home.home_menu = app::menu::Card{"trip-1", 10, 10};
    app->home.open_palette();
    keys({"Escape"});
    EXPECT_FALSE(app->home.palette_open);
    EXPECT_TRUE(app->home.home_menu.has_value());
    keys({"Shift+Escape"});
    EXPECT_FALSE(app->home.home_menu.has_value()) << "with any modifiers";
    EXPECT_TRUE(app->trash_open());
    keys({"Escape"});
    EXPECT_FALSE(app->trash_open());
    keys({"Mod+KeyK"});
    EXPECT_TRUE(app->home.palette_open);
    keys({"Mod+KeyK"});
    EXPECT_FALSE(app->home.palette_open) << "the key shows and hides the palette";
}

TEST_F(HomeKeys, TheTargetIsTheCardMenusProjectElseTheHoveredOne) {
    keys({"F2"});
    EXPECT_FALSE(app->home.renaming.has_value()) << "nothing under the pointer: nothing to rename";
    app->home.hovered = "trip-1";
    keys({"F2"});
    ASSERT_TRUE(app->home.renaming.has_value());
    EXPECT_EQ(*app->home.renaming, (app::Renaming{"trip-1", "Trip"}));

    app->home.renaming.reset();
    app->home.hovered = "nobody-2";
    app->home.home_menu = app::menu::Card{"trip-1", 10, 10};
    keys({"Mod+KeyD"});
    EXPECT_FALSE(app->home.home_menu.has_value());
    frame();
    frame();  // the home lists are read again on a job when the copy is made
    EXPECT_EQ(app->home_projects().size(), 2u) << "the menu's project was duplicated";
}

TEST_F(HomeKeys, DeleteAsksOnceForTheSelectionAndNIsForTheHomePageOnly) {
    editor_fixture::write_project(projects, "two-2", editor_fixture::small_project("two-2", "Two"));
    app->refresh();
    app->home.picked = {"trip-1", "two-2"};
    app->home.hovered = "other-3";
    keys({"Backspace"});
    ASSERT_TRUE(app->home.confirm.has_value());
    EXPECT_EQ(std::get<app::confirm::Trash>(*app->home.confirm).ids, (std::vector<std::string>{"trip-1", "two-2"}));
    keys({"Mod+KeyN"});
    EXPECT_EQ(app->editor(), nullptr) << "nothing but Escape while a confirmation waits";
    app->home.confirm.reset();
    app->home.picked.clear();
    app->home.hovered.reset();
    keys({"Delete"});
    EXPECT_FALSE(app->home.confirm.has_value()) << "nothing picked, nothing under the pointer";

    app->go(app::page::Templates{});
    keys({"Mod+KeyN"});
    EXPECT_EQ(app->editor(), nullptr);
    app->go(app::page::Home{});
    keys({"Mod+KeyN"});
    frame();
    EXPECT_NE(app->editor(), nullptr) << "a new empty project opens";
}
