// The keyboard shortcuts window through real frames: opened from the editor's top bar, every action by group with
// its keys read from the accessibility tree, the keys of the keymap in force, closing, and key dispatch kept off
// while it shows.
#include <gtest/gtest.h>

#include "kavro_editor/account/settings_sheet.h"
#include "kavro_editor/app/app.h"
#include "kavro_editor/editor/keymap.h"
#include "kavro_editor/editor/keys.h"
#include "kavro_editor/editor/shortcuts.h"
#include "kavro_editor/editor/state.h"
#include "support/app_on_project.h"

namespace shortcuts_gui_test {

using namespace kavro_editor;
using namespace kavro_editor::editor;
namespace keys = kavro_editor::editor::keys;
using kavro_editor::ui::a11y::Node;
using kavro_editor::ui::a11y::Role;

namespace {

struct ShortcutsGui : support::AppOnProject {
    EditorState* state = nullptr;

    void SetUp() override {
        keymap::set_current(keymap::Keymap{});
        support::AppOnProject::SetUp();
        app->open("trip-1");
        frame();
        frame();
        state = app->editor();
        ASSERT_NE(state, nullptr);
    }
    void TearDown() override {
        keymap::set_current(keymap::Keymap{});
        support::AppOnProject::TearDown();
    }
    const Node* node(std::string_view label, std::optional<Role> role = std::nullopt) {
        return support::last_node(app->a11y(), label, role);
    }
    void click(const Node* n) {
        ASSERT_NE(n, nullptr);
        window.click(drive, n->bounds.center_x(), n->bounds.center_y());
    }
    void open_from_top_bar() {
        frame();  // the tree of a frame without the window
        click(node("Keyboard shortcuts", Role::Button));
        frame();
        ASSERT_TRUE(state->shortcuts_open);
    }
    /// The key chip shown on the row of an action: the label node that lies on the same line, right of it.
    std::optional<std::string> keys_on_row(std::string_view label) {
        // Only the card's own parts, recorded after the card (the widest part of its name): the editor under it
        // lays its rows out by its own content (a deep project folder takes more lines), and one of them may share
        // the row's height.
        const auto& nodes = app->a11y().nodes();
        std::size_t card = nodes.size();
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            if (nodes[i].label == "Keyboard shortcuts" &&
                (card == nodes.size() || nodes[i].bounds.width() > nodes[card].bounds.width())) {
                card = i;
            }
        }
        const Node* row = nullptr;
        for (std::size_t i = card; i < nodes.size() && row == nullptr; ++i) {
            if (nodes[i].label == label) row = &nodes[i];
        }
        if (row == nullptr) {
            return std::nullopt;
        }
        const Node* best = nullptr;
        for (std::size_t i = card; i < nodes.size(); ++i) {
            const Node& n = nodes[i];
            if (n.role == Role::Label && n.bounds.min_x > row->bounds.max_x &&
                std::abs(n.bounds.center_y() - row->bounds.center_y()) < 4 &&
                n.bounds.min_x - row->bounds.max_x < 360 && (best == nullptr || n.bounds.min_x < best->bounds.min_x)) {
                best = &n;
            }
        }
        return best ? std::optional<std::string>(best->label) : std::nullopt;
    }
};

}  // namespace

TEST(Shortcuts, KeyTextsCardSizeAndTheMasonryOfTheGroups) {
    auto map = keymap::Keymap{};
    map.set_key("loop", std::nullopt);
    EXPECT_EQ(shortcuts::key_text(map, "loop"), "No key");
    EXPECT_EQ(shortcuts::key_text(map, "delete"),
              keymap::combo_label("Backspace") + "  " + keymap::combo_label("Delete"));
    EXPECT_EQ(shortcuts::key_text(map, "split"), "Ctrl+B");

    struct Size {
        ui::Rect screen;
        float w;
        float h;
    };
    for (const Size& c :
         {Size{{0, 0, 1600, 1000}, 720, 600}, Size{{0, 0, 700, 500}, 660, 460}, Size{{100, 50, 860, 690}, 720, 600}}) {
        const ui::Rect card = shortcuts::card_rect(c.screen);
        EXPECT_FLOAT_EQ(card.width(), c.w);
        EXPECT_FLOAT_EQ(card.height(), c.h);
        EXPECT_FLOAT_EQ(card.center_x(), c.screen.center_x());
        EXPECT_FLOAT_EQ(card.center_y(), c.screen.center_y());
    }

    // The table's groups of 15, 36, 10, 9, 9, 6 and 9 rows fill the columns by height, not alternately: the long
    // second group fills the right column while the left takes the next two; the fifth goes right, the rest left.
    std::array<std::size_t, 7> counts{};
    for (const auto& def : keymap::table()) {
        ++counts[def.group];
    }
    EXPECT_EQ(counts, (std::array<std::size_t, 7>{15, 36, 10, 9, 9, 6, 9}));
    const auto laid = shortcuts::masonry(counts);
    std::vector<int> columns;
    for (const auto& g : laid.groups) {
        columns.push_back(g.column);
    }
    EXPECT_EQ(columns, (std::vector<int>{0, 1, 0, 0, 1, 0, 0}));
    EXPECT_FLOAT_EQ(laid.groups[0].top, 6);
    EXPECT_FLOAT_EQ(laid.groups[2].top, 6 + 24 + 21 * 15 + 10);
    EXPECT_FLOAT_EQ(laid.groups[4].top, 6 + 24 + 21 * 36 + 10);
    EXPECT_FLOAT_EQ(laid.bottom, 6 + (24 + 10) * 5 + 21 * (15 + 10 + 9 + 6 + 9));
}

