// Counted messages, effect names and the keys of the edit commands.
#include <gtest/gtest.h>

#include "kavro_editor/editor/actions.h"
#include "kavro_editor/editor/effects.h"
#include "kavro_editor/editor/keymap.h"

namespace edit_words_test {

using namespace kavro_editor::editor;

// The count alone picks the form: 1 takes the singular, while 0, 2 and 12000 take the plural.
TEST(EditWords, PluralFillsTheCountIntoTheRightForm) {
    EXPECT_EQ(actions::plural(1, "Deleted {count} clip", "Deleted {count} clips"), "Deleted 1 clip");
    EXPECT_EQ(actions::plural(0, "Deleted {count} clip", "Deleted {count} clips"), "Deleted 0 clips");
    // Both {count} marks in the chosen form are filled, and the number is written without a
    // thousands separator.
    EXPECT_EQ(actions::plural(12000, "{count} clip", "{count} clips, {count} in all"), "12000 clips, 12000 in all");
    EXPECT_EQ(actions::plural(2, "One", "Several"), "Several");
}

// A prefix up to the colon is dropped, hyphens part the words and each word gets a capital:
// "dl:neon-edge-glow" gives "Neon Edge Glow". An id with no word left gives "the effect". Capitals
// go beyond ASCII, so one letter can become two, as ß does.
TEST(EditWords, EffectNamesAreMadeOfTheWordsOfTheirId) {
    const struct {
        const char* id;
        const char* name;
    } cases[] = {
        {"warm-glow", "Warm Glow"},
        {"qm:film-burn", "Film Burn"},
        {"dl:neon-edge-glow", "Neon Edge Glow"},
        {"blur", "Blur"},
        {"--", "the effect"},
        {"", "the effect"},
        {"dl:", "the effect"},
        {"élan-vital", "Élan Vital"},
        {"ßeta", "SSeta"},
        {"a--b", "A B"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(effects::effect_name(c.id), c.name) << c.id;
    }
}

TEST(KeyBindings, TheEditCommandsHaveTheirDefaultKeys) {
    EXPECT_EQ(keymap::Keymap{}.action_for("Mod+KeyZ"), "undo");
    EXPECT_EQ(keymap::Keymap{}.action_for("Mod+Shift+KeyZ"), "redo");
    EXPECT_EQ(keymap::Keymap{}.action_for("Mod+KeyB"), "split");
    EXPECT_EQ(keymap::Keymap{}.action_for("Mod+Shift+KeyB"), "splitAll");
    EXPECT_EQ(keymap::Keymap{}.action_for("KeyB"), "bladeTool");
    EXPECT_EQ(keymap::Keymap{}.action_for("KeyA"), "selectTool");
    // A chord without a binding gives an empty result and does not fall back to the plain key's
    // command.
    EXPECT_FALSE(keymap::Keymap{}.action_for("Shift+KeyB"));
    // Key names are matched with their case.
    EXPECT_FALSE(keymap::Keymap{}.action_for("keyb"));
}

}  // namespace edit_words_test
