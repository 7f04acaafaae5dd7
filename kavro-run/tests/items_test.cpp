/*
 * Pins which items the rules find in a script line and how bracket marks are carried back into
 * line texts. Every test works from plain script text: it is split into phrases and words, and the
 * item and mark functions then refer to those words by index. The word list must therefore come
 * from the same text as the phrases.
 */
#include <gtest/gtest.h>
#include <kavro_run/items.h>
#include <kavro_run/marks.h>
#include <kavro_run/phrases.h>

#include <boost/json.hpp>

namespace {

using kavro_run::items::items_from_rules;
using kavro_run::items::Overlay;

// Holds just the two fields the table compares. GoogleTest prints a mismatch through the stream
// operator, as in "thing:blood pressure".
struct Found {
    std::string kind;
    std::string text;
    bool operator==(const Found&) const = default;
    friend std::ostream& operator<<(std::ostream& o, const Found& f) { return o << f.kind << ":" << f.text; }
};

std::vector<Found> found(const std::string& text) {
    const auto phrases = kavro_run::phrases::split_script_into_phrases(text);
    const auto words = kavro_run::phrases::word_texts(text);
    std::vector<Found> out;
    for (const auto& item : items_from_rules(phrases, words)) out.push_back({item.kind, item.text});
    return out;
}

TEST(LineItems, ListsActionsNumbersAndNames) {
    struct Case {
        std::string text;
        std::vector<Found> items;
    };
    // The near misses matter as much as the hits: two entries without a comma make no list, and
    // one overlong entry discards its whole list. Names and numbers inside a list become plain
    // things, as with "Joe Biden" and "3 apples". "Marie Curie" is found in a short line but not
    // amid sixteen words.
    const std::vector<Case> cases = {
        {"Garlic may lower cholesterol, blood pressure and inflammation.",
         {{"thing", "lower cholesterol"}, {"thing", "blood pressure"}, {"thing", "inflammation"}}},
        {"Ginger can ease nausea, calm the stomach and reduce pain.",
         {{"action", "ease nausea"}, {"action", "calm the stomach"}, {"action", "reduce pain"}}},
        {"We like apples, pears and very big red juicy plums.", {}},
        {"We like apples and pears.", {}},
        {"It lasts 3 days and costs 50 per cent less.", {{"number", "3 days"}, {"number", "50 per cent"}}},
        {"Then Marie Curie won.", {{"name", "Marie Curie"}}},
        {"NASA and ESA agree.", {}},
        {"We met Barack Obama, Joe Biden and others.",
         {{"thing", "Barack Obama"}, {"thing", "Joe Biden"}, {"thing", "others"}}},
        {"ab ac ad ae af ag ah ai aj ak al Marie Curie am an ao.", {}},
        {"We need eggs, 3 apples and milk.", {{"thing", "need eggs"}, {"thing", "3 apples"}, {"thing", "milk"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(found(c.text), c.items);
    }
    // A line takes eight items at most.
    EXPECT_EQ(found("1 2 3 4 5 6 7 8 9 10").size(), 8u);
}

TEST(LineItems, RecordsOfNumbersAndQueries) {
    const std::string text = "It lasts 3 days and costs 50 per cent less.";
    const auto items =
        items_from_rules(kavro_run::phrases::split_script_into_phrases(text), kavro_run::phrases::word_texts(text));
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[1].overlay, (Overlay{"50 per cent", ""}));
    EXPECT_EQ(items[1].query, "50 per cent");
    EXPECT_EQ(items[1].short_query, "50 per cent");
    // Words count from 0 and the end is exclusive: "50 per cent" covers words 6, 7 and 8, so the
    // range is 6 to 9.
    EXPECT_EQ(items[1].word_start, 6u);
    EXPECT_EQ(items[1].word_end, 9u);
    EXPECT_EQ(items[1].source, "rule");
    EXPECT_EQ(boost::json::serialize(kavro_run::items::overlay_json(items[1].overlay)),
              R"({"big":"50 per cent","label":""})");
    // A missing overlay becomes a JSON null, while an empty label is still written out.
    EXPECT_EQ(boost::json::serialize(kavro_run::items::overlay_json(std::nullopt)), "null");
}

TEST(LineItems, EdgesAndCaps) {
    namespace items = kavro_run::items;
    // A currency sign before a digit and a percent sign after one belong to the number and
    // survive. A currency sign alone is stripped like other punctuation.
    EXPECT_EQ(items::strip_edges("($5,000!)"), "$5,000");
    EXPECT_EQ(items::strip_edges("(50%)"), "50%");
    EXPECT_EQ(items::strip_edges("--"), "");
    EXPECT_EQ(items::strip_edges("$"), "");
    EXPECT_EQ(items::strip_edges("\u00A3"), "");
    EXPECT_EQ(items::cap_words("  one, two; three  ", 2), "one two");
    const std::vector<std::string> words = {"(a", "b)", "c."};
    EXPECT_EQ(items::run_text(words, 0, 2), "a b");
    // An end past the list is clamped. Stripping touches just the outer edges of the joined run,
    // so the bracket after "b" stays and the final full stop goes.
    EXPECT_EQ(items::run_text(words, 1, 99), "b) c");
}

TEST(MarkedLines, BracketsBackAndBrokenLines) {
    namespace items = kavro_run::items;
    const auto marks = kavro_run::marks::parse_script_marks("see the [big red bus]. a1 a2 [a3 a4.] b1 b2 b3 b4 b5.");
    const auto phrases = kavro_run::phrases::split_script_into_phrases(marks.text);
    const auto words = kavro_run::phrases::word_texts(marks.text);
    ASSERT_EQ(phrases.size(), 3u);
    // The result is keyed by line number and holds marked lines only, so the third line has no
    // entry. In the second line the closing bracket moves in front of the full stop.
    const auto texts = items::marked_texts(phrases, words, marks.ranges, marks.broken);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts.at(0), "see the [big red bus].");
    EXPECT_EQ(texts.at(1), "a1 a2 [a3 a4].");
    EXPECT_TRUE(items::broken_mark_lines(phrases, marks.ranges, marks.broken).empty());

    // A broken mark, and a mark that runs into the next line, leave their lines out.
    const std::vector<kavro_run::marks::WordRange> across = {{3, 6}};
    const std::vector<kavro_run::marks::WordRange> broken = {{10, 11}};
    EXPECT_EQ(items::broken_mark_lines(phrases, across, broken), (std::vector<std::uint64_t>{0, 2}));
    EXPECT_TRUE(items::marked_texts(phrases, words, across, broken).empty());
}

}  // namespace
