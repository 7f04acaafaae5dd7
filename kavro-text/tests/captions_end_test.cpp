// Caption word signatures and where a caption track's words end.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cmath>
#include <string>
#include <vector>

#include "kavro_text/captions.h"
#include "support/json_text.h"

namespace {

namespace json = kavro_core::json;
using kavro_text::captions::captions_end_of;
using kavro_text::captions::TimedWord;
using kavro_text::captions::words_signature;

using kavro_test::parsed;

}  // namespace

TEST(WordsSignature, HashesTextAndMillisecondsOverUtf16Units) {
    struct Case {
        const char* name;
        std::vector<TimedWord> words;
        std::string want;
    };
    const Case cases[] = {
        {"no words", {}, "0:45h"},
        {"one word", {{"Hi", 1.25, 2, false}}, "1:v4q703"},
        // 0.0005 s rounds up to 1 ms, so it signs like 0.001 s; a cut flag plays no part.
        {"half a millisecond",
         {{"Hi", 0.0005, 0.0015, true}},
         words_signature(std::vector<TimedWord>{{"Hi", 0.001, 0.002, false}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(words_signature(c.words), c.want);
    }
    // A character outside the Basic Multilingual Plane hashes as its two surrogates, unlike its UTF-8 bytes.
    const std::vector<TimedWord> emoji{{"\xF0\x9F\x98\x80", 0, 1, false}};
    const std::vector<TimedWord> other{{"\xF0\x9F\x98\x81", 0, 1, false}};
    EXPECT_NE(words_signature(emoji), words_signature(other));
    EXPECT_EQ(words_signature(emoji).substr(0, 2), "1:");
}

TEST(CaptionsEnd, ReadsTheLastHeardWordOrTheEditsThatStillBelongToThem) {
    const std::string heard = R"("heard":{"lang":"en","words":[{"t":"one","s":1,"e":2},{"t":"two","s":2,"e":7.5}]})";
    const std::string sig = words_signature(std::vector<TimedWord>{{"one", 1, 2, false}, {"two", 2, 7.5, false}});
    struct Case {
        const char* name;
        std::string settings;
        double want;
    };
    const Case cases[] = {
        {"not an object", "[1,2]", 0},
        {"off", R"({"on":false,"template":"plain",)" + heard + "}", 0},
        {"no template", R"({"on":true,)" + heard + "}", 0},
        {"no heard words", R"({"on":true,"template":"plain"})", 0},
        {"heard words", R"({"on":true,"template":"plain",)" + heard + "}", 7.5},
        {"edits of these words",
         R"({"on":true,"template":"plain",)" + heard + R"(,"edits":{"for":")" + sig +
             R"(","words":[{"t":"one","s":1,"e":2},{"t":"more","s":2,"e":9.25}]}})",
         9.25},
        {"edits of older words",
         R"({"on":true,"template":"plain",)" + heard +
             R"(,"edits":{"for":"2:abc","words":[{"t":"one","s":1,"e":20}]}})",
         7.5},
        {"an explicit no-words edit",
         R"({"on":true,"template":"plain",)" + heard + R"(,"edits":{"for":")" + sig + R"(","words":[]}})", 0},
        {"blank and broken words skipped",
         R"({"on":true,"template":"plain","heard":{"words":[{"t":"  ","s":0,"e":30},{"t":"a","s":"1","e":40},)"
         R"({"t":"b","s":3,"e":4}]}})",
         4},
        // The edits are signed with the heard word as the reader cuts it (200 UTF-16 units).
        {"edits of a long word",
         R"({"on":true,"template":"plain","heard":{"words":[{"t":")" + std::string(250, 'w') +
             R"(","s":0,"e":1}]},"edits":{"for":")" +
             words_signature(std::vector<TimedWord>{{std::string(200, 'w'), 0, 1, false}}) +
             R"(","words":[{"t":"w","s":0,"e":12}]}})",
         12},
        {"an end before its start counts as the start",
         R"({"on":true,"template":"plain","heard":{"words":[{"t":"a","s":5,"e":6},{"t":"b","s":3,"e":1}]}})", 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const json::Value v = parsed(c.settings);
        EXPECT_DOUBLE_EQ(captions_end_of(&v), c.want);
        // Held with the word lists in runs, the end is read from what the runs keep.
        EXPECT_DOUBLE_EQ(captions_end_of(kavro_core::caption_runs::Captions(json::Value(v))), c.want);
    }
    EXPECT_EQ(captions_end_of(nullptr), 0);
}

// Lists of many runs: the latest time may stand in any run, a start held back by an earlier one counts, and a list
// longer than the readers keep counts for nothing.
TEST(CaptionsEnd, OfListsInRunsIsTheEndOfTheTree) {
    const auto list = [](std::size_t n, std::size_t late_at, double late_start) {
        std::string out = "[";
        for (std::size_t k = 0; k < n; ++k) {
            const double s = k == late_at ? late_start : static_cast<double>(k) / 10;
            out += fmt::format(R"({}{{"t":"w","s":{},"e":{}}})", k == 0 ? "" : ",", s, static_cast<double>(k) / 10);
        }
        return out + "]";
    };
    const struct Case {
        const char* name;
        std::string heard;
        bool edits;  // edits of the heard words, the same list
    } cases[] = {
        {"latest in the last run", list(1000, 999, 99.9), false},
        {"a start late in the first run", list(1000, 3, 5000), false},
        {"edits with a start late in a middle run", list(1000, 400, 777), true},
        {"longer than the readers keep", list(50001, 7, 1), false},
        {"edits longer than kept fall back to the heard words", list(50001, 7, 1), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = R"({"on":true,"template":"plain","heard":{"words":)" + c.heard + "}";
        if (c.edits) {
            const json::Value heard_only = parsed(text + "}");
            const std::string sig = words_signature(kavro_text::captions::heard_words_of(heard_only.get_object()));
            text += R"(,"edits":{"for":")" + sig + R"(","words":)" + c.heard + "}";
        }
        const json::Value v = parsed(text + "}");
        EXPECT_DOUBLE_EQ(captions_end_of(kavro_core::caption_runs::Captions(json::Value(v))), captions_end_of(&v));
    }
}
