// Interface text with emoji: runs of plain text and whole emoji, the emoji drawn as pictures beside the words.
#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>

#include "detail/fonts.h"
#include "detail/interact.h"
#include "detail/stand_ins.h"
#include "harness.h"
#include "kavro_editor/editor/emoji_text.h"
#include "kavro_editor/emoji.h"
#include "kavro_editor/widgets.h"
#include "kavro_text/emoji.h"

using namespace kavro_editor;
namespace et = kavro_editor::widgets::emoji;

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

// Every single-line text of the kit draws its emoji as pictures once the application gave the painter: a label's
// width holds each picture, a cut with "…" never splits an emoji, and each picture is made once.
TEST(EmojiText, AnEmojiIsDrawnAsAPictureBesideTheWords) {
    if (!kavro_text::emoji::face()) GTEST_SKIP() << "no colour emoji face on this computer";
    editor::emoji_text::install();
    kavro_os::window::Headless window{800, 600};
    harness::Scene scene{window};
    const std::string label = "Added \U0001F600 on Overlay 1";
    const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467\U0001F468\u200D\U0001F469";
    const auto font = fonts::sf(590, 12.5f);
    float width = 0;
    float plain = 0;
    float measured = 0;
    float one = 0;
    scene.draw = [&](const ui::Ui& ui) {
        width = widgets::text(ui, widgets::LEFT_CENTER, label, font, ui::WHITE, 10, 50, 0).width;
        plain = widgets::text(ui, widgets::LEFT_CENTER, "Added  on Overlay 1", font, ui::WHITE, 10, 100, 0).width;
        measured = widgets::text_width(ui, label, font);
        one = widgets::text_width(ui, "\U0001F468\u200D\U0001F469\u200D\U0001F467", font);
    };
    scene.step();
    scene.step();
    EXPECT_NE(scene.gui.a11y().find_label(label), nullptr) << "the whole text is readable";
    const auto made = std::count_if(window.texture_names.begin(), window.texture_names.end(),
                                    [](const std::string& n) { return n.starts_with("emoji-\U0001F600-"); });
    EXPECT_EQ(made, 1) << "the emoji's picture is made once and kept";
    EXPECT_NEAR(width - plain, et::side(font), 0.5) << "the picture takes its room between the words";
    EXPECT_FLOAT_EQ(measured, width) << "measuring and drawing agree";
    EXPECT_FLOAT_EQ(one, et::side(font)) << "a joined family is one picture";

    // Cut to the room of one emoji and the ellipsis: the first family stays whole, the second goes.
    const float room = et::side(font) + widgets::text_width_ctx(scene.gui, "\u2026", font) + 1;
    const widgets::Laid laid = widgets::layout(widgets::job(family, font, ui::WHITE, room, 0));
    EXPECT_EQ(laid.shown, "\U0001F468\u200D\U0001F469\u200D\U0001F467\u2026");
}

// A wrapped paragraph draws its emoji as pictures too: lines break at spaces and never inside an emoji, the size
// it gives holds every line, and the picture is made once.
TEST(EmojiText, AWrappedParagraphBreaksAroundItsEmojiAndDrawsThem) {
    if (!kavro_text::emoji::face()) GTEST_SKIP() << "no colour emoji face on this computer";
    editor::emoji_text::install();
    kavro_os::window::Headless window{800, 600};
    harness::Scene scene{window};
    const auto font = fonts::sf(400, 13);
    const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";
    const std::string text = "Your trip " + family + " to the sea \U0001F30A was saved\nNext line";
    const float side = et::side(font);
    float height = 0;
    scene.draw = [&](const ui::Ui& ui) { height = widgets::paragraph(ui, text, font, ui::WHITE, 10, 10, 90); };
    scene.step();
    scene.step();
    const auto lines = widgets::detail::wrap_lines(font, text, 90);
    ASSERT_GE(lines.size(), 4u) << "90 points hold a few words a line";
    std::string joined;
    for (const std::string_view line : lines) {
        EXPECT_FALSE(line.starts_with(" ")) << line;
        EXPECT_LE(widgets::detail::measure(font, line, 0), 90.0f) << line;
        // The family is one picture: a line holds all of it or none of it.
        const bool some = line.find("\U0001F468") != std::string_view::npos;
        EXPECT_EQ(some, line.find(family) != std::string_view::npos) << line;
        joined += std::string(line) + "|";
    }
    EXPECT_NE(joined.find("Next line|"), std::string::npos) << "the newline breaks: " << joined;
    EXPECT_FLOAT_EQ(height, font.size * static_cast<float>(lines.size()));
    EXPECT_EQ(widgets::wrapped_size(font, text, 90).second, height);
    EXPECT_LE(widgets::wrapped_size(font, text, 90).first, 90.0f);
    EXPECT_GT(widgets::wrapped_size(font, text, 2000).first, 90.0f) << "wide enough, the first line is long";
    EXPECT_EQ(widgets::detail::wrap_lines(font, text, 2000).size(), 2u);
    const auto made = std::count_if(window.texture_names.begin(), window.texture_names.end(),
                                    [](const std::string& n) { return n.starts_with("emoji-\U0001F30A-"); });
    EXPECT_EQ(made, 1) << "the wave is drawn as a picture";
    // A word wider than the line is cut between characters, one emoji at least per line.
    const std::string three = family + family + family;
    for (const std::string_view line : widgets::detail::wrap_lines(font, three, side * 1.5f)) {
        EXPECT_EQ(line, family);
    }
}

