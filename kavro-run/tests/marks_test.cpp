/*
 * Checks how square brackets in a script become word ranges, through a table of scripts run
 * through parse_script_marks and a JSON check of the ranges. Well-formed marks and broken ones
 * come back in separate lists, and both count words in the text left after the brackets are
 * removed.
 */
#include <gtest/gtest.h>
#include <kavro_run/marks.h>

namespace {

using kavro_run::marks::parse_script_marks;
using kavro_run::marks::WordRange;

TEST(ScriptMarks, BracketsReadIntoMarksAndBrokenRanges) {
    struct Case {
        std::string script;
        std::string text;
        // Start is included and end is not: "see the [big red bus]." marks words 2, 3 and 4,
        // written as {2, 5}.
        std::vector<WordRange> ranges;
        std::vector<WordRange> broken;
    };
    // A nested or unclosed mark breaks its whole span, a stray closer only the word beside it. A
    // mark across two sentences breaks once per sentence. An empty "[]" still yields {0, 1}, so a
    // broken range can reach past the last word.
    const std::vector<Case> cases = {
        {"[Paris] is lovely.", "Paris is lovely.", {{0, 1}}, {}},
        {"see the [big red bus].", "see the big red bus.", {{2, 5}}, {}},
        {"([yes])", "(yes)", {{0, 1}}, {}},
        {"[]", "", {}, {{0, 1}}},
        {"a [b [c] d] e", "a b c d e", {}, {{1, 4}}},
        {"a b] c", "a b c", {}, {{1, 2}}},
        {"[a b. c d]", "a b. c d", {}, {{0, 2}, {3, 4}}},
        {"one [two three", "one two three", {}, {{1, 3}}},
        {"wo[rd", "word", {}, {{0, 1}}},
        {"[a] [b]", "a b", {{0, 1}, {1, 2}}, {}},
        {"[a] b] c", "a b c", {{0, 1}}, {{1, 2}}},
        {"[a b] c] d", "a b c d", {{0, 2}}, {{2, 3}}},
        {"] a", "a", {}, {{0, 1}}},
        {"a [\u2014] b", "a \u2014 b", {}, {{1, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const auto m = parse_script_marks(c.script);
        EXPECT_EQ(m.text, c.text);
        EXPECT_EQ(m.ranges, c.ranges);
        EXPECT_EQ(m.broken, c.broken);
    }
}

TEST(ScriptMarks, CompactJsonOfRanges) {
    const std::vector<WordRange> r = {{0, 1}, {2, 5}};
    EXPECT_EQ(kavro_run::marks::ranges_json(r), R"([{"wordStart":0,"wordEnd":1},{"wordStart":2,"wordEnd":5}])");
    EXPECT_EQ(kavro_run::marks::ranges_json({}), "[]");
}

}  // namespace
