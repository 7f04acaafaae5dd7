// The menus drawn inside the window: the native menus' rows on this desktop, opened by their titles, each row a
// command of the one table, and the window's standard keys.
#include <gtest/gtest.h>

#include "kavro_editor/mac_menu.h"
#include "kavro_editor/menu_bar.h"
#include "support/app_on_project.h"

using namespace kavro_editor;

namespace {

// Flattens each row into one string so a whole menu can be compared at once: a rule above becomes
// a leading dash and a key goes in brackets, so Quit with a rule and Ctrl+Q reads "— Quit
// [Ctrl+Q]".
std::vector<std::string> labels(const std::vector<menu_bar::Row>& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) {
        // The parentheses matter: + binds tighter than ?:, so without them a row with a rule above
        // would lose its label and key.
        out.push_back((r.rule_above ? "— " : "") + r.label + (r.key.empty() ? "" : " [" + r.key + "]"));
    }
    return out;
}

struct InWindowMenus : support::AppOnProject {
    void SetUp() override {
        // The base fixture goes first because app is used straight after it; the closing frame
        // draws the bar before a test looks for its titles.
        support::AppOnProject::SetUp();
        app->show_menu_bar();
        frame();
    }
    void click(std::string_view label) {
        // The node is looked up afresh for each click and not used after frame(), since the
        // accessibility record is drawn again every frame.
        const auto* n = support::last_node(app->a11y(), label);
        ASSERT_NE(n, nullptr) << "no node " << label;
        window.click(drive, n->bounds.center_x(), n->bounds.center_y());
        frame();
    }
};

}  // namespace

TEST(MenuBarRows, EachMenuOnThisDesktopWithItsKeys) {
    const auto menus = mac_menu::menus();
    const auto find = [&](std::string_view title) {
        for (const auto& m : menus) {
            if (m.title == title) {
                return m;
            }
        }
        ADD_FAILURE() << "no menu " << title;
        // ADD_FAILURE does not stop the test, so the lambda still has to return a menu; this needs
        // a list with at least one.
        return menus.front();
    };
    // Written in the form labels() produces. The vectors are compared whole, so order, dividers
    // and keys all count.
    const std::pair<std::string_view, std::vector<std::string>> cases[] = {
        {"Kavro", {"About Kavro", "— Settings\u2026", "— Hide [Ctrl+H]", "— Quit [Ctrl+Q]"}},
        {"File", {"New project", "Import\u2026", "Export\u2026 [Ctrl+E]", "— Back to Home"}},
        {"Window", {"Minimize [Ctrl+M]", "Enter Full Screen [F11]"}},
        {"Help",
         {"Kavro Guide", "— Keyboard shortcuts", "What\u2019s new", "Check this computer", "— Send feedback\u2026"}},
    };
    for (const auto& [title, want] : cases) {
        SCOPED_TRACE(title);
        EXPECT_EQ(labels(menu_bar::rows_of(find(title), false)), want);
    }
    const auto window = menu_bar::rows_of(find("Window"), true);
    // An ASSERT, because the next lines read index 1.
    ASSERT_EQ(window.size(), 2u);
    EXPECT_EQ(window[1].label, "Leave Full Screen");
    // The flag changes the label from Enter to Leave, while the id stays the same.
    EXPECT_EQ(window[1].id, "fullScreen");
    for (const auto& m : menus) {
        for (const auto& r : menu_bar::rows_of(m, false)) {
            EXPECT_FALSE(r.id.empty()) << m.title << " › " << r.label << " runs a command";
        }
    }
}

TEST_F(InWindowMenus, TheStripPushesThePagesDownAndEveryRowIsACommandOfTheTable) {
    open_trip();
    const auto* title = support::last_node(app->a11y(), "Help");
    ASSERT_NE(title, nullptr);
    // Leaves less than one unit of slack below the strip's height.
    EXPECT_LT(title->bounds.max_y, menu_bar::HEIGHT + 1);
    const auto* back = support::last_node(app->a11y(), "Projects");
    ASSERT_NE(back, nullptr) << "the editor's way back";
    EXPECT_GE(back->bounds.min_y, menu_bar::HEIGHT) << "the editor starts below the strip";
    for (const auto& m : mac_menu::menus()) {
        for (const auto& r : menu_bar::rows_of(m, false)) {
            SCOPED_TRACE(r.id);
            EXPECT_NE(app->commands().find(r.id), nullptr);
        }
    }
}

TEST_F(InWindowMenus, ATitleOpensItsRowsAndARowRunsItsCommand) {
    click("Help");
    ASSERT_NE(support::last_node(app->a11y(), "What\u2019s new"), nullptr) << "the Help menu is open";
    click("What\u2019s new");
    frame();
    // Comparing the whole optional also fails when nothing was opened.
    EXPECT_EQ(app->update_ui.open, std::optional<updates::ui::NotesView>(updates::ui::AllNotes{}));
    app->update_ui.open.reset();
    frame();

    // With a menu open, pointing at another title opens that one; a click on the open title closes it.
    click("File");
    // This row stands for the File menu and "Check this computer" for Help: the titles stay drawn
    // either way, so they cannot show which menu is open.
    ASSERT_NE(support::last_node(app->a11y(), "Back to Home"), nullptr);
    const auto* help = support::last_node(app->a11y(), "Help");
    ASSERT_NE(help, nullptr);
    window.move_pointer(help->bounds.center_x(), help->bounds.center_y());
    frame();
    frame();
    EXPECT_EQ(support::last_node(app->a11y(), "Back to Home"), nullptr);
    EXPECT_NE(support::last_node(app->a11y(), "Check this computer"), nullptr);
    // Help was opened by pointing, so this first click on it closes it.
    click("Help");
    frame();
    EXPECT_EQ(support::last_node(app->a11y(), "Check this computer"), nullptr) << "the open title's click closed it";

    // Escape closes an open menu without running anything.
    click("File");
    // Without this check, the absence tested after Escape would also pass for a menu that never
    // opened.
    ASSERT_NE(support::last_node(app->a11y(), "Back to Home"), nullptr);
    window.press_combo(drive, "Escape");
    frame();
    EXPECT_EQ(support::last_node(app->a11y(), "Back to Home"), nullptr);
}

TEST_F(InWindowMenus, TheWindowsKeysQuitMinimiseAndFillTheScreen) {
    window.press_combo(drive, "Mod+KeyM");
    EXPECT_EQ(window.minimised, 1);
    window.press_combo(drive, "F11");
    // An empty optional would fail here and below, so each F11 press must have set a state.
    EXPECT_EQ(window.full_screen(), std::optional<bool>(true));
    window.press_combo(drive, "F11");
    EXPECT_EQ(window.full_screen(), std::optional<bool>(false));
    open_trip();
    window.press_combo(drive, "Mod+KeyQ");
    frame();
    EXPECT_TRUE(window.closed) << "Ctrl+Q quits as Quit does";
    EXPECT_EQ(app->editor(), nullptr) << "the project was left as going home leaves it";
}
