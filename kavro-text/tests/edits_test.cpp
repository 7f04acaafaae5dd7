/*
 * Covers the edits made to a title recipe: styling a selection, carrying spans through a text
 * change, merging patches and styles, and find and replace. Offsets are half-open ranges of UTF-16
 * units although the text is held as UTF-8, and the tests keep both counts in step. Edits return a
 * new value and leave the input as it was, so one recipe can serve several cases. Recipes are
 * mostly compared as serialized JSON, which makes key order part of the expectation.
 */
#include "kavro_text/edits.h"

#include <gtest/gtest.h>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <optional>
#include <string>
#include <vector>

using namespace kavro_text;
using edits::SpanPatch;
using model::TextSpan;

namespace {

TextSpan coloured(std::size_t start, std::size_t end, std::string colour) {
    TextSpan s;
    s.start = start;
    s.end = end;
    s.color = std::move(colour);
    return s;
}

TextSpan bold(std::size_t start, std::size_t end) {
    TextSpan s;
    s.start = start;
    s.end = end;
    s.bold = true;
    return s;
}

// The members go straight after the kind and its comma, so at least one is needed: an empty string
// would leave a trailing comma, which the parser rejects.
boost::json::value recipe(std::string_view members) {
    return boost::json::parse(std::string(R"({"kind":"glyphworks",)") + std::string(members) + "}");
}

}  // namespace

TEST(SpanPatch, TwoSelectedWordsTakeTheirOwnStylesOverWhatIsThere) {
    // "Big summer sale": "Big" red, then "summer" bold, then "sale" over a red span reaching into it.
    SpanPatch red;
    red.color = "#ff0000";
    SpanPatch strong;
    // The fields of a patch that are not set leave the spans' own values alone, so this one adds
    // bold without touching a colour.
    strong.bold = true;
    // The last argument is the length of the text in units, 15 for "Big summer sale", and bounds
    // the range.
    auto spans = edits::apply_span_style({}, 0, 3, red, 15);
    spans = edits::apply_span_style(spans, 4, 10, strong, 15);
    EXPECT_EQ(spans, (std::vector<TextSpan>{coloured(0, 3, "#ff0000"), bold(4, 10)}));
    // Bolding "g summ" splits the red span and joins the bold one: each unit keeps its other fields.
    spans = edits::apply_span_style(spans, 2, 8, strong, 15);
    TextSpan both = coloured(2, 3, "#ff0000");
    both.bold = true;
    // Unit 3, the space, had no style and gains only bold, so it equals its neighbour 4..10 and
    // the two merge to 3..10. Unit 2 differs from both sides and stays a span of its own. Without
    // this merging, repeated edits would pile up equal spans.
    EXPECT_EQ(spans, (std::vector<TextSpan>{coloured(0, 2, "#ff0000"), both, bold(3, 10)}));
    EXPECT_EQ(edits::apply_span_style(spans, 5, 5, red, 15), spans) << "an empty selection styles nothing";
    EXPECT_EQ(edits::apply_span_style({}, 10, 40, red, 15), (std::vector<TextSpan>{coloured(10, 15, "#ff0000")}))
        << "cut to the text";
}

