/*
 * Drives place::Pass one step at a time: a test fills in the working state by hand, calls a step
 * and looks at what it left behind. The steps share `at`, the slot being decided, and `placed`,
 * with one entry per slot so far; a held slot gets a placeholder there and is listed in `held`.
 * hold_plan decides whether the previous shot can run on, extend_previous carries that out, and
 * build_cut places a new picture. post_pass comes last and folds holds and fillers into the final
 * cuts.
 */
#include <gtest/gtest.h>
#include <kavro_core/json.h>
#include <kavro_core/mulberry.h>
#include <kavro_run/timeline/pass.h>

#include <boost/json.hpp>

namespace {

namespace place = kavro_run::timeline::place;
using kavro_run::timeline::Choice;
using kavro_run::timeline::Cut;
using kavro_run::timeline::Slot;
using kavro_run::timeline::Visual;

Visual shown_pic(std::string id, std::string kind, kavro_core::json::Kept extra = {}) {
    return Visual{std::move(id), std::move(kind), std::move(extra)};
}

// The length is set on top of the given fields and replaces a "durationSeconds" already among
// them.
Visual footage(std::string id, double seconds, kavro_core::json::Kept extra = {}) {
    kavro_core::json::set(extra, "durationSeconds", seconds);
    return shown_pic(std::move(id), "video", std::move(extra));
}

// Slots of one part and phrase, end to end at the given ends.
std::vector<Slot> slots_ending(std::vector<double> ends, std::size_t part = 0, std::size_t phrase = 0) {
    // The ends must rise, as each slot starts where the one before it stopped: {3, 6, 9} gives
    // 0–3, 3–6 and 6–9 s.
    std::vector<Slot> out;
    double start = 0;
    for (std::size_t i = 0; i < ends.size(); ++i) {
        out.push_back({part, i, start, ends[i], phrase});
        start = ends[i];
    }
    return out;
}

Cut placed_cut(const Slot& slot, std::optional<Visual> visual, double offset = 0) {
    // Copies what a cut takes from its slot. Item, keyword, weak mark and speed keep their
    // defaults, so tests that depend on them set them afterwards.
    Cut c;
    c.index = slot.index;
    c.start = slot.start;
    c.end = slot.end;
    c.phrase_index = slot.phrase_index;
    c.item_index = slot.part;
    c.visual = std::move(visual);
    c.video_offset = offset;
    return c;
}

TEST(PlacementReuse, PicturesComeBackOnlyAsFreshFootageOfLongClips) {
    place::PlacementInput in;
    in.slots = slots_ending({3, 6, 9});
    // The crowded clip is a near-duplicate of the long one: their uses are one.
    in.groups = {{"crowded", "long"}};
    // Frames 1 and 2 stand for 10 and 40 s. In the crowded clip, frames 1 and 3 stand for 10 and
    // 11 s, which give starts of 8.5 and 9.5 s, both inside the first use.
    const boost::json::object far{{"goodFrames", {1, 2}}};
    const boost::json::object near{{"goodFrames", {1, 3}}};
    const Visual photo = shown_pic("photo", "image");
    const Visual short_clip = footage("short", 59.9, {{"checkFrameTimes", {10, 40}}, {"vision", far}});
    const Visual long_clip = footage("long", 60, {{"checkFrameTimes", {10, 40}}, {"vision", far}});
    const Visual crowded = footage("crowded", 60, {{"checkFrameTimes", {10, 40, 11}}, {"vision", near}});
    const Visual once = footage("once", 60, {{"checkFrameTimes", {10, 40}}, {"vision", {{"frame", 1}}}});
    std::uint32_t state = 1;
    place::Pass pass(in, state);
    pass.at = 2;
    // The long clips were shown on the first cut from 8.5 s; the second cut shows the photo.
    pass.placed = {placed_cut(in.slots[0], long_clip, 8.5), placed_cut(in.slots[1], photo)};
    // "short" and "once" are listed as used although no cut in `placed` shows them, so their
    // refusal does not come from a clash of stretches.
    pass.used_keys = {"photo", "short", "long", "crowded", "once"};
    struct Case {
        const char* name;
        Visual pic;
        bool may;
    };
    const std::vector<Case> cases = {
        {"never used", shown_pic("new", "image"), true},
        {"a used photo", photo, false},
        {"a used clip under a minute", short_clip, false},
        {"a used long clip, a second good stretch clear of the first use", long_clip, true},
        {"a used long clip whose good stretches are both near the first use", crowded, false},
        {"a used long clip with one approved time", once, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pass.may_use_again(c.pic), c.may);
    }
    // Never the previous cut's picture, however long.
    pass.placed[1] = placed_cut(in.slots[1], long_clip, 38.5);
    EXPECT_FALSE(pass.may_use_again(long_clip));

    // A fourth cut of one source video is refused, even of a clip never used.
    const Visual cut_from = footage("yt2", 30, {{"sourceUrl", "https://www.youtube.com/watch?v=abc"}});
    pass.source_counts["youtube:abc"] = 2;
    EXPECT_TRUE(pass.may_use_again(cut_from));
    pass.source_counts["youtube:abc"] = 3;
    EXPECT_FALSE(pass.may_use_again(cut_from));

    // A use runs over the placeholders of the holds after its cut, at its speed.
    pass.placed = {placed_cut(in.slots[0], long_clip, 8.5), placed_cut(in.slots[1], long_clip, 8.5)};
    pass.placed[0].speed = 0.5;
    pass.held = {1};
    // The cut and its placeholder span 0 to 6 s; at half speed that takes 3 s of footage. Counting
    // the placeholder as a use of its own would list the same footage twice.
    EXPECT_EQ(pass.uses_of("long", std::nullopt), (std::vector<place::Use>{{8.5, 3}}));
    // The second argument names a cut to leave out, and its holds are left out with it.
    EXPECT_TRUE(pass.uses_of("long", 0).empty());
    EXPECT_TRUE(pass.uses_of("photo", std::nullopt).empty());
}

// A hold is measured from the start of the cut held onto, here 0, so the slot's end is also the
// full length. A clip's last 0.6 s are kept out of use: of 9.6 s, 9 are usable, and a 6 s hold
// must start at 3 s instead of 5.
TEST(PlacementHolds, HowThePreviousShotRunsOn) {
    const Visual still = shown_pic("still", "image");
    struct Case {
        const char* name;
        Visual pic;
        double offset;  // of the cut held onto, which starts at 0
        double end;     // of the slot held over
        double lowest;
        std::optional<place::HoldPlan> plan;
    };
    // When the footage is too short even from 0, the clip is slowed. A 3 s clip has 2.4 s usable
    // for 6 s, a speed of 0.4: refused with 0.5 as the lowest, accepted with 0.25. A 2 s clip
    // would need 1.4 / 6, about 0.23, and is raised to 0.25 instead of refused. The lowest of 0.25
    // also lifts the length limit of 8 s for the still.
    const std::vector<Case> cases = {
        {"a still keeps its offset", still, 0, 6, 0.5, place::HoldPlan{0, 1}},
        {"a still past twice the longest cut", still, 0, 10, 0.5, std::nullopt},
        {"no length limit at the lowest speed", still, 0, 10, 0.25, place::HoldPlan{0, 1}},
        {"the start moves back", footage("v", 9.6), 5, 6, 0.5, place::HoldPlan{3, 1}},
        {"enough footage after the offset", footage("v", 20), 5, 6, 0.5, place::HoldPlan{5, 1}},
        {"too slow", footage("v", 3), 0, 6, 0.5, std::nullopt},
        {"slowed down", footage("v", 3), 0, 6, 0.25, place::HoldPlan{0, 0.4}},
        {"slowed down to the floor", footage("v", 2), 0, 6, 0.25, place::HoldPlan{0, 0.25}},
        {"a web clip past its bound", footage("w", 30, {{"source", "youtube"}}), 0, 3, 0.5, std::nullopt},
        {"a web clip within it", footage("w", 30, {{"source", "youtube"}}), 0, 2.5, 0.5, place::HoldPlan{0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        place::PlacementInput in;
        in.slots = {{0, 0, 0, 2, 0}, {0, 1, 2, c.end, 0}};
        in.longest_cut = 4;
        std::uint32_t state = 1;
        place::Pass pass(in, state);
        pass.placed = {placed_cut(in.slots[0], c.pic, c.offset)};
        pass.at = 1;
        const auto plan = pass.hold_plan(c.end, c.lowest);
        ASSERT_EQ(plan.has_value(), c.plan.has_value());
        if (plan) {
            EXPECT_DOUBLE_EQ(plan->offset, c.plan->offset);
            EXPECT_DOUBLE_EQ(plan->speed, c.plan->speed);
        }
        // On the first slot there is no earlier cut to prolong, whatever `placed` contains.
        pass.at = 0;
        EXPECT_FALSE(pass.hold_plan(c.end, c.lowest));
    }

    // Another cut showing the clip: the held stretch keeps 3 s away from it.
    place::PlacementInput in;
    in.slots = slots_ending({3, 5, 8});
    in.longest_cut = 4;
    std::uint32_t state = 1;
    place::Pass pass(in, state);
    const Visual clip = footage("v", 20);
    pass.at = 2;
    pass.placed = {placed_cut(in.slots[0], clip, 6), placed_cut(in.slots[1], clip, 0)};
    // The hold would play 0 to 5 s of the clip, while the other cut plays it from 6 s, just 1 s
    // away. Moved to 9 s, the other use leaves a gap of 4 s and the hold is allowed.
    EXPECT_FALSE(pass.hold_plan(8, 0.5));
    pass.placed[0].video_offset = 9;
    EXPECT_EQ(pass.hold_plan(8, 0.5), (place::HoldPlan{0, 1}));
    // No picture on the cut: nothing to hold.
    pass.placed[1].visual.reset();
    EXPECT_FALSE(pass.hold_plan(8, 0.5));
}

// Two holds in a row have to end up as one cut of 7 s. The first cut starts with a weak mark, a
// reason and a speed, to show which of these a hold keeps, clears or replaces.
TEST(PlacementHolds, ChainedHoldsFoldIntoOneCut) {
    place::PlacementInput in;
    in.slots = slots_ending({2, 4, 7});
    in.longest_cut = 4;
    std::uint32_t state = 1;
    place::Pass pass(in, state);
    Cut first = placed_cut(in.slots[0], footage("v", 9.6), 5);
    first.keyword = "rome";
    first.weak = true;
    first.weak_reason = "topic";
    first.speed = 0.8;
    pass.placed = {first};

    pass.at = 1;
    // The plan is written to the cut held onto: its start moves from 5 to 3 s, and a speed of 1 is
    // stored as no speed, which clears the 0.8. The slot gets a placeholder, so `placed` still has
    // one entry per slot.
    pass.extend_previous(in.slots[1], 3, 1, false);
    ASSERT_EQ(pass.placed.size(), 2u);
    EXPECT_DOUBLE_EQ(pass.placed[0].video_offset, 3);
    EXPECT_FALSE(pass.placed[0].speed);
    const Cut& placeholder = pass.placed[1];
    EXPECT_EQ(placeholder.index, 1u);
    EXPECT_EQ(placeholder.start, 2);
    EXPECT_EQ(placeholder.end, 4);
    EXPECT_DOUBLE_EQ(placeholder.video_offset, 3);
    EXPECT_EQ(placeholder.keyword, "rome");
    EXPECT_EQ(placeholder.visual, first.visual);
    // The placeholder copies the picture and keyword but not the weak mark, which stays with the
    // first cut.
    EXPECT_FALSE(placeholder.weak);
    EXPECT_FALSE(placeholder.weak_reason);
    EXPECT_FALSE(placeholder.speed);

    // The next hold hangs on the same cut and is measured from its start: 7 s of a 9.0 s usable clip.
    pass.at = 2;
    // The entry just before slot 2 is a placeholder, so the search goes back past it to the cut
    // that really shows the picture.
    EXPECT_EQ(pass.extended(), 0u);
    const auto plan = pass.hold_plan(7, 0.5);
    ASSERT_TRUE(plan);
    // 9 usable seconds less the 7 s hold leave a start of 2 s, earlier than the 3 s set by the
    // first hold.
    EXPECT_DOUBLE_EQ(plan->offset, 2);
    pass.extend_previous(in.slots[2], plan->offset, 0.5, true);
    EXPECT_EQ(pass.placed[0].speed, 0.5);
    EXPECT_EQ(pass.held, (std::set<std::size_t>{1, 2}));
    EXPECT_EQ(pass.marked, (std::set<std::size_t>{2}));

    // Both placeholders disappear and the first cut takes the last one's end. The mark on slot 2
    // makes the cut weak, with "no-match" as the reason when it has none yet, as the still below
    // shows.
    const std::vector<Cut> cuts = pass.post_pass();
    ASSERT_EQ(cuts.size(), 1u);
    EXPECT_EQ(cuts[0].start, 0);
    EXPECT_EQ(cuts[0].end, 7);
    EXPECT_EQ(cuts[0].weak, true);
    EXPECT_EQ(cuts[0].weak_reason, "topic");  // a reason it had stays
    EXPECT_EQ(cuts[0].speed, 0.5);

    // A still never gets a speed.
    place::Pass photos(in, state);
    photos.placed = {placed_cut(in.slots[0], shown_pic("p", "image"))};
    photos.at = 1;
    photos.extend_previous(in.slots[1], 0, 0.5, true);
    EXPECT_FALSE(photos.placed[0].speed);
    const std::vector<Cut> folded = photos.post_pass();
    ASSERT_EQ(folded.size(), 1u);
    EXPECT_EQ(folded[0].end, 4);
    EXPECT_EQ(folded[0].weak_reason, "no-match");
}

kavro_run::parts::LinePart line_part(std::string kind, std::string text, std::string query) {
    kavro_run::parts::LinePart p;
    p.kind = std::move(kind);
    p.text = std::move(text);
    // The first query becomes the cut's keyword; when it is empty, the part's text is used.
    p.brief.queries = {std::move(query), "", ""};
    return p;
}

// The pictures are of kind "audio", so neither motion nor a clip start is worked out and the
// random state stays at 9. That leaves the keyword, item, overlay and weak mark to be checked by
// themselves.
TEST(CutMaking, KeywordItemOverlayAndWeakMarks) {
    place::PlacementInput in;
    in.parts = {line_part("number", "forty percent less", "empty shelves"), line_part("topic", "rome", "")};
    in.parts[0].overlay = kavro_run::items::Overlay{"40%", "less"};
    in.slots = {{0, 0, 0, 2, 0}, {1, 1, 2, 4, 0}, {std::nullopt, 2, 4, 6, 1}};
    // Marks the second part's pool as one without real matches, so even a regular pick from it is
    // weak.
    in.pools.fallback_pools = {1};
    const Visual card = shown_pic("c", "audio", {{"card", true}});
    struct Case {
        const char* name;
        std::size_t slot;
        std::optional<Choice> choice;
        std::string keyword;
        bool overlay;
        std::optional<std::string> weak_reason;
    };
    const auto choice = [](Visual v, std::optional<std::string> reason = std::nullopt, bool topic = false) {
        // After the picture and the reason come three flags: close-up, topic shot and filler.
        return Choice{std::move(v), std::move(reason), false, topic, false};
    };
    // A "card" field that is true or a text removes the overlay; false and null leave it. In a
    // pool without matches "no-match" replaces "weaker" or a missing reason, while "repeat" and
    // "topic" stay. A topic shot without a reason stays unmarked even there, since it did not come
    // from that pool.
    const std::vector<Case> cases = {
        {"no picture", 0, std::nullopt, "empty shelves", true, std::nullopt},
        {"no picture in a pool without matches", 1, std::nullopt, "rome", false, "no-match"},
        {"no line part", 2, std::nullopt, "", false, std::nullopt},
        {"a card", 0, choice(card), "empty shelves", false, std::nullopt},
        {"a card that is not one", 0, choice(shown_pic("c", "audio", {{"card", false}})), "empty shelves", true,
         std::nullopt},
        {"a null card", 0, choice(shown_pic("c", "audio", {{"card", nullptr}})), "empty shelves", true, std::nullopt},
        {"a card of another form", 0, choice(shown_pic("c", "audio", {{"card", "yes"}})), "empty shelves", false,
         std::nullopt},
        {"weaker", 0, choice(card, "weaker"), "empty shelves", false, "weaker"},
        {"weaker without matches", 1, choice(card, "weaker"), "rome", false, "no-match"},
        {"a repeat without matches", 1, choice(card, "repeat"), "rome", false, "repeat"},
        {"a topic shot without matches", 1, choice(card, "topic", true), "rome", false, "topic"},
        {"a topic shot in a topic part", 1, choice(card, std::nullopt, true), "rome", false, std::nullopt},
        {"a regular pick without matches", 1, choice(card), "rome", false, "no-match"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::uint32_t state = 9;
        place::Pass pass(in, state);
        pass.at = c.slot;
        pass.build_cut(in.slots[c.slot], c.choice);
        ASSERT_EQ(pass.placed.size(), 1u);
        const Cut& cut = pass.placed[0];
        EXPECT_EQ(cut.keyword, c.keyword);
        EXPECT_EQ(cut.overlay.has_value(), c.overlay);
        EXPECT_EQ(cut.weak_reason, c.weak_reason);
        // The mark is either true or absent, so a cut that is not weak has no value here, not
        // false.
        EXPECT_EQ(cut.weak, c.weak_reason ? std::optional(true) : std::nullopt);
        EXPECT_EQ(cut.item_index, in.slots[c.slot].part);
        EXPECT_EQ(cut.item.has_value(), in.slots[c.slot].part.has_value());
        EXPECT_EQ(cut.visual.has_value(), c.choice.has_value());
        EXPECT_EQ(cut.motion, kavro_run::timeline::Motion{});
        EXPECT_EQ(cut.video_offset, 0);
        EXPECT_EQ(state, 9u);
    }
}

TEST(CutMaking, MotionOffsetsDrawsAndUsedPictures) {
    place::PlacementInput in;
    in.slots = {{std::nullopt, 0, 0, 3, 0}};
    in.groups = {{"near", "lead"}};
    // The box has its centre at (0.2, 0.3). The pans of 0.6 and 0.4 expected below equal 1 − 2 ×
    // 0.2 and 1 − 2 × 0.3.
    const boost::json::object focus{{"focus", {{"x", 0.1}, {"y", 0.2}, {"w", 0.2}, {"h", 0.2}}}};
    {
        std::uint32_t state = 5;
        place::Pass pass(in, state);
        pass.build_cut(in.slots[0],
                       Choice{shown_pic("near", "image", {{"vision", focus}}), "repeat", true, false, false});
        const auto& m = pass.placed[0].motion;
        EXPECT_EQ(m.zoom_from, 1.35);
        EXPECT_EQ(m.zoom_to, 1.35);
        EXPECT_DOUBLE_EQ(m.pan_x, 0.6);
        EXPECT_DOUBLE_EQ(m.pan_y, 0.4);
        EXPECT_EQ(m.centred, true);
        EXPECT_FALSE(m.ease);
        EXPECT_EQ(state, 5u);  // a close-up draws nothing
        // The use is recorded under the group's leading id, so near-duplicates of the picture
        // count as used too.
        EXPECT_TRUE(pass.used_keys.contains("lead"));
    }
    {
        // A close-up without a focus box is centred on the middle.
        std::uint32_t state = 5;
        place::Pass pass(in, state);
        pass.build_cut(in.slots[0], Choice{shown_pic("p", "image"), std::nullopt, true, false, false});
        EXPECT_EQ(pass.placed[0].motion, (kavro_run::timeline::Motion{1.35, 1.35, 0, 0, true, std::nullopt}));
    }
    for (std::uint32_t seed = 0; seed < 6; ++seed) {
        SCOPED_TRACE(seed);
        // A slow zoom towards the focus box: one draw, in below 0.6, out from there.
        std::uint32_t state = seed, expect = seed;
        // Replays the draw on a copy of the seed; a different number or order of draws in
        // build_cut would make the two states or the motions differ.
        const bool in_zoom = kavro_core::mulberry::next(expect) < 0.6;
        place::Pass pass(in, state);
        pass.build_cut(in.slots[0],
                       Choice{shown_pic("f", "image", {{"vision", focus}}), std::nullopt, false, false, false});
        EXPECT_EQ(state, expect);
        EXPECT_EQ(pass.placed[0].motion,
                  (kavro_run::timeline::Motion{in_zoom ? 1.0 : 1.12, in_zoom ? 1.12 : 1.0, 0.6, 0.4, true, true}));
        // Without a focus box, two more draws place it.
        const bool in2 = kavro_core::mulberry::next(expect) < 0.6;
        // The order matters: the zoom direction is drawn first, then the sideways pan, then the
        // vertical one. Variables in one declaration are initialised from left to right, so r2 is
        // the earlier draw.
        const double r2 = kavro_core::mulberry::next(expect), r3 = kavro_core::mulberry::next(expect);
        pass.build_cut(in.slots[0], Choice{shown_pic("g", "image"), std::nullopt, false, false, false});
        EXPECT_EQ(state, expect);
        EXPECT_EQ(pass.placed[1].motion,
                  (kavro_run::timeline::Motion{in2 ? 1.0 : 1.12, in2 ? 1.12 : 1.0, (2 * r2 - 1) * 0.6,
                                               (2 * r3 - 1) * 0.4, std::nullopt, std::nullopt}));
    }
    {
        // A clip starts near its approved frame and counts towards its source video; no draw.
        std::uint32_t state = 5;
        place::Pass pass(in, state);
        const Visual clip = footage(
            "v", 10,
            {{"checkFrameTimes", {5}}, {"vision", {{"goodFrames", {1}}}}, {"sourceUrl", "https://youtu.be/abc"}});
        // The slot lasts 3 s, so the start is 5 − 1.5 = 3.5 s. The last flag makes the cut a
        // filler, and its position in `placed` is noted for post_pass.
        pass.build_cut(in.slots[0], Choice{clip, std::nullopt, false, false, true});
        EXPECT_DOUBLE_EQ(pass.placed[0].video_offset, 3.5);
        EXPECT_EQ(pass.placed[0].motion, kavro_run::timeline::Motion{});
        EXPECT_EQ(pass.source_counts.at("youtube:abc"), 1u);
        EXPECT_EQ(pass.fillers, (std::vector<std::size_t>{0}));
        EXPECT_EQ(state, 5u);
    }
}

// A cut of its own slot in one sentence: a filler picture at [0, 2), then the cut after it.
struct Swallow {
    const char* name;
    // The picture after the filler, followed by its start and weak mark before folding. `offset`
    // and `speed` are the values expected afterwards; when nothing is swallowed they are the ones
    // it had.
    Visual next;
    double next_offset;
    std::optional<bool> next_weak;
    std::vector<std::string> phrases;
    bool swallowed;
    double offset;
    std::optional<double> speed;
};

// The filler lasts 2 s and the next cut 6 s, so a merged cut needs 8 s. A 6.6 s clip has 6 usable
// seconds and runs at 6 / 8 = 0.75. A 3.6 s clip would need 3 / 8 = 0.375, below the floor of 0.5,
// so the filler stays and the clip keeps its start of 1 s.
TEST(CutFolding, StrongClipsSwallowTheFillerBeforeThem) {
    const boost::json::object strong{{"tier", "strong"}};
    const std::vector<std::string> one = {"Rome grew and grew", "until it fell."};
    const std::vector<Swallow> cases = {
        {"a strong clip starts earlier by the filler's length",
         footage("v", 20, {{"vision", strong}}),
         5,
         {},
         one,
         true,
         3,
         std::nullopt},
        {"not below 0", footage("v", 20, {{"vision", strong}}), 1, {}, one, true, 0, std::nullopt},
        {"slowed when its footage runs short", footage("v", 6.6, {{"vision", strong}}), 1, {}, one, true, 0, 0.75},
        {"never below half speed", footage("v", 3.6, {{"vision", strong}}), 1, {}, one, false, 1, std::nullopt},
        {"a strong still", shown_pic("s", "image", {{"vision", strong}}), 0, {}, one, true, 0, std::nullopt},
        {"not a strong pick", footage("v", 20, {{"vision", {{"tier", "usable"}}}}), 5, {}, one, false, 5, std::nullopt},
        {"weak", footage("v", 20, {{"vision", strong}}), 5, true, one, false, 5, std::nullopt},
        {"another sentence",
         footage("v", 20, {{"vision", strong}}),
         5,
         {},
         {"Rome grew.", "It fell."},
         false,
         5,
         std::nullopt},
        {"a web clip too long once merged",
         footage("v", 20, {{"vision", strong}, {"source", "youtube"}}),
         5,
         {},
         one,
         false,
         5,
         std::nullopt},
    };
    for (const Swallow& c : cases) {
        SCOPED_TRACE(c.name);
        place::PlacementInput in;
        in.phrases = c.phrases;
        // The slots lie in different phrases, so the phrase texts decide whether both belong to
        // one sentence: "Rome grew and grew" runs on into the next phrase, "Rome grew." ends
        // there.
        in.slots = {{0, 0, 0, 2, 0}, {1, 1, 2, 8, 1}};
        std::uint32_t state = 1;
        place::Pass pass(in, state);
        pass.placed = {placed_cut(in.slots[0], shown_pic("filler", "image")),
                       placed_cut(in.slots[1], c.next, c.next_offset)};
        pass.placed[0].item = kavro_run::timeline::ItemText{"topic", "rome"};
        pass.placed[1].item = kavro_run::timeline::ItemText{"thing", "walls"};
        pass.placed[1].weak = c.next_weak;
        pass.fillers = {0};
        const std::vector<Cut> cuts = pass.post_pass();
        ASSERT_EQ(cuts.size(), c.swallowed ? 1u : 2u);
        const Cut& last = cuts.back();
        EXPECT_EQ(last.index, cuts.size() - 1);
        EXPECT_EQ(last.visual, c.next);
        EXPECT_DOUBLE_EQ(last.video_offset, c.offset);
        EXPECT_EQ(last.speed, c.speed);
        EXPECT_EQ(last.start, c.swallowed ? 0 : 2);
        // The merged cut takes the filler's place in the script, so it has the filler's start,
        // part, phrase and item with the next cut's picture.
        EXPECT_EQ(last.item_index, c.swallowed ? 0u : 1u);
        EXPECT_EQ(last.phrase_index, c.swallowed ? 0u : 1u);
        EXPECT_EQ(last.item->kind, c.swallowed ? "topic" : "thing");
    }
}

// Without the filler between them, the first and third cuts would show the same clip one after the
// other, so the filler is kept. post_pass is called three times on one pass, which works because
// it leaves `placed` as it was.
TEST(CutFolding, NotSwallowedAfterTheSamePictureOrAcrossHolds) {
    const boost::json::object strong{{"tier", "strong"}};
    const Visual clip = footage("v", 20, {{"vision", strong}});
    place::PlacementInput in;
    in.phrases = {"one long sentence"};
    in.slots = slots_ending({2, 4, 8});
    std::uint32_t state = 1;
    place::Pass pass(in, state);
    // The cut after the filler shows the picture of the cut before it.
    pass.placed = {placed_cut(in.slots[0], clip, 0), placed_cut(in.slots[1], shown_pic("filler", "image")),
                   placed_cut(in.slots[2], clip, 9)};
    pass.fillers = {1};
    EXPECT_EQ(pass.post_pass().size(), 3u);
    // A held filler or a held next cut stays.
    pass.placed[0].visual = shown_pic("other", "image");
    // Slot 2 now counts as a hold on the filler and is folded into it. The two cuts left are the
    // first picture and the filler, not a swallowed pair.
    pass.held = {2};
    EXPECT_EQ(pass.post_pass().size(), 2u);
    pass.held.clear();
    // Two cuts again, so the count alone does not tell this result from the one before; the start
    // at 2 s and the offset of 9 − 2 = 7 s do.
    const std::vector<Cut> merged = pass.post_pass();
    ASSERT_EQ(merged.size(), 2u);
    EXPECT_EQ(merged[1].start, 2);
    EXPECT_DOUBLE_EQ(merged[1].video_offset, 7);
    EXPECT_EQ(merged[1].index, 1u);
}

}  // namespace
