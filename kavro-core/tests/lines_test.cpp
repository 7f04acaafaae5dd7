#include "kavro_core/lines.h"

#include "fixtures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

using namespace kavro_core;
using lines::LineSpan;
using lines::ScriptPhrase;
using lines::TimedWord;

namespace {

json::Array arr(std::string_view text) {
    auto v = json::parse(text);
    EXPECT_TRUE(v.has_value()) << text;
    return v ? v->as_array() : json::Array();
}

std::vector<TimedWord> words(std::initializer_list<TimedWord> list) { return list; }

}  // namespace

TEST(TimedWords, LeaveOutWhatCannotBeReadAndKeepOrder) {
    const auto read = lines::words_of(arr(R"([
        {"text":"one","start":0,"end":0.5},
        {"start":0.5,"end":1},
        {"text":"two","start":"1.5","end":2},
        "three",
        {"text":"four","start":2,"end":null},
        {"text":5,"start":2,"end":3},
        {"text":"five","start":2.5,"end":2,"cut":true,"confidence":0.9},
        {"text":"","start":3,"end":4,"cut":1},
        {"text":"six","start":4,"end":5,"cut":"true"},
        null, []
    ])"));
    EXPECT_EQ(read, words({{"one", 0, 0.5, false}, {"five", 2.5, 2, true}, {"", 3, 4, false}, {"six", 4, 5, false}}));
}

TEST(ScriptPhrases, ReadEachElementOrLeaveItOut) {
    constexpr std::uint64_t MAX = std::numeric_limits<std::uint64_t>::max();
    struct Case {
        const char* element;
        std::optional<ScriptPhrase> phrase;
    };
    const Case cases[] = {
        {R"({"index":1,"text":"Hello there.","wordStart":0,"wordEnd":2,"charStart":0})",
         ScriptPhrase{1, "Hello there.", 0, 2}},
        {R"({"index":1,"text":"Why?","wordStart":2,"wordEnd":3,"charStart":13,"charEnd":17})",
         ScriptPhrase{1, "Why?", 2, 3, 13, 17}},
        {R"({"index":1,"text":"Why?","wordStart":2,"wordEnd":3,"charStart":-3,"charEnd":"17"})",
         ScriptPhrase{1, "Why?", 2, 3, 0, 0}},
        {R"({"index":2,"wordStart":2,"wordEnd":4})", ScriptPhrase{2, "", 2, 4}},
        {R"({"index":3,"text":7,"wordStart":2,"wordEnd":4})", ScriptPhrase{3, "", 2, 4}},
        {R"({"index":4,"text":"x","wordStart":-2,"wordEnd":3.7})", ScriptPhrase{4, "x", 0, 3}},
        {R"({"index":1e300,"text":"x","wordStart":0,"wordEnd":18446744073709551615})", ScriptPhrase{MAX, "x", 0, MAX}},
        {R"({"index":-0.5,"text":"x","wordStart":0,"wordEnd":1})", ScriptPhrase{0, "x", 0, 1}},
        {R"({"index":null,"text":"x","wordStart":0,"wordEnd":1})", std::nullopt},
        {R"({"text":"x","wordStart":0,"wordEnd":1})", std::nullopt},
        {R"({"index":"1","text":"x","wordStart":0,"wordEnd":1})", std::nullopt},
        {R"({"index":1,"text":"x","wordEnd":1})", std::nullopt},
        {R"({"index":1,"text":"x","wordStart":0,"wordEnd":"1"})", std::nullopt},
        {R"({"index":1,"text":"x","wordStart":0,"wordEnd":1e400})", std::nullopt},
        {R"([1,"x",0,1])", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element);
        json::Array list;
        list.push_back(json::Value(1));  // a bare number before it is always left out
        list.push_back(*json::parse(c.element));
        auto read = lines::phrases_of(list);
        if (c.phrase) {
            ASSERT_EQ(read.size(), 1u);
            EXPECT_EQ(read[0], *c.phrase);
        } else {
            EXPECT_TRUE(read.empty());
        }
    }
}

