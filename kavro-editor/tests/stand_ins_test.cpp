// Characters outside the Basic Multilingual Plane survive a text field whose toolkit holds 16-bit characters.
#include <gtest/gtest.h>

#include "detail/stand_ins.h"

using kavro_editor::widgets::detail::StandIns;

TEST(StandIns, WideCharactersComeBackThroughAnEditedCopy) {
    StandIns ins;
    EXPECT_EQ(ins.shown(1, "plain words"), "plain words");
    EXPECT_FALSE(ins.keeps(1)) << "no table for text without wide characters";

    const std::string text = "Hi \U0001F600 and \U0001F680 \U0001F600";
    const std::string shown = ins.shown(1, text);
    EXPECT_EQ(shown.find('\xF0'), std::string::npos) << "no four-byte character reaches the field";
    EXPECT_EQ(shown.size(), text.size() - 3) << "each stands for one three-byte character";
    EXPECT_EQ(ins.text(1, shown), text);
    EXPECT_EQ(ins.text(2, shown), shown) << "another field keeps no stand-ins";

    // The field edits its copy: a deleted rocket, words typed after it, a new emoji; the table only grows while the
    // field is edited, so the characters already in the field keep their meaning.
    const std::string edited = ins.shown(1, "Hi \U0001F600 \U0001F600 now \U0001F44D");
    EXPECT_EQ(ins.text(1, edited), "Hi \U0001F600 \U0001F600 now \U0001F44D");
    EXPECT_EQ(ins.text(1, shown), text) << "the earlier copy still reads the same";
    ins.forget(1);
    EXPECT_FALSE(ins.keeps(1));
    EXPECT_EQ(ins.text(1, shown), shown);
}
