/*
 * Exercises the footage search at three levels: the text helpers that normalise and match words,
 * the rules that turn parts into web queries and clips, and whole searches run against a fake set
 * of sites. The fake records which site was asked for which kind and query, so the tests check the
 * requests sent as well as the pictures returned. Searches call the fake from worker threads, so
 * its counters are locked or atomic, and the tests read them after the search has returned.
 * Results are indexed by the part's position plus the setup's first part, which is 2 throughout.
 */
#include <gtest/gtest.h>
#include <kavro_core/json.h>
#include <kavro_run/search.h>

#include <boost/json.hpp>

#include <atomic>
#include <map>
#include <mutex>
#include <thread>

namespace footage_search_tests {

namespace se = kavro_run::search;
using se::Kind;
using se::Visual;

// The id and kind are written after the extra fields, so they win over entries of the same name in
// `extra`. The result of the reader is dereferenced without a check, so the fields passed here
// must form a visual that it accepts.
Visual pic(std::string id, std::string kind, boost::json::object extra = {}) {
    boost::json::object o = std::move(extra);
    o["id"] = id;
    o["kind"] = kind;
    return *kavro_core::model::read_visual(std::move(o));
}

// Flat text is lower case, with each run of punctuation, underscores or blanks turned into one
// space, and with a space at both ends. Those outer spaces remain when no word is left, so both ""
// and "?!." give two spaces rather than an empty string.
TEST(SearchText, FlatHasAndAbstractTerms) {
    EXPECT_EQ(se::flat("Green-Screen  Particles!"), " green screen particles ");
    EXPECT_EQ(se::flat(""), "  ");
    EXPECT_EQ(se::flat("?!."), "  ");
    EXPECT_EQ(se::flat("snake_case"), " snake case ");
    struct HasCase {
        const char* text;
        const char* term;
        bool found;
    };
    // Matching works on whole words but tolerates plurals both ways: "particles" is found in
    // "particle effects" and "glitch" in "glitches". It is not a prefix match, since "render" is
    // not found in "rendering", and a two-word term does not match its joined spelling.
    for (const auto& c : {HasCase{"green screens for video", "green screen", true},
                          HasCase{"particle effects", "particles", true}, HasCase{"glitches", "glitch", true},
                          HasCase{"greenscreen", "green screen", false}, HasCase{"rendering", "render", false}}) {
        EXPECT_EQ(se::has(se::flat(c.text), c.term), c.found) << c.text;
    }
    const auto alt = [](const char* a, const char* source) {
        return pic("x", "image", {{"alt", a}, {"source", source}});
    };
    // The same alt text gives a different answer by source: "bokeh" counts against a Pixabay
    // picture but not against a Pexels one.
    EXPECT_FALSE(se::abstract_term(alt("bokeh lights at night", "pexels"), ""));
    EXPECT_EQ(se::abstract_term(alt("bokeh lights at night", "pixabay"), "").value_or(""), "bokeh");
    // A term that the query itself asks for is not reported, because "animation" is then what was
    // wanted.
    EXPECT_FALSE(se::abstract_term(alt("an animation of a heart", "pexels"), "3d animation of a heart"));
    // This visual has no alt text, so the term has to come from the words in its page address:
    // "green-screen-explosion-12345" gives "green screen".
    const Visual page = pic("p", "video", {{"sourceUrl", "https://example.com/video/green-screen-explosion-12345/"}});
    EXPECT_EQ(se::abstract_term(page, "").value_or(""), "green screen");
    EXPECT_FALSE(se::abstract_term(page, "a green screen"));
}

TEST(SearchText, UniqueMonsterNamesAndKinds) {
    // The id alone decides what is a duplicate and the first one stays. The video "a" is dropped
    // although its kind differs from that of the image "a".
    const auto u = se::unique({pic("a", "image"), pic("b", "image"), pic("a", "video")});
    ASSERT_EQ(u.size(), 2u);
    EXPECT_EQ(u[0].kind, "image");
    // Only part 0 yields a name, taken from the third query of an imagined part. Part 1 has a
    // third query of four words, part 2 has none, and part 3 is real.
    std::vector<se::SearchPart> parts(4);
    parts[0].look = "imagined";
    parts[0].queries = {"a", "b", "fire dragon"};
    parts[1].look = "imagined";
    parts[1].queries = {"a", "b", "one two three four"};
    parts[2].look = "imagined";
    parts[3].look = "real";
    parts[3].queries = {"a", "b", "fire"};
    const auto names = se::monster_names(parts);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0], (std::pair<std::size_t, std::string>{0, "fire dragon"}));
    EXPECT_EQ(se::kinds_for_mix("images"), std::vector<Kind>{Kind::Image});
    EXPECT_EQ(se::kinds_for_mix("videos"), std::vector<Kind>{Kind::Video});
    // The mix word is compared with its case. "Images" is not recognised and falls back to both
    // kinds, pictures first.
    EXPECT_EQ(se::kinds_for_mix("Images"), (std::vector<Kind>{Kind::Image, Kind::Video}));
    se::Extras one;
    one.nasa = 1;
    // The text must change with the extras' counts, or two different setups could not be told
    // apart by it.
    EXPECT_NE(se::extras_text(se::Extras{}), se::extras_text(one));
}

