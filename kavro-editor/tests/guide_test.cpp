// The guide: its search over titles, leads and steps, this system's key names in its steps, and the window that
// lists the topics, shows one and opens other windows from its buttons.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kavro_editor/guide.h"
#include "support/app_on_project.h"

using namespace kavro_editor;

namespace {

std::vector<std::string_view> keys_found(std::string_view query) {
    std::vector<std::string_view> out;
    for (const std::size_t i : guide::found(query)) out.push_back(guide::topics()[i].key);
    return out;
}

}  // namespace

TEST(GuideSearch, TitlesLeadsAndStepsMatchInAnyCaseAndLinksDoNot) {
    ASSERT_EQ(guide::topics().size(), 16u);
    EXPECT_EQ(guide::found("").size(), 16u);
    EXPECT_EQ(guide::found("  \t ").size(), 16u) << "blank is empty";
    EXPECT_EQ(keys_found("CAPTIONS"), (std::vector<std::string_view>{"editor", "captions", "transcript", "export"}));
    EXPECT_EQ(keys_found("zoom"), (std::vector<std::string_view>{"cut", "record"}));
    EXPECT_TRUE(keys_found("keyboard").empty()) << "a link label is not searched";
    EXPECT_TRUE(keys_found("xylophone").empty());
    EXPECT_EQ(keys_found("ctrl+b"), (std::vector<std::string_view>{"cut"})) << "the key names shown are searched";
}

TEST(GuideSearch, StepsUseThisSystemsKeyNames) {
    const std::pair<const char*, const char*> cases[] = {
        {"press {Mod}B (Split)", "press Ctrl+B (Split)"},
        {"{Shift}{Mod}Z redoes", "Shift+Ctrl+Z redoes"},
        {"{Mod}{Shift}2 stops it", "Ctrl+Shift+2 stops it"},
        {"a pinch, or {Mod} and scroll.", "a pinch, or Ctrl and scroll."},
        {"Delete ({Backspace}) removes", "Delete (Backspace) removes"},
        {"drag them in from {Files}.", "drag them in from Files."},
        {"no marks at all, {Mod", "no marks at all, {Mod"},
    };
    for (const auto& [in, out] : cases) {
        SCOPED_TRACE(in);
        EXPECT_EQ(guide::keys_here(in), out);
    }
}

namespace {

using ui::a11y::Role;

struct GuideWindow : support::AppOnProject {
    const ui::a11y::Node* node(std::string_view label, std::optional<Role> role = std::nullopt) {
        return support::last_node(app->a11y(), label, role);
    }
    void click(std::string_view label, std::optional<Role> role = std::nullopt) {
        const auto* n = node(label, role);
        ASSERT_NE(n, nullptr) << "no node " << label;
        window.click(drive, n->bounds.center_x(), n->bounds.center_y());
        frame();
    }
    void search(std::string_view text) {
        click("Search the guide", Role::TextField);
        window.type_text(drive, text);
        frame();
        frame();
    }
    void open() {
        (void)app->run_command("guide", 0);
        frame();
        frame();
    }
};

}  // namespace

TEST_F(GuideWindow, TheSearchNarrowsTheListAndTheShownTopicFollows) {
    open();
    ASSERT_TRUE(app->guide_ui.open);
    EXPECT_NE(node("Home is where every video starts and where your projects wait.", Role::Label), nullptr);
    EXPECT_NE(node("If something is wrong", Role::Button), nullptr) << "every topic listed";
    search("zoom");
    EXPECT_EQ(node("If something is wrong", Role::Button), nullptr);
    EXPECT_NE(node("Record your screen", Role::Button), nullptr);
    EXPECT_NE(node("The timeline is where the video is put together.", Role::Label), nullptr)
        << "the first topic found is shown";
    EXPECT_NE(node("Put the playhead where you want and press Ctrl+B (Split) to cut the clip in two.", Role::Label),
              nullptr);
    click("Record your screen", Role::Button);
    EXPECT_NE(node("Start recording. Ctrl+Shift+2 stops it any time.", Role::Label), nullptr);

    search("xylophone");
    EXPECT_NE(node("Nothing found", Role::Label), nullptr);
    EXPECT_NE(node("Record your screen", Role::Label), nullptr) << "the topic stays";
    // The first Escape leaves the search field, the next closes the guide.
    click("Record your screen", Role::Label);

    window.press_combo(drive, "Escape");
    frame();
    EXPECT_FALSE(app->guide_ui.open);
    EXPECT_EQ(app->guide_ui.search, "xylophone") << "the search is kept for the next opening";
}

TEST_F(GuideWindow, ALinkClosesTheGuideAndOpensItsWindow) {
    open();
    click("If something is wrong", Role::Button);
    click("Check this computer", Role::Button);
    EXPECT_FALSE(app->guide_ui.open);
    EXPECT_TRUE(app->env_check.shown());

    app->env_check = {};
    open();
    click("What\u2019s new", Role::Button);
    EXPECT_FALSE(app->guide_ui.open);
    EXPECT_EQ(app->update_ui.open, std::optional<updates::ui::NotesView>(updates::ui::AllNotes{}));
}

TEST_F(GuideWindow, TheCloseButtonAndAClickOutsideCloseIt) {
    open();
    click("Close the guide", Role::Button);
    EXPECT_FALSE(app->guide_ui.open);
    open();
    window.click(drive, 720, 915);
    frame();
    EXPECT_FALSE(app->guide_ui.open);
}
