/*
 * Checks the keyword step from both ends: the prompt and schema sent to an AI, and the JSON that
 * comes back. The prompt and answer tests call the functions directly with hand-written input. The
 * extraction tests run the full path instead: numbered lines go into extract, which splits them
 * into batches of ten, asks FakeAi for each and reports finished batches to a callback. FakeAi
 * recovers the batch from the prompt text, so those tests depend on the "Lines:" layout that the
 * prompt test pins. Its prompt list is shared between calls and is written under a mutex.
 */
#include <gtest/gtest.h>
#include <kavro_run/keywords.h>

#include <boost/json.hpp>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>

namespace {

namespace kw = kavro_run::keywords;
using kavro_run::phrases::ScriptPhrase;

// Sets just the index and the text; every other field of the phrase keeps its default, so tests
// built on this can't depend on them.
ScriptPhrase line(std::uint64_t index, std::string text) {
    ScriptPhrase p;
    p.index = index;
    p.text = std::move(text);
    return p;
}

TEST(KeywordPrompt, SlotsFilledOnceInTemplateOrder) {
    // The first line contains text that looks like template slots. It must reach the prompt
    // unchanged, which fails if filled-in text is scanned for slots again.
    const std::vector<ScriptPhrase> lines = {line(4, "See {lines} and {frame} here."), line(5, "Plain line.")};
    const std::vector<ScriptPhrase> context = {line(2, "Two."), line(3, "Three.")};
    const std::map<std::uint64_t, std::string> marked = {{5, "[Plain] line."}};
    const std::string p = kw::build_keyword_prompt(lines, context, "portrait", marked, kw::TopicForPrompt{"Rome", ""});
    EXPECT_TRUE(p.starts_with("You plan the pictures of a narrated YouTube video (vertical 9:16 frame): "));
    EXPECT_NE(p.find("\n\nThe video's topic: Rome\nReturn \"topic\": {\"subject\": 2 to 6 words,"), std::string::npos);
    EXPECT_NE(p.find(" — the subject is the topic above.\n\nFor EACH numbered line"), std::string::npos);
    EXPECT_NE(p.find("Context (earlier lines, for meaning only):\n(2) Two.\n(3) Three.\n\nLines:\n"
                     "[4] See {lines} and {frame} here.\n[5] [Plain] line.\n\nAnswer with"),
              std::string::npos);
    EXPECT_TRUE(p.ends_with("write \"means\" and the beat before \"parts\"."));
    EXPECT_NE(p.find("Never use the words \"concept\", \"conceptual\", \"abstract\", \"symbol\", \"symbolic\", "
                     "\"metaphor\", \"representation\", \"background\", \"wallpaper\", \"texture\", \"transition\", "
                     "\"light effect\"; \"screen\""),
              std::string::npos);
    EXPECT_NE(p.find(": \"documentary photo\", \"phone video\", \"trail camera at night\", \"CCTV\", \"camcorder\", "
                     "\"aerial from a helicopter window\", \"museum display\", \"old illustrated page\"; \"\" for"),
              std::string::npos);

    for (const char* o : {"Portrait", "square", ""}) {
        const std::string q = kw::build_keyword_prompt(lines, {}, o, {}, std::nullopt);
        EXPECT_TRUE(q.starts_with("You plan the pictures of a narrated YouTube video (landscape 16:9 frame)")) << o;
        EXPECT_NE(q.find("(none — these are the first lines)"), std::string::npos);
        EXPECT_NE(q.find("The video's topic is not given: name it from the lines.\nReturn \"topic\""),
                  std::string::npos);
        EXPECT_NE(q.find("[5] Plain line."), std::string::npos);
    }
    // The second topic field is joined on with a dash when it is filled. With the empty one used
    // earlier, the topic line ends right after "Rome".
    const std::string themed = kw::build_keyword_prompt(lines, {}, "", {}, kw::TopicForPrompt{"Rome", "empire"});
    EXPECT_NE(themed.find("The video's topic: Rome — empire\n"), std::string::npos);
}

TEST(KeywordPrompt, SchemaOrderAndSize) {
    // Pins the length of the schema text, so an edit that changes its size has to update this
    // count as well.
    EXPECT_EQ(kw::keyword_schema_text().size(), 4196u);
    const auto schema = kw::keyword_schema();
    ASSERT_TRUE(schema.is_object());
    const auto& item = schema.at("properties").at("items").at("items").as_object();
    std::vector<std::string> keys;
    // boost::json objects iterate in insertion order, so this compares the order of the properties
    // as well as their names. Moving "parts" ahead of "beat" in the schema would fail here.
    for (const auto& kv : item.at("properties").as_object()) keys.emplace_back(kv.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"phraseIndex", "keyword", "query", "fallbackQuery", "means", "beat",
                                              "energy", "emphasis", "section", "parts"}));
    EXPECT_EQ(item.at("additionalProperties"), false);
    EXPECT_EQ(schema.at("required"), (boost::json::array{"topic", "items"}));
}

