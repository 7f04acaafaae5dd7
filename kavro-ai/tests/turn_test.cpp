/*
 * Checks how a JSON snapshot of cuts and lines is shortened to fit a size limit, when a message
 * counts as a script, and how a quoted text is found again in its message. The snapshot cases
 * build oversized input with chosen counts and lengths, so that trimming has to stop at a
 * particular stage. The other cases work on plain strings and share no state with them.
 */
#include <gtest/gtest.h>

#include <boost/json/serialize.hpp>
#include <string>

#include "kavro_ai/jstext.h"
#include "kavro_ai/turn.h"

namespace turn_test {

namespace bj = boost::json;
using namespace kavro_ai;

std::size_t size_of(const bj::object& o) { return jstext::stringify(o).size(); }  // ASCII here

// Counts and text lengths are set separately, so a test can make either the lines or the cuts the
// heavy part. Numbering starts at 1, as in the ranges of the trimming note.
bj::object snapshot(std::size_t lines, std::size_t line_chars, std::size_t cuts, std::size_t cut_chars) {
    bj::object s;
    s["format"] = "9:16";
    bj::array l, c;
    for (std::size_t i = 0; i < lines; ++i)
        l.push_back(bj::object{{"n", i + 1}, {"text", std::string(line_chars, 'w')}});
    for (std::size_t i = 0; i < cuts; ++i)
        c.push_back(bj::object{{"cut", i + 1}, {"brief", std::string(cut_chars, 'c')}});
    s["lines"] = std::move(l);
    s["cuts"] = std::move(c);
    return s;
}

TEST(FitSnapshot, EachStageOnlyWhenTheOneBeforeIsTooLarge) {
    // Exactly at the limit: unchanged; one more unit and trimming starts.
    bj::object exact{{"pad", ""}};
    // The size is measured before the filler goes in, so the filler makes up exactly what the key,
    // quotes and braces leave free.
    exact["pad"] = std::string(turn::SNAPSHOT_LIMIT - size_of(exact), 'x');
    ASSERT_EQ(size_of(exact), turn::SNAPSHOT_LIMIT);
    EXPECT_EQ(turn::fit_snapshot(exact), exact);
    bj::object over = exact;
    // `exact` measures the limit itself, so this comes to the old filler plus one character.
    over["pad"] = std::string(turn::SNAPSHOT_LIMIT + 1 - size_of(exact) + over["pad"].as_string().size(), 'x');
    const auto trimmed = turn::fit_snapshot(over);
    EXPECT_TRUE(trimmed.contains("lines") && trimmed.contains("cuts")) << "missing lists appear, empty";

    // Stage 1: long line texts cut to 80, no note; a line without text gets one as its last key.
    auto s1 = snapshot(100, 300, 10, 10);
    s1["lines"].as_array()[0].as_object().erase("text");
    const auto f1 = turn::fit_snapshot(s1);
    EXPECT_FALSE(f1.contains("note"));
    EXPECT_EQ(f1.at("lines").at(1).at("text").as_string().size(), 80U);
    EXPECT_EQ((f1.at("lines").at(0).as_object().end() - 1)->key(), "text");

    // Stage 2: only without texts.
    auto s2 = snapshot(800, 100, 10, 10);
    const auto f2 = turn::fit_snapshot(s2);
    EXPECT_EQ(f2.at("note"), "Line texts are left out; get_cut gives any cut's words.");
    // Texts cut to 80 would still hold 800 × 80 = 64,000 characters, so they go entirely while
    // every line stays listed.
    EXPECT_EQ(f2.at("lines").as_array().size(), 800U);
    EXPECT_EQ(f2.at("lines").at(5).at("text"), "");

    // Stage 3: fewer cuts and lines, the note counting them.
    const auto f3 = turn::fit_snapshot(snapshot(100, 10, 100, 400));
    EXPECT_LE(size_of(f3), turn::SNAPSHOT_LIMIT);
    // The briefs alone hold 100 × 400 = 40,000 characters, so dropping line texts can't be enough.
    // One count serves both lists in the expected note.
    const std::size_t kept = f3.at("cuts").as_array().size();
    EXPECT_LT(kept, 100U);
    EXPECT_EQ(f3.at("note").as_string(), "Only cuts 1\u2013" + std::to_string(kept) + " of 100 and lines 1\u2013" +
                                             std::to_string(kept) +
                                             " of 100 are listed, without line texts; get_cut gives any cut.");

    // One cut and one line that still do not fit: that last try is sent.
    const auto f4 = turn::fit_snapshot(snapshot(3, 10, 3, 30000));
    // A single brief of 30,000 characters is already too large, so the size is not checked here.
    EXPECT_EQ(f4.at("cuts").as_array().size(), 1U);
    EXPECT_EQ(f4.at("lines").as_array().size(), 1U);
}

TEST(IsScript, FortyWordsMakeAScript) {
    std::string words39;
    for (int i = 0; i < 39; ++i) words39 += "w ";
    EXPECT_FALSE(turn::is_script(words39));
    EXPECT_TRUE(turn::is_script(words39 + "last"));
    std::string spaced;
    // Twenty rounds of two words reach forty only if both kinds of space split; with either one
    // alone the count stays near twenty.
    for (int i = 0; i < 20; ++i) spaced += "a\u00A0b\u3000";
    EXPECT_TRUE(turn::is_script(spaced)) << "no-break and ideographic spaces split words";
    // Words count, not length: over 500 characters without a space are one word.
    EXPECT_FALSE(turn::is_script("https://example.com/" + std::string(500, 'x')));
    EXPECT_FALSE(turn::is_script(" \n "));
}

TEST(VerbatimSlice, TheOwnersOwnWords) {
    struct Case {
        const char* what;
        const char* message;
        const char* text;
        std::optional<std::string> expected;
    };
    // Runs of white space match each other whatever their length, everything else must match
    // exactly, and the result keeps the message's own spacing.
    const Case cases[] = {
        {"across a blank line", "one two\n\nthree four", "two three", std::string("two\n\nthree")},
        {"a full stop differs", "one two three", "two three.", std::nullopt},
        {"letter case differs", "one two three", "Two three", std::nullopt},
        {"an empty text", "one two", "  ", std::nullopt},
        {"longer than the message", "one", "one two", std::nullopt},
        {"the first of two", "a b x a b", "a  b", std::string("a b")},
        {"the request around the script is left out", "Make a video of this:\n  Once upon a time.", "Once upon a time.",
         std::string("Once upon a time.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(turn::verbatim_slice(c.message, c.text), c.expected);
    }
}

}  // namespace turn_test
