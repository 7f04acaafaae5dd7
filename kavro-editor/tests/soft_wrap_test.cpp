// Word wrap for a field whose toolkit has none: greedy breaks at spaces, a word longer than a line kept whole, the
// text's own line breaks kept, and the text itself given back with spaces where the field shows breaks.
#include "kavro_editor/soft_wrap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace sw = kavro_editor::soft_wrap;

// Every byte one point wide: widths are counts of characters.
float one_per_byte(std::string_view run) { return static_cast<float>(run.size()); }

TEST(SoftWrap, BreaksEachLineAtItsLastSpaceThatFits) {
    struct Case {
        std::string text;
        float width;
        std::string shown;
        std::vector<std::size_t> soft;
    };
    const std::vector<Case> cases = {
        {"aaa bbb ccc", 7, "aaa bbb\nccc", {7}},
        {"aaa bbb ccc", 11, "aaa bbb ccc", {}},
        {"aaa bbb ccc", 3, "aaa\nbbb\nccc", {3, 7}},
        // A word wider than a line stays whole, on a line of its own.
        {"a bbbbbbbbbb c", 5, "a\nbbbbbbbbbb\nc", {1, 12}},
        {"bbbbbbbbbb", 5, "bbbbbbbbbb", {}},
        // A space that does not fit on the line is where it breaks.
        {"aaaaa b", 5, "aaaaa\nb", {5}},
        {"aaaaa ", 5, "aaaaa\n", {5}},
        // The text's own line breaks stay, and each paragraph wraps on its own.
        {"aa bb\ncc dd", 5, "aa bb\ncc dd", {}},
        {"aa bb\ncc dd", 3, "aa\nbb\ncc\ndd", {2, 8}},
        {"aa\n\nbb cc", 4, "aa\n\nbb\ncc", {6}},
        {"", 5, "", {}},
        // Runs of spaces break at the last one that fits.
        {"aa   bb", 4, "aa  \nbb", {4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + " at " + std::to_string(c.width));
        const sw::Wrapped w = sw::wrap(c.text, c.width, one_per_byte);
        EXPECT_EQ(w.shown, c.shown);
        EXPECT_EQ(w.soft, c.soft);
        EXPECT_EQ(sw::true_text(w.shown, w.soft), c.text) << "the soft breaks are spaces again";
        EXPECT_TRUE(sw::shows(w, c.text));
    }
    EXPECT_FALSE(sw::shows(sw::wrap("aaa bbb ccc", 7, one_per_byte), "aaa bbb\nccc"))
        << "a line break of the text's own is not a soft one";
}

TEST(SoftWrap, AnEditKeepsTheBreaksAroundItAndWrapsItsParagraphAgain) {
    struct Case {
        std::string name;
        std::string before;  // the text, wrapped at the width
        std::string edited;  // the field's shown text after the edit
        float width;
        std::string shown;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"typing in the first line moves a word down", "aaa bbb ccc", "axaa bbb\nccc", 7, "axaa\nbbb ccc",
         "axaa bbb ccc"},
        {"a line break typed in the middle is the person's own", "aaa bbb ccc", "aaa\n bbb\nccc", 7, "aaa\n bbb\nccc",
         "aaa\n bbb ccc"},
        {"Backspace at a wrapped line's start takes its space", "aaa bbb ccc", "aaa bbbccc", 7, "aaa\nbbbccc",
         "aaa bbbccc"},
        {"an edit in a later paragraph leaves the earlier one", "aaa bbb ccc\nddd", "aaa bbb\nccc\ndddx", 7,
         "aaa bbb\nccc\ndddx", "aaa bbb ccc\ndddx"},
        {"an edit before a paragraph shifts its breaks", "a\nbbb ccc ddd", "ab\nbbb ccc\nddd", 7, "ab\nbbb ccc\nddd",
         "ab\nbbb ccc ddd"},
        {"a pasted text wraps", "aa", "aa bb cc dd ee", 5, "aa bb\ncc dd\nee", "aa bb cc dd ee"},
        {"emptied", "aaa bbb ccc", "", 7, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sw::Wrapped w = sw::wrap(c.before, c.width, one_per_byte);
        sw::take_edit(w, c.edited, c.width, one_per_byte);
        EXPECT_EQ(w.shown, c.shown);
        EXPECT_EQ(w.shown.size(), c.edited.size()) << "the caret's offsets stay the field's own";
        EXPECT_EQ(sw::true_text(w.shown, w.soft), c.text);
    }
}

}  // namespace
