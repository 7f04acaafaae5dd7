/*
 * Checks the timeline's steps one at a time: writing cuts and words as JSON, ordering and pooling
 * candidates, joining, widening and dressing cuts, and choosing one picture for a cut. Random
 * steps take the generator's state by reference, and a draw moves it on by a fixed amount, so the
 * tests count draws by comparing the state before and after. Pictures shown lately or to be
 * avoided are passed as pointers into a list, which has to stay alive and in place during the
 * call. Groups map an id to a shared key, so near-duplicates count as one picture.
 */
#include <gtest/gtest.h>
#include <kavro_core/json.h>
#include <kavro_run/timeline.h>
#include <kavro_run/timeline/build.h>
#include <kavro_run/timeline/place.h>

#include <boost/json.hpp>

#include <cmath>
#include <set>

namespace {

namespace tl = kavro_run::timeline;
namespace build = kavro_run::timeline::build;
using tl::Cut;
using tl::Visual;

Visual pic(std::string id, std::string kind, kavro_core::json::Kept extra = {}) {
    return Visual{std::move(id), std::move(kind), std::move(extra)};
}

std::vector<std::string> keys_of(const boost::json::value& v) {
    std::vector<std::string> out;
    for (const auto& kv : v.as_object()) out.emplace_back(kv.key());
    return out;
}

TEST(TimelineRecords, WrittenKeysInOrder) {
    const Cut bare;
    // Optional fields that are not set leave no key, but a missing picture is written as null.
    EXPECT_EQ(keys_of(tl::cut_json(bare)), (std::vector<std::string>{"index", "start", "end", "phraseIndex", "visual",
                                                                     "videoOffset", "motion", "keyword"}));
    EXPECT_TRUE(tl::cut_json(bare).at("visual").is_null());
    EXPECT_EQ(kavro_core::json::to_text(tl::cut_json(bare).at("motion")),
              R"({"zoomFrom":1.0,"zoomTo":1.0,"panX":0.0,"panY":0.0})");
    Cut full;
    full.item_index = 3;
    full.visual = pic("p1", "image");
    full.weak = true;
    full.weak_reason = "topic";
    full.item = tl::ItemText{"thing", "wine"};
    full.overlay = kavro_run::items::Overlay{"40%", "less"};
    full.speed = 0.5;
    full.transition_in = boost::json::object{{"type", "fade"}};
    // An empty object still counts as set and brings the key "adjust", unlike no value at all.
    full.adjust = boost::json::object{};
    full.motion.centred = true;
    EXPECT_EQ(keys_of(tl::cut_json(full)),
              (std::vector<std::string>{"index", "start", "end", "phraseIndex", "itemIndex", "visual", "videoOffset",
                                        "motion", "keyword", "weak", "weakReason", "item", "overlay", "speed",
                                        "transitionIn", "adjust"}));
    EXPECT_EQ(keys_of(tl::motion_json(full.motion)).back(), "centred");
    // A false flag is left out: three keys for the first word, and a fourth, "cut", for the
    // second.
    EXPECT_EQ(keys_of(tl::word_json({"a", 0, 1, false})).size(), 3u);
    EXPECT_EQ(keys_of(tl::word_json({"a", 0, 1, true})).back(), "cut");
    Cut nan;
    // JSON has no NaN, so a start that is not a number has to come out as null.
    nan.start = std::nan("");
    EXPECT_TRUE(tl::cut_json(nan).at("start").is_null());
}

TEST(TimelineRecords, WhatIsReadOfAPicture) {
    const Visual p = pic("p", "image",
                         kavro_core::json::Kept{{"durationSeconds", 3},
                                                {"text", "3"},
                                                {"frameOnly", true},
                                                {"vision", boost::json::object{{"tier", ""}}},
                                                {"creatorName", "Ann"}});
    EXPECT_EQ(tl::n(p, "durationSeconds"), 3.0);
    // Types are not converted: the string "3" is not a number here, nor a true flag below.
    EXPECT_FALSE(tl::n(p, "text"));
    EXPECT_TRUE(tl::flag(p, "frameOnly"));
    EXPECT_FALSE(tl::flag(p, "text"));
    EXPECT_TRUE(tl::vision(p));
    EXPECT_FALSE(tl::tier(p));
    EXPECT_FALSE(tl::tier(pic("q", "image", kavro_core::json::Kept{{"vision", boost::json::array{}}})));
    EXPECT_EQ(tl::tier(pic("q", "image", kavro_core::json::Kept{{"vision", boost::json::object{{"tier", "strong"}}}})),
              "strong");
    // A copied cut owns its picture: a change to the copy leaves the first as it was.
    Cut a;
    a.visual = p;
    Cut b = a;
    b.visual->extra.edit()["creatorName"] = "Bo";
    EXPECT_EQ(tl::text(*a.visual, "creatorName"), "Ann");
    // The group's key wins over the picture's own id, which serves when the map has no entry.
    EXPECT_EQ(tl::picture_key(p, {{"p", "group-1"}}), "group-1");
    EXPECT_EQ(tl::picture_key(p, {}), "p");
}

std::vector<std::string> ids(const std::vector<Visual>& list) {
    std::vector<std::string> out;
    for (const Visual& v : list) out.push_back(v.id);
    return out;
}

TEST(TimelineBuild, CandidatesOrderedByMix) {
    const std::vector<Visual> list = {pic("i1", "image"), pic("v1", "video"), pic("i2", "image"), pic("a", "audio"),
                                      pic("i1", "image"), pic("i3", "image"), pic("v2", "video")};
    std::uint32_t seed = 7;
    // The audio item and the second "i1" are dropped; within a kind the given order stays.
    EXPECT_EQ(ids(build::order_candidates(list, "videos", seed)),
              (std::vector<std::string>{"v1", "v2", "i1", "i2", "i3"}));
    EXPECT_EQ(ids(build::order_candidates(list, "images", seed)),
              (std::vector<std::string>{"i1", "i2", "i3", "v1", "v2"}));
    EXPECT_EQ(seed, 7u);  // no draw for a fixed mix
    // Both kinds: one draw says which leads; then they alternate.
    std::set<std::vector<std::string>> seen;
    for (std::uint32_t s = 0; s < 16; ++s) {
        std::uint32_t state = s;
        seen.insert(ids(build::order_candidates(list, "both", state)));
        EXPECT_EQ(state, s + 0x6D2B79F5u);
    }
    // Sixteen starting states are enough to see both leads. With two videos and three images the
    // last image has nothing to alternate with and ends the list.
    EXPECT_EQ(seen,
              (std::set<std::vector<std::string>>{{"v1", "i1", "v2", "i2", "i3"}, {"i1", "v1", "i2", "v2", "i3"}}));
}

Cut cut(double start, double end, std::size_t phrase, std::optional<Visual> v = std::nullopt) {
    Cut c;
    c.start = start;
    c.end = end;
    c.phrase_index = phrase;
    c.visual = std::move(v);
    return c;
}

TEST(TimelineBuild, HeldStillsJoinedAndSliversWidened) {
    const Visual still = pic("s", "image");
    const Visual clip = pic("c", "video");
    auto joined = build::held_shots({cut(0, 1, 0, still), cut(1, 2, 0, still), cut(2, 3, 0, still)});
    // Three cuts of one still within one phrase become a single shot from 0 to 3. Clips stay apart
    // below, as do stills across a phrase change or where one carries an overlay.
    ASSERT_EQ(joined.size(), 1u);
    EXPECT_EQ(joined[0].end, 3);
    EXPECT_EQ(build::held_shots({cut(0, 1, 0, clip), cut(1, 2, 0, clip), cut(2, 3, 0, clip)}).size(), 3u);
    auto across = build::held_shots({cut(0, 1, 0, still), cut(1, 2, 1, still), cut(2, 3, 1, clip)});
    ASSERT_EQ(across.size(), 3u);
    EXPECT_EQ(across[2].index, 2u);
    auto with_overlay = cut(1, 2, 0, still);
    with_overlay.overlay = kavro_run::items::Overlay{"3", ""};
    EXPECT_EQ(build::held_shots({cut(0, 1, 0, still), with_overlay}).size(), 2u);

    auto widened = build::widen_slivers({cut(0, 2, 0), cut(2, 2.2, 0), cut(2.2, 4.2, 0)});
    // The sliver lasts 0.2 seconds and takes the missing 0.15 from the cut after it, which now
    // starts at 2.35; the one before keeps its end at 2.
    EXPECT_NEAR(widened[1].end - widened[1].start, 0.35, 1e-9);
    EXPECT_NEAR(widened[2].start, 2.35, 1e-9);
    EXPECT_EQ(widened[0].end, 2);
    widened = build::widen_slivers({cut(0, 0.4, 0), cut(0.4, 0.6, 0), cut(0.6, 0.9, 0)});
    // Here the next cut lasts 0.3, under 0.35 itself, and gives nothing. The one before can spare
    // 0.05, going from 0.4 to 0.35, so the middle cut reaches 0.25 and no more.
    EXPECT_NEAR(widened[1].start, 0.35, 1e-9);
    EXPECT_NEAR(widened[1].end - widened[1].start, 0.25, 1e-9);
    EXPECT_NEAR(widened[0].end, 0.35, 1e-9);
}

TEST(TimelineBuild, TransitionsAndPortraitLook) {
    struct Case {
        double in, out;
    };
    // Lengths are rounded to tenths, with 0.25 going up, and held between 0.2 and 5; a value that
    // is not a number becomes 0.5.
    for (const Case& c : std::vector<Case>{{0.04, 0.2}, {7, 5}, {1.26, 1.3}, {std::nan(""), 0.5}, {0.25, 0.3}})
        EXPECT_DOUBLE_EQ(build::transition_seconds(c.in), c.out) << c.in;
    std::vector<Cut> cuts = {cut(0, 1, 0), cut(1, 2, 0), cut(2, 3, 1)};
    build::add_transitions(cuts, {"fade", 0.04});
    EXPECT_FALSE(cuts[0].transition_in);
    EXPECT_FALSE(cuts[1].transition_in);
    ASSERT_TRUE(cuts[2].transition_in);
    EXPECT_EQ(kavro_core::json::to_text(*cuts[2].transition_in), R"({"type":"fade","duration":0.2})");
    cuts[1].adjust = boost::json::object{{"temp", 1}};
    build::add_portrait_look(cuts);
    EXPECT_EQ(keys_of(*cuts[0].adjust), (std::vector<std::string>{"temp", "saturation", "contrast", "highlight",
                                                                  "shadow", "blacks", "vignette", "grain", "sharpen"}));
    // A cut that already has an adjustment keeps it as it was: no keys of the look are merged in.
    EXPECT_EQ(kavro_core::json::to_text(*cuts[1].adjust), R"({"temp":1})");
}

}  // namespace

