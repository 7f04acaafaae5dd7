// Interface text with emoji: runs of plain text and whole emoji, the emoji drawn as pictures beside the words.
#include <gtest/gtest.h>

#include <algorithm>

#include "harness.h"
#include "kavro_editor/editor/emoji_text.h"
#include "kavro_text/emoji.h"

using namespace kavro_editor;
namespace et = kavro_editor::editor::emoji_text;

namespace {

TEST(EmojiText, TextIsCutIntoPlainRunsAndWholeEmoji) {
    const struct {
        const char* text;
        std::vector<et::Run> runs;
    } cases[] = {
        {"Added \U0001F600 on Overlay 1", {{"Added ", false}, {"\U0001F600", true}, {" on Overlay 1", false}}},
        // A skin tone and a variation selector stay with their emoji; a joined family is one emoji.
        {"\U0001F44D\U0001F3FD\u2764\uFE0F", {{"\U0001F44D\U0001F3FD", true}, {"\u2764\uFE0F", false}}},
        {"\U0001F468\u200D\U0001F469\u200D\U0001F467!",
         {{"\U0001F468\u200D\U0001F469\u200D\U0001F467", true}, {"!", false}}},
        // A flag is two regional indicators; two flags are two emoji.
        {"\U0001F1EB\U0001F1F7\U0001F1EF\U0001F1F5", {{"\U0001F1EB\U0001F1F7", true}, {"\U0001F1EF\U0001F1F5", true}}},
        {"\u2713 Apply to all", {{"\u2713 Apply to all", false}}},
        {"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(et::runs(c.text), c.runs);
        EXPECT_EQ(et::needs_pictures(c.text),
                  std::any_of(c.runs.begin(), c.runs.end(), [](const et::Run& r) { return r.emoji; }));
    }
}

TEST(EmojiText, AnEmojiIsDrawnAsAPictureBesideTheWords) {
    if (!kavro_text::emoji::face()) GTEST_SKIP() << "no colour emoji face on this computer";
    kavro_os::window::Headless window{800, 600};
    harness::Scene scene{window};
    const std::string label = "Added \U0001F600 on Overlay 1";
    float width = 0;
    float plain = 0;
    scene.draw = [&](const ui::Ui& ui) {
        width = et::paint(ui, label, fonts::sf(590, 12.5f), ui::WHITE, 10, 50, 0);
        plain = et::paint(ui, "Added  on Overlay 1", fonts::sf(590, 12.5f), ui::WHITE, 10, 100, 0);
    };
    scene.step();
    scene.step();
    EXPECT_NE(scene.gui.a11y().find_label(label), nullptr) << "the whole text is readable";
    const auto made = std::count_if(window.texture_names.begin(), window.texture_names.end(),
                                    [](const std::string& n) { return n.starts_with("emoji-\U0001F600-"); });
    EXPECT_EQ(made, 1) << "the emoji's picture is made once and kept";
    EXPECT_GT(width, plain + 10) << "the picture takes room between the words";
}

}  // namespace