TEST(SpanPatch, ClearingFieldsFallsBackToTheTitleAndDropsEmptySpans) {
    // An italic span 0..10 with a red 2..6 inside it.
    TextSpan italic_red = coloured(2, 6, "#ff0000");
    italic_red.italic = true;
    TextSpan italic;
    italic.end = 10;
    italic.italic = true;
    // Head 0..2, middle 2..6 and tail 6..10 touch without overlapping, the form in which
    // `apply_span_style` returns its spans.
    TextSpan italic_tail = italic;
    italic_tail.start = 6;
    TextSpan italic_head = italic;
    italic_head.end = 2;
    const std::vector<TextSpan> spans = {italic_head, italic_red, italic_tail};
    SpanPatch no_colour;
    // A field of the patch has three states: unset leaves the value, a value sets it, and an empty
    // optional stored in it removes it. Assigning the empty optional is therefore not the same as
    // leaving the field alone.
    no_colour.color = std::optional<std::string>();
    EXPECT_EQ(edits::apply_span_style(spans, 2, 6, no_colour, 10), (std::vector<TextSpan>{italic}))
        << "without its colour the middle joins its italic neighbours";
    EXPECT_EQ(edits::apply_span_style({coloured(0, 4, "#ff0000")}, 0, 4, no_colour, 10), std::vector<TextSpan>{})
        << "a span left with no field goes";
    EXPECT_EQ(edits::apply_span_style(spans, 0, 10, edits::clear_span_style(), 10), std::vector<TextSpan>{});
    // Clearing 3..5 falls inside the middle span 2..6, so 2..3 and 5..6 remain with both fields,
    // and the spans around them are untouched.
    TextSpan left = italic_red;
    left.end = 3;
    TextSpan right = italic_red;
    right.start = 5;
    EXPECT_EQ(edits::apply_span_style(spans, 3, 5, edits::clear_span_style(), 10),
              (std::vector<TextSpan>{italic_head, left, right, italic_tail}))
        << "clearing inside a span cuts a hole of the title's own style";
    SpanPatch unchanged;
    EXPECT_EQ(edits::apply_span_style(spans, 0, 10, unchanged, 10), spans) << "an empty patch changes nothing";
}