namespace {

TEST(TimelineBuild, PartPoolsAndTopicPool) {
    std::vector<kavro_run::parts::LinePart> parts(2);
    parts[0].text = "red wine";
    parts[1].text = "bread";
    const std::vector<std::vector<Visual>> candidates = {
        {pic("plain", "image"), pic("wine", "image", kavro_core::json::Kept{{"alt", "red wine"}}),
         pic("made", "image", kavro_core::json::Kept{{"made", true}})},
        {pic("b1", "video"), pic("b2", "image")}};
    const auto pools = build::part_pools(candidates, parts, 3, "images", false, std::nullopt, 1);
    ASSERT_EQ(pools.size(), 5u);
    EXPECT_TRUE(pools[0].empty() && pools[1].empty() && pools[2].empty());
    // "made" comes first though it was given last and has no matching words; then the match on
    // "red wine", then the rest.
    EXPECT_EQ(ids(pools[3]), (std::vector<std::string>{"made", "wine", "plain"}));
    // No words match here, so the mix decides and the image goes before the clip.
    EXPECT_EQ(ids(pools[4]), (std::vector<std::string>{"b2", "b1"}));

    const boost::json::object turned_down{{"keep", false}, {"score", 2}};
    // The topic's own "t1" has no verdict; the one that turns it down sits in a line's list under
    // the same id.
    const std::vector<std::vector<Visual>> judged = {
        {pic("t1", "image", kavro_core::json::Kept{{"vision", turned_down}})}};
    const std::vector<Visual> topic_pictures = {
        pic("t1", "image"),
        pic("t2", "image", kavro_core::json::Kept{{"vision", boost::json::object{{"tier", "strong"}}}}),
        pic("t3", "image", kavro_core::json::Kept{{"vision", boost::json::object{{"tier", "usable"}}}})};
    // With verdicts in force "t3" is left out as well, although its tier is "usable"; with false
    // the same three pictures pass in their given order.
    EXPECT_EQ(ids(build::topic_pool_for(topic_pictures, judged, true, "images", 6, 1, std::nullopt)),
              (std::vector<std::string>{"t2"}));
    EXPECT_EQ(ids(build::topic_pool_for(topic_pictures, judged, false, "images", 6, 1, std::nullopt)),
              (std::vector<std::string>{"t1", "t2", "t3"}));
}

}  // namespace

