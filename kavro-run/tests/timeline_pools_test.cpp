/*
 * Runs the picture pool functions on small hand-made pictures, from the verdict on one picture up
 * to the sharing out of whole pools between lines. Verdicts sit under the "vision" key, and the
 * finished pictures go straight to the function under test. Lists are compared by id, so order and
 * duplicates count as well as membership. The tests share no state.
 */
#include <gtest/gtest.h>
#include <kavro_run/timeline/pools.h>

#include <boost/json.hpp>

namespace {

namespace pools = kavro_run::timeline::pools;
using kavro_run::timeline::Visual;

Visual picture(std::string id, boost::json::object extra = {}, std::string kind = "image") {
    return Visual{std::move(id), std::move(kind), kavro_core::json::Kept(std::move(extra))};
}

boost::json::object verdict(boost::json::object v) { return {{"vision", std::move(v)}}; }

std::vector<std::string> ids_of(const std::vector<Visual>& list) {
    std::vector<std::string> out;
    for (const Visual& v : list) out.push_back(v.id);
    return out;
}

TEST(PicturePools, JudgementsOfOnePicture) {
    struct Case {
        const char* name;
        Visual pic;
        double min_score;
        bool usable;
        std::string tier;
        bool placeable;
        bool strong;
    };
    // With no verdict a picture passes a bar of 5 and fails one of 6. Tier and usability are
    // separate answers: at a bar of 8 a "usable" tier keeps its name but is not usable. A kept
    // score of 9 earns the tier "strong" without making a strong pick, which in these rows takes
    // the tier word itself.
    const std::vector<Case> cases = {
        {"no verdict", picture("a"), 5, true, "usable", true, false},
        {"no verdict, high bar", picture("a"), 6, false, "reject", true, false},
        {"frame only", picture("a", {{"frameOnly", true}, {"vision", {{"tier", "strong"}}}}), 5, false, "strong", false,
         false},
        {"strong tier at 8", picture("a", verdict({{"tier", "strong"}})), 8, true, "strong", true, true},
        {"usable tier at 8", picture("a", verdict({{"tier", "usable"}})), 8, false, "usable", true, false},
        {"kept score 9", picture("a", verdict({{"keep", true}, {"score", 9}})), 8, true, "strong", true, false},
        {"not kept", picture("a", verdict({{"keep", false}, {"score", 9}})), 5, false, "reject", true, false},
        {"no score", picture("a", verdict({{"keep", true}})), 5, false, "reject", true, false},
        {"reject tier", picture("a", verdict({{"tier", "reject"}})), 5, false, "reject", false, false},
        {"odd tier", picture("a", verdict({{"tier", "meh"}})), 5, true, "reject", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pools::is_usable(c.pic, c.min_score), c.usable);
        EXPECT_EQ(pools::verdict_tier(c.pic, c.min_score), c.tier);
        EXPECT_EQ(pools::placeable(c.pic), c.placeable);
        EXPECT_EQ(pools::is_strong_pick(c.pic), c.strong);
    }
    EXPECT_EQ(pools::sim(picture("a", verdict({{"local", {{"sim", 3}}}}))), 3.0);
    EXPECT_EQ(pools::sim(picture("a")), 0.0);
}

TEST(PicturePools, NearDuplicatesGrouped) {
    const std::vector<Visual> list = {picture("a", {{"hash", "00000000000000ff"}}),
                                      picture("b", {{"hash", "0000000000000003"}}),  // 6 bits off
                                      picture("c", {{"hash", "000000000000007f"}}),  // 1 bit off a
                                      picture("d", {{"hash", "0000000000000001"}}),  // 7 bits off a
                                      picture("e", {{"hash", "00000000000000FF"}}),  // capitals: none
                                      picture("a", {{"hash", "ffffffffffffffff"}})};
    const auto g = pools::picture_groups(list);
    EXPECT_EQ(g.at("b"), "a");
    EXPECT_EQ(g.at("c"), "a");
    // d is 1 bit from b and 6 from c, both in a's group, yet it stays alone: being close to a
    // later member does not draw a picture in, and its distance from a is 7.
    EXPECT_EQ(g.at("d"), "d");
    EXPECT_EQ(g.at("e"), "e");
    // Six pictures give five entries, because the map is keyed by id and "a" occurs twice.
    EXPECT_EQ(g.size(), 5u);
}

TEST(PicturePools, RelevanceAndVisionOrders) {
    const std::vector<Visual> found = {
        picture("p1", {{"query", "Red Wine"}}), picture("p2", {{"query", "red wine"}}),
        picture("p3", {{"query", "RED WINE"}, {"alt", "a glass of wine"}}),
        picture("p4", {{"query", "x"}, {"sourceUrl", "https://site.example/photos/wine-glass_rome-123"}}),
        picture("p5", {{"query", "x"}, {"source", "pixabay"}})};
    const std::vector<std::string> line = {"wine"}, topic = {"rome"};
    // p4 has no alt text; its words come from the address, where "wine" matches the line and
    // "rome" the topic. The alt of p3 matches "wine" alone.
    EXPECT_EQ(ids_of(pools::relevance_order(found, line, topic)),
              (std::vector<std::string>{"p4", "p3", "p1", "p5", "p2"}));
    // Host, query string and fragment are dropped and the separators turn into spaces, hence the
    // leading one from the path's first slash.
    EXPECT_EQ(pools::url_words("https://site.example/photos/wine-glass_rome?x=1#y"), " photos wine glass rome");
    EXPECT_EQ(pools::url_words("not an address"), "");

    const std::vector<Visual> judged = {
        picture("low", verdict({{"keep", true}, {"score", 6}})),
        picture("out", verdict({{"keep", false}, {"score", 9}})), picture("none"),
        picture("high", verdict({{"keep", true}, {"score", 8}})),
        picture("near", verdict({{"keep", true}, {"score", 8}, {"local", {{"sim", 2}}}}))};
    // A sim of 2 puts "near" ahead of "high" at the same score of 8. "none" has no verdict but
    // still beats "out", whose 9 does not help once it is not kept.
    EXPECT_EQ(ids_of(pools::order_by_vision(judged)), (std::vector<std::string>{"near", "high", "low", "none", "out"}));
    EXPECT_EQ(ids_of(pools::weaker_pool(judged, true, 7)), (std::vector<std::string>{"low"}));
    EXPECT_TRUE(pools::weaker_pool(judged, false, 7).empty());
}

TEST(PicturePools, OwnershipAndFallbacks) {
    const boost::json::object hash = {{"hash", "00000000000000ff"}};
    auto with = [](boost::json::object a, const boost::json::object& b) {
        for (const auto& kv : b) a[kv.key()] = kv.value();
        return a;
    };
    const std::vector<pools::Pool> in = {
        {picture("a1", with(hash, verdict({{"keep", true}, {"score", 7}})))},
        {picture("a2", with(hash, verdict({{"keep", true}, {"score", 9}}))),
         picture("x", verdict({{"keep", true}, {"score", 7}}))},
        {picture("r1", verdict({{"tier", "usable"}, {"keep", true}, {"score", 3}})),
         picture("r2", verdict({{"tier", "reject"}}))},
        {picture("f", {{"frameOnly", true}})},
        {},
    };
    const auto r = pools::part_pictures(in, true, {}, 6);
    // a1 and a2 carry one hash, so they are one picture with one owner: the score of 9 beats 7,
    // pool 1 keeps it, and pool 0 lists a1 under others.
    EXPECT_TRUE(r.pools.own[0].empty());
    EXPECT_EQ(ids_of(r.pools.others[0]), (std::vector<std::string>{"a1"}));
    EXPECT_EQ(ids_of(r.pools.own[1]), (std::vector<std::string>{"a2", "x"}));
    EXPECT_EQ(r.pools.judged, (std::vector<bool>{true, true, true, false, false}));
    // Pool 2's "usable" tier is usable below a bar of 8; pool 3 has only a frame-only picture.
    EXPECT_EQ(r.pools.fallback_pools, (std::set<std::size_t>{3}));
    EXPECT_FALSE(r.pools.fallback[3]);
    const auto strict = pools::part_pictures(in, true, {}, 8);
    // At 8 the "usable" tier of r1 no longer passes, so pool 2 falls back to it; r2 has the tier
    // "reject" and cannot be placed.
    EXPECT_TRUE(strict.pools.fallback_pools.contains(2));
    ASSERT_TRUE(strict.pools.fallback[2]);
    EXPECT_EQ(strict.pools.fallback[2]->id, "r1");
    // A group is named after its first picture in pool order, not after the owner a2.
    EXPECT_EQ(r.groups.at("a2"), "a1");
}

}  // namespace
