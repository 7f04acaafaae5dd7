// Script words timed by a voice service's word transcript: matches, pairs, skipped and unusable words, and the
// fallbacks without a transcript.
#include <gtest/gtest.h>
#include <kavro_voice/transcript.h>

#include <cmath>
#include <limits>
#include <optional>
#include <tuple>
#include <vector>

namespace {

namespace tr = kavro_voice::transcript;
using Heard = std::vector<tr::TranscriptWord>;

// Marks each entry as a "word" and passes the times on as given, even reversed ones, so that
// sorting them out is left to the code under test.
Heard heard_of(const std::vector<std::tuple<std::string, double, double>>& words) {
    Heard out;
    for (const auto& [text, start, end] : words) out.push_back({text, "word", start, end});
    return out;
}

using Spans = std::vector<std::pair<double, double>>;

// Taking the offset away lets the tables give times from the chunk's start, whatever its place in
// the voiceover.
Spans spans_of(const tr::TranscriptTiming& t, double offset = 0) {
    Spans out;
    for (const auto& w : t.words) out.emplace_back(w.start - offset, w.end - offset);
    return out;
}

// The ASSERT leaves just this helper and not the calling test, but it keeps the loop from reading
// past a shorter list.
void expect_spans(const Spans& got, const Spans& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(got[i].first, want[i].first, 1e-9);
        EXPECT_NEAR(got[i].second, want[i].second, 1e-9);
    }
}

}  // namespace

TEST(TranscriptWords, MatchesPairsAndMishearingsTakeTheHeardTimes) {
    struct Case {
        const char* name;
        const char* script;
        Heard heard;
        Spans want;
        std::size_t matched;
        std::vector<std::size_t> estimated;
    };
    // "into" heard as two words runs from the start of "in", 0.4, to the end of "to", 0.7. The
    // other way round, the heard span 0.4 to 0.8 is cut at 0.6 for two words of equal length. The
    // numeral 20 takes the time of "twenty", yet it counts neither as matched nor as estimated, so
    // four words give 3. A word left out fills the gap between its neighbours, 0.2 to 0.8, and is
    // listed as estimated.
    const std::vector<Case> cases = {
        {"word for word",
         "Go now, fast!",
         heard_of({{"go", 0, 0.3}, {"now", 0.4, 0.7}, {"fast", 0.8, 1.2}}),
         {{0, 0.3}, {0.4, 0.7}, {0.8, 1.2}},
         3,
         {}},
        {"a numeral heard as a word",
         "It is 20 now",
         heard_of({{"it", 0, 0.1}, {"is", 0.2, 0.3}, {"twenty", 0.4, 0.8}, {"now", 0.9, 1.0}}),
         {{0, 0.1}, {0.2, 0.3}, {0.4, 0.8}, {0.9, 1.0}},
         3,
         {}},
        {"one word heard as two",
         "walk into town",
         heard_of({{"walk", 0, 0.3}, {"in", 0.4, 0.5}, {"to", 0.55, 0.7}, {"town", 0.8, 1.0}}),
         {{0, 0.3}, {0.4, 0.7}, {0.8, 1.0}},
         3,
         {}},
        {"two words heard as one",
         "walk in to town",
         heard_of({{"walk", 0, 0.3}, {"into", 0.4, 0.8}, {"town", 0.9, 1.0}}),
         {{0, 0.3}, {0.4, 0.6}, {0.6, 0.8}, {0.9, 1.0}},
         4,
         {}},
        {"one heard word too many",
         "red blue",
         heard_of({{"red", 0, 0.2}, {"something", 0.3, 0.4}, {"blue", 0.5, 0.8}}),
         {{0, 0.2}, {0.5, 0.8}},
         2,
         {}},
        {"a word left out is spread between its neighbours",
         "one two three",
         heard_of({{"one", 0, 0.2}, {"three", 0.8, 1.0}}),
         {{0, 0.2}, {0.2, 0.8}, {0.8, 1.0}},
         2,
         {1}},
        // "um" next to "blue" makes a close enough pair ("umblue"): the word takes both heard words' span.
        {"a short filler joins its neighbour",
         "red blue",
         heard_of({{"red", 0, 0.2}, {"um", 0.3, 0.4}, {"blue", 0.5, 0.8}}),
         {{0, 0.2}, {0.3, 0.8}},
         2,
         {}},
        {"reversed times are put in order", "hello", heard_of({{"hello", 0.5, 0.1}}), {{0.1, 0.5}}, 1, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The chunk starts at 10 s and lasts 2 s. Heard times count from the chunk's start while
        // the results include it, hence the 10 taken off before comparing.
        const auto t = tr::align_transcript_words(c.script, c.heard, 10, 2);
        EXPECT_EQ(t.method, "transcript");
        EXPECT_EQ(t.matched, c.matched);
        EXPECT_EQ(t.estimated, c.estimated);
        expect_spans(spans_of(t, 10), c.want);
    }
}

TEST(TranscriptWords, UnusableTranscriptsFallBackToSpreadingByKeyLength) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        std::optional<Heard> heard;
    };
    // Each row leaves no usable word in its own way: no transcript at all, entries that are
    // spacing or have no key, and times that aren't finite. One bad time, start or end, is enough
    // to rule a word out.
    const std::vector<Case> cases = {
        {"no transcript", std::nullopt},
        {"spacing and marks only", Heard{{" ", "spacing", 0, 0.1}, {"...", "word", 0.1, 0.2}}},
        {"times that are not numbers", Heard{{"ab", "word", nan, 0.2}, {"abc", "word", 0, INFINITY}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Keys "ab" and "abcd" weigh 3 and 5 of 8; the dash has no key and takes no time.
        const auto t = tr::align_transcript_words("ab \u2014 abcd", c.heard, 0, 4);
        EXPECT_EQ(t.method, "proportional");
        EXPECT_EQ(t.matched, 0u);
        // The dash, word 1, isn't listed as estimated, but it keeps its entry so that the indexes
        // still follow the script.
        EXPECT_EQ(t.estimated, (std::vector<std::size_t>{0, 2}));
        // A key weighs its length plus one, so "ab" gets 3/8 of the 4 s, which is 1.5 s, and
        // "abcd" the other 2.5 s. The dash sits between them with no length.
        expect_spans(spans_of(t), {{0, 1.5}, {1.5, 1.5}, {1.5, 4}});
    }
    // A script without keyed words: nothing to estimate.
    const auto none = tr::align_transcript_words("\u2014 !", heard_of({{"x", 0, 1}}), 0, 1);
    EXPECT_EQ(none.method, "proportional");
    EXPECT_TRUE(none.estimated.empty());
    // Both marks still get an entry, although neither has a key.
    EXPECT_EQ(none.words.size(), 2u);
}

TEST(TranscriptWords, HeardTimesPastTheAudioStayInsideTheChunk) {
    // The chunk runs from 1 s to 3 s. The end of "a", 3 s into the chunk, is cut back to 2. All of
    // "b" lies past the end, so it shrinks to an empty span at 2 and isn't dropped.
    const auto t = tr::align_transcript_words("a b", heard_of({{"a", 0.5, 3}, {"b", 4, 9}}), 1, 2);
    expect_spans(spans_of(t, 1), {{0.5, 2}, {2, 2}});
}