TEST(WebVideo, QueriesAndCandidates) {
    // The five parts cover each look, plus one part that keeps its default look and has a blank
    // first query. Their order in the results differs from their order here.
    std::vector<se::SearchPart> parts(5);
    const char* looks[] = {"real", "imagined", "unseen", "imagined", nullptr};
    const char* firsts[] = {"alpha", "beta", "gamma", "delta", "  "};
    for (int i = 0; i < 5; ++i) {
        if (looks[i]) parts[i].look = looks[i];
        parts[i].queries[0] = firsts[i];
    }
    EXPECT_TRUE(se::youtube_queries(parts, 0).empty());
    const auto asks = se::youtube_queries(parts, 3);
    // Imagined parts come first, then real ones, then unseen ones, in part order within each look.
    // With a limit of 3 that picks parts 1, 3 and 0, and the unseen part 2 appears once the limit
    // is raised. The first number of each pair is the index into `parts`.
    ASSERT_EQ(asks.size(), 3u);
    EXPECT_EQ(asks[0].first, 1u);
    EXPECT_EQ(asks[0].second, (se::YoutubeAsk{"beta realistic", true, false}));
    EXPECT_EQ(asks[1].first, 3u);
    EXPECT_EQ(asks[2].first, 0u);
    EXPECT_EQ(asks[2].second.query, "alpha");
    EXPECT_EQ(se::youtube_queries(parts, 9).size(), 4u);  // the blank query is skipped
    // The look also decides the words added to the query: " realistic" for imagined, " 3d
    // animation" for unseen and nothing for real.
    EXPECT_EQ(se::youtube_queries(parts, 9)[3].second.query, "gamma 3d animation");

    struct Times {
        double duration;
        const char* checks;
        const char* seconds;
    };
    // The frames to check lie at a quarter, half and three quarters of the duration, rounded to
    // two decimals. For 42.5 seconds that is 10.625, 21.25 and 31.875, written as 10.63, 21.25 and
    // 31.88. Whole numbers are written without a decimal point, which is why the JSON text is
    // compared and not the numbers.
    for (const auto& t :
         {Times{10, "[2.5,5,7.5]", "10"}, Times{8, "[2,4,6]", "8"}, Times{7.77, "[1.94,3.89,5.83]", "7.77"},
          Times{600, "[150,300,450]", "600"}, Times{42.5, "[10.63,21.25,31.88]", "42.5"}}) {
        const Visual v = se::youtube_visual({"abcdefghijk", "A title", "", t.duration}, "the query");
        EXPECT_EQ(kavro_core::json::to_text(*v.extra.if_contains("checkFrameTimes")), t.checks) << t.duration;
        EXPECT_EQ(kavro_core::json::to_text(*v.extra.if_contains("durationSeconds")), t.seconds);
        EXPECT_EQ(v.id, "youtube-abcdefghijk");
        EXPECT_EQ(v.kind, "video");
        // The clip was built with an empty third field, and the creator's name then reads
        // "YouTube" both on the visual and inside its clip object.
        EXPECT_EQ(kavro_core::json::str_of(v.extra, "creatorName"), "YouTube");
        const auto& clip = v.extra.if_contains("clip")->get_object();
        EXPECT_EQ(clip.at("creatorName"), "YouTube");
        EXPECT_EQ(clip.at("creatorUrl"), "");
        EXPECT_EQ(clip.at("files").at(0).at("url"), "https://www.youtube.com/watch?v=abcdefghijk");
        EXPECT_TRUE(se::is_web_clip(v));
    }
    // The source "web" counts only together with the kind video, while "dailymotion" counts even
    // on an image. Source names are matched with their case, so "YouTube" is not taken for a web
    // clip.
    EXPECT_TRUE(se::is_web_clip(pic("w", "video", {{"source", "web"}})));
    EXPECT_FALSE(se::is_web_clip(pic("w", "image", {{"source", "web"}})));
    EXPECT_TRUE(se::is_web_clip(pic("d", "image", {{"source", "dailymotion"}})));
    EXPECT_FALSE(se::is_web_clip(pic("y", "video", {{"source", "YouTube"}})));
    EXPECT_FALSE(se::is_web_clip(pic("p", "video", {{"source", "pexels"}})));
}