TEST_F(ShortcutsGui, ListsEveryActionByGroupWithTheKeysInForce) {
    auto map = keymap::Keymap{};
    map.set_key("loop", std::nullopt);
    map.set_key("split", std::string("KeyU"));
    keymap::set_current(map);
    open_from_top_bar();

    EXPECT_NE(node("Keyboard shortcuts", Role::Label), nullptr);
    for (const auto title : keymap::GROUP_TITLES) {
        EXPECT_NE(node(title), nullptr) << title;
    }
    struct Row {
        std::string_view label;
        std::string keys;
    };
    for (const Row& r : {Row{"Play / pause", "Space"}, Row{"Loop", "No key"}, Row{"Split at the playhead", "U"},
                         Row{"Redo", "Shift+Ctrl+Z"},
                         Row{"Delete", keymap::combo_label("Backspace") + "  " + keymap::combo_label("Delete")}}) {
        EXPECT_EQ(keys_on_row(r.label), r.keys) << r.label;
    }
    // Every action of the table has its row (some lie below the scrolled part, their labels are still recorded).
    for (const auto& def : keymap::table()) {
        EXPECT_NE(node(def.label), nullptr) << def.id;
    }
}

TEST_F(ShortcutsGui, ClosesAndKeepsTheKeysFromTheEditorWhileItShows) {
    open_from_top_bar();
    // Keys do not run editor commands while the window shows.
    const bool axis = state->editing.preview_axis;
    window.press_combo(drive, "KeyS");
    EXPECT_EQ(state->editing.preview_axis, axis);
    EXPECT_TRUE(state->shortcuts_open);

    // Escape closes it and reaches no command.
    const Pick pick = state->editing.pick;
    window.press_combo(drive, "Escape");
    EXPECT_FALSE(state->shortcuts_open);
    EXPECT_EQ(state->editing.pick, pick);

    // The close button, a click beside the card; a click on the card keeps it.
    open_from_top_bar();
    click(node("Keyboard shortcuts", Role::Label));
    EXPECT_TRUE(state->shortcuts_open);
    click(node("Close", Role::Button));
    EXPECT_FALSE(state->shortcuts_open);
    open_from_top_bar();
    window.click(drive, 6, 900);
    EXPECT_FALSE(state->shortcuts_open);

    // "Change shortcuts" closes it too and hands over to where keys are changed.
    open_from_top_bar();
    click(node("Change shortcuts", Role::Button));
    EXPECT_FALSE(state->shortcuts_open);
}

// "Change shortcuts" opens the settings sheet on its Shortcuts page: a key box records the next key, which becomes
// the action's key in force and in the preferences; a key the system keeps is refused with a note; a key used
// twice turns both boxes red with the "Also used by" line.
TEST_F(ShortcutsGui, ChangeShortcutsRecordsANewKeyAndKeepsItInThePreferences) {
    open_from_top_bar();
    click(node("Change shortcuts", Role::Button));
    frame();
    ASSERT_EQ(app->settings_sheet().page(), std::optional<int>(account::SHORTCUTS_PAGE));
    EXPECT_NE(node("Click a key, then press the new one. A key used twice turns red."), nullptr);

    // Keys go to the recording, not to the editor.
    click(node("Change the key for Play / pause", Role::Button));
    frame();
    EXPECT_EQ(app->settings_sheet().keys.recording, std::optional<std::string>("playPause"));
    EXPECT_NE(node("Press keys\u2026"), nullptr);
    window.press_combo(drive, "Mod+KeyQ");
    frame();
    EXPECT_NE(node("Ctrl+Q is kept by the system or the app"), nullptr);
    EXPECT_EQ(keymap::current().keys_of("playPause"), std::vector<std::string>{"Space"});

    click(node("Change the key for Play / pause", Role::Button));
    window.press_combo(drive, "KeyK");
    frame();
    EXPECT_FALSE(state->playing);
    EXPECT_EQ(keymap::current().keys_of("playPause"), std::vector<std::string>{"KeyK"});
    EXPECT_NE(app->prefs().kept.find("\"playPause\":[\"KeyK\"]"), std::string::npos);
    // K is also the stop key: both boxes show the clash.
    EXPECT_NE(node("Also used by: Stop \u2014 the newest choice runs"), nullptr);
    EXPECT_NE(node("Also used by: Play / pause \u2014 the newest choice runs"), nullptr);
    EXPECT_NE(node("Reset", Role::Button), nullptr);

    // Closed, the new key plays; the window lists it.
    window.press_combo(drive, "Escape");
    frame();
    EXPECT_FALSE(app->settings_sheet().page());
    window.press_combo(drive, "KeyK");
    EXPECT_TRUE(state->playing);
    (void)keys::run(state->key_parts(), "playPause");
    open_from_top_bar();
    EXPECT_EQ(keys_on_row("Play / pause"), "K");
}

}  // namespace shortcuts_gui_test