// A name field not being edited shows its emoji as pictures; taking the focus and leaving keeps the emoji.
TEST(EmojiText, ANameFieldShowsItsEmojiAndKeepsThemThroughAnEdit) {
    if (!kavro_text::emoji::face()) GTEST_SKIP() << "no colour emoji face on this computer";
    editor::emoji_text::install();
    kavro_os::window::Headless window{800, 600};
    harness::Scene scene{window};
    std::string name = "Trip \U0001F30A";
    bool focus = false;
    scene.draw = [&](const ui::Ui& ui) {
        (void)widgets::text_edit(ui, {20, 20, 300, 48}, 0xE3010, name, fonts::sf(500, 13), ui::WHITE, "Name", focus);
    };
    scene.step();
    scene.step();
    const auto pictures = [&] {
        return std::count_if(window.texture_names.begin(), window.texture_names.end(),
                             [](const std::string& n) { return n.starts_with("emoji-\U0001F30A-"); });
    };
    EXPECT_EQ(pictures(), 1) << "the field's emoji is drawn as a picture";
    // Pictures drawn in the last frame: draw commands of any texture but the font atlas's.
    const auto drawn_pictures = [] {
        int n = 0;
        const ImDrawData* data = ImGui::GetDrawData();
        for (int l = 0; data != nullptr && l < data->CmdListsCount; ++l) {
            for (const ImDrawCmd& cmd : data->CmdLists[l]->CmdBuffer) {
                if (cmd.ElemCount > 0 && cmd.GetTexID() != ImGui::GetIO().Fonts->TexID) ++n;
            }
        }
        return n;
    };
    EXPECT_GE(drawn_pictures(), 1);
    focus = true;
    for (int i = 0; i < 3; ++i) scene.step();
    EXPECT_EQ(name, "Trip \U0001F30A") << "the toolkit's 16-bit copy does not replace the emoji";
    EXPECT_GE(drawn_pictures(), 1) << "while the field is edited its emoji is still a picture, not a missing glyph";

    // An emoji typed while editing is kept (not the toolkit's U+FFFD) and drawn as a picture too; the focus
    // selected the whole text, so the caret goes to its end first.
    window.press_combo(scene, "End");
    window.type_text(scene, " \U0001F600");
    scene.step();
    EXPECT_EQ(name, "Trip \U0001F30A \U0001F600");
    EXPECT_GE(drawn_pictures(), 2);
    window.press_key(scene, kavro_os::window::Headless::Key::Backspace);
    scene.step();
    EXPECT_EQ(name, "Trip \U0001F30A ") << "Backspace takes the whole emoji";
    focus = false;
    window.press_key(scene, kavro_os::window::Headless::Key::Enter);
    scene.step();
    EXPECT_EQ(name, "Trip \U0001F30A ");
}

// The interface fonts make room for the fields' stand-ins: blank glyphs as wide as an emoji's picture, and the
// joiners inside an emoji take none, so an edited field never shows the missing glyph's box for them.
TEST(EmojiText, TheFontsHoldBlankRoomForTheFieldsEmoji) {
    kavro_os::window::Headless window{400, 300};
    harness::Scene scene{window};
    scene.draw = [](const ui::Ui&) {};
    scene.step();
    scene.step();
    for (const auto& font : {fonts::sf(400, 13), fonts::jk(700, 20)}) {
        ImFont* f = fonts::detail::font_for(font);
        ASSERT_NE(f, nullptr);
        const ImFontGlyph* room = f->FindGlyphNoFallback(static_cast<ImWchar>(widgets::detail::LAST_STAND_IN));
        ASSERT_NE(room, nullptr);
        EXPECT_FLOAT_EQ(room->AdvanceX, widgets::detail::STAND_IN_ROOM * f->FontSize);
        EXPECT_NE(f->FindGlyphNoFallback(
                      static_cast<ImWchar>(widgets::detail::LAST_STAND_IN - widgets::detail::ROOMY_STAND_INS + 1)),
                  nullptr);
        const ImFontGlyph* joiner = f->FindGlyphNoFallback(static_cast<ImWchar>(0x200D));
        ASSERT_NE(joiner, nullptr);
        EXPECT_EQ(joiner->AdvanceX, 0.0f);
    }
}

}  // namespace