/// Sources that answer every query with pictures named after the site, the kind and the query.
struct FakeSources final : se::Sources {
    // Guards `asked`, which several workers may write at once. The settings further down have no
    // lock, so a test must set them before it starts a search.
    std::mutex mutex;
    std::map<std::string, int> asked;
    std::atomic<int> requests{0};
    std::map<std::string, int> per_query;  ///< how many pictures a query finds (default 2)
    std::optional<se::SiteErr> pexels_error;
    std::optional<se::SiteErr> pixabay_error;
    // Points at the test's own cancel flag, which must outlive the search. When set, the flag is
    // raised from inside an ask, so the cancel falls in the middle of a round.
    std::atomic<bool>* cancel_on_ask = nullptr;

    // Counts the ask under "site::kind::query" before it answers, so a query that finds nothing
    // still shows up in `asked`. With the default of two pictures, an image ask for "sea" on
    // Pexels gives the ids "pexels-sea-0" and "pexels-sea-1".
    std::vector<Visual> answer(const std::string& site, Kind kind, const std::string& q) {
        {
            std::lock_guard lock(mutex);
            asked[site + "::" + std::string(se::kind_word(kind)) + "::" + q] += 1;
        }
        requests += 1;
        if (cancel_on_ask) *cancel_on_ask = true;
        // Keeps the ask open for a moment so that asks from other workers can overlap with it.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        const auto it = per_query.find(q);
        const int n = it == per_query.end() ? 2 : it->second;
        std::vector<Visual> out;
        for (int i = 0; i < n; ++i) {
            // The "-v" keeps a clip's id apart from the picture found by the same site and query.
            // Without it the two would count as duplicates, since visuals are told apart by id.
            out.push_back(pic(site + "-" + q + (kind == Kind::Video ? "-v" : "") + "-" + std::to_string(i),
                              std::string(se::kind_word(kind)),
                              {{"source", site}, {"thumbnailUrl", "https://x.test/" + q}}));
        }
        return out;
    }
    tl::expected<std::vector<Visual>, se::SiteErr> pexels(Kind kind, const std::string& q, const std::string&,
                                                          const std::string&) override {
        // A set error returns before `answer` runs, so a refused ask is counted neither in `asked`
        // nor in `requests`.
        if (pexels_error) return tl::unexpected(*pexels_error);
        return answer("pexels", kind, q);
    }
    tl::expected<std::vector<Visual>, se::SiteErr> pixabay(Kind kind, const std::string& q,
                                                           const std::string&) override {
        if (pixabay_error) return tl::unexpected(*pixabay_error);
        return answer("pixabay", kind, q);
    }
    tl::expected<std::vector<Visual>, kavro_run::RunError> youtube(const se::YoutubeAsk& ask) override {
        return answer("youtube", Kind::Video, ask.query);
    }
    tl::expected<std::vector<Visual>, se::SiteErr> extra(se::Extra s, Kind kind, const std::string& q,
                                                         const std::string&, const std::string&) override {
        return answer(std::string(se::extra_name(s)), kind, q);
    }
    std::vector<se::NamePicture> names(const std::vector<se::NameAsk>&, const std::optional<std::string>&) override {
        return {};
    }
};