namespace {

Visual judged(std::string id, boost::json::object v) {
    return pic(std::move(id), "image", kavro_core::json::Kept{{"vision", std::move(v)}});
}

TEST(PictureChoice, NearBestPickedAtRandomAmongItsEquals) {
    namespace place = kavro_run::timeline::place;
    struct Case {
        const char* name;
        std::vector<Visual> list;
        std::set<std::string> may;
    };
    // The first picture in the list sets the measure. With a first score of 7, 6.5 is 0.5 lower
    // and may be picked, while 5.9 is 1.1 lower and may not. When the first has no verdict, or one
    // without a score, a picture with a 9 elsewhere in the list is not its equal.
    const std::vector<Case> cases = {
        {"tiers",
         {judged("s1", {{"tier", "strong"}}), judged("g", {{"tier", "good"}}), judged("s2", {{"tier", "strong"}}),
          judged("s3", {{"tier", "strong"}})},
         {"s1", "s2", "s3"}},
        {"scores",
         {judged("b", {{"score", 7}}), judged("c", {{"score", 6.5}}), judged("d", {{"score", 5.9}}), judged("e", {})},
         {"b", "c"}},
        {"unchecked", {pic("u1", "image"), judged("v", {{"score", 9}}), pic("u2", "image")}, {"u1", "u2"}},
        {"no score", {judged("n", {}), judged("m", {{"score", 9}})}, {"n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::set<std::string> got;
        std::uint32_t state = 11;
        for (int i = 0; i < 64; ++i) {
            const std::uint32_t before = state;
            got.insert(place::pick_near_best(c.list, state).id);
            EXPECT_EQ(state, before + 0x6D2B79F5u);  // one draw per pick
        }
        EXPECT_EQ(got, c.may);
    }
}

}  // namespace

namespace {

TEST(PictureChoice, FromOneListByLengthFreshnessAndCreator) {
    namespace place = kavro_run::timeline::place;
    auto clip = [](std::string id, double seconds, std::string source = "pexels") {
        return pic(std::move(id), "video",
                   kavro_core::json::Kept{{"durationSeconds", seconds}, {"source", std::move(source)}});
    };
    const Visual still = pic("still", "image");
    struct Case {
        const char* name;
        std::vector<Visual> list;
        double length;
        std::optional<std::string> chosen;
    };
    // A slot of 1.0 goes past two long clips to the still, while 1.5 takes the clip. For 3 seconds
    // a clip of 3.5 gives way to a still and one of 3.6 does not, so some slack beyond the slot is
    // wanted; alone, the short clip is used anyway. A "web" clip is held to a bound on the slot:
    // at 3.0 it is refused even with nothing else to show, at 2.5 it is accepted.
    const std::vector<Case> cases = {
        {"short slot takes the still", {clip("c1", 9), clip("c2", 9), still}, 1.0, "still"},
        {"longer slot may take a clip", {clip("c1", 9), still}, 1.5, "c1"},
        {"clip too short passed over", {clip("c1", 3.5), still}, 3.0, "still"},
        {"clip long enough", {clip("c1", 3.6), still}, 3.0, "c1"},
        {"only a short clip", {clip("c1", 3.5)}, 3.0, "c1"},
        {"web clip only for short slots", {clip("w", 9, "web"), still}, 3.0, "still"},
        {"web clip alone, too long a slot", {clip("w", 9, "web")}, 3.0, std::nullopt},
        {"web clip within the bound", {clip("w", 9, "web")}, 2.5, "w"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        place::ForCut cut;
        cut.length = c.length;
        cut.unchecked = true;
        std::uint32_t state = 3;
        const auto got = place::choose_from(c.list, cut, {}, state);
        EXPECT_EQ(got ? std::optional(got->visual.id) : std::nullopt, c.chosen);
        EXPECT_EQ(state, 3u);  // unchecked: no draw
    }

    // Every picture shown lately: the one shown longest ago, with one draw when verdicts count.
    const std::vector<Visual> list = {pic("a", "image"), pic("b", "image"), pic("c", "image")};
    place::ForCut cut;
    cut.length = 3;
    // The list runs from oldest to newest, and a picture's last showing counts: b is at 0, a at 2
    // and c at 3, so b has rested longest.
    cut.recent = {&list[1], &list[2], &list[0], &list[2]};
    std::uint32_t state = 3;
    EXPECT_EQ(place::choose_from(list, cut, {}, state)->visual.id, "b");
    EXPECT_EQ(state, 3u + 0x6D2B79F5u);

    // The previous cut's picture and creator are not shown again when another is as good.
    Cut prev;
    prev.visual = pic("p", "image", kavro_core::json::Kept{{"creatorName", "Ann"}});
    const std::vector<Visual> by = {pic("p", "image"),
                                    pic("ann", "image", kavro_core::json::Kept{{"creatorName", "Ann"}}),
                                    pic("bo", "image", kavro_core::json::Kept{{"creatorName", "Bo"}})};
    place::ForCut next;
    next.length = 3;
    next.unchecked = true;
    next.prev = &prev;
    EXPECT_EQ(place::choose_from(by, next, {}, state)->visual.id, "bo");
    // Once "bo" is used in the same part, repeating the previous creator is preferred to repeating
    // a picture, so the choice moves to "ann".
    next.same_part = {by[2]};
    EXPECT_EQ(place::choose_from(by, next, {}, state)->visual.id, "ann");
    // A group shares its key: a near-duplicate of the previous picture counts as the same picture.
    EXPECT_FALSE(place::choose_from(std::span(by).first(2), next, {{"ann", "p"}}, state));
}

}  // namespace

namespace {

TEST(PictureChoice, TopicShotsNeighboursSentencesAndFocus) {
    namespace place = kavro_run::timeline::place;
    const std::vector<Visual> pool = {pic("t1", "video", kavro_core::json::Kept{{"durationSeconds", 2}}),
                                      pic("t2", "image"), pic("t3", "image")};
    Cut prev;
    prev.visual = pool[1];
    // Not the previous picture, and an unshown one before a shown one, even a clip too short for the slot.
    const std::vector<const Visual*> shown = {&pool[2]};
    EXPECT_EQ(place::topic_shot(3, 2.5, pool, &prev, {}, shown, {})->id, "t1");
    // With nothing shown yet the length counts: the two-second clip is too short for a slot of 3,
    // so the still wins.
    EXPECT_EQ(place::topic_shot(3, 2.5, pool, &prev, {}, {}, {})->id, "t3");
    // At 1 second the still is preferred although the clip would fill the slot; at 1.2 the clip,
    // first in the pool, is taken.
    EXPECT_EQ(place::topic_shot(1, 2.5, pool, &prev, {}, {}, {})->id, "t3");
    EXPECT_EQ(place::topic_shot(1.2, 2.5, pool, &prev, {}, {}, {})->id, "t1");
    const std::vector<const Visual*> avoid = {&pool[0], &pool[2]};
    // t1 and t3 are barred and t2 was just shown, so there is no shot rather than a repeat.
    EXPECT_FALSE(place::topic_shot(3, 2.5, pool, &prev, avoid, {}, {}));
    // Everything shown: the one shown longest ago.
    const std::vector<const Visual*> all = {&pool[2], &pool[0], &pool[2]};
    // Without a previous cut t2 is no longer barred, and it does not occur in this list, so it is
    // chosen.
    EXPECT_EQ(place::topic_shot(3, 2.5, pool, nullptr, {}, all, {})->id, "t2");

    std::vector<kavro_run::parts::LinePart> parts(4);
    const char* texts[] = {"the stone bridge", "a river", "old bridge at night", "stone bridge again"};
    const std::uint64_t phrase[] = {0, 0, 1, 3};
    for (std::size_t i = 0; i < 4; ++i) {
        parts[i].text = texts[i];
        parts[i].phrase_index = phrase[i];
    }
    parts[1].brief.look = "imagined";
    kavro_run::timeline::pools::LinePools lp;
    // Two empty pools stand before those of the parts, so part i is at 2 + i, and the last
    // argument of neighbour_pictures gives that offset.
    lp.own = {{}, {}, {pic("own0", "image")}, {pic("own1", "image")}, {pic("own2", "image")}, {pic("own3", "image")}};
    lp.others = {{}, {}, {pic("oth0", "image")}, {}, {}, {}};
    EXPECT_EQ(ids(place::neighbour_pictures(parts, 2, lp, 2)), (std::vector<std::string>{"own0", "oth0"}));
    // Part 2 shares "bridge" and lies one phrase away. Part 1 is nearer but has no word in common,
    // and part 3 has the words but is three phrases off.
    EXPECT_EQ(ids(place::neighbour_pictures(parts, 0, lp, 2)), (std::vector<std::string>{"own2"}));
    parts[0].brief.look = "imagined";
    // Now parts 0 and 1 are both "imagined", which makes part 1 a neighbour without a shared word;
    // it comes after the one that shares a word.
    EXPECT_EQ(ids(place::neighbour_pictures(parts, 0, lp, 2)), (std::vector<std::string>{"own2", "own1"}));
    EXPECT_TRUE(place::neighbour_pictures(parts, 9, lp, 2).empty());

    const std::vector<std::string> phrases = {"He said \"stop.\"", "and then", "it went on", "\")", ""};
    // The full stop ends the sentence even with a quotation mark behind it.
    EXPECT_FALSE(place::same_sentence(phrases, 0, 1));
    EXPECT_TRUE(place::same_sentence(phrases, 2, 1));
    EXPECT_TRUE(place::same_sentence(phrases, 3, 3));
    // Phrases 1 and 3 are two apart and do not count as one sentence, though no full stop lies
    // between them.
    EXPECT_FALSE(place::same_sentence(phrases, 1, 3));
    EXPECT_TRUE(place::same_sentence(phrases, 3, 4));
    // Index 5 is past the end of the five phrases, and the answer is then false.
    EXPECT_FALSE(place::same_sentence(phrases, 4, 5));
    EXPECT_FALSE(place::same_sentence(phrases, 7, 8));

    const boost::json::object box{{"x", 0.1}, {"y", 0.2}, {"w", 0.5}, {"h", 0.25}};
    EXPECT_EQ(place::focus_of(pic("f", "image", kavro_core::json::Kept{{"vision", {{"focus", box}}}})),
              (place::Box{0.1, 0.2, 0.5, 0.25}));
    // x alone gives no box: the other three do not fall back to 0.
    EXPECT_FALSE(place::focus_of(pic("f", "image", kavro_core::json::Kept{{"vision", {{"focus", {{"x", 1}}}}}})));
}

}  // namespace

namespace {

TEST(PictureChoice, ForOneCutStrongThenAnyThenWeakerThenRepeats) {
    namespace place = kavro_run::timeline::place;
    const boost::json::object strong{{"tier", "strong"}};
    const boost::json::object good{{"tier", "usable"}};
    const Visual s = judged("s", strong), g = judged("g", good), w = judged("w", good), t = pic("topic", "image");
    struct Case {
        const char* name;
        std::vector<Visual> candidates, weaker, same_part, topic;
        bool unchecked, line_has_strong;
        std::optional<std::string> id, reason;
    };
    // The order of the steps shows in what is passed over. "s" wins although "g" stands before it;
    // when the line has strong pictures but this cut's list has none, the topic beats "g"; with no
    // candidates a weaker picture beats the topic. An unchecked cut takes "g" at once. A repeat of
    // the part's own pictures comes when the other lists are empty, and a picture taken from the
    // candidates carries no reason.
    const std::vector<Case> cases = {
        {"strong first", {g, s}, {}, {}, {t}, false, false, "s", std::nullopt},
        {"line has strong ones, none usable: a topic shot", {g}, {}, {}, {t}, false, true, "topic", "topic"},
        {"unchecked skips the strong steps", {g}, {}, {}, {t}, true, true, "g", std::nullopt},
        {"weaker when no candidate", {}, {w}, {}, {t}, false, false, "w", "weaker"},
        {"repeat of the part's pictures", {}, {}, {g, w}, {}, false, false, "g", "repeat"},
        {"nothing", {}, {}, {}, {}, false, false, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        place::ForCut cut;
        cut.candidates = c.candidates;
        cut.weaker = c.weaker;
        cut.same_part = c.same_part;
        cut.topic = c.topic;
        cut.unchecked = c.unchecked;
        cut.line_has_strong = c.line_has_strong;
        cut.length = 3;
        std::uint32_t state = 5;
        const auto got = place::picture_for_cut(cut, {}, state);
        EXPECT_EQ(got ? std::optional(got->visual.id) : std::nullopt, c.id);
        EXPECT_EQ(got ? got->reason : std::nullopt, c.reason);
        EXPECT_EQ(got && got->topic_shot, c.reason == "topic");
    }
}

}  // namespace
