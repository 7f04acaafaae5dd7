/*
 * Pins how local picture checks become verdicts and how the owner's choices are offered and
 * recorded. The verdict tests feed hand-made similarity and junk values through the rules and
 * compare tiers, scores and exact JSON. The look_all test uses a fake looker that holds its
 * threads back until enough of them overlap, which makes the worker count observable. The pick
 * tests build pictures with ready verdicts through pic and judged, so no model runs in them.
 */
#include <gtest/gtest.h>
#include <kavro_core/json.h>
#include <kavro_run/check.h>
#include <kavro_run/pick.h>

#include <boost/json.hpp>

#include <chrono>
#include <cmath>
#include <mutex>
#include <set>
#include <thread>

namespace picture_check_tests {

namespace ck = kavro_run::check;
namespace pk = kavro_run::pick;
namespace bj = boost::json;
using ck::Local;
using ck::Visual;

// The id and kind overwrite any such keys in extra. The result of read_visual is dereferenced
// unchecked, so extra must hold fields it accepts.
Visual pic(std::string id, std::string kind = "image", bj::object extra = {}) {
    extra["id"] = id;
    extra["kind"] = kind;
    return *kavro_core::model::read_visual(std::move(extra));
}

// A missing verdict reads as "none" here and as -1 in score, so the tables can list it beside real
// values.
std::string tier(const std::optional<bj::object>& v) { return v ? std::string(v->at("tier").as_string()) : "none"; }
double score(const std::optional<bj::object>& v) { return v ? v->at("score").as_double() : -1; }

TEST(PictureVerdicts, TiersScoresAndReasons) {
    const auto rules = ck::siglip2_rules();
    // The locals, tiers and scores are parallel lists: entry i of each belongs to picture i. The
    // test indexes the expected lists by the number of locals, so all three need the same length.
    struct Case {
        const char* name;
        std::vector<std::optional<Local>> locals;
        const char* kind;
        bool imagined;
        std::vector<std::string> tiers;
        std::vector<double> scores;
    };
    // The values are the label, the similarity to the line and the junk share, in that order; the
    // record test below shows them as junkKind, sim and junk.
    const Local plain{"text", 0.15F, 0.0F};
    // Strong pictures lose half a point for each place, from 10 down to a floor of 8, which is why
    // the fifth and sixth of six equal ones both score 8. A reject scores 2 whatever its
    // similarity. A picture without a look takes no place, so the next one still gets 10.
    const std::vector<Case> cases = {
        {"a lone strong picture", {plain}, "thing", false, {"strong"}, {10}},
        {"usable and far below the best",
         {Local{"text", 0.15F, 0}, Local{"text", 0.125F, 0}, Local{"text", 0.11F, 0}},
         "thing",
         false,
         {"strong", "usable", "reject"},
         {10, 7.5, 2}},
        {"equal strong pictures rank by place",
         {plain, plain, plain, plain, plain, plain},
         "thing",
         false,
         {"strong", "strong", "strong", "strong", "strong", "strong"},
         {10, 9.5, 9, 8.5, 8, 8}},
        {"text over the limit", {Local{"text", 0.2F, 0.05F}}, "thing", false, {"reject"}, {2}},
        {"text on a name counts not", {Local{"text", 0.2F, 0.05F}}, "name", false, {"strong"}, {10}},
        {"render on an imagined part counts not", {Local{"render", 0.2F, 0.05F}}, "thing", true, {"strong"}, {10}},
        {"render on the topic's pictures counts", {Local{"render", 0.2F, 0.05F}}, "thing", false, {"reject"}, {2}},
        {"every picture junk",
         {Local{"bokeh", 0.3F, 0.5F}, Local{"plain", 0.3F, 0.5F}},
         "thing",
         false,
         {"reject", "reject"},
         {2, 2}},
        {"a missing look has no verdict and no rank",
         {std::nullopt, Local{"text", 0.15F, 0}, Local{"text", 0.15F, 0}},
         "thing",
         false,
         {"none", "strong", "strong"},
         {-1, 10, 9.5}},
        {"below the least usable", {Local{"text", 0.05F, 0}}, "thing", false, {"reject"}, {2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto verdicts = ck::verdicts_by(rules, c.locals, c.kind, c.imagined);
        // This must stop the test on a mismatch, because the loop below indexes by the verdict
        // count.
        ASSERT_EQ(verdicts.size(), c.locals.size());
        for (std::size_t i = 0; i < verdicts.size(); ++i) {
            EXPECT_EQ(tier(verdicts[i]), c.tiers[i]) << i;
            EXPECT_DOUBLE_EQ(score(verdicts[i]), c.scores[i]) << i;
        }
    }
}

// Comparing text instead of objects fixes the key order as well as the values, so a reordered
// record fails here.
TEST(PictureVerdicts, TheRecordInItsKeyOrder) {
    const auto v = ck::verdicts_by(ck::siglip2_rules(), {Local{"text", 0.15F, 0.0F}}, "thing", false);
    ASSERT_TRUE(v[0]);
    EXPECT_EQ(kavro_core::json::to_text(*v[0]),
              R"j({"score":10.0,"keep":true,"reason":"shows what the line says (local check)","model":"siglip2",)j"
              R"j("promptVersion":11,"tier":"strong","confidence":"low","local":{"junk":0.0,"junkKind":"text",)j"
              R"j("sim":0.15}})j");

    // 0.15 is the best similarity of the pair, and 0.11 is rejected beside it although it has no
    // junk at all. The label "x" is unknown to the rules and does no harm.
    const auto far = ck::verdicts_by(ck::siglip2_rules(), {Local{"x", 0.15F, 0}, Local{"x", 0.11F, 0}}, "thing", false);
    EXPECT_EQ(far[1]->at("reason").as_string(), "far from what the line says (local check)");
    EXPECT_FALSE(far[1]->at("keep").as_bool());

    // The other rule set is used here. Junk of 0.2 makes the text label decide the reason, sets
    // hasText and raises the confidence to high.
    const auto text = ck::verdicts_by(ck::siglip_rules(), {Local{"text", 0.123456F, 0.2F}}, "idea", false);
    EXPECT_EQ(text[0]->at("reason").as_string(), "text dominates (local check)");
    EXPECT_TRUE(text[0]->at("hasText").as_bool());
    EXPECT_EQ(text[0]->at("confidence").as_string(), "high");
    // The stored similarity is rounded to four decimals: 0.123456 becomes 0.1235.
    EXPECT_DOUBLE_EQ(text[0]->at("local").at("sim").as_double(), 0.1235);
    EXPECT_EQ(text[0]->at("model").as_string(), "siglip");
}

// Several labels share one flag: bokeh, flare and pattern all mean "no-subject", and blank and
// plain both mean "blank". A label outside the table, such as "sky", raises no flag even at a junk
// share of 0.5.
TEST(PictureVerdicts, UnwantedKindsOfTheLabels) {
    const auto rules = ck::siglip2_rules();
    const std::vector<std::pair<std::string, std::optional<std::string>>> table = {
        {"text", "text"},          {"bokeh", "no-subject"}, {"flare", "no-subject"},
        {"pattern", "no-subject"}, {"blank", "blank"},      {"plain", "blank"},
        {"render", "render"},      {"screen", "screen"},    {"sky", std::nullopt}};
    for (const auto& [label, want] : table) {
        SCOPED_TRACE(label);
        EXPECT_EQ(ck::gate_flag_by(rules, Local{label, 0.2F, 0.5F}, "thing", false), want);
        EXPECT_EQ(ck::gate_flag_by(rules, Local{label, 0.2F, 0.01F}, "thing", false), std::nullopt);  // at the limit
    }
    // On a number part, text in the picture is expected, so the same junk share that flags a
    // "thing" passes.
    EXPECT_EQ(ck::gate_flag_by(rules, Local{"text", 0.2F, 0.5F}, "number", false), std::nullopt);
}

// The frame keys need three things at once: a verdict that keeps the picture, the kind "video",
// and at least one check frame time. Each of the last three checks removes one of them and expects
// the verdict back unchanged.
TEST(PictureVerdicts, FrameKeysOnlyForAKeptVideoWithCheckFrames) {
    const bj::object kept = {{"keep", true}};
    const bj::object dropped = {{"keep", false}};
    const Visual clip = pic("c", "video", {{"checkFrameTimes", bj::array{1.5}}});
    // The keys hold the frame number 1, not its time of 1.5.
    EXPECT_EQ(kavro_core::json::to_text(ck::with_frame(clip, kept)), R"({"keep":true,"frame":1,"goodFrames":[1]})");
    EXPECT_EQ(ck::with_frame(clip, dropped), dropped);
    EXPECT_EQ(ck::with_frame(pic("c", "video", {{"checkFrameTimes", bj::array{}}}), kept), kept);
    EXPECT_EQ(ck::with_frame(pic("p", "image", {{"checkFrameTimes", bj::array{1.5}}}), kept), kept);
}

TEST(SimilarityText, TrimsJoinsAndCuts) {
    EXPECT_EQ(ck::similarity_text("  a whale \n", std::string(" the sea ")), "a photo of a whale, the sea");
    // A context of whitespace alone counts as no context, so no comma is left hanging at the end.
    EXPECT_EQ(ck::similarity_text("a whale", std::string(" \t")), "a photo of a whale");
    EXPECT_EQ(ck::similarity_text("a whale", std::nullopt), "a photo of a whale");
    const std::string long_text(400, 'x');
    // The prefix and 400 letters would make 411 characters, and the text is cut to 300 with the
    // prefix counted in.
    EXPECT_EQ(ck::similarity_text(long_text, std::nullopt).size(), 300u);
    // "a photo of " is 11 units; 288 letters then an emoji whose pair is cut after its first half.
    const std::string cut = ck::similarity_text(std::string(288, 'y') + "\U0001F40B", std::nullopt);
    // The prefix and the letters fill 299 units, so only the first half of the emoji fits as unit
    // 300. Half a pair cannot be written as UTF-8 and comes out as the replacement character.
    EXPECT_EQ(cut, "a photo of " + std::string(288, 'y') + "\uFFFD");
}

/// Counts the looks and the threads they ran on; a look waits until `together` looks are under way (or a while).
struct CountingLooker final : ck::Looker {
    // Guards the set of thread ids, which several workers fill at once; the counters beside it are
    // atomic and need no lock.
    std::mutex mutex;
    std::set<std::thread::id> threads;
    std::atomic<int> looks{0};
    // This count only rises. Once as many looks have begun as the test asks for, every later look
    // passes without waiting.
    std::atomic<int> inside{0};
    int together = 1;
    std::optional<std::string> ready(const std::function<void(std::uint64_t, std::uint64_t)>&) override {
        return std::nullopt;
    }
    std::optional<Local> look(const std::string& text, const Visual& picture) override {
        {
            std::lock_guard lock(mutex);
            threads.insert(std::this_thread::get_id());
        }
        ++looks;
        ++inside;
        // The deadline ends the wait when too few workers start, so the test fails on its thread
        // count instead of hanging.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (inside.load() < together && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (picture.id == "none") return std::nullopt;
        // The similarity is the length of the text, so each result tells which item it came from.
        return Local{"text", static_cast<float>(text.size()), 0};
    }
    ck::CheckRules rules() override { return ck::siglip2_rules(); }
};

// Three items get three workers and twenty get six, so the count follows the items up to the cap.
TEST(LookAll, UpToSixWorkersAndNoLookOnceStopped) {
    std::atomic<bool> cancel{false};
    for (const auto& [count, workers] : std::vector<std::pair<std::size_t, std::size_t>>{{3, 3}, {20, 6}}) {
        SCOPED_TRACE(count);
        CountingLooker looker;
        // Holding the looks until all expected workers are inside keeps one quick thread from
        // taking several items before the others start.
        looker.together = static_cast<int>(workers);
        std::vector<std::pair<std::string, Visual>> items;
        // Item i carries a text of i + 1 letters, so a result in the wrong place shows up as a
        // wrong similarity below.
        for (std::size_t i = 0; i < count; ++i) items.emplace_back(std::string(i + 1, 'a'), pic(std::to_string(i)));
        // The fake looker gives no result for this id, yet the item still counts as done and keeps
        // its place in the results.
        items.back().second = pic("none");
        std::atomic<std::size_t> done{0};
        const auto got = ck::look_all(looker, items, cancel, [&](std::size_t) { ++done; });
        ASSERT_EQ(got.size(), count);
        EXPECT_EQ(done.load(), count);
        EXPECT_EQ(looker.threads.size(), workers);
        for (std::size_t i = 0; i + 1 < count; ++i) EXPECT_FLOAT_EQ(got[i]->sim, static_cast<float>(i + 1));
        EXPECT_FALSE(got.back().has_value());
    }
    CountingLooker idle;
    // No items and an empty progress callback are both accepted.
    EXPECT_TRUE(ck::look_all(idle, {}, cancel, {}).empty());
    cancel = true;
    // With the stop flag set beforehand, the result still has one empty entry per item, and the
    // looker is not called.
    const auto none = ck::look_all(idle, {{"a", pic("1")}, {"b", pic("2")}}, cancel, {});
    EXPECT_EQ(none, (std::vector<std::optional<Local>>{std::nullopt, std::nullopt}));
    EXPECT_EQ(idle.looks.load(), 0);
}

// ---- The owner's picks --------------------------------------------------------------------------------------------

Visual judged(std::string id, std::string tier_text, double sim, bj::object extra = {}) {
    // Just the tier and the similarity are filled in, the parts of a verdict that these tests
    // depend on.
    extra["vision"] = bj::object{{"tier", tier_text}, {"local", bj::object{{"sim", sim}}}};
    return pic(std::move(id), "image", std::move(extra));
}

TEST(OwnerPicks, WhichPartsTheOwnerIsAskedAbout) {
    const Visual strong = judged("s", "strong", 0.2);
    const Visual usable = judged("u", "usable", 0.1);
    const Visual wiki = pic("w", "image", {{"sourceUrl", "https://de.wikipedia.org/wiki/Berlin"}});
    const Visual commons = pic("c", "image", {{"sourceUrl", "https://commons.wikimedia.org/wiki/File:X.jpg"}});
    const Visual titled = pic("t", "image", {{"title", "Ada Lovelace \u2014 Wikipedia"}});
    // A strong verdict settles a "thing", but not a "name": a stock picture may fit the words and
    // still show somebody else. A name needs a picture from Wikipedia or Commons, known by its
    // source address or its title, at any place in the list.
    struct Case {
        const char* name;
        const char* kind;
        std::vector<Visual> list;
        bool asked;
    };
    const std::vector<Case> cases = {
        {"a strong picture", "thing", {usable, strong}, false},
        {"no strong picture", "thing", {usable}, true},
        {"no candidate", "thing", {}, true},
        {"a name with only stock pictures", "name", {strong}, true},
        {"a name with a Wikipedia article", "name", {wiki, strong}, false},
        {"a name with a Commons file", "name", {strong, commons}, false},
        {"a name with a Wikipedia title", "name", {strong, titled}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pk::needs_owner(c.kind, c.list), c.asked);
    }
}

TEST(OwnerPicks, ChoicesOfferedInOrder) {
    std::vector<Visual> list;
    // The similarity grows with the index, so the list starts in the reverse of the order expected
    // back. The next lines replace single entries to test one rule each.
    for (int i = 0; i < 12; ++i) list.push_back(judged("p" + std::to_string(i), "usable", 0.01 * i));
    list[3] = pic("bare");
    // This picture has the best tier and similarity of all and must still be left out, because it
    // is marked frameOnly.
    list[5] = judged("frame", "strong", 0.9, {{"frameOnly", true}});
    // The query matches "blue whale" despite its case and extra spaces, which puts this picture
    // first although its similarity is 0.
    list[7] = judged("asked", "usable", 0.0, {{"query", "  Blue   WHALE "}});
    // 0.01 * 8 and 0.08 are the same double, because multiplying by a power of two does not round.
    // The tie is therefore exact and list order decides it.
    list[9] = judged("tie", "usable", 0.08);  // the same similarity as p8, found after it
    const auto offered = pk::choices_for(list, std::string("blue whale"));
    std::vector<std::string> ids;
    for (const auto& v : offered) ids.push_back(v.id);
    // Eight choices are offered at most, so p1, p0 and the picture without a verdict fall off the
    // end.
    EXPECT_EQ(ids, (std::vector<std::string>{"asked", "p11", "p10", "p8", "tie", "p6", "p4", "p2"}));
    // Without a query the similarity alone decides, and a picture that has none goes last.
    const auto plain = pk::choices_for({pic("bare"), judged("a", "usable", 0.1)}, std::nullopt);
    EXPECT_EQ(plain[0].id, "a");
    EXPECT_EQ(plain[1].id, "bare");
    // A similarity of 0 is a real value and must stay distinct from a missing one.
    EXPECT_EQ(pk::sim_of(list[0]), 0.0);
    EXPECT_EQ(pk::sim_of(list[3]), std::nullopt);
}

TEST(OwnerPicks, APickKeepsTheVerdictAndMarksIt) {
    Visual had = judged("a", "usable", 0.1);
    // The old verdict is updated in place: tier keeps its position with a new value, the local
    // similarity survives, and the new keys follow. The model and version passed in do not appear,
    // as a verdict already existed.
    pk::mark_picked(had, "siglip2", 11);
    EXPECT_EQ(
        kavro_core::json::to_text(had.extra.get().at("vision")),
        R"({"tier":"strong","local":{"sim":0.1},"keep":true,"score":10.0,"reason":"picked by you","picked":true})");
    EXPECT_TRUE(kavro_core::json::flag_of(had.extra, "chosen"));

    // A vision value that is no object cannot be updated, so a new verdict replaces it, and this
    // one does record the model and version.
    Visual fresh = pic("b", "image", {{"vision", "odd"}});
    pk::mark_picked(fresh, "siglip", 10);
    EXPECT_EQ(kavro_core::json::to_text(fresh.extra.get().at("vision")),
              R"({"model":"siglip","promptVersion":10,"tier":"strong","keep":true,"score":10.0,)"
              R"("reason":"picked by you","picked":true})");
}

}  // namespace picture_check_tests