// The text doubles as the first query. Queries left out stay empty strings, and the search does
// not ask for those.
se::SearchPart part(std::string a, std::string b = "", std::string c = "") {
    se::SearchPart p;
    p.text = a;
    p.queries = {a, b, c};
    return p;
}

// With `first_part` at 2, the results of part 0 land in `found[2]`, while `queries` is still
// indexed from 0.
se::SearchSetup setup_of(std::vector<se::SearchPart> parts, std::string mix = "images") {
    se::SearchSetup s;
    s.parts = std::move(parts);
    s.mix = std::move(mix);
    s.orientation = "landscape";
    s.quality = "1080p";
    s.first_part = 2;
    s.pexels_on = true;
    s.pixabay_on = true;
    return s;
}

TEST(FootageSearch, PartsSharingAQueryShareTheSitesAnswersAndEmptyPartsAskAgain) {
    FakeSources sources;
    sources.per_query = {{"nothing", 0}, {"still nothing", 0}};
    std::atomic<bool> cancel{false};
    std::mutex m;
    std::vector<std::size_t> reported;
    // The first two parts share "sea". The third finds nothing with its first two queries, so it
    // needs three rounds to reach "waves".
    auto s = setup_of({part("sea"), part("sea"), part("nothing", "still nothing", "waves")});
    const auto out = se::run_search(s, sources, cancel, [&](std::size_t i, const std::vector<Visual>&) {
        // The callback can be called from worker threads, so the list is locked.
        std::lock_guard lock(m);
        reported.push_back(i);
    });
    ASSERT_TRUE(out) << out.error();
    // Two places before the first part plus three parts make five, and the places before it stay
    // empty.
    ASSERT_EQ(out->found.size(), 5u);
    EXPECT_TRUE(out->found[0].empty());
    // Pictures only: both sites, interleaved, one request each for the two parts.
    ASSERT_EQ(out->found[2].size(), 4u);
    EXPECT_EQ(out->found[2][0].id, "pexels-sea-0");
    EXPECT_EQ(out->found[2][1].id, "pixabay-sea-0");
    EXPECT_EQ(out->found[3], out->found[2]);
    EXPECT_EQ(sources.asked["pexels::image::sea"], 1);
    EXPECT_EQ(sources.asked["pixabay::image::sea"], 1);
    EXPECT_EQ(reported.size(), 5u);
    EXPECT_EQ(out->found[4].size(), 4u);  // found by its third query
    // Lists the queries that were really asked, in order. A part that succeeds at once has one
    // entry, as "sea" does.
    EXPECT_EQ(out->queries[2], (std::vector<std::string>{"nothing", "still nothing", "waves"}));
    EXPECT_EQ(out->queries[0], (std::vector<std::string>{"sea"}));
    EXPECT_EQ(out->empty_parts, 0u);
    EXPECT_EQ(out->web_asks, 0u);
    EXPECT_TRUE(out->extra_used.empty());

    // Pictures and clips: the pictures of a part come from one site by the part's parity, clips from both.
    FakeSources mixed;
    const auto both =
        se::run_search(setup_of({part("sea"), part("sky")}, "mix"), mixed, cancel, [](std::size_t, const auto&) {});
    ASSERT_TRUE(both);
    EXPECT_EQ(both->found[2][0].id, "pexels-sea-0");
    EXPECT_EQ(both->found[3][0].id, "pixabay-sky-0");
    // Uses `count` because the index operator would insert the key it looks for.
    EXPECT_EQ(mixed.asked.count("pixabay::image::sea"), 0u);
    EXPECT_EQ(mixed.asked["pixabay::video::sea"], 1);
    // Two Pexels pictures, two Pexels clips and two Pixabay clips.
    EXPECT_EQ(both->found[2].size(), 6u);
}

