/*
 * Pins down, with worked inputs, how text becomes stemmed words, when a search query is kept,
 * trimmed or refused, and how a topic is built from JSON. The first two tests run tables of cases
 * through a loop. The last follows one path: cleaning, parsing, resolving against a given topic,
 * then words and JSON.
 */
#include <gtest/gtest.h>
#include <kavro_run/topic.h>
#include <kavro_run/words.h>

#include <boost/json.hpp>

namespace {

using kavro_run::words::is_meta_text;
using kavro_run::words::meaningful_words;
using kavro_run::words::sanitize_query;
using kavro_run::words::stem;
using kavro_run::words::StyleWords;
using kavro_run::words::Words;

TEST(MeaningfulWords, StemsWithoutStopPictureOrStyleWords) {
    struct Case {
        std::string text;
        // Decides whether "video" survives; "beautiful" goes under either setting.
        StyleWords style;
        Words words;
    };
    // Numbers and "3D" yield nothing, "city" and "cities" merge into one entry, and "glass",
    // "virus" and "bus" keep their final s.
    const std::vector<Case> cases = {
        {"The cats' toys, 2024 and 3D!", StyleWords::Drop, {"cat", "toy"}},
        {"Video of a beautiful sunset", StyleWords::Drop, {"sunset"}},
        {"Video of a beautiful sunset", StyleWords::Keep, {"video", "sunset"}},
        {"city and cities", StyleWords::Drop, {"city"}},
        {"berries glass virus bus", StyleWords::Drop, {"berry", "glass", "virus", "bus"}},
        {"it's", StyleWords::Drop, {}},
        {"\u2018Caf\u00C9s\u2019 in ROME", StyleWords::Drop, {"caf\u00E9", "rome"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(meaningful_words(c.text, c.style), c.words);
    }
    // Stemming alone filters nothing: "it" comes back here, while meaningful_words drops it.
    EXPECT_EQ(stem("it's"), "it");
    // A short word keeps its "ie", unlike "cities", which becomes "city".
    EXPECT_EQ(stem("ties"), "tie");
    EXPECT_EQ(stem("'"), "");
    EXPECT_EQ(stem("'s"), "s");
}

TEST(MeaningfulWords, MetaTextAndQueries) {
    EXPECT_FALSE(is_meta_text(""));
    EXPECT_TRUE(is_meta_text("Subscribe!"));
    EXPECT_TRUE(is_meta_text("Don't forget to subscribe and hit the bell"));
    EXPECT_TRUE(is_meta_text("Stay with me until the very end."));
    EXPECT_FALSE(is_meta_text("This video shows how bees make honey"));
    EXPECT_FALSE(is_meta_text("Let's look at the pyramids of Giza"));
    // The letters "lets" inside a longer word do not make a text meta.
    EXPECT_FALSE(is_meta_text("Outlets open"));

    struct Case {
        std::string query;
        std::vector<std::string> wanted;
        // nullopt means the query is refused as a whole, which is distinct from an empty string.
        std::optional<std::string> result;
    };
    // A wanted word changes the outcome: with "background" wanted only "abstract" is cut, while
    // with nothing wanted the same query is refused, "blue" included. Wanted words are stems, so
    // "effect" covers "effects".
    const std::vector<Case> cases = {
        {"light effects bokeh", {}, std::nullopt},
        {"light effects bokeh", {"light", "effect"}, "light effects bokeh"},
        {"abstract background blue", {"background"}, "background blue"},
        {"abstract background blue", {}, std::nullopt},
        {"Golden Gate Bridge", {}, "Golden Gate Bridge"},
        {"video", {}, std::nullopt},
        {"\"red wine,\" pouring", {}, "red wine pouring"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(sanitize_query(c.query, c.wanted), c.result);
    }
}

using kavro_run::topic::AiTopic;
using kavro_run::topic::VideoTopic;

TEST(VideoTopic, CleanedSubjectAndSearches) {
    namespace topic = kavro_run::topic;
    EXPECT_EQ(topic::clean_topic_text(boost::json::value("Ancient [note] Rome"), 150), "Ancient Rome");
    // A value that is not a string gives empty text instead of throwing.
    EXPECT_EQ(topic::clean_topic_text(boost::json::value(4), 150), "");
    EXPECT_EQ(topic::clean_topic_text(boost::json::value(nullptr), 150), "");
    EXPECT_EQ(topic::clean_topic_text(boost::json::value("a\tb\nc"), 150), "a b c");
    std::string long_words;
    while (long_words.size() < 200) long_words += "abcdefghi ";
    // Spaces sit at indexes 9, 19 and so on up to 149, so cutting there leaves fifteen whole
    // words.
    const std::string cut = topic::clean_topic_text(boost::json::value(long_words), 150);
    EXPECT_EQ(cut.size(), 149u);  // the last space within the first 151 units
    // With no space to cut at, the text is cut at the limit itself.
    EXPECT_EQ(topic::clean_topic_text(boost::json::value(std::string(200, 'x')), 150), std::string(150, 'x'));

    // The subject stops after twelve words. "roman forum" repeats an earlier search in another
    // case and goes; of the four left, the first three stay.
    const auto parsed = topic::parse_ai_topic(boost::json::parse(
        R"({"subject": "one two three four five six seven eight nine ten eleven twelve thirteen \"$5\" 40%!",
            "searches": ["Roman Forum", "roman forum", "Colosseum at night", "Rome aerial", "Via Appia"]})"));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->subject, "one two three four five six seven eight nine ten eleven twelve");
    EXPECT_EQ(parsed->searches, (std::vector<std::string>{"Roman Forum", "Colosseum at night", "Rome aerial"}));
    EXPECT_EQ(topic::parse_ai_topic(boost::json::parse(R"({"subject": "$5 rise 40%!"})"))->subject, "$5 rise 40%");

    // Nothing meaningful and every search dropped: no topic; one surviving search: a topic resolve refuses.
    EXPECT_FALSE(
        topic::parse_ai_topic(boost::json::parse(R"({"subject": "it", "searches": ["abstract background"]})")));
    const auto weak = topic::parse_ai_topic(boost::json::parse(R"({"subject": "it", "searches": ["Roman Forum"]})"));
    ASSERT_TRUE(weak);
    EXPECT_FALSE(topic::resolve_topic(std::nullopt, weak));
    EXPECT_FALSE(topic::parse_ai_topic(boost::json::parse("[]")));

    // The given subject replaces the weak one, yet the parsed search is still used.
    const auto given = topic::resolve_topic(topic::GivenTopic{"Rome", "empire"}, weak);
    ASSERT_TRUE(given);
    EXPECT_EQ(*given, (VideoTopic{"Rome", "empire", {"Roman Forum"}, "script"}));
    const VideoTopic rome{"The history of Rome", std::nullopt, {"Roman Forum ruins"}, "ai"};
    EXPECT_EQ(topic::topic_words(rome), (Words{"history", "rome", "roman", "forum", "ruin"}));
    // The unset optional gets no key, rather than a null. The comparison is on text, so key order
    // counts too.
    EXPECT_EQ(boost::json::serialize(topic::topic_json(rome)),
              R"({"subject":"The history of Rome","searches":["Roman Forum ruins"],"source":"ai"})");
}

}  // namespace