TEST(KeywordAnswer, ItemsCheckedRepairedAndFallenBack) {
    const std::vector<ScriptPhrase> lines = {line(3, "We drank red wine."), line(4, "It is what it is."),
                                             line(5, "?!")};
    // The answer is a bare array instead of an object with "items", and its index is a string;
    // both are accepted. The "!" is stripped from the keyword, which then also fills the missing
    // query and fallback query.
    auto r = kw::validate_phrase_keywords_response(
        boost::json::parse(R"([{"phraseIndex": "3", "keyword": "red wine!"}])"), lines);
    ASSERT_EQ(r.keywords.size(), 3u);
    EXPECT_EQ(r.keywords[0], (kw::PhraseKeyword{3, "red wine", "red wine", "red wine", std::nullopt}));
    EXPECT_EQ(r.keywords[1], (kw::PhraseKeyword{4, "what", "what", "what", std::nullopt}));
    EXPECT_EQ(r.keywords[2], (kw::PhraseKeyword{5, "", "", "", std::nullopt}));
    EXPECT_EQ(r.fallbacks, 2u);
    EXPECT_FALSE(r.ai_topic);
    EXPECT_TRUE(r.parted_lines.empty());

    struct Index {
        const char* json;
        std::optional<std::uint64_t> line;  // the line the item lands on
    };
    // These conversions agree with JavaScript's Number(): null, "" and [] become 0, true becomes
    // 1, a one-element array becomes its element, and hex or exponent strings are read after
    // trimming. A result that is not a whole number, such as 2.5 or the NaN from "abc", lands on
    // no line.
    const std::vector<Index> indexes = {{"2.5", std::nullopt},
                                        {"\"abc\"", std::nullopt},
                                        {"{}", std::nullopt},
                                        {"[4]", 4},
                                        {"null", 0},
                                        {"\"\"", 0},
                                        {"\" 0x4 \"", 4},
                                        {"true", 1},
                                        {"[]", 0},
                                        {"[1, 2]", std::nullopt},
                                        {"-0", 0},
                                        {"\"4e0\"", 4}};
    std::vector<ScriptPhrase> all;
    // The text "word" doesn't contain "picked", so the loop below also shows that a lone item
    // keeps its keyword even when the line lacks it.
    for (std::uint64_t i = 0; i < 5; ++i) all.push_back(line(i, "word"));
    for (const Index& c : indexes) {
        SCOPED_TRACE(c.json);
        const auto got = kw::validate_phrase_keywords_response(
            boost::json::parse(std::string(R"({"items": [{"keyword": "picked", "phraseIndex": )") + c.json + "}]}"),
            all);
        // Comparing an empty optional with a number gives false, so for a nullopt case this
        // demands that none of the five lines took the item.
        for (std::uint64_t i = 0; i < 5; ++i) EXPECT_EQ(got.keywords[i].keyword == "picked", c.line == i) << i;
    }

    const auto cut = kw::validate_phrase_keywords_response(
        boost::json::parse(
            R"({"items": [{"phraseIndex": 0, "keyword": "a b c d e f", "query": "q1 q2 q3 q4 q5 q6 q7"}]})"),
        std::vector<ScriptPhrase>{line(0, "a b c")});
    // Each field has its own word limit: the keyword is cut from six words to four and the query
    // from seven to five. The missing fallback query is made from the query, not the keyword, and
    // stops at four words.
    EXPECT_EQ(cut.keywords[0], (kw::PhraseKeyword{0, "a b c d", "q1 q2 q3 q4 q5", "q1 q2 q3 q4", std::nullopt}));

    // Of two items for one line the first whose keyword is in the line wins, with its parts.
    const auto two = kw::validate_phrase_keywords_response(boost::json::parse(R"({"items": [
        {"phraseIndex": 0, "keyword": "dogs", "parts": [{"words": "loser"}]},
        {"phraseIndex": 0, "keyword": "Earth", "parts": [{"words": "Earth's core"}, {"words": "is hot"}]}],
        "topic": {"subject": "the planet Earth", "searches": []}})"),
                                                           std::vector<ScriptPhrase>{line(0, "Earth's core is hot")});
    EXPECT_EQ(two.keywords[0].keyword, "Earth");
    // Two parts means that "loser" went out with its item. If the parts of both items were pooled,
    // there would be three.
    ASSERT_EQ(two.ai_parts.size(), 2u);
    EXPECT_EQ(two.ai_parts[0].words, "Earth's core");
    EXPECT_EQ(two.parted_lines, (std::vector<std::uint64_t>{0}));
    ASSERT_TRUE(two.ai_topic);
    // An empty list of searches doesn't discard the topic; the subject is enough.
    EXPECT_EQ(two.ai_topic->subject, "the planet Earth");

    // Answers of the wrong shape must not throw or shorten the result. Each of the three lines
    // falls back, exactly as if the AI had left it out.
    for (const char* bad : {"7", "\"text\"", "{}", R"({"items": 3})"}) {
        const auto none = kw::validate_phrase_keywords_response(boost::json::parse(bad), lines);
        EXPECT_EQ(none.fallbacks, 3u) << bad;
    }
}