TEST(FootageSearch, NoPartsNoRequestsAndSitesTurnedOff) {
    FakeSources sources;
    std::atomic<bool> cancel{false};
    const auto none = se::run_search(setup_of({}), sources, cancel, [](std::size_t, const auto&) {});
    ASSERT_TRUE(none);
    EXPECT_EQ(sources.requests.load(), 0);
    EXPECT_EQ(none->stock_requests, 0u);

    auto off = setup_of({part("sea")});
    off.pexels_on = false;
    // The fake can be used again because the search without parts asked nothing, so the counts
    // still start from zero.
    const auto only_pixabay = se::run_search(off, sources, cancel, [](std::size_t, const auto&) {});
    ASSERT_TRUE(only_pixabay);
    EXPECT_EQ(sources.asked.count("pexels::image::sea"), 0u);
    EXPECT_EQ(only_pixabay->stock_requests, 1u);
}

TEST(FootageSearch, PexelsLimitWithPixabayOffEndsTheRoundsAndAFatalAnswerEndsTheSearch) {
    FakeSources sources;
    sources.per_query = {{"a", 0}, {"b", 0}};
    sources.pexels_error = se::SiteErr{se::SiteErr::Kind::Limit, "limit"};
    std::atomic<bool> cancel{false};
    auto s = setup_of({part("a", "b", "c")});
    s.pixabay_on = false;
    const auto out = se::run_search(s, sources, cancel, [](std::size_t, const auto&) {});
    ASSERT_TRUE(out);
    EXPECT_TRUE(out->pexels_limited);
    // Queries "b" and "c" are never tried: with Pexels at its limit and Pixabay off, a further
    // round would have no site left to ask.
    EXPECT_EQ(out->queries[0].size(), 1u);
    EXPECT_EQ(out->empty_parts, 1u);

    // Unlike a limit, a fatal answer fails the whole search even though Pixabay is on here. The
    // site's own sentence is passed on as the error.
    sources.pexels_error = se::SiteErr{se::SiteErr::Kind::Fatal, "Pexels API key is missing."};
    const auto fatal = se::run_search(setup_of({part("a")}), sources, cancel, [](std::size_t, const auto&) {});
    ASSERT_FALSE(fatal);
    EXPECT_EQ(fatal.error(), "Pexels API key is missing.");
    EXPECT_EQ(fatal.error().code, "site-refused");

    // Pexels answers again, so a limit on Pixabay does not fail the search and is only carried
    // along as a note.
    sources.pexels_error.reset();
    sources.pixabay_error = se::SiteErr{se::SiteErr::Kind::Limit, "Pixabay's hourly limit is reached."};
    const auto noted =
        se::run_search(setup_of({part("q1"), part("q2")}), sources, cancel, [](std::size_t, const auto&) {});
    ASSERT_TRUE(noted);
    EXPECT_EQ(noted->pixabay_note.value_or(""), "Pixabay's hourly limit is reached.");
}

TEST(FootageSearch, ACancelDuringARoundFailsItOnceItsWorkersAreDone) {
    FakeSources sources;
    std::atomic<bool> cancel{false};
    // Raising the flag from within an ask makes sure the round is already running. The asks
    // themselves still answer, yet the search must end as stopped and not return their pictures.
    sources.cancel_on_ask = &cancel;
    const auto out =
        se::run_search(setup_of({part("a"), part("b"), part("c")}), sources, cancel, [](std::size_t, const auto&) {});
    ASSERT_FALSE(out);
    EXPECT_EQ(out.error(), "The search was cancelled.");
    EXPECT_EQ(out.error().code, "stopped");
}

