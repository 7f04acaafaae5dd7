// Saving a title's style under a name: the name as kept, what can be saved, and the newest-first list of at most
// fifty.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kavro_core/json.h"
#include "kavro_editor/editor/text/panel.h"
#include "kavro_editor/editor/text/styles.h"

namespace text_styles_test {
namespace {

namespace json = kavro_core::json;
namespace text = kavro_editor::editor::text;

// Carries a text and a font size on purpose: the last test checks that neither reaches the saved
// style.
const json::Value TITLE = *json::parse(
    R"({"text":"Hi","typography":{"fontFamily":"A","fontSize":96,"fontWeight":700},"look":{"fill":"red"}})");

// Keeps the order of the saved list, so front() is the newest name and back() the oldest.
std::vector<std::string> names(const kavro_editor::editor::TextUi& ui) {
    std::vector<std::string> out;
    for (const auto& s : text::saved_styles(ui)) out.push_back(s.name);
    return out;
}

TEST(TextStyles, ANameIsTrimmedAndCutOrNumberedAfterTheSavedOnes) {
    struct Case {
        const char* what;
        std::string typed;
        std::string kept;
    };
    const Case cases[] = {
        {"trimmed", "  Sale red \t", "Sale red"},
        {"only spaces with three saved", "   ", "Text 4"},
        {"sixty letters cut to forty", std::string(60, 'a'), std::string(40, 'a')},
        {"multi-byte letters counted as letters",
         [] {
             // In UTF-8 this letter takes two bytes, so the typed name is 120 bytes and the kept
             // one 80. A cut at 40 bytes would leave just twenty letters.
             std::string s;
             for (int i = 0; i < 60; ++i) s += "\u00e9";
             return s;
         }(),
         [] {
             std::string s;
             for (int i = 0; i < 40; ++i) s += "\u00e9";
             return s;
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh state for each case keeps the count at three, which the "Text 4" case relies on.
        kavro_editor::editor::TextUi ui;
        // The same name is saved three times and each save succeeds: names need not be unique.
        for (std::uint64_t i = 0; i < 3; ++i) ASSERT_TRUE(text::save_preset(ui, "Old", TITLE, i));
        const auto saved = text::save_preset(ui, c.typed, TITLE, 3);
        ASSERT_TRUE(saved);
        EXPECT_EQ(saved->name, c.kept);
        EXPECT_EQ(names(ui).front(), c.kept) << "the newest first";
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // check.
        EXPECT_EQ(saved->id.rfind("txt-", 0), 0U);
        // The id ends in the number passed as the last argument to the save, here 3.
        EXPECT_TRUE(saved->id.ends_with("-3")) << saved->id;
    }
}

TEST(TextStyles, WhatHasNoTypographyOrNoLookSavesNothing) {
    // In order: no typography, typography that is not an object, no look, and a recipe that is a
    // bare string. Each must be refused without leaving an entry behind.
    for (const char* recipe : {R"({"text":"Hi","look":{"fill":"red"}})", R"({"text":"Hi","typography":5,"look":{}})",
                               R"({"text":"Hi","typography":{"fontFamily":"A"}})", R"("Hi")"}) {
        SCOPED_TRACE(recipe);
        kavro_editor::editor::TextUi ui;
        EXPECT_FALSE(text::save_preset(ui, "Mine", *json::parse(recipe), 1));
        EXPECT_TRUE(text::saved_styles(ui).empty());
    }
}

TEST(TextStyles, TheFiftyFirstSaveDropsTheOldestAndTheSizeIsNotKept) {
    kavro_editor::editor::TextUi ui;
    // The saves run from Style 0 to Style 50, so one has to go, and it is Style 0.
    for (std::uint64_t i = 0; i < 51; ++i) ASSERT_TRUE(text::save_preset(ui, "Style " + std::to_string(i), TITLE, i));
    const auto list = names(ui);
    ASSERT_EQ(list.size(), 50U);
    EXPECT_EQ(list.front(), "Style 50");
    EXPECT_EQ(list.back(), "Style 1");
    const auto saved = text::saved_styles(ui).front();
    // Comparing the whole value also proves that nothing extra is stored: the font family, weight
    // and look stay.
    EXPECT_EQ(saved.style, *json::parse(R"({"typography":{"fontFamily":"A","fontWeight":700},"look":{"fill":"red"}})"));
}

}  // namespace
}  // namespace text_styles_test
