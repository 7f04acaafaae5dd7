/*
 * Places pictures on the slots of a voiceover by running place::assign_ranged on small hand-built
 * inputs, and compares the ids shown, the cut ends, the weak marks and the random state. Held
 * slots come back already folded into the cut they prolong, so there can be fewer cuts than slots.
 * The random state is advanced in place, which lets a test count draws by replaying them on a
 * copy. The final test calls place::last_resort directly, with its search set up by hand.
 */
#include <gtest/gtest.h>
#include <kavro_core/json.h>
#include <kavro_core/mulberry.h>
#include <kavro_run/timeline/pass.h>

#include <boost/json.hpp>

namespace {

namespace place = kavro_run::timeline::place;
using kavro_run::parts::LinePart;
using kavro_run::timeline::Choice;
using kavro_run::timeline::Cut;
using kavro_run::timeline::Slot;
using kavro_run::timeline::Visual;

Visual planned_pic(std::string id, std::string kind = "image", kavro_core::json::Kept extra = {}) {
    return Visual{std::move(id), std::move(kind), std::move(extra)};
}

Visual with_tier(std::string id, std::string tier, std::string kind = "image") {
    return planned_pic(std::move(id), std::move(kind), {{"vision", {{"tier", std::move(tier)}}}});
}

// The word range keeps its defaults, since the slots are handed in ready-made. The text does
// matter: it is compared with other lines and with picture titles, and it becomes the keyword when
// the part has no query.
LinePart part_about(std::uint64_t phrase, std::string kind, std::string text) {
    LinePart p;
    p.phrase_index = phrase;
    p.kind = std::move(kind);
    p.text = std::move(text);
    return p;
}

// Pools holding only their own pictures, in the given order.
kavro_run::timeline::pools::LinePools own_pools(std::vector<std::vector<Visual>> own, std::vector<bool> judged) {
    kavro_run::timeline::pools::LinePools out;
    // Copied, and the sizes below read, before `own` is moved away. Being a copy, `ordered` does
    // not follow later changes to `own`.
    out.ordered = own;
    out.others.resize(own.size());
    out.fallback.resize(own.size());
    out.own = std::move(own);
    out.judged = std::move(judged);
    return out;
}

// A held slot adds no entry, so comparing this list also checks the number of cuts. A cut without
// a picture shows up as "-" instead of being dropped.
std::vector<std::string> shown_ids(const std::vector<Cut>& cuts) {
    std::vector<std::string> out;
    for (const Cut& c : cuts) out.push_back(c.visual ? c.visual->id : "-");
    return out;
}

TEST(PlacementPass, NoSlotsNoCuts) {
    std::uint32_t state = 3;
    EXPECT_TRUE(place::assign_ranged({}, state).empty());
    EXPECT_EQ(state, 3u);
}

// Two slots of one part share a pool of one picture. The second slot has nothing new, so "a" runs
// on to 6 s, within twice the longest cut (2 × 4 = 8 s). Inside one phrase such a hold gets no
// weak mark.
TEST(PlacementPass, HoldsThePreviousShotWhenTheLineHasNothingLeft) {
    place::PlacementInput in;
    in.parts = {part_about(0, "thing", "a stone bridge")};
    in.pools = own_pools({{planned_pic("a")}}, {false});
    in.longest_cut = 4;
    in.slots = {{0, 0, 0, 3, 0}, {0, 1, 3, 6, 0}};
    std::uint32_t state = 3;
    auto cuts = place::assign_ranged(in, state);
    ASSERT_EQ(shown_ids(cuts), (std::vector<std::string>{"a"}));
    EXPECT_EQ(cuts[0].end, 6);
    EXPECT_FALSE(cuts[0].weak);
    // Unchecked pictures take no draw; the slow zoom of the still takes three.
    EXPECT_EQ(state, 3u + 3 * kavro_core::mulberry::STEP);

    // Across a phrase the hold is the last thing tried, and marks the cut weak.
    in.slots[1].phrase_index = 1;
    cuts = place::assign_ranged(in, state);
    ASSERT_EQ(shown_ids(cuts), (std::vector<std::string>{"a"}));
    EXPECT_EQ(cuts[0].end, 6);
    EXPECT_EQ(cuts[0].weak_reason, "no-match");

    // The first slot never holds: with nothing to show it has no picture.
    in.pools = own_pools({{}}, {false});
    // The second slot cannot prolong a cut that has no picture, so both slots stay separate cuts.
    cuts = place::assign_ranged(in, state);
    EXPECT_EQ(shown_ids(cuts), (std::vector<std::string>{"-", "-"}));
    EXPECT_EQ(cuts[1].index, 1u);
}

TEST(PlacementPass, AStrongShotHoldsUnlessTheLineOffersAnotherStrongOne) {
    place::PlacementInput in;
    in.parts = {part_about(0, "thing", "a stone bridge")};
    in.longest_cut = 4;
    in.slots = {{0, 0, 0, 3, 0}, {0, 1, 3, 6, 0}};
    std::uint32_t state = 3;

    in.pools = own_pools({{with_tier("s1", "strong"), with_tier("u", "usable")}}, {true});
    auto cuts = place::assign_ranged(in, state);
    EXPECT_EQ(shown_ids(cuts), (std::vector<std::string>{"s1"}));
    EXPECT_EQ(cuts[0].end, 6);

    in.pools = own_pools({{with_tier("s1", "strong"), with_tier("s2", "strong")}}, {true});
    // The order of the two strong pictures may depend on the draw, so several seeds are tried and
    // the check is just that the cuts differ.
    for (std::uint32_t seed = 0; seed < 8; ++seed) {
        state = seed;
        cuts = place::assign_ranged(in, state);
        ASSERT_EQ(cuts.size(), 2u);
        EXPECT_NE(cuts[0].visual->id, cuts[1].visual->id);
    }

    // A hold past twice the longest cut is not taken while the line has any picture left.
    in.pools = own_pools({{with_tier("s1", "strong"), with_tier("u", "usable")}}, {true});
    // The hold would now last 9 s, past the limit of 8 s, so "u" is used after all. It comes from
    // the line's own pool and is not marked weak.
    in.slots[1].end = 9;
    cuts = place::assign_ranged(in, state);
    EXPECT_EQ(shown_ids(cuts), (std::vector<std::string>{"s1", "u"}));
    EXPECT_FALSE(cuts[1].weak);
}

TEST(PlacementPass, TopicShotsInTopicPartsAndWhereTheLineHasNothing) {
    place::PlacementInput in;
    in.parts = {part_about(0, "topic", "rome"), part_about(1, "thing", "walls")};
    in.pools = own_pools({{}, {}}, {false, false});
    in.topic_pool = {planned_pic("t1"), planned_pic("t2")};
    in.slots = {{0, 0, 0, 3, 0}, {1, 1, 3, 6, 1}};
    in.longest_cut = 4;
    std::uint32_t state = 3;
    const auto cuts = place::assign_ranged(in, state);
    ASSERT_EQ(shown_ids(cuts), (std::vector<std::string>{"t1", "t2"}));
    EXPECT_FALSE(cuts[0].weak);
    EXPECT_EQ(cuts[1].weak_reason, "topic");
    EXPECT_EQ(cuts[1].keyword, "walls");
}

TEST(PlacementPass, AWeakTopicPickIsSwallowedByTheStrongClipAfterIt) {
    place::PlacementInput in;
    in.parts = {part_about(0, "topic", "rome"), part_about(0, "thing", "walls")};
    in.phrases = {"Rome grew and grew"};
    in.pools = own_pools({{with_tier("w", "usable")}, {with_tier("v", "strong", "video")}}, {true, true});
    kavro_core::json::set(in.pools.own[1][0].extra, "durationSeconds", 20);
    // own_pools had copied the lists before the length was set, so without this line `ordered`
    // would hold a "v" with no durationSeconds.
    in.pools.ordered = in.pools.own;
    in.slots = {{0, 0, 0, 2, 0}, {1, 1, 2, 6, 0}};
    in.longest_cut = 4;
    const std::uint32_t seed = 17;
    std::uint32_t state = seed;
    const auto cuts = place::assign_ranged(in, state);
    ASSERT_EQ(shown_ids(cuts), (std::vector<std::string>{"v"}));
    EXPECT_EQ(cuts[0].start, 0);
    EXPECT_EQ(cuts[0].end, 6);
    // The merged cut shows the second slot's picture but keeps the first slot's part and item,
    // since it starts there.
    EXPECT_EQ(cuts[0].item_index, 0u);
    EXPECT_EQ(cuts[0].item->kind, "topic");
    // Draws: the pick of "w", its slow zoom (three), the pick of "v", then the clip's random start; the clip then
    // starts earlier by the filler's two seconds.
    std::uint32_t replay = seed;
    for (int i = 0; i < 5; ++i) (void)kavro_core::mulberry::next(replay);
    // The start is drawn below 4 s, as the clip leaves more room than that (20 − 4 − 0.6 = 15.4
    // s). A draw of 0.75 gives 3 s, moved back to 1 s; a draw of 0.25 gives 1 s, which stops at 0.
    const double offset = 4 * kavro_core::mulberry::next(replay);
    EXPECT_EQ(state, replay);
    EXPECT_DOUBLE_EQ(cuts[0].video_offset, std::max(0.0, offset - 2));
    EXPECT_FALSE(cuts[0].speed);
}

// The second line has no pictures and there is no topic pool. Both texts contain "bridge", which
// makes the lines neighbours, so the unused "b" is borrowed and marked "weaker". In the second
// half the texts share just the word "a", which does not link them.
TEST(PlacementPass, ANeighbouringLinesPictureBeforeAShortHold) {
    place::PlacementInput in;
    in.parts = {part_about(0, "thing", "a stone bridge"), part_about(1, "thing", "the old bridge")};
    in.pools = own_pools({{planned_pic("a"), planned_pic("b")}, {}}, {false, false});
    in.longest_cut = 4;
    in.slots = {{0, 0, 0, 3, 0}, {1, 1, 3, 6, 1}};
    std::uint32_t state = 3;
    auto cuts = place::assign_ranged(in, state);
    ASSERT_EQ(shown_ids(cuts), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(cuts[1].weak_reason, "weaker");
    // Lines about different things are no neighbours: the previous shot is held, marked weak.
    in.parts[1].text = "a busy market";
    cuts = place::assign_ranged(in, state);
    ASSERT_EQ(shown_ids(cuts), (std::vector<std::string>{"a"}));
    EXPECT_EQ(cuts[0].end, 6);
    EXPECT_EQ(cuts[0].weak_reason, "no-match");
}

// The third line has no pictures and no words in common with the others, which leaves a repeat or
// a hold. "a" leaves the screen at 30 s, so a third slot starting at 90 s is 60 s later and one
// starting at 89.9 s is too early.
TEST(PlacementPass, APictureShownAMinuteAgoComesBackAsACloseUp) {
    place::PlacementInput in;
    in.parts = {part_about(0, "thing", "stone bridge"), part_about(1, "thing", "desert sand"),
                part_about(2, "thing", "night market")};
    in.pools = own_pools({{with_tier("a", "strong")}, {with_tier("b", "strong")}, {}}, {true, true, false});
    in.longest_cut = 4;
    struct Case {
        double second_end;
        std::vector<std::string> shown;
        std::optional<std::string> last_reason;
    };
    // Shown 60 s before the slot: back as a close-up. 59.9 s: the previous shot is held instead, marked weak.
    for (const Case& c : {Case{90, {"a", "b", "a"}, "repeat"}, Case{89.9, {"a", "b"}, "no-match"}}) {
        SCOPED_TRACE(c.second_end);
        in.slots = {{0, 0, 0, 30, 0}, {1, 1, 30, c.second_end, 1}, {2, 2, c.second_end, 95, 2}};
        std::uint32_t state = 3;
        const auto cuts = place::assign_ranged(in, state);
        ASSERT_EQ(shown_ids(cuts), c.shown);
        EXPECT_EQ(cuts.back().weak_reason, c.last_reason);
        // When held, "b" runs from 30 to 95 s, far past twice the longest cut: this final hold of
        // a still has no length limit.
        EXPECT_EQ(cuts.back().end, 95);
        if (c.shown.size() == 3) {
            EXPECT_EQ(cuts.back().motion, (kavro_run::timeline::Motion{1.35, 1.35, 0, 0, true, std::nullopt}));
        }
    }
}

// The fallbacks are tried in order: a topic shot, a neighbouring line's picture, a strong picture
// from the other pools, then the line's own pool. The last two are reached with long_hold set;
// without it the search ends after the neighbours, even though the pools have pictures.
TEST(PlacementPass, LastResortLooksBeyondTheLine) {
    LinePart part = part_about(0, "thing", "the stone bridge");
    const Visual bus = planned_pic("bus", "image", {{"vision", {{"tier", "strong"}, {"sees", "a red bus"}}}});
    const Visual bridge =
        planned_pic("bridge", "image", {{"vision", {{"tier", "strong"}}}, {"title", "An old stone bridge"}});
    const Visual frame = planned_pic("frame", "image", {{"frameOnly", true}, {"vision", {{"tier", "usable"}}}});
    const Visual rejected = with_tier("rejected", "reject");
    const Visual local = planned_pic("local", "image", {{"source", "local"}});
    // "bus" stands before "bridge", so returning "bridge" proves that the words were compared. In
    // pool 2 the first two are skipped once the pool counts as checked, one for being frame-only,
    // the other for its "reject" tier.
    auto pools = own_pools({{bus}, {bridge}, {frame, rejected, local}}, {true, true, true});
    Cut prev;
    prev.visual = planned_pic("prev");
    const Visual web = planned_pic("web", "video", {{"source", "youtube"}, {"durationSeconds", 30}});
    const std::vector<Visual> topic = {planned_pic("t")};
    const std::vector<Visual> neighbours = {planned_pic("prev"), planned_pic("n")};
    const std::vector<Visual> web_only = {web};

    struct Case {
        const char* name;
        std::span<const Visual> topic, neighbours;
        bool long_hold, with_part, judged, only_line;
        std::optional<std::string> id, reason;
    };
    const std::vector<Case> cases = {
        {"a topic shot", topic, neighbours, false, true, true, false, "t", "topic"},
        {"a neighbour's picture, not the previous one", {}, neighbours, false, true, true, false, "n", "weaker"},
        {"no web clip on a long slot; a short hold leaves it there",
         {},
         web_only,
         false,
         true,
         true,
         false,
         std::nullopt,
         std::nullopt},
        {"a strong picture matching the part's words", {}, {}, true, true, true, false, "bridge", "weaker"},
        {"without a part, the first strong one", {}, {}, true, false, true, false, "bus", "weaker"},
        {"the pool's first placeable checked one", {}, {}, true, true, true, true, "local", "weaker"},
        {"the pool's first not frame-only unchecked one", {}, {}, true, true, false, true, "rejected", "weaker"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set anew for each case because they share one pools object. In an unchecked pool the
        // tier is ignored, which is why "rejected" can come back in the last case.
        pools.judged[2] = c.judged;
        place::LastResort in;
        in.part = c.with_part ? &part : nullptr;
        in.pools = &pools;
        in.pool = 2;
        in.topic = c.topic;
        in.neighbours = c.neighbours;
        in.prev = &prev;
        in.length = 3;
        in.long_hold = c.long_hold;
        if (c.only_line) in.may_use_again = [](const Visual& v) { return v.id != "bus" && v.id != "bridge"; };
        const auto got = place::last_resort(in, {});
        EXPECT_EQ(got ? std::optional(got->visual.id) : std::nullopt, c.id);
        EXPECT_EQ(got ? got->reason : std::nullopt, c.reason);
        EXPECT_EQ(got && got->topic_shot, c.reason == "topic");
    }
    place::LastResort none;
    none.pools = &pools;
    none.long_hold = true;
    // There are three pools, so this number is out of range and has to be treated as a line
    // without pictures, not used as an index.
    none.pool = 9;
    none.may_use_again = [](const Visual&) { return false; };
    EXPECT_FALSE(place::last_resort(none, {}));
}

}  // namespace