TEST(FootageSearch, ExtraSourcesByTopicAndKindWithTheirCaps) {
    FakeSources sources;
    std::atomic<bool> cancel{false};
    auto s = setup_of({part("rocket launch"), part("soldiers marching"), part("flowers")}, "mix");
    // Unsplash is capped at one request, while the caps of 5 leave the other sources room, so
    // there it is topic and kind that limit the asks. NASA gets the rocket but not the flowers,
    // and DVIDS is asked for clips of the soldiers but not for pictures.
    s.extras.unsplash = 1;
    s.extras.nasa = 5;
    s.extras.archive = 5;
    s.extras.dvids = 5;
    const auto out = se::run_search(s, sources, cancel, [](std::size_t, const auto&) {});
    ASSERT_TRUE(out);
    EXPECT_EQ(sources.asked["Unsplash::video::rocket launch"], 0);
    EXPECT_EQ(sources.asked["NASA::image::rocket launch"] + sources.asked["NASA::video::rocket launch"], 2);
    EXPECT_EQ(sources.asked["NASA::image::flowers"], 0);
    EXPECT_EQ(sources.asked["DVIDS::video::soldiers marching"], 1);
    EXPECT_EQ(sources.asked["DVIDS::image::soldiers marching"], 0);
    int unsplash = 0;
    // The index lookups above may have inserted keys with a count of 0. Summing the counts rather
    // than counting the keys keeps those from mattering.
    for (const auto& [k, n] : sources.asked)
        if (k.starts_with("Unsplash::")) unsplash += n;
    EXPECT_EQ(unsplash, 1);  // the cap
    EXPECT_EQ(out->extra_used, (std::vector<std::string>{"Unsplash", "NASA", "the Internet Archive", "DVIDS"}));
}

TEST(FootageSearch, SearchMoreAsksItsPairsInOneRoundOfItsOwn) {
    FakeSources sources;
    std::atomic<bool> cancel{false};
    const auto s = setup_of({part("sea"), part("sky")});
    const auto none = se::search_more(s, sources, cancel, {});
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->found.empty());
    EXPECT_EQ(none->stock_requests, 0u);
    EXPECT_FALSE(none->pexels_limited);
    // Each pair is a part's index and a new query. Results are grouped by part in order of first
    // appearance, so part 1 comes first as 3 and part 0 follows as 2. Three queries on two sites
    // make six requests.
    const auto more = se::search_more(s, sources, cancel, {{1, "Blue  Sky"}, {0, "waves"}, {1, "clouds"}});
    ASSERT_TRUE(more);
    ASSERT_EQ(more->found.size(), 2u);
    EXPECT_EQ(more->found[0].first, 3u);
    EXPECT_EQ(more->found[0].second.size(), 8u);  // both queries of part 1, both sites each
    EXPECT_EQ(more->found[1].first, 2u);
    EXPECT_EQ(more->stock_requests, 6u);
    // The query was given as "Blue  Sky" and reaches the site in lower case with a single space.
    EXPECT_EQ(sources.asked["pexels::image::blue sky"], 1);
    sources.pexels_error = se::SiteErr{se::SiteErr::Kind::Limit, "limit"};
    // A limit on Pexels is reported through the flag, and the call still succeeds.
    const auto limited = se::search_more(s, sources, cancel, {{0, "reef"}});
    ASSERT_TRUE(limited);
    EXPECT_TRUE(limited->pexels_limited);
}

TEST(FootageSearch, GateLetsAtMostItsPlacesThrough) {
    se::Gate gate(3);
    std::atomic<int> inside{0}, most{0};
    std::vector<std::jthread> threads;
    for (int i = 0; i < 12; ++i) {
        threads.emplace_back([&] {
            gate.pass([&] {
                const int now = ++inside;
                int seen = most.load();
                // Raises `most` to `now` unless another thread has already stored more. A failed
                // exchange reloads `seen`, so the loop ends once the value is stored or no longer
                // the highest.
                while (now > seen && !most.compare_exchange_weak(seen, now)) {
                }
                // Holds the place long enough for the twelve threads to crowd the gate. Without
                // overlap the upper bound would hold even for a gate that lets everyone through.
                std::this_thread::sleep_for(std::chrono::milliseconds(3));
                --inside;
                return 0;
            });
        });
    }
    // Destroying the threads joins them, so `most` is final when it is read.
    threads.clear();
    EXPECT_LE(most.load(), 3);
    EXPECT_GE(most.load(), 1);
}

}  // namespace footage_search_tests