TEST(KeywordAnswer, FindingKeywordsInLines) {
    const std::vector<std::string> earth = {"Earth's", "core", "is", "hot"};
    // A possessive still matches its bare word, so "Earth" is found in "Earth's". The reverse
    // leniency for plurals doesn't exist: "dogs" is not found where the line says "dog".
    EXPECT_EQ(kw::find_keyword_word_index(earth, "Earth"), 0u);
    // For a keyword of several words the result is the position of its first word, here 1 for
    // "core".
    EXPECT_EQ(kw::find_keyword_word_index(earth, "core is"), 1u);
    EXPECT_FALSE(kw::find_keyword_word_index(std::vector<std::string>{"the", "dog", "barked"}, "dogs"));
    EXPECT_FALSE(kw::find_keyword_word_index(earth, "!!"));
    // The first word matches but the list ends before the second, so a partial match at the end
    // must give nothing and must not read past the last word.
    EXPECT_FALSE(kw::find_keyword_word_index(std::vector<std::string>{"core"}, "core is"));
}

TEST(KeywordAnswer, BeatsReadLeniently) {
    struct Case {
        const char* item;
        std::optional<kw::LineBeat> beat;
    };
    // The beat name is trimmed and lowercased, and an unknown name turns into "fact", but a
    // missing or non-string one means no beat at all. Energy defaults to 3, is rounded (4.5 gives
    // 5) and is held to 1 through 5; a string such as "4" is ignored. Emphasis must occur in the
    // line, and the four-word one is dropped although the line contains it. Section is set by the
    // JSON value true alone, so false and "true" both leave it empty.
    const std::vector<Case> cases = {
        {R"({"beat": "Reveal "})", kw::LineBeat{"reveal", 3, std::nullopt, std::nullopt}},
        {R"({"beat": "twist", "energy": 4.5})", kw::LineBeat{"fact", 5, std::nullopt, std::nullopt}},
        {R"({"beat": 5})", std::nullopt},
        {R"({"energy": 5})", std::nullopt},
        {R"({"beat": "calm", "energy": 0})", kw::LineBeat{"calm", 1, std::nullopt, std::nullopt}},
        {R"({"beat": "calm", "energy": 9})", kw::LineBeat{"calm", 5, std::nullopt, std::nullopt}},
        {R"({"beat": "calm", "energy": "4"})", kw::LineBeat{"calm", 3, std::nullopt, std::nullopt}},
        {R"({"beat": "fact", "emphasis": "RED wine"})", kw::LineBeat{"fact", 3, "red wine", std::nullopt}},
        {R"({"beat": "fact", "emphasis": "white wine"})", kw::LineBeat{"fact", 3, std::nullopt, std::nullopt}},
        {R"({"beat": "fact", "emphasis": "pour the red wine"})", kw::LineBeat{"fact", 3, std::nullopt, std::nullopt}},
        {R"({"beat": "fact", "section": false})", kw::LineBeat{"fact", 3, std::nullopt, std::nullopt}},
        {R"({"beat": "fact", "section": "true"})", kw::LineBeat{"fact", 3, std::nullopt, std::nullopt}},
        {R"({"beat": "fact", "section": true})", kw::LineBeat{"fact", 3, std::nullopt, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        EXPECT_EQ(kw::beat_from_json(boost::json::parse(c.item).as_object(), "Pour the red wine."), c.beat);
    }
    const kw::PhraseKeyword k{2, "wine", "red wine", "wine", kw::LineBeat{"quote", 4, "red wine", true}};
    // Compares the whole serialized text, so key order counts too. The beat's name is written
    // under "kind", although answers from the AI carry it under "beat".
    EXPECT_EQ(boost::json::serialize(kw::keyword_json(k)),
              R"({"phraseIndex":2,"keyword":"wine","query":"red wine","fallbackQuery":"wine",)"
              R"("beat":{"kind":"quote","energy":4,"emphasis":"red wine","section":true}})");
}

// An AI that names each line after its index, with a topic in the first answer; batch numbers listed in `fail`
// answer an error.
struct FakeAi {
    std::set<std::size_t> fail;
    // Guards prompts, because extract may have several calls running at once. The call counter is
    // atomic and needs no lock.
    std::mutex mutex;
    std::vector<std::string> prompts;
    std::atomic<int> calls{0};

    tl::expected<kw::Answer, kavro_run::RunError> operator()(const std::string& prompt, const boost::json::value&) {
        ++calls;
        const std::size_t at = prompt.find("\nLines:\n[");
        // The marker is nine characters long, so this starts at the first digit after the bracket,
        // and stoul stops at the closing one. "[20] word20 here" gives 20, hence batch 2.
        const std::size_t first = std::stoul(prompt.substr(at + 9));
        {
            const std::lock_guard lock(mutex);
            prompts.push_back(prompt);
        }
        // Comes after the counting and recording, so a failed batch still leaves its call and its
        // prompt behind.
        if (fail.contains(first / 10))
            return tl::make_unexpected(
                kavro_run::run_error("failed", "batch " + std::to_string(first / 10) + " failed"));
        boost::json::array items;
        for (std::size_t i = first; i < first + 10; ++i)
            items.push_back({{"phraseIndex", i}, {"keyword", "word" + std::to_string(i)}});
        boost::json::object answer{{"items", items}};
        if (first == 0) answer["topic"] = {{"subject", "Ancient Rome"}, {"searches", {"Roman Forum"}}};
        // Even batches are answered by "one" and odd ones by "two", while the note is the same
        // each time. That lets the tests see how names and notes from many batches are merged.
        return kw::Answer{first % 20 == 0 ? "one" : "two", answer, {"note"}};
    }
};

std::vector<ScriptPhrase> numbered_lines(std::size_t n) {
    std::vector<ScriptPhrase> out;
    for (std::size_t i = 0; i < n; ++i) out.push_back(line(i, "word" + std::to_string(i) + " here"));
    return out;
}

TEST(KeywordExtract, BatchesInOrderWithTopicAndErrors) {
    struct Case {
        std::size_t lines;
        std::set<std::size_t> fail;
        // A lower bound, since the exact number of calls is not part of what the test promises,
        // for instance when a batch fails.
        int calls_at_least;
        std::optional<std::string> error;
        std::vector<std::size_t> reported;  // first line of each reported batch
    };
    // The sizes sit on the edges of a batch of ten: nothing to ask, exactly one full batch, one
    // line over, and six full batches. In the last case the first batch fails, so nothing may be
    // reported.
    const std::vector<Case> cases = {
        {0, {}, 0, std::nullopt, {}},       {10, {}, 1, std::nullopt, {0}},
        {11, {}, 2, std::nullopt, {0, 10}}, {60, {}, 6, std::nullopt, {0, 10, 20, 30, 40, 50}},
        {30, {0}, 1, "batch 0 failed", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        FakeAi ai;
        ai.fail = c.fail;
        std::vector<std::size_t> reported;
        const auto lines = numbered_lines(c.lines);
        const auto r = kw::extract(
            lines, "landscape", {}, std::nullopt,
            [&](const std::string& p, const boost::json::value& s) { return ai(p, s); },
            [&](const kw::KeywordExtraction&, std::span<const ScriptPhrase> b) {
                // Appends without a lock, so this relies on extract making its reports one at a
                // time.
                reported.push_back(b.front().index);
            });
        EXPECT_GE(ai.calls.load(), c.calls_at_least);
        EXPECT_EQ(reported, c.reported);
        if (c.error) {
            ASSERT_FALSE(r);
            // The error compares equal to the second argument the fake gave run_error, the
            // message, and not to "failed".
            EXPECT_EQ(r.error(), *c.error);
            continue;
        }
        ASSERT_TRUE(r);
        ASSERT_EQ(r->keywords.size(), c.lines);
        for (std::size_t i = 0; i < c.lines; ++i) EXPECT_EQ(r->keywords[i].keyword, "word" + std::to_string(i));
        EXPECT_EQ(r->fallbacks, 0u);
        EXPECT_FALSE(r->ai_topic);
        if (c.lines == 0) continue;
        ASSERT_TRUE(r->topic);
        EXPECT_EQ(r->topic->subject, "Ancient Rome");
        // Names appear once each, in order of first use. Sixty lines give one, two, one, two, one,
        // two from the batches and still end up as two entries; the repeated note likewise shrinks
        // to one.
        EXPECT_EQ(r->answered_by,
                  (c.lines > 10 ? std::vector<std::string>{"one", "two"} : std::vector<std::string>{"one"}));
        EXPECT_EQ(r->attempts, std::vector<std::string>{"note"});
        for (const std::string& p : ai.prompts) {
            const bool first = p.find("\nLines:\n[0]") != std::string::npos;
            // Later prompts carry the topic that came back in the first answer, so the first batch
            // must be finished before any other prompt can be built.
            EXPECT_EQ(p.find("The video's topic: Ancient Rome\n") != std::string::npos, !first);
        }
        if (c.lines == 11) {
            const std::string& later = ai.prompts.back();
            EXPECT_NE(later.find("(6) word6 here\n(7) word7 here\n(8) word8 here\n(9) word9 here\n\nLines:\n[10]"),
                      std::string::npos);
        }
    }
}

// Batch 2 is held until batch 3 has answered, so that the later batch finishes first.
TEST(KeywordExtract, LaterBatchFirstStillReportedInOrderAndFailureStopsReports) {
    // Forty lines make batches 0 to 3, so batch 3 is the last and batch 2 the one it overtakes.
    // The second round lets batch 2 fail once batch 3 already has its answer.
    for (const bool fail_two : {false, true}) {
        SCOPED_TRACE(fail_two);
        FakeAi ai;
        if (fail_two) ai.fail = {2};
        std::mutex m;
        std::condition_variable cv;
        bool three_done = false;
        auto ask = [&](const std::string& p, const boost::json::value& s) {
            const bool two = p.find("\nLines:\n[20]") != std::string::npos;
            const bool three = p.find("\nLines:\n[30]") != std::string::npos;
            if (two) {
                std::unique_lock lock(m);
                // There is no timeout, so extract has to run batches 2 and 3 at the same time or
                // this waits forever. The predicate covers the case where batch 3 finishes before
                // the wait begins.
                cv.wait(lock, [&] { return three_done; });
            }
            // Runs outside the lock on m, so the two batches don't block each other while the fake
            // works.
            auto r = ai(p, s);
            if (three) {
                const std::lock_guard lock(m);
                three_done = true;
                cv.notify_all();
            }
            return r;
        };
        std::vector<std::size_t> reported;
        const auto lines = numbered_lines(40);
        const auto r = kw::extract(lines, "", {}, std::nullopt, ask,
                                   [&](const kw::KeywordExtraction&, std::span<const ScriptPhrase> b) {
                                       reported.push_back(b.front().index);
                                   });
        if (fail_two) {
            ASSERT_FALSE(r);
            EXPECT_EQ(r.error(), "batch 2 failed");
            // Batch 3 succeeded, but it lies behind the failed one and must stay unreported. The
            // batches before the failure keep their reports.
            EXPECT_EQ(reported, (std::vector<std::size_t>{0, 10}));
        } else {
            ASSERT_TRUE(r);
            EXPECT_EQ(reported, (std::vector<std::size_t>{0, 10, 20, 30}));
            EXPECT_EQ(r->keywords.back().keyword, "word39");
        }
    }
}

}  // namespace