TEST(LineSpans, SpanTheKeptWordsOfEachPhrase) {
    const std::vector<TimedWord> w = words({
        {"a", 0, 1, false},    // 0
        {"b", 1, 2, true},     // 1
        {"c", 2, 3, false},    // 2
        {"d", 3, 4, true},     // 3
        {"e", 5, 4.5, false},  // 4: ends before it starts
        {"f", 6, 7, true},     // 5
    });
    struct Case {
        const char* name;
        ScriptPhrase phrase;
        std::optional<LineSpan> span;
    };
    const Case cases[] = {
        {"plain range", {1, "", 0, 3}, LineSpan{1, 0, 3}},
        {"first and last words cut", {2, "", 1, 4}, LineSpan{2, 2, 3}},
        {"all words cut", {3, "", 3, 4}, std::nullopt},
        {"empty range", {4, "", 4, 4}, std::nullopt},
        {"reversed range", {5, "", 4, 2}, std::nullopt},
        {"starts past the words", {6, "", 6, 9}, std::nullopt},
        {"ends past the words", {7, "", 2, 100}, LineSpan{7, 2, 4.5}},
        {"last kept word ends before the first starts", {8, "", 4, 5}, LineSpan{8, 5, 5}},
        {"last word alone, cut", {9, "", 5, 6}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto spans = lines::line_spans(std::vector<ScriptPhrase>{c.phrase}, w);
        if (c.span) {
            ASSERT_EQ(spans.size(), 1u);
            EXPECT_EQ(spans[0], *c.span);
        } else {
            EXPECT_TRUE(spans.empty());
        }
    }
}

// The open document derives all three lists from the project's arrays; a dropped word shifts the positions
// that the phrases name.
TEST(LineSpans, DerivedFromTheProjectArrays) {
    const auto w = lines::words_of(arr(R"([
        {"text":"Hello","start":0,"end":0.4},
        {"text":"bad","start":"x","end":1},
        {"text":"world","start":0.5,"end":0.9},
        {"text":"again","start":1.2,"end":1.6}
    ])"));
    const auto p = lines::phrases_of(arr(R"([
        {"index":0,"text":"Hello world","wordStart":0,"wordEnd":2},
        {"index":1,"text":"again","wordStart":2,"wordEnd":4},
        {"index":2,"text":"none","wordStart":3,"wordEnd":4}
    ])"));
    ASSERT_EQ(w.size(), 3u);
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(lines::line_spans(p, w), (std::vector<LineSpan>{{0, 0, 0.9}, {1, 1.2, 1.6}}));
}

TEST(LineSpans, FromAReadProject) {
    auto project = model::read_project(*json::parse(fixtures::large_project_text({3, 0, 0, 25})));
    ASSERT_TRUE(project.has_value()) << project.error().message;
    const auto w = lines::words_of(project->words);
    const auto p = lines::phrases_of(project->phrases);
    ASSERT_EQ(w.size(), 25u);
    ASSERT_EQ(p.size(), 3u);
    EXPECT_TRUE(w[5].cut);
    const auto spans = lines::line_spans(p, w);
    ASSERT_EQ(spans.size(), 3u);
    for (std::size_t i = 0; i < spans.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(spans[i].index, i);
        EXPECT_EQ(spans[i].start, w[i * 10].start);
        EXPECT_EQ(spans[i].end, w[std::min<std::size_t>(i * 10 + 9, 24)].end);
    }
}

TEST(LineSpans, KeptWordsPointIntoTheRun) {
    const std::vector<TimedWord> w = words({{"a", 0, 1, true}, {"b", 1, 2, false}, {"c", 2, 3, false}});
    auto kept = lines::kept_words(w);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0], &w[1]);
    EXPECT_EQ(kept[1], &w[2]);
    EXPECT_TRUE(lines::kept_words({}).empty());
}

TEST(CutIndex, FindsTheCutUnderATime) {
    EXPECT_EQ(lines::cut_index_at({}, 3), std::nullopt);
    kavro_core::lists::List<model::Item> cuts(3);
    cuts.edit(0).start = 0;
    cuts.edit(0).end = 2;
    cuts.edit(1).start = 2;
    cuts.edit(1).end = 4;  // a gap from 4 to 5
    cuts.edit(2).start = 5;
    cuts.edit(2).end = 8;
    struct Case {
        double t;
        std::size_t index;
    };
    const Case cases[] = {{-1, 0}, {0, 0}, {1.9, 0}, {2, 1}, {4.5, 1}, {4.99, 1}, {5, 2}, {100, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        EXPECT_EQ(lines::cut_index_at(cuts, c.t), c.index);
    }
}
