// Picture sequences from file names: which names are pictures, their play order and the sequence's name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kavro_core/sequence.h"

namespace sequence_test {
namespace {

namespace sq = kavro_core::sequence;

// The order holds indices into the names given, so a name it leaves out, such as notes.txt, is
// missing from the joined text too.
std::string played(const std::vector<std::string>& names) {
    std::string out;
    for (const std::size_t i : sq::order(names)) out += (out.empty() ? "" : " ") + names[i];
    return out;
}

// Numbers compare by value, so frame2 plays before frame10, and shot_01 and shot_1 tie at 1 and
// fall to the name order. The last extension decides what is a picture, in any case of letters:
// clip.png.txt is out, and .png with nothing before it is in.
TEST(Sequence, PicturesPlayByTheirNumbersThenInNaturalOrder) {
    struct Case {
        std::vector<std::string> names;
        const char* want;
    };
    const Case cases[] = {
        {{"frame2.png", "frame10.png", "frame1.png"}, "frame1.png frame2.png frame10.png"},
        {{"shot_01.png", "shot_1.png"}, "shot_01.png shot_1.png"},
        {{"b.png", "a.png"}, "a.png b.png"},
        {{"notes.txt", "IMG.JPEG", "x.WebP", "clip.png.txt", ".png"}, ".png IMG.JPEG x.WebP"},
        {{"f3.png", "f1.png", "f7.png"}, "f1.png f3.png f7.png"},  // gaps in the numbering keep the order
        {{}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.want);
        EXPECT_EQ(played(c.names), c.want);
    }
    EXPECT_EQ(sq::number_of("shot_007.png"), std::optional<double>(7));
    EXPECT_EQ(sq::number_of("plain.png"), std::nullopt);
    EXPECT_EQ(sq::number_of(".png"), std::nullopt);
}

// A given name wins over the file's. Otherwise the digits at the end of the stem go, with the
// separators before them: "walk - 03" gives "walk". "take_5_" doesn't end in a digit and stays
// whole, and "0001" leaves nothing.
TEST(Sequence, NamesComeFromTheFirstFileWithoutItsNumber) {
    struct Case {
        std::optional<std::string> name, first;
        const char* want;
    };
    const Case cases[] = {
        {std::nullopt, "sunset_0001.png", "sunset"}, {std::nullopt, "sunset-v2.png", "sunset-v"},
        {std::nullopt, "take_5_.png", "take_5_"},    {std::nullopt, "0001.png", ""},
        {"My Loop", "sunset_0001.png", "My Loop"},   {std::nullopt, "walk - 03.png", "walk"},
        {std::string(), std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.want);
        EXPECT_EQ(sq::name_of(c.name, c.first), c.want);
    }
}

}  // namespace
}  // namespace sequence_test
