/*
 * Checks the own-track functions, which take a list of timed cuts and gaps and give back a new
 * list: laying out, packing, filling holes, deleting, inserting and changing one cut. Tests mostly
 * run a table of named cases and compare the spans, the kinds ('c' for a cut, 'g' for a gap) and
 * the kept JSON. Beyond equal values, several tests ask whether a cut in the result is still the
 * stored cut of the input, since cheap edits depend on that sharing. The later tests compare track
 * facts carried over a change with facts worked out from the whole resulting track, so the
 * shortcut and the full way must agree.
 */
#include "kavro_core/own_track.h"

#include "kavro_core/edits/gaps.h"
#include "support/clips.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

using namespace kavro_core;
using model::Item;
namespace clips = kavro_core::test_clips;

TEST(NeutralMotion, IsFourWholeNumbersInOrder) {
    // The comparison is on text, so it fixes the key order and the number form too: 1.0 in place
    // of 1, or panX before zoomTo, would fail although the values are equal.
    EXPECT_EQ(json::to_text(own_track::neutral_motion()), R"({"zoomFrom":1,"zoomTo":1,"panX":0,"panY":0})");
}

// Each cut starts where the one before it ends and keeps only its length, so the old starts do not
// matter. For "moved to zero", 2 to 5 becomes 0 to 3, and 7 to 8.5 is 1.5 long and becomes 3 to
// 4.5.
TEST(LaidOut, PlacesCutsBackToBackKeepingTheirLengths) {
    struct Case {
        const char* name;
        clips::Cuts in;
        clips::Spans want;
    };
    // List order wins over time order: the cut at 6 to 7 stays ahead of the one at 0 to 2. Times
    // land on whole microseconds, and the next cut goes on from the rounded end: a third ends at
    // 0.333333, and the second third ends at 0.666666, not at 0.666667 as an unrounded sum would.
    const Case cases[] = {
        {"moved to zero", {clips::scripted_cut(2, 5), clips::scripted_cut(7, 8.5)}, {{0, 3}, {3, 4.5}}},
        {"overlapping", {clips::scripted_cut(0, 4), clips::scripted_cut(1, 2)}, {{0, 4}, {4, 5}}},
        {"gaps like cuts",
         {clips::scripted_cut(0, 1), clips::scripted_gap(3, 5), clips::scripted_cut(9, 10)},
         {{0, 1}, {1, 3}, {3, 4}}},
        {"given order kept", {clips::scripted_cut(6, 7), clips::scripted_cut(0, 2)}, {{0, 1}, {1, 3}}},
        {"third of a second",
         {clips::scripted_cut(0, 1.0 / 3), clips::scripted_cut(5, 5 + 1.0 / 3)},
         {{0, 0.333333}, {0.333333, 0.666666}}},
        {"empty", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const clips::Cuts out = own_track::laid_out(c.in);
        EXPECT_EQ(clips::spans(out), c.want);
        // A gap holds its place and length in a layout just as a cut does; only packing drops
        // gaps.
        EXPECT_EQ(clips::kinds(out), clips::kinds(c.in));
        clips::expect_contiguous(out);
    }
}

TEST(LaidOut, OnlyTheFirstCutLosesItsTransition) {
    // Both cuts lead in with a transition, and the first starts at 4 so that the layout really
    // moves it. The first then has nothing before it to lead from, while the second still follows
    // a cut.
    clips::Cuts in = {
        clips::scripted_cut(4, 6, R"({"transitionIn": {"type": "dissolve", "duration": 0.5}, "speed": 2, "chosen": 1})",
                            true),
        clips::scripted_cut(6, 8, R"({"transitionIn": {"type": "wipe", "duration": 1}})")};
    // These fields are set to values that would show a loss: moving a cut in time must not touch
    // where its video starts or which phrase it belongs to.
    auto& shot = in.edit(0).edit_shot();
    shot.video_offset = 3;
    shot.phrase_index = 4;
    const clips::Cuts out = own_track::laid_out(in);
    // Swap removal: the last kept key takes the removed key's place.
    EXPECT_EQ(clips::kept_text(out[0]), R"({"chosen":1,"speed":2})");
    // The second cut moves from 6 to 2 and still keeps its wipe, so it is the place in the list,
    // not the move, that costs a cut its transition.
    EXPECT_EQ(clips::kept_text(out[1]), clips::kept_text(in[1]));
    EXPECT_EQ(out[0].shot().video_offset, 3);
    EXPECT_EQ(out[0].shot().phrase_index, 4u);
    EXPECT_EQ(out[0].shot().visual, in[0].shot().visual);
    EXPECT_EQ(out[0].shot().motion, in[0].shot().motion);
}

// Packing drops the gaps and then closes the cuts up from zero. With gaps around a single cut at 1
// to 3, that cut becomes 0 to 2 and nothing trails it; a track of gaps alone becomes empty.
TEST(Packed, RemovesGapsAndClosesUp) {
    struct Case {
        const char* name;
        clips::Cuts in;
        clips::Spans want;
    };
    const Case cases[] = {
        {"inner gap",
         {clips::scripted_cut(0, 2), clips::scripted_gap(2, 4), clips::scripted_cut(4, 5)},
         {{0, 2}, {2, 3}}},
        {"leading and trailing gaps",
         {clips::scripted_gap(0, 1), clips::scripted_cut(1, 3), clips::scripted_gap(3, 4), clips::scripted_gap(4, 9)},
         {{0, 2}}},
        {"gaps only", {clips::scripted_gap(0, 1), clips::scripted_gap(1, 2)}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const clips::Cuts out = own_track::packed(c.in);
        EXPECT_EQ(clips::spans(out), c.want);
        // The expected kinds are one 'c' for each expected span, so a gap that survived would fail
        // here even if its span happened to match.
        EXPECT_EQ(clips::kinds(out), std::string(c.want.size(), 'c'));
        clips::expect_contiguous(out);
    }
}

// A gap counts only when some cut comes after it. Trailing gaps are room at the end that moves no
// cut when closed, so they and a track of gaps alone give false.
TEST(Packed, MagnetPacksOnlyForAGapBeforeTheLastCut) {
    struct Case {
        const char* name;
        clips::Cuts in;
        bool want;
    };
    const Case cases[] = {
        {"trailing gap", {clips::scripted_cut(0, 1), clips::scripted_cut(1, 2), clips::scripted_gap(2, 3)}, false},
        {"inner gap", {clips::scripted_cut(0, 1), clips::scripted_gap(1, 2), clips::scripted_cut(2, 3)}, true},
        {"leading gap", {clips::scripted_gap(0, 1), clips::scripted_cut(1, 2)}, true},
        {"gaps only", {clips::scripted_gap(0, 1), clips::scripted_gap(1, 2)}, false},
        {"no gap", {clips::scripted_cut(0, 1), clips::scripted_cut(1, 2)}, false},
        {"empty", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(own_track::needs_packing(c.in), c.want);
    }
}

TEST(WithGaps, OrdersByStartAndFillsHoles) {
    // The later cut is put first so that the sort has work to do. Its phrase, keyword and hook
    // mark are set because the gap that fills 2 to 3 has to take them over.
    clips::Cuts in = clips::track({clips::scripted_cut(3, 5, R"({"hookIntro": true})"), clips::scripted_cut(0, 2)});
    auto& shot = in.edit(0).edit_shot();
    shot.phrase_index = 7;
    shot.keyword = "hill";
    const clips::Cuts out = own_track::with_gaps(in);
    ASSERT_EQ(clips::kinds(out), "cgc");
    EXPECT_EQ(clips::spans(out), (clips::Spans{{0, 2}, {2, 3}, {3, 5}}));
    // The sort swaps the two cuts and the filling adds a third entry, so the numbers given before
    // no longer fit; the result must be numbered again by position.
    EXPECT_EQ(clips::indexes(out), (std::vector<std::uint64_t>{0, 1, 2}));
    // The gap is made from the cut after it.
    EXPECT_EQ(out[1].shot().phrase_index, 7u);
    EXPECT_EQ(out[1].shot().keyword, "hill");
    EXPECT_EQ(clips::kept_text(out[1]), R"({"gap":true,"hookIntro":true})");
    // A gap shows no picture, so the copy taken from the next cut must lose its visual while it
    // keeps the phrase and keyword.
    EXPECT_FALSE(out[1].shot().visual.has_value());
}

TEST(WithGaps, EdgeCases) {
    struct Case {
        const char* name;
        clips::Cuts in;
        std::string kinds;
        clips::Spans want;
    };
    // A hole must be wider than one microsecond to be filled: 1 to 1.000001 is left alone, 1 to
    // 1.000002 gets a gap. Overlaps are not trimmed, and equal starts keep their given order, so
    // the sort must be stable. A hole next to a plain gap widens it, 0 to 1 becoming 0 to 2, but a
    // hook gap keeps its own span and the hole gets a separate gap.
    const Case cases[] = {
        {"hole at the start", {clips::scripted_cut(1, 2)}, "gc", {{0, 1}, {1, 2}}},
        {"hole of a microsecond",
         {clips::scripted_cut(0, 1), clips::scripted_cut(1.000001, 2)},
         "cc",
         {{0, 1}, {1.000001, 2}}},
        {"hole of two microseconds",
         {clips::scripted_cut(0, 1), clips::scripted_cut(1.000002, 2)},
         "cgc",
         {{0, 1}, {1, 1.000002}, {1.000002, 2}}},
        {"overlap stays", {clips::scripted_cut(0, 3), clips::scripted_cut(2, 4)}, "cc", {{0, 3}, {2, 4}}},
        {"equal starts keep order", {clips::scripted_cut(0, 2), clips::scripted_cut(0, 1)}, "cc", {{0, 2}, {0, 1}}},
        {"hole beside a gap merges", {clips::scripted_gap(0, 1), clips::scripted_cut(2, 3)}, "gc", {{0, 2}, {2, 3}}},
        {"hook gap does not merge",
         {clips::scripted_gap(0, 1, true), clips::scripted_cut(2, 3)},
         "ggc",
         {{0, 1}, {1, 2}, {2, 3}}},
        {"empty", {}, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const clips::Cuts out = own_track::with_gaps(c.in);
        EXPECT_EQ(clips::kinds(out), c.kinds);
        EXPECT_EQ(clips::spans(out), c.want);
        for (std::size_t k = 0; k < out.size(); ++k) EXPECT_EQ(kavro_core::model::index_of(out, k), k);
    }
}

// Once the hole at 1 to 2 is filled, the later cut follows a gap, so its wipe has no picture to
// come from. The first cut keeps its wipe here, unlike in a layout, because filling holes clears a
// transition only behind a gap.
TEST(WithGaps, CutAfterAFilledHoleLosesItsTransition) {
    const clips::Cuts out =
        own_track::with_gaps({clips::scripted_cut(0, 1, R"({"transitionIn": {"type": "wipe", "duration": 1}})"),
                              clips::scripted_cut(2, 3, R"({"transitionIn": {"type": "wipe", "duration": 1}})")});
    ASSERT_EQ(clips::kinds(out), "cgc");
    EXPECT_EQ(clips::kept_text(out[0]), R"({"transitionIn":{"type":"wipe","duration":1}})");
    EXPECT_EQ(clips::kept_text(out[2]), "{}");
}

TEST(RippleDelete, RemovesAndLaysOutTheRest) {
    // Positions in the cases below refer to this track as it stands before the delete, not to the
    // shrinking list.
    const clips::Cuts track =
        clips::track({clips::scripted_cut(0, 2), clips::scripted_gap(2, 3), clips::scripted_cut(3, 4),
                      clips::scripted_gap(4, 6), clips::scripted_cut(6, 7)});
    struct Case {
        const char* name;
        std::vector<std::size_t> positions;
        std::string kinds;
        clips::Spans want;
    };
    // Deleting cut 0 leaves lengths 1, 1, 2 and 1, laid out from zero to end at 5. Deleting
    // position 2 brings two gaps together and they stay two gaps, "cggc", since the delete does
    // not merge them. The list of positions may be unsorted, hold repeats, or name places past the
    // end.
    const Case cases[] = {
        {"one cut", {0}, "gcgc", {{0, 1}, {1, 2}, {2, 4}, {4, 5}}},
        {"repeats and out of range ignored", {2, 2, 99}, "cggc", {{0, 2}, {2, 3}, {3, 5}, {5, 6}}},
        {"everything", {4, 3, 2, 1, 0}, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const clips::Cuts out = own_track::ripple_delete(track, c.positions);
        EXPECT_EQ(clips::kinds(out), c.kinds);
        EXPECT_EQ(clips::spans(out), c.want);
        clips::expect_contiguous(out);
    }
}

TEST(RippleDelete, CutsInTheirPlaceStayTheStoredCutsAndTheNewFirstLeadsFromNothing) {
    // Cut 0 stands off its place (at 0.5), so the delete after it still moves it to 0; cut 1 leads in with a wipe.
    clips::Cuts track = {clips::scripted_cut(0.5, 1.5),
                         clips::scripted_cut(1.5, 2.5, R"({"transitionIn": {"type": "wipe", "duration": 1}})"),
                         clips::scripted_cut(2.5, 4), clips::scripted_cut(4, 5)};
    struct Case {
        const char* name;
        clips::Cuts in;
        std::vector<std::size_t> positions;
        clips::Spans want;
        std::vector<bool> shared;  ///< whether each cut after is the stored cut before it (the same position less one
                                   ///< for each dropped cut before it)
    };
    // The same cuts already in place: 0 to 1, 1 to 2, 2 to 3.5 and 3.5 to 4.5. Only from such a
    // track can the cuts ahead of the deleted one come through untouched and so stay shared.
    const clips::Cuts laid = own_track::laid_out(track);
    const Case cases[] = {
        {"a cut off its place before the delete moves too",
         track,
         {2},
         {{0, 1}, {1, 2}, {2, 3}},
         {false, false, false}},
        {"cuts in their place before the delete stay shared", laid, {2}, {{0, 1}, {1, 2}, {2, 3}}, {true, true, false}},
        {"the cut that becomes the first leads from nothing",
         laid,
         {0},
         {{0, 1}, {1, 2.5}, {2.5, 3.5}},
         {false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const clips::Cuts out = own_track::ripple_delete(c.in, c.positions);
        EXPECT_EQ(clips::spans(out), c.want);
        clips::expect_contiguous(out);
        // In the case that deletes cut 0, the wipe cut becomes the first and must lose its
        // transition. In the others the first cut had nothing to lose.
        EXPECT_EQ(clips::kept_text(out[0]), "{}");
        std::size_t from = 0;
        // Walks the result and the input side by side, with "from" skipping the dropped position.
        // After deleting {2}, result cut 2 is compared with input cut 3. One skip at a time is
        // enough because each case drops a single position.
        for (std::size_t k = 0; k < out.size(); ++k, ++from) {
            if (std::find(c.positions.begin(), c.positions.end(), from) != c.positions.end()) ++from;
            EXPECT_EQ(out.shares(k, c.in, from), c.shared[k]) << k;
            EXPECT_EQ(kavro_core::model::index_of(out, k), k);
        }
    }
}

TEST(RippleDelete, TheCutsThatMoveKeepSharingTheirTrees) {
    // A cut moved and renumbered by a delete before it is a new cut of a few numbers: its JSON parts stay the
    // stored trees of the track before, so that a delete in a long track costs what it changes.
    clips::Cuts track;
    for (int k = 0; k < 6; ++k) {
        Item c = clips::scripted_cut(k, k + 1, R"({"transitionIn": {"type": "dissolve", "duration": 0.5}, "speed": 2})",
                                     true);
        // The visual gets JSON of its own, so that there is a tree inside the shot whose sharing
        // can be checked, besides the cut's own extra and its motion.
        c.edit_shot().visual.edit().extra = json::Object{{"localPath", "media/clip.mp4"}, {"durationSeconds", 30}};
        track.push_back(std::move(c));
    }
    track = clips::track(std::move(track));
    const clips::Cuts out = own_track::ripple_delete(track, {1});
    ASSERT_EQ(out.size(), 5u);
    clips::expect_contiguous(out);
    // Begins at 1 because cut 0 lies before the delete and does not move. From there result cut k
    // was cut k + 1: the cut that started at 2 now starts at 1.
    for (std::size_t k = 1; k < out.size(); ++k) {
        SCOPED_TRACE(k);
        const Item& before = track[k + 1];
        EXPECT_EQ(out[k].start, before.start - 1);
        // Sharing is a stronger claim than equality: a deep copy would compare equal and still
        // fail here. These checks hold the cost of a delete down, not just its result.
        EXPECT_TRUE(out[k].extra.shares(before.extra));
        EXPECT_TRUE(out[k].shot().motion.shares(before.shot().motion));
        EXPECT_TRUE(out[k].shot().visual->extra.shares(before.shot().visual->extra));
    }
}

TEST(RippleDelete, NoPositionInRangeGivesTheTrackUnchanged) {
    // Indexes that do not match positions show that nothing was renumbered or laid out.
    clips::Cuts track = {clips::scripted_cut(1, 2), clips::scripted_gap(2, 5),
                         clips::scripted_cut(5, 6, R"({"transitionIn": {"type": "wipe", "duration": 1}})")};
    // This number and the first start at 1 are both things a layout would put right, so the
    // equality below fails if the function does any work at all.
    track.edit(0).index_shift = 9;
    // One list is empty and one has only positions past the end; 3 is the first such position, as
    // the track holds three entries.
    for (const std::vector<std::size_t>& positions : {std::vector<std::size_t>{}, std::vector<std::size_t>{3, 7}}) {
        SCOPED_TRACE(positions.size());
        EXPECT_EQ(own_track::ripple_delete(track, positions), track);
    }
}

namespace {

// Builds a visual of the given kind with the given JSON as its extra. A fatal assertion needs a
// void function, so bad JSON is reported with EXPECT and the visual goes back with its extra
// unfilled.
model::Visual media(const char* kind, std::string_view kept) {
    model::Visual v{"m1", kind, {}};
    auto parsed = json::parse(kept);
    EXPECT_TRUE(parsed && parsed->is_object()) << kept;
    if (parsed && parsed->is_object()) v.extra = parsed->get_object();
    return v;
}

}  // namespace

TEST(InsertOwnCut, LengthOffsetAndSoundFromTheMedia) {
    struct Case {
        const char* name;
        const char* kind;
        const char* kept;
        double length;
        double offset;
        bool sound;
    };
    // A picture takes the default length of 4 and has no sound. A video uses its range when that
    // runs forwards, else its duration, else the default, and is held to 60 seconds. Range 5 to
    // 12.5 gives length 7.5 and offset 5; range 10 to 100 would be 90, so it is cut to 60 but
    // still starts at 10. The backwards range 5 to 2 falls back to the duration of 8.
    const Case cases[] = {
        {"picture takes the default", "image", R"({"width": 640})", 4, 0, false},
        {"video of 12.5 s", "video", R"({"durationSeconds": 12.5})", 12.5, 0, true},
        {"video of 90 s is held to 60", "video", R"({"durationSeconds": 90})", 60, 0, true},
        {"video without a length", "video", R"({})", 4, 0, true},
        {"video range 5 to 12.5", "video", R"({"durationSeconds": 90, "bin": {"range": {"in": 5, "out": 12.5}}})", 7.5,
         5, true},
        {"range longer than 60 s", "video", R"({"bin": {"range": {"in": 10, "out": 100}}})", 60, 10, true},
        {"backwards range is no range", "video", R"({"durationSeconds": 8, "bin": {"range": {"in": 5, "out": 2}}})", 8,
         0, true},
        {"range of a picture is ignored", "image", R"({"bin": {"range": {"in": 1, "out": 2}}})", 4, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const clips::Cuts out = own_track::insert_own_cut({}, media(c.kind, c.kept), std::nullopt, 4);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(clips::spans(out), (clips::Spans{{0, c.length}}));
        EXPECT_EQ(out[0].shot().video_offset, c.offset);
        // The range has been turned into the cut's offset and length by now, so it must not stay
        // behind in the visual as a second source for the same numbers.
        EXPECT_FALSE(out[0].shot().visual->extra.contains("bin"));
        EXPECT_EQ(out[0].shot().motion, json::Value(own_track::neutral_motion()));
        EXPECT_EQ(clips::kept_text(out[0]), c.sound ? R"({"sound":{"volumeDb":0}})" : "{}");
    }
}

TEST(InsertOwnCut, LaterCutsMoveRightAndGapsStay) {
    const clips::Cuts track =
        clips::track({clips::scripted_cut(0, 2), clips::scripted_gap(2, 3), clips::scripted_cut(3, 5)});
    struct Case {
        const char* name;
        std::optional<std::size_t> at;
        clips::Spans want;
        std::string kinds;
    };
    // An insert opens room of its own length and does not eat into a gap: put in at position 1,
    // the new cut takes 2 to 3.5 and the one-second gap moves whole to 3.5 to 4.5. No position, or
    // one past the end, means append.
    const Case cases[] = {
        {"front", 0, {{0, 1.5}, {1.5, 3.5}, {3.5, 4.5}, {4.5, 6.5}}, "ccgc"},
        {"before the gap", 1, {{0, 2}, {2, 3.5}, {3.5, 4.5}, {4.5, 6.5}}, "ccgc"},
        {"end", std::nullopt, {{0, 2}, {2, 3}, {3, 5}, {5, 6.5}}, "cgcc"},
        {"past the end is the end", 99, {{0, 2}, {2, 3}, {3, 5}, {5, 6.5}}, "cgcc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The media is a picture without a length, so the default of 1.5 decides how far the later
        // entries move.
        const clips::Cuts out = own_track::insert_own_cut(track, media("image", "{}"), c.at, 1.5);
        EXPECT_EQ(clips::spans(out), c.want);
        EXPECT_EQ(clips::kinds(out), c.kinds);
        EXPECT_EQ(clips::indexes(out), (std::vector<std::uint64_t>{0, 1, 2, 3}));
    }
}

namespace {

// A track that tidying leaves as it is (every cut the very same), with every index its position.
bool gaps_tidy(const clips::Cuts& cuts) {
    // Asks the real tidying code for the answer instead of restating its rules, so the facts are
    // held to what tidying does. The size is compared first, which keeps k in range for both
    // lists; the sharing test then rejects even an equal cut that was rebuilt.
    const clips::Cuts tidied = edits::gaps::tidy_gaps(cuts);
    if (tidied.size() != cuts.size()) return false;
    for (std::size_t k = 0; k < cuts.size(); ++k) {
        if (!tidied.shares(k, cuts, k) || model::index_of(cuts, k) != k) return false;
    }
    return true;
}

}  // namespace

TEST(TrackFacts, CarriedOverAChangeTheyMatchTheFactsOfTheWholeTrack) {
    const clips::Cuts track =
        clips::track({clips::scripted_cut(0, 2), clips::scripted_cut(2, 4), clips::scripted_cut(4, 6),
                      clips::scripted_cut(6, 8), clips::scripted_cut(8, 10)});
    const clips::Cuts trailing =
        clips::track({clips::scripted_cut(0, 2), clips::scripted_cut(2, 4), clips::scripted_cut(4, 6),
                      clips::scripted_gap(6, 8), clips::scripted_gap(8, 10)});
    const clips::Cuts one_gap = clips::track(
        {clips::scripted_cut(0, 2), clips::scripted_cut(2, 4), clips::scripted_cut(4, 6), clips::scripted_gap(6, 8)});
    struct Case {
        const char* name;
        clips::Cuts before;
        std::function<void(clips::Cuts&)> change;
    };
    // The changes are chosen around the points where a carried fact could go stale: the first cut,
    // the start of the trailing gaps, the neighbour of a changed entry, and the end of the track.
    // A start that is not a number makes every comparison with it false, so the shortcut and the
    // full check must treat it alike.
    const Case cases[] = {
        {"nothing", track, [](clips::Cuts&) {}},
        {"a cut split in the middle", track,
         [](clips::Cuts& c) {
             // Splits the cut at 4 to 6 into 4 to 5 and 5 to 6, which pushes the untouched cuts
             // behind it one position on.
             c.edit(2).end = 5;
             c.insert(3, clips::scripted_cut(5, 6));
         }},
        {"a cut taken out and the rest laid out", track, [](clips::Cuts& c) { c = own_track::ripple_delete(c, {1}); }},
        {"a gap in the middle", track, [](clips::Cuts& c) { c.set(2, clips::scripted_gap(4, 6)); }},
        {"a gap at the front", track, [](clips::Cuts& c) { c.set(0, clips::scripted_gap(0, 2)); }},
        {"room at the end", track, [](clips::Cuts& c) { c.push_back(clips::scripted_gap(10, 12)); }},
        {"a cut after trailing gaps", trailing, [](clips::Cuts& c) { c.push_back(clips::scripted_cut(10, 12)); }},
        // The gap before the changed cut is shared: tidiness still depends on it.
        {"a cut with a transition after a trailing gap", one_gap,
         [](clips::Cuts& c) { c.push_back(clips::scripted_cut(8, 10, R"({"transitionIn":{}})")); }},
        {"a gap after a trailing gap", one_gap, [](clips::Cuts& c) { c.push_back(clips::scripted_gap(8, 10)); }},
        {"a cut before trailing gaps", trailing, [](clips::Cuts& c) { c.insert(2, clips::scripted_cut(4, 5)); }},
        {"trailing gaps dropped", trailing, [](clips::Cuts& c) { c.truncate(3); }},
        {"a trailing gap turned into a cut", trailing, [](clips::Cuts& c) { c.set(4, clips::scripted_cut(8, 10)); }},
        {"the first cut changed before trailing gaps", trailing, [](clips::Cuts& c) { c.edit(0).end = 1.5; }},
        {"a cut moved to the front", track, [](clips::Cuts& c) { c.move(3, 0); }},
        {"the last cut longer than the track", track, [](clips::Cuts& c) { c.edit(4).end = 20; }},
        {"a cut with no start", track, [](clips::Cuts& c) { c.edit(1).start = std::nan(""); }},
        {"everything", track, [](clips::Cuts& c) { c = clips::Cuts{}; }},
        {"two gaps side by side", track,
         [](clips::Cuts& c) {
             c.set(1, clips::scripted_gap(2, 4));
             c.set(2, clips::scripted_gap(4, 6));
         }},
        {"a transition after a gap", track,
         [](clips::Cuts& c) {
             c.set(2, clips::scripted_gap(4, 6));
             c.edit(3).extra["transitionIn"] = json::Object{{"type", "wipe"}, {"duration", 1}};
         }},
        {"a gap with a transition at the front", track,
         [](clips::Cuts& c) { c.set(0, clips::scripted_cut(0, 2, R"({"gap":true,"transitionIn":{}})")); }},
        {"a cut numbered out of its place", track, [](clips::Cuts& c) { c.edit(4).index_shift = 2; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The change works on a copy, so the entries it leaves alone are still the stored ones of
        // the track before.
        clips::Cuts after = c.before;
        c.change(after);
        const own_track::TrackFacts whole = own_track::facts_of(after);
        const own_track::TrackFacts known = own_track::facts_of(c.before);
        own_track::TrackFacts want = whole;
        if (known.tidy != true) want.tidy.reset();  // only a tidy track's tidiness is carried over
        EXPECT_EQ(own_track::facts_after(c.before, known, after), want);
        // The facts of the whole track are themselves checked against two separate functions, so
        // the test cannot pass merely because both ways of working out the facts share the same
        // mistake.
        EXPECT_EQ(whole.gaps->inside, own_track::needs_packing(after));
        EXPECT_EQ(*whole.tidy, gaps_tidy(after));
    }
}

TEST(TrackFacts, WhatIsNotKnownIsWorkedOutOrLeftOpen) {
    // Gaps inside the track before: the gaps of the track after are not carried over.
    const clips::Cuts holes =
        clips::track({clips::scripted_cut(0, 2), clips::scripted_gap(2, 4), clips::scripted_cut(4, 6)});
    clips::Cuts packed = own_track::packed(holes);
    // With a gap inside the track before, the gap facts stay open instead of being guessed, even
    // though packing has removed that gap. The order is still settled either way.
    own_track::TrackFacts f = own_track::facts_after(holes, own_track::facts_of(holes), packed);
    EXPECT_TRUE(f.sorted);
    EXPECT_FALSE(f.gaps.has_value());
    // The three values fit, in turn, whether a gap has a cut after it, how many cuts stand ahead
    // of the first gap, and how many gaps there are. Two packed cuts give false, 2, 0; the
    // scattered track below gives true, 1, 3.
    EXPECT_EQ(own_track::facts_of(packed).gaps, (own_track::TrackFacts::Gaps{false, 2, 0}));
    // Every gap is counted, inside the track or at its back.
    const clips::Cuts scattered =
        clips::track({clips::scripted_cut(0, 2), clips::scripted_gap(2, 4), clips::scripted_cut(4, 6),
                      clips::scripted_gap(6, 7), clips::scripted_gap(7, 8)});
    EXPECT_EQ(own_track::facts_of(scattered).gaps, (own_track::TrackFacts::Gaps{true, 1, 3}));

    // A track out of order before: the order of the track after is checked whole.
    const clips::Cuts swapped =
        clips::track({clips::scripted_cut(2, 4), clips::scripted_cut(0, 2), clips::scripted_cut(4, 6)});
    clips::Cuts mended = swapped;
    // The starts go from 2, 0, 4 to 0, 2, 4. The order was known to be wrong before, so that
    // knowledge must not be carried over to the mended track.
    mended.swap_elements(0, 1);
    mended.edit(2).end = 7;
    f = own_track::facts_after(swapped, own_track::facts_of(swapped), mended);
    EXPECT_TRUE(f.sorted);
    // The only change is at the back, while the pair out of order sits untouched at the front. A
    // check of just the changed part would miss it and call the track sorted.
    clips::Cuts still = swapped;
    still.edit(2).end = 7;
    EXPECT_FALSE(own_track::facts_after(swapped, own_track::facts_of(swapped), still).sorted);
}

TEST(TrackFacts, ARippleDeleteWorksOutTheFactsOfTheTrackItLaysOut) {
    const std::string wipe = R"({"transitionIn": {"type": "wipe", "duration": 1}})";
    struct Case {
        const char* name;
        clips::Cuts before;
        std::vector<std::size_t> positions;
        bool facts_unknown = false;  ///< the caller knows only the order of the track before
    };
    const Case cases[] = {
        {"the middle of a packed track",
         clips::track({clips::scripted_cut(0, 2), clips::scripted_cut(2, 4), clips::scripted_cut(4, 6)}),
         {1}},
        {"a cut and a trailing gap",
         clips::track({clips::scripted_cut(0, 2), clips::scripted_cut(2, 4), clips::scripted_gap(4, 6),
                       clips::scripted_gap(6, 7, true)}),
         {0, 3}},
        {"every gap inside closed",
         clips::track({clips::scripted_cut(0, 2), clips::scripted_gap(2, 3), clips::scripted_cut(3, 4),
                       clips::scripted_gap(4, 6), clips::scripted_cut(6, 7)}),
         {3, 1}},
        {"a transition comes to follow a gap",
         clips::track({clips::scripted_cut(0, 2), clips::scripted_gap(2, 3), clips::scripted_cut(3, 4),
                       clips::scripted_cut(4, 5, wipe)}),
         {2}},
        {"two gaps come side by side",
         clips::track({clips::scripted_cut(0, 2), clips::scripted_gap(2, 3), clips::scripted_cut(3, 4),
                       clips::scripted_gap(4, 6), clips::scripted_cut(6, 7)}),
         {2}},
        {"the new first cut loses its transition",
         clips::track({clips::scripted_cut(0, 2), clips::scripted_cut(2, 4, wipe), clips::scripted_cut(4, 6)}),
         {0}},
        {"a cut of negative length comes out of order",
         clips::track({clips::scripted_cut(0, 5), clips::scripted_cut(6, 5.5), clips::scripted_cut(7, 8)}),
         {2}},
        {"a track out of order before",
         clips::track({clips::scripted_cut(2, 4), clips::scripted_cut(0, 2), clips::scripted_cut(4, 6)}),
         {2}},
        {"a cut off its place before the delete",
         clips::track({clips::scripted_cut(0.5, 1.5), clips::scripted_cut(1.5, 2.5), clips::scripted_gap(2.5, 4),
                       clips::scripted_cut(4, 5)}),
         {3}},
        {"only the order known",
         clips::track({clips::scripted_cut(0, 2), clips::scripted_gap(2, 4), clips::scripted_cut(4, 6)}),
         {0},
         true},
        {"nothing in range", clips::track({clips::scripted_cut(0, 2), clips::scripted_gap(2, 4)}), {7}},
        {"everything", clips::track({clips::scripted_cut(0, 2), clips::scripted_gap(2, 4)}), {1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        own_track::TrackFacts known = own_track::facts_of(c.before);
        if (c.facts_unknown) {
            known.gaps.reset();
            known.tidy.reset();
        }
        const own_track::Track out = own_track::ripple_delete(c.before, known, c.positions);
        // Passing in known facts may save work but must not alter the cuts: both forms of the
        // delete have to give the same list.
        EXPECT_EQ(out.cuts, own_track::ripple_delete(c.before, c.positions));
        const own_track::TrackFacts whole = own_track::facts_of(out.cuts);
        own_track::TrackFacts want = whole;
        // Gaps inside the track are carried only when none is left.
        if (!known.gaps || (known.gaps->inside && whole.gaps->count != 0)) want.gaps.reset();
        // An unknown tidiness and a known false one are treated the same, as neither compares
        // equal to true.
        if (known.tidy != true) want.tidy.reset();
        EXPECT_EQ(out.facts, want);
    }
}

TEST(LaidOutWith, GivesThePlainLayoutWithTheFactsOfTheTrack) {
    const std::string wipe = R"({"transitionIn": {"type": "wipe", "duration": 0.5}})";
    struct Case {
        const char* name;
        clips::Cuts before;
        std::size_t position;
        double end;  ///< the changed cut's new end
        bool laid;   ///< the track is known to be laid out
    };
    const clips::Cuts packed = clips::track({clips::scripted_cut(0, 2), clips::scripted_cut(2, 4, wipe),
                                             clips::scripted_cut(4, 6), clips::scripted_gap(6, 7)});
    // Lengthening the cut at 2 to 4 to end at 5 moves the next one to 5 to 7. An end of 6.0000004
    // rounds back to 6, so nothing after it moves. An end of 1.5 on the cut that starts at 2 gives
    // a negative length: the next cut then starts at 1.5, before it, and the result is no longer
    // sorted.
    const Case cases[] = {
        {"longer in the middle", packed, 1, 5, true},
        {"shorter in the middle, not known laid out", packed, 1, 3, false},
        {"the first cut", packed, 0, 0.5, true},
        {"the trailing gap", packed, 3, 9, true},
        {"off the microsecond grid", packed, 2, 6.0000004, true},
        {"shorter than nothing: the track falls out of order", packed, 1, 1.5, true},
        {"gaps inside, hook marks",
         clips::track({clips::scripted_cut(0, 2), clips::scripted_gap(2, 3, true), clips::scripted_gap(3, 4),
                       clips::scripted_cut(4, 5, wipe), clips::scripted_cut(5, 6)}),
         3, 5.5, true},
        {"a hole before the changed cut",
         clips::track({clips::scripted_cut(0, 2), clips::scripted_cut(3, 4), clips::scripted_cut(4, 6)}), 2, 7, false},
        {"out of order before",
         clips::track({clips::scripted_cut(2, 4), clips::scripted_cut(0, 2), clips::scripted_cut(4, 6)}), 2, 5, false},
        {"a first cut with a transition", clips::track({clips::scripted_cut(0, 2, wipe), clips::scripted_cut(2, 4)}), 1,
         3, false},
        {"not renumbered",
         {clips::scripted_cut(0, 2), clips::scripted_gap(2, 3), clips::scripted_cut(3, 4)},
         0,
         1,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        own_track::TrackFacts known = own_track::facts_of(c.before);
        if (c.laid) {
            // The laid mark is a promise by the caller that lets the function leave the cuts ahead
            // of the change alone. The test makes sure the promise is true before giving it.
            ASSERT_EQ(own_track::laid_out(c.before), c.before) << "a track known laid out must be";
            known.laid = true;
        }
        Item cut = c.before[c.position];
        cut.end = c.end;
        // The finish sees the cut in its laid-out place.
        const auto finish = [](Item& laid) { json::set(laid.extra, "laidAt", json::num(laid.start)); };
        own_track::CutChange change{c.position, cut, finish};
        const auto out = own_track::laid_out_with(c.before, known, change);
        ASSERT_TRUE(out.has_value());
        // The form without facts gives the reference result, from the same cut and the same
        // finish.
        const clips::Cuts plain = own_track::laid_out_with(c.before, {c.position, cut, finish});
        EXPECT_EQ(out->cuts, plain);
        own_track::TrackFacts want = own_track::facts_of(plain);
        want.laid = true;
        if (known.tidy != true) want.tidy.reset();
        EXPECT_EQ(out->facts, want);
        EXPECT_EQ(own_track::laid_out(out->cuts), out->cuts) << "the result is laid out, as its facts say";
        // The cuts before the changed one that kept their places are the stored ones.
        for (std::size_t k = 0; k < c.position; ++k) {
            // Sharing is asked for only when the track was known to be laid out and the cut has
            // the same start and end as before. In the other cases the function has to go over the
            // front of the track as well, and no claim is made there.
            if (c.before[k].start == out->cuts[k].start && c.before[k].end == out->cuts[k].end && c.laid) {
                EXPECT_TRUE(out->cuts.shares(k, c.before, k)) << k;
            }
        }
    }
}

TEST(LaidOutWith, TakesThePlainWayForAChangeThatMovesTheCutsStartOrKind) {
    const clips::Cuts before =
        clips::track({clips::scripted_cut(0, 2), clips::scripted_gap(2, 3), clips::scripted_cut(3, 4)});
    const own_track::TrackFacts known = own_track::facts_of(before);
    struct Case {
        const char* name;
        std::size_t position;
        std::function<void(Item&)> change;
    };
    // The short way takes only a change that leaves the start and the kind alone. The facts passed
    // in are right for this track, so each refusal comes from the change itself, or from position
    // 3, one past the last entry.
    const Case cases[] = {
        {"a new start", 2, [](Item& c) { c.start = 2.5; }},
        {"a cut made a gap", 0, [](Item& c) { json::set(c.extra, "gap", true); }},
        {"a gap made a cut", 1, [](Item& c) { json::remove(c.extra, "gap"); }},
        {"out of range", 3, [](Item& /*c*/) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // For the position out of range there is no cut to copy, so the last one is used; reading
        // before[3] would run past the end.
        Item cut = before[std::min(c.position, before.size() - 1)];
        c.change(cut);
        own_track::CutChange change{c.position, cut, {}};
        EXPECT_FALSE(own_track::laid_out_with(before, known, change).has_value());
        // The caller goes on to use the same change with the plain way after an empty result, so a
        // refusal must come before the cut is moved from or altered.
        EXPECT_EQ(change.cut, cut) << "the change is left to the plain way";
    }
}
