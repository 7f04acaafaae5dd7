/*
 * Pins the exact text of names derived from a date or a project name: free copy names in two
 * styles, a slug and an export file name. Names in use are passed in as a list, so no stored
 * projects are needed, and they are compared in exact case.
 */
#include "kavro_core/names.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace kavro_core::names;
using Names = std::vector<std::string>;

const std::string EMOJI = "\xF0\x9F\x98\x80";  // U+1F600, two UTF-16 units

TEST(MonthDayName, TakesTheDateOrItsFirstFreeCopy) {
    using namespace std::chrono;
    EXPECT_EQ(month_day_name(2025y / March / 3, {}), "0303");
    EXPECT_EQ(month_day_name(2025y / December / 15, {}), "1215");
    Names taken = {"0303", "0303 (1)"};
    EXPECT_EQ(month_day_name(2025y / March / 3, taken), "0303 (2)");
}

// One trailing number in brackets is taken off and the count starts at 1 again, not at the removed
// number: "Trip (3)" with "Trip (1)" in use gives "Trip (2)". From "Trip (1) (2)" just the last
// number goes, which leads to "Trip (1) (1)".
TEST(NextCopyName, DropsOneNumberSuffixAndCountsFromOne) {
    struct Case {
        std::string name;
        Names taken;
        std::string expected;
    };
    const Case cases[] = {
        {"Trip (3)", {"Trip (1)"}, "Trip (2)"},
        {"  Trip  ", {}, "Trip (1)"},
        {"Trip", {}, "Trip (1)"},
        {"Trip (copy)", {}, "Trip (copy) (1)"},
        {"Trip ()", {}, "Trip () (1)"},
        {"Trip (2a)", {}, "Trip (2a) (1)"},
        {"Trip (3) x", {}, "Trip (3) x (1)"},
        {"Trip (1) (2)", {}, "Trip (1) (1)"},
        {"trip", {"Trip (1)"}, "trip (1)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(next_copy_name(c.name, c.taken, 100), c.expected);
    }
}

// The name is cut so that it fits with its suffix: 96 letters before " (1)", but 95 once 1 to 9
// are in use and " (10)" needs five places. After 95 letters an emoji would take units 96 and 97,
// one too many.
TEST(NextCopyName, StaysWithinTheLimit) {
    std::string long_name(100, 'a');
    EXPECT_EQ(next_copy_name(long_name, {}, 100), std::string(96, 'a') + " (1)");
    Names taken;
    for (int i = 1; i <= 9; ++i) taken.push_back(std::string(96, 'a') + " (" + std::to_string(i) + ")");
    EXPECT_EQ(next_copy_name(long_name, taken, 100), std::string(95, 'a') + " (10)");
    // Trailing white space left by the cut is removed.
    EXPECT_EQ(next_copy_name(std::string(95, 'a') + " bb", {}, 100), std::string(95, 'a') + " (1)");
    // An emoji that does not fit whole is left out.
    EXPECT_EQ(next_copy_name(std::string(95, 'a') + EMOJI, {}, 100), std::string(95, 'a') + " (1)");
}

// A plain number in brackets is part of the name here, so "Trip (2)" gains " (copy)", while an
// earlier "(copy)" or "(copy 2)" gives way to the next free one.
TEST(CopyName, SaysCopyAndCountsOnFromTwo) {
    struct Case {
        std::string name;
        Names taken;
        std::string expected;
    };
    const Case cases[] = {
        {"Trip", {}, "Trip (copy)"},
        {"Trip", {"Trip", "Trip (copy)"}, "Trip (copy 2)"},
        {"Trip (copy)", {"Trip (copy)"}, "Trip (copy 2)"},
        {"Trip (copy 2)", {"Trip (copy)", "Trip (copy 2)"}, "Trip (copy 3)"},
        {"Trip (copy x)", {}, "Trip (copy x) (copy)"},
        {"Trip (2)", {}, "Trip (2) (copy)"},
        {"  Trip  ", {}, "Trip (copy)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(copy_name(c.name, c.taken, 100), c.expected);
    }
    EXPECT_EQ(copy_name(std::string(100, 'a'), {}, 100), std::string(93, 'a') + " (copy)");
}

TEST(Slugify, KeepsLowercaseAsciiLettersAndDigits) {
    EXPECT_EQ(slugify("Crème brûlée!"), "cre-me-bru-le-e");
    EXPECT_EQ(slugify("***"), "project");
    EXPECT_EQ(slugify(""), "project");
    EXPECT_EQ(slugify("\xEF\xBC\xA1\xEF\xBC\xA2\xEF\xBC\xA3 Trip 2"), "abc-trip-2");
    EXPECT_EQ(slugify("  Summer   Trip  "), "summer-trip");
    EXPECT_EQ(slugify(std::string(70, 'x')), std::string(60, 'x'));
    // The space becomes a dash in place 60 and stays there: dashes at the ends are removed before
    // the cut, not after it.
    std::string cut = slugify(std::string(59, 'x') + " y");
    EXPECT_EQ(cut, std::string(59, 'x') + "-");
}

TEST(ExportFileName, MakesASafeFileName) {
    struct Case {
        std::string name;
        std::string expected;
    };
    // Reserved device names get an added word in either case, as CON and lpt9 show, but com0 and
    // con.x do not. The cut to 80 characters leaves out the ending.
    const Case cases[] = {
        {"a/b:c", "a b c.kavro"},
        {"Day 1: Film?\tcut", "Day 1 Film cut.kavro"},
        {"...", "project.kavro"},
        {"Trip.  ", "Trip.kavro"},
        {"CON", "CON project.kavro"},
        {"lpt9", "lpt9 project.kavro"},
        {"com0", "com0.kavro"},
        {"con.x", "con.x.kavro"},
        {"  ", "project.kavro"},
        {"Caf\xC3\xA9\x7F", "Caf\xC3\xA9\x7F.kavro"},
        {std::string(90, 'n'), std::string(80, 'n') + ".kavro"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(export_file_name(c.name), c.expected);
    }
}

}  // namespace