TEST(SpanPatch, ASelectionShowsOnlyWhatAllItsUnitsShare) {
    TextSpan bold_italic = bold(4, 8);
    bold_italic.italic = true;
    TextSpan red_bold = coloured(8, 10, "#ff0000");
    red_bold.bold = true;
    const std::vector<TextSpan> spans = {bold(0, 4), bold_italic, red_bold};
    // An empty argument stands for a field on which the units differ or which none of them sets;
    // the result doesn't tell the two apart.
    const auto shared = [](std::optional<std::string> color, std::optional<bool> b, std::optional<bool> i) {
        TextSpan s;
        s.color = std::move(color);
        s.bold = b;
        s.italic = i;
        return s;
    };
    struct Case {
        const char* name;
        std::size_t start, end;
        TextSpan want;
    };
    // A unit without a span counts as having no style, so 8..12, which runs past the last span at
    // 10, shares nothing. An empty range has no units to compare and takes the style of the span
    // it lies in.
    const Case cases[] = {
        {"bold and bold italic share bold", 2, 6, shared({}, true, {})},
        {"inside one span, all of it", 5, 7, shared({}, true, true)},
        {"three spans share bold", 0, 10, shared({}, true, {})},
        {"partly unstyled shares nothing", 8, 12, {}},
        {"a caret shows the style at it", 9, 9, shared("#ff0000", true, {})},
        {"a caret past the spans shows none", 11, 11, {}},
        {"exactly one span", 8, 10, shared("#ff0000", true, {})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(model::text_form({edits::selection_style(spans, c.start, c.end)}), model::text_form({c.want}));
    }
}

TEST(SpanPatch, SpansFollowTheWordsThroughAnEdit) {
    // The edit is known only by the text before and after it, so the changed stretch has to be
    // found by comparing the two.
    const std::vector<TextSpan> spans = {coloured(0, 3, "#ff0000"), bold(4, 10), coloured(11, 15, "#00ff00")};
    struct Case {
        const char* name;
        std::string_view after;
        std::vector<TextSpan> want;
    };
    // Text added right at the start of a span pushes it along, as "A " moves red from 0..3 to
    // 2..5, but text added right at its end widens it: "time" goes in at 10, where the bold span
    // ends, and gives 4..14. A span whose units are all deleted is dropped, and later ones close
    // up, 11 - 6 = 5.
    const Case cases[] = {
        {"typing at the start moves everything",
         "A Big summer sale",
         {coloured(2, 5, "#ff0000"), bold(6, 12), coloured(13, 17, "#00ff00")}},
        {"a word replaced keeps its style",
         "Big winter sale",
         {coloured(0, 3, "#ff0000"), bold(4, 10), coloured(11, 15, "#00ff00")}},
        {"a longer word inside a span widens it",
         "Big summertime sale",
         {coloured(0, 3, "#ff0000"), bold(4, 14), coloured(15, 19, "#00ff00")}},
        {"a deleted word takes its span", "Big  sale", {coloured(0, 3, "#ff0000"), coloured(5, 9, "#00ff00")}},
        {"characters outside the BMP count two units",
         "\U0001F600 Big summer sale",
         {coloured(3, 6, "#ff0000"), bold(7, 13), coloured(14, 18, "#00ff00")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(model::text_form(edits::spans_after_edit("Big summer sale", c.after, spans)),
                  model::text_form(c.want));
    }
}

TEST(TextPatch, MergesInItsOrderAndKeepsKeyOrder) {
    const auto r = recipe(R"("text":"Big sale","typography":{"fontFamily":"Inter","fontSize":120},)"
                          R"("look":{"fill":{"kind":"solid","color":"#ffffff"}},"lookId":"neon",)"
                          R"("spans":[{"start":4,"end":8,"color":"#ff0000"}])");
    // The text is one unit longer after the patch, so the span moves from 4..8 to 5..9. In objects
    // null means remove: "fontFamily" goes, and removing "in", which the recipe lacks, adds no
    // key.
    edits::TextPatch p;
    p.text = "Huge sale";
    p.typography = boost::json::object{{"fontWeight", 800}, {"fontFamily", nullptr}};
    // A plain colour lands in the colour of the existing fill, whose kind stays, and this small
    // change keeps the look id.
    p.fill = "#000000";
    p.loop = boost::json::object{{"id", "loop-pulse"}};
    p.in = nullptr;
    const auto out = edits::patched_lab(r, p);
    // Boost.JSON's `erase` moves the last member into the gap, which is why "fontWeight" stands
    // where "fontFamily" was, ahead of "fontSize". A new top-level key such as "loop" comes last.
    // Changing the order of the steps can change this string even if the values stay right.
    EXPECT_EQ(boost::json::serialize(out),
              R"({"kind":"glyphworks","text":"Huge sale","typography":{"fontWeight":800,"fontSize":120},)"
              R"("look":{"fill":{"kind":"solid","color":"#000000"}},"lookId":"neon",)"
              R"("spans":[{"start":5,"end":9,"color":"#ff0000"}],"loop":{"id":"loop-pulse"}})");

    // A saved style keeps the title's size and drops the look id.
    edits::TextPatch styled;
    // The saved style brings a font size of 40, but the title was sized at 120 and stays so. The
    // old look id would name a look the title no longer has.
    styled.saved_style = edits::style_of(recipe(R"("typography":{"fontFamily":"Bebas","fontSize":40},"look":{})"
                                                R"(,"bubble":"round")"));
    const auto restyled = edits::patched_lab(r, styled);
    EXPECT_EQ(boost::json::serialize(restyled.at("typography")), R"({"fontFamily":"Bebas","fontSize":120})");
    EXPECT_FALSE(restyled.get_object().contains("lookId"));
    EXPECT_EQ(restyled.at("bubble"), "round");
    EXPECT_EQ(edits::patched_lab(r, {}), r) << "an empty patch changes nothing";
    EXPECT_EQ(boost::json::serialize(edits::patched_lab(boost::json::value(3), p).at("text")), R"("Huge sale")")
        << "a recipe that is no object becomes one";
}

TEST(TrackStyle, TheSourcesStyleReplacesTheMatesAndItsSizeAndWordsStay) {
    const auto parse = [](std::string_view s) { return boost::json::parse(s); };
    struct Case {
        const char* name;
        const char* mate;
        const char* source;
        const char* out;
    };
    // Typography is replaced, not merged: the mate's "italic" goes because the source has none,
    // and only "fontSize" is carried over. If the mate has no size, 96 is filled in, and the
    // source's size is not taken. Text and motions such as "in" stay the mate's. The key order
    // again comes from `erase` moving the last member into each gap, so "look" ends up where
    // "lookId" was.
    const Case cases[] = {
        {"the source's look, look id and bubble in place of the mate's",
         R"({"kind":"glyphworks","lookId":"a","text":"x","bubble":"dark","typography":{"fontSize":40,"italic":true},"look":{"fill":1}})",
         R"({"typography":{"fontFamily":"Inter","fontSize":90},"look":{"fill":2},"lookId":"b","bubble":"round"})",
         R"({"kind":"glyphworks","look":{"fill":2},"text":"x","typography":{"fontFamily":"Inter","fontSize":40},"lookId":"b","bubble":"round"})"},
        {"a source without them takes the mate's away",
         R"({"kind":"glyphworks","text":"x","lookId":"a","bubble":"dark","in":{"id":"in-fade"}})", R"({"text":"y"})",
         R"({"kind":"glyphworks","text":"x","look":{},"typography":{"fontSize":96},"in":{"id":"in-fade"}})"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(boost::json::serialize(edits::track_style(parse(c.mate), parse(c.source))), c.out) << c.name;
    }
}

TEST(FindReplace, PositionsAreUtf16UnitsAndLetterCaseFoldsInFullUnicode) {
    using edits::MatchCase;
    struct Case {
        const char* name;
        std::string text, find;
        MatchCase match;
        std::vector<std::size_t> at;
    };
    // Offsets are worked out in units: five Greek letters and a space put the Cyrillic word at 6,
    // and an emoji takes two, so the word behind it starts at 2. The fold covers surrogate pairs
    // too, as the Deseret case shows.
    const Case cases[] = {
        {"an empty search finds nothing", "aaa", "", MatchCase::No, {}},
        {"occurrences do not overlap", "aaaa", "aa", MatchCase::Yes, {0, 2}},
        {"ASCII letters of either case", "Sale! sale, SALE", "sale", MatchCase::No, {0, 6, 12}},
        {"match case keeps to the letters typed", "Sale! sale", "sale", MatchCase::Yes, {6}},
        {"two-byte letters count one unit", "\u00e9t\u00e9 \u00e9t\u00e9", "\u00e9t\u00e9", MatchCase::Yes, {0, 4}},
        {"an accented capital finds its small letter", "\u00c9T\u00c9 caf\u00e9", "\u00e9t\u00e9", MatchCase::No, {0}},
        {"and a small letter its capital", "CAF\u00c9 \u00e9t\u00e9", "caf\u00e9", MatchCase::No, {0}},
        {"with match case the accent's case counts", "\u00c9t\u00e9", "\u00e9t\u00e9", MatchCase::Yes, {}},
        {"Greek and Cyrillic fold",
         "\u0391\u03b8\u03ae\u03bd\u03b1 \u041c\u041e\u0421\u041a\u0412\u0410",
         "\u043c\u043e\u0441\u043a\u0432\u0430",
         MatchCase::No,
         {6}},
        {"three-byte letters count one unit", "\u65e5\u672c\u65e5\u672c", "\u672c", MatchCase::Yes, {1, 3}},
        {"an emoji before counts two units", "\U0001F600sale", "sale", MatchCase::No, {2}},
        {"a surrogate pair is found whole", "a\U0001F600b\U0001F600", "\U0001F600", MatchCase::No, {1, 4}},
        {"letters outside the BMP fold", "\U00010400x", "\U00010428", MatchCase::No, {0}},
        // "İ" lower-cases to two units: the text is then compared as it is.
        {"a text whose lower case grows is compared exactly", "\u0130stanbul istanbul", "istanbul", MatchCase::No, {9}},
        {"and finds its capitals only as typed", "\u0130stanbul ISTANBUL", "ISTANBUL", MatchCase::No, {9}},
        {"a search that grows when lowered finds the text's lower case",
         "x i\u0307stanbul",
         "\u0130stanbul",
         MatchCase::No,
         {2}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(edits::positions(c.text, c.find, c.match), c.at) << c.name;
    }
}

TEST(FindReplace, ReplacingCountsInUnitsAndKeepsTheBytesAroundWhole) {
    using edits::MatchCase;
    struct Case {
        const char* name;
        std::string text, find, with;
        // Empty means replace each occurrence; a value picks the one starting at exactly that
        // unit.
        std::optional<std::size_t> only_at;
        std::string out;
        std::size_t count;
    };
    // Behind the first emoji, "ab" and a space, the second emoji takes units 5 and 6, so its "ab"
    // starts at 7. Offset 1 is the second half of a surrogate pair and starts no match, so the
    // text comes back with a count of 0. In the last case the match is nine units long though the
    // search was typed with eight; cutting only eight would leave an "l" behind.
    const Case cases[] = {
        {"accented words of either case",
         "\u00c9T\u00c9 et \u00e9t\u00e9",
         "\u00e9t\u00e9",
         "summer",
         {},
         "summer et summer",
         2},
        {"one occurrence by its unit offset behind an emoji", "\U0001F600ab \U0001F600ab", "AB", "cd", 7,
         "\U0001F600ab \U0001F600cd", 1},
        {"an offset inside the text that starts none", "\U0001F600ab", "ab", "cd", 1, "\U0001F600ab", 0},
        {"an emoji replaced by words", "go \U0001F680 now", "\U0001F680", "fast", {}, "go fast now", 1},
        {"the whole lowered length of the search goes", "x i\u0307stanbul!", "\u0130stanbul", "Rome", {}, "x Rome!", 1},
    };
    for (const Case& c : cases) {
        const auto r = edits::replace_all(c.text, c.find, c.with, MatchCase::No, c.only_at);
        EXPECT_EQ(r.text, c.out) << c.name;
        EXPECT_EQ(r.count, c.count) << c.name;
    }

    // Spans are in units: a span over the second word keeps covering it after an accented first word grows.
    const auto title =
        recipe(R"("text":"\u00c9t\u00e9 \ud83d\ude00 \u00e9t\u00e9","spans":[{"start":7,"end":10,"bold":true}])");
    // The first word is units 0..3 and grows from 3 to 6, so the span at 7..10 moves by 3 to
    // 10..13. In bytes the word was 5 long, and a shift counted that way would be wrong.
    const auto first = edits::replaced_recipe(title, "\u00e9t\u00e9", "summer", MatchCase::No, 0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->at("text"), "summer \U0001F600 \u00e9t\u00e9");
    EXPECT_EQ(boost::json::serialize(first->at("spans")), R"([{"start":10,"end":13,"bold":true}])");
    const auto second = edits::replaced_recipe(title, "\u00c9T\u00c9", "winter", MatchCase::No, 7);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->at("text"), "\u00c9t\u00e9 \U0001F600 winter");
    // Here the span's own word is replaced: the start stays at 7 and the end follows the new
    // length, 7 + 6 = 13.
    EXPECT_EQ(boost::json::serialize(second->at("spans")), R"([{"start":7,"end":13,"bold":true}])");
}

// Words found and spans moved count the same UTF-16 units: each byte of a malformed sequence is one.
TEST(FindReplace, SpansAfterMalformedBytesMoveWithTheFoundWords) {
    struct Case {
        const char* what;
        std::string text;
        std::string spans;
        std::string replaced;
        std::string moved;
        std::size_t cd_at;
    };
    // The literals are split after the bytes because a hex escape takes in the hex digits that
    // follow, and "ab" would be read as part of it. In the first case two stray bytes count as two
    // units, so "cd" is at 2 + 3 = 5 and moves to 6 when "ab" becomes "xyz".
    const Case cases[] = {
        {"overlong",
         "\xC0\xAF"
         "ab cd",
         R"([{"start":5,"end":7,"bold":true}])",
         "\xC0\xAF"
         "xyz cd",
         R"([{"start":6,"end":8,"bold":true}])", 5},
        {"surrogate",
         "\xED\xA0\x80"
         "ab cd",
         R"([{"start":6,"end":8,"bold":true}])",
         "\xED\xA0\x80"
         "xyz cd",
         R"([{"start":7,"end":9,"bold":true}])", 6},
        {"lead byte F5",
         "\xF5\x80\x80"
         "ab cd",
         R"([{"start":6,"end":8,"bold":true}])",
         "\xF5\x80\x80"
         "xyz cd",
         R"([{"start":7,"end":9,"bold":true}])", 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto title = recipe(R"("text":"x","spans":)" + c.spans);
        // The bytes are put in after parsing, since the JSON parser rejects malformed UTF-8; "x"
        // only holds the place until then.
        title.as_object()["text"] = c.text;
        const auto out = edits::replaced_recipe(title, "ab", "xyz", edits::MatchCase::Yes);
        ASSERT_TRUE(out);
        EXPECT_EQ(std::string_view(out->at("text").as_string()), c.replaced);
        EXPECT_EQ(boost::json::serialize(out->at("spans")), c.moved);
        // Search must agree with the span's old start. If a malformed sequence counted as one unit
        // in one place and as one per byte in the other, the bold would slide off its word.
        EXPECT_EQ(edits::positions(c.text, "cd", edits::MatchCase::Yes), std::vector<std::size_t>{c.cd_at});
    }
}

TEST(FindReplace, ReplacesEveryWordAndMovesTheSpans) {
    const auto r = edits::replace_all("aaaa", "aa", "b", edits::MatchCase::Yes);
    EXPECT_EQ(r.text, "bb");
    EXPECT_EQ(r.count, 2U);

    const auto title = recipe(R"("text":"sale and sale","spans":[{"start":9,"end":13,"bold":true}])");
    const auto out = edits::replaced_recipe(title, "sale", "deals", edits::MatchCase::No);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->at("text"), "deals and deals");
    // Both occurrences grow by one: the first shifts the span from 9 to 10, and the second, inside
    // it, moves its end to 15. The old and new texts share neither first nor last letter, so
    // comparing them whole could not place the span; each replacement has to be accounted for.
    EXPECT_EQ(boost::json::serialize(out->at("spans")), R"([{"start":10,"end":15,"bold":true}])");
    // An empty result means the recipe should stay as it is, and it covers both finding nothing
    // and refusing the new text, so a caller can't tell these apart by it.
    EXPECT_FALSE(edits::replaced_recipe(title, "none", "x", edits::MatchCase::No)) << "nothing found";
    EXPECT_FALSE(edits::replaced_recipe(title, "sale and sale", " ", edits::MatchCase::No)) << "blank words refused";
    EXPECT_FALSE(edits::replaced_recipe(title, "sale", std::string(300, 'x'), edits::MatchCase::No))
        << "more than a title holds";

    // One occurrence alone: the other keeps its words, and the span over it moves by the first one's growth.
    const auto second = edits::replaced_recipe(title, "sale", "deals", edits::MatchCase::No, 9);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->at("text"), "sale and deals");
    // The start stays at 9 because nothing before it changed, and only the end grows with the
    // word.
    EXPECT_EQ(boost::json::serialize(second->at("spans")), R"([{"start":9,"end":14,"bold":true}])");
    const auto first = edits::replaced_recipe(title, "sale", "deals", edits::MatchCase::No, 0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->at("text"), "deals and sale");
    EXPECT_FALSE(edits::replaced_recipe(title, "sale", "deals", edits::MatchCase::No, 3))
        << "no occurrence starts there";
}
