/*
 * Checks the functions that edit a track of cuts lying on one timeline: moving, copying, trimming,
 * placing, inserting, and lowering an overlay into it. The tests build a small track, give its
 * cuts letters, run one edit, then compare the order as a string such as "B_D" together with
 * spans, offsets and kept keys. Edits that cannot apply (a gap, a position out of range, a time
 * that is not finite) are mostly expected to hand back an equal track or an empty optional. The
 * later tests hold the shortcuts that take precomputed TrackFacts to the same results as the plain
 * functions, and hold the edits to the latest end a clip may have.
 */
#include "kavro_core/edits/clip_speed.h"
#include "kavro_core/edits/room.h"
#include "kavro_core/own_track.h"

#include "support/clips.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace kavro_core;
using kavro_test::object;
using model::Item;
namespace clips = kavro_core::test_clips;
using own_track::Placing;
using own_track::Trim;

namespace {

// A video cut of footage `duration` seconds long playing from `offset`, with kept keys from `kept`.
Item video(double start, double end, double duration, double offset = 0, std::string_view kept = "{}") {
    Item c = clips::scripted_cut(start, end, kept, true);
    // edit_shot() gives write access to the cut's shot, so the footage length and the offset are
    // set on the cut that is returned. A length of 0 counts as unknown in the trim and insert
    // cases, and then sets no bound.
    auto& shot = c.edit_shot();
    shot.visual.edit().extra["durationSeconds"] = duration;
    shot.video_offset = offset;
    return c;
}

// Each cut tells itself apart by its visual id.
clips::Cuts named(clips::Cuts cuts) {
    // The letter comes from the position, and a gap uses one up without wearing it: cut, gap, cut
    // is named A and C. Expected strings such as "A_CA" rely on this, so adding a gap to a track
    // renames the cuts after it.
    for (std::size_t k = 0; k < cuts.size(); ++k) {
        if (cuts[k].shot().visual && !model::is_gap(cuts[k]))
            cuts.edit(k).edit_shot().visual.edit().id = std::string(1, char('A' + k));
    }
    return clips::track(std::move(cuts));
}

// Writes the track as one character per entry, "_" for a gap and the visual's letter otherwise.
// Two gaps side by side show as "__", so a missed merge is visible in the string.
std::string order(const clips::Cuts& cuts) {
    std::string out;
    for (const Item& c : cuts) out += model::is_gap(c) ? "_" : c.shot().visual->id;
    return out;
}

}  // namespace

TEST(MoveOwnCut, ReordersAndLaysOutOrLeavesTheTrack) {
    const clips::Cuts track = named({clips::scripted_cut(0, 1), clips::scripted_cut(1, 3), clips::scripted_cut(3, 6)});
    struct Case {
        const char* name;
        // Here `to` is the cut's position in the finished track, not a slot counted before it is
        // taken out: 0 to 2 in a track of three makes it last.
        std::size_t from, to;
        std::string want;
        clips::Spans spans;
    };
    // The cuts are 1, 2 and 3 s long and keep those lengths when moved. For "BCA" the spans follow
    // by adding up from 0: B takes 0–2, C 2–5, A 5–6.
    const Case cases[] = {
        {"first to last", 0, 2, "BCA", {{0, 2}, {2, 5}, {5, 6}}},
        {"last to first", 2, 0, "CAB", {{0, 3}, {3, 4}, {4, 6}}},
        {"same place", 1, 1, "ABC", clips::spans(track)},
        {"from out of range", 3, 0, "ABC", clips::spans(track)},
        {"to out of range", 0, 9, "ABC", clips::spans(track)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const clips::Cuts out = own_track::move_own_cut(track, c.from, c.to);
        EXPECT_EQ(order(out), c.want);
        EXPECT_EQ(clips::spans(out), c.spans);
        clips::expect_contiguous(out);
    }
}

TEST(MoveOwnCut, GapsLeftSideBySideAreOne) {
    // A gap 0–3, a cut 3–6 and a gap 6–11: the cut moved first leaves the two gaps touching.
    const clips::Cuts track = named({clips::scripted_gap(0, 3), clips::scripted_cut(3, 6), clips::scripted_gap(6, 11),
                                     clips::scripted_cut(11, 12)});
    const clips::Cuts out = own_track::move_own_cut(track, 1, 0);
    EXPECT_EQ(order(out), "B_D");
    // The gaps of 3 s and 5 s become a single one of 8 s, from 3 to 11, so the last cut still
    // starts at 11.
    EXPECT_EQ(clips::spans(out), (clips::Spans{{0, 3}, {3, 11}, {11, 12}}));
    clips::expect_contiguous(out);
    // Four entries became three, so the index stored in an entry has to be renumbered to match its
    // new position.
    for (std::size_t k = 0; k < out.size(); ++k) EXPECT_EQ(model::index_of(out, k), k);
}

TEST(CopyOwnCut, CopyLeavesItsCompoundAndGapsAreNotCopied) {
    const clips::Cuts track = named({clips::scripted_cut(0, 2, R"({"compound": {"id": "c1"}, "speed": 2})"),
                                     clips::scripted_gap(2, 3), clips::scripted_cut(3, 4)});
    // Position 3 equals the track's size, which still counts as a valid place and appends the
    // copy; 4 is refused below. The copy keeps the visual id, hence the second A, and of the kept
    // keys it loses only the compound, while the original keeps both.
    const clips::Cuts out = own_track::copy_own_cut(track, 0, 3);
    EXPECT_EQ(order(out), "A_CA");
    EXPECT_EQ(clips::kept_text(out[3]), R"({"speed":2})");
    EXPECT_EQ(clips::kept_text(out[0]), clips::kept_text(track[0]));
    clips::expect_contiguous(out);

    EXPECT_EQ(own_track::copy_own_cut(track, 1, 0), track);  // a gap
    EXPECT_EQ(own_track::copy_own_cut(track, 0, 4), track);  // beyond the end
}

TEST(MoveOwnCuts, MovesABlockNextToTheTargetAndDropsGaps) {
    const clips::Cuts track = named({clips::scripted_cut(0, 1), clips::scripted_cut(1, 2), clips::scripted_gap(2, 3),
                                     clips::scripted_cut(3, 4), clips::scripted_cut(4, 5)});
    struct Case {
        const char* name;
        std::vector<std::size_t> positions;
        std::size_t target;
        std::string want;
    };
    // The positions form a set: {1, 0, 1} is out of order and holds a duplicate, yet A and B land
    // once each in track order. A block lying wholly before the target goes after it; if any
    // picked cut lies after the target, the block goes before it. The gap disappears only when
    // something really moves, so the refused cases still show "AB_DE".
    const Case cases[] = {
        {"before the target: after it", {1, 0, 1}, 3, "DABE"},
        {"after the target: before it", {4}, 1, "AEBD"},
        {"around the target: before it", {0, 4}, 3, "BAED"},
        {"gaps and far positions ignored", {2, 17}, 0, "AB_DE"},
        {"target picked", {0, 1}, 1, "AB_DE"},
        {"target out of range", {0}, 5, "AB_DE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const clips::Cuts out = own_track::move_own_cuts(track, c.positions, c.target);
        EXPECT_EQ(order(out), c.want);
        clips::expect_contiguous(out);
    }
}

TEST(TrimOwnEnd, KeepsAFrameAndStaysInsideTheFootage) {
    struct Case {
        const char* name;
        Item trimmed;
        double end;
        double want_end;
    };
    // The shortest length left is one frame of 1/30 s, and results sit on a microsecond grid,
    // hence 0.033333. With footage of 10 s entered at 4, 6 s remain, which last 3 s at speed 2, so
    // an end asked at 9 stops at 3. A change of 1e-10 s vanishes in the rounding, and NAN changes
    // nothing.
    const Case cases[] = {
        {"longer", clips::scripted_cut(0, 2), 3.5, 3.5},
        {"before the start", clips::scripted_cut(0, 2), -5, 0.033333},
        {"footage at speed 2 ends 3 s on", video(0, 2, 10, 4, R"({"speed": 2})"), 9, 3},
        {"footage of unknown length", video(0, 2, 0), 9, 9},
        {"not a number", clips::scripted_cut(0, 2), NAN, 2},
        {"a nanosecond", clips::scripted_cut(0, 2), 2 + 1e-10, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const clips::Cuts track = named({c.trimmed, clips::scripted_cut(2, 3)});
        const clips::Cuts out = own_track::trim_own_end(track, 0, c.end);
        EXPECT_DOUBLE_EQ(out[0].end, c.want_end);
        clips::expect_contiguous(out);
        // This trim ripples: the next cut follows the new end, earlier or later, and keeps its
        // length of 1 s.
        EXPECT_DOUBLE_EQ(out[1].end - out[1].start, 1);
    }
    // Position 1 is past the only cut, so the track comes back equal instead of the call failing.
    EXPECT_EQ(own_track::trim_own_end(named({clips::scripted_cut(0, 1)}), 1, 5), named({clips::scripted_cut(0, 1)}));
}

TEST(TrimOwnStart, BoundsOfTheFreeAndRippleForms) {
    struct Case {
        const char* name;
        clips::Cuts track;
        Trim trim;
        double start;
        double want_start;
        double want_offset;
    };
    // The free form may use the room between the previous cut and this one, including a gap, but
    // stops where the footage begins. A cut at 4 with offset 1.5 can reach back 1.5 s, to 2.5,
    // leaving offset 0. At speed 2, one second on the timeline is two of footage, so going from 4
    // to 3 takes the offset from 3 to 1. The latest start is 3 − 1/30, rounded to 2.966667.
    const Case cases[] = {
        {"free: not before the previous cut",
         {clips::scripted_cut(0, 2), clips::scripted_gap(2, 4), clips::scripted_cut(4, 8)},
         Trim::Free,
         1,
         2,
         0},
        {"free: not before the footage", {clips::scripted_cut(0, 1), video(4, 8, 20, 1.5)}, Trim::Free, 1, 2.5, 0},
        {"free: later opens a gap", {clips::scripted_cut(0, 1), video(1, 8, 20, 1)}, Trim::Free, 3, 3, 3},
        {"free: at speed 2 the offset moves twice as far",
         {clips::scripted_cut(0, 1), video(4, 8, 20, 3, R"({"speed": 2})")},
         Trim::Free,
         3,
         3,
         1},
        {"free: not after a frame before the end",
         {clips::scripted_cut(0, 1), clips::scripted_cut(1, 3)},
         Trim::Free,
         9,
         2.966667,
         0},
        {"ripple: not before the footage", {clips::scripted_cut(0, 1), video(1, 8, 20, 2)}, Trim::Ripple, -5, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t last = c.track.size() - 1;
        const clips::Cuts in = named(c.track);
        const clips::Cuts out = own_track::trim_own_start(in, last, c.trim, c.start);
        // Taken from the back, not by position, because a free trim can add a gap ahead of the cut
        // or use one up. The id check confirms that it is still the same cut.
        const Item& trimmed = out.back();
        EXPECT_EQ(trimmed.shot().visual->id, in[last].shot().visual->id);
        if (c.trim == Trim::Free) {
            EXPECT_DOUBLE_EQ(trimmed.start, c.want_start);
            EXPECT_DOUBLE_EQ(trimmed.end, in[last].end);  // the end stays
        } else {
            // The ripple form lays the track out again: the cut reaches 2 s further back into its footage.
            EXPECT_DOUBLE_EQ(trimmed.start, in[last - 1].end);
            // The request of -5 is cut down to the 2 s of footage before the offset, so the 7 s
            // cut becomes 9 s long and grows at its end, while its start stays against the
            // previous cut.
            EXPECT_DOUBLE_EQ(trimmed.end - trimmed.start, in[last].end - in[last].start + 2);
        }
        EXPECT_DOUBLE_EQ(trimmed.shot().video_offset, c.want_offset);
    }
}

TEST(TrimOwnStart, KeyframesStayOnTheirFrames) {
    const clips::Cuts in =
        named({clips::scripted_cut(0, 2),
               clips::scripted_cut(2, 6, R"({"keys": {"opacity": [{"t": 1, "v": 0}, {"t": 3, "v": 1}]}})")});
    // Key times count from the cut's start. Moving that start from 2 to 2.5 takes 0.5 off both, so
    // the keys at 1 and 3 become 0.5 and 2.5 and still fall at 3 and 5 s on the timeline.
    const clips::Cuts out = own_track::trim_own_start(in, 1, Trim::Free, 2.5);
    ASSERT_EQ(out.size(), 3u);  // a gap fills the half second
    EXPECT_EQ(clips::kinds(out), "cgc");
    EXPECT_EQ(clips::kept_text(out[2]), R"({"keys":{"opacity":[{"t":0.5,"v":0},{"t":2.5,"v":1}]}})");

    // A key that ends up before the start is dropped by nobody: it keeps its time on the timeline.
    EXPECT_EQ(own_track::trim_own_start(in, 0, Trim::Free, 0), in);  // already at 0
    // A gap has no start to trim, so the edit leaves the track as it was.
    EXPECT_EQ(
        own_track::trim_own_start(named({clips::scripted_gap(0, 1), clips::scripted_cut(1, 2)}), 0, Trim::Free, 0.5),
        named({clips::scripted_gap(0, 1), clips::scripted_cut(1, 2)}));
    // An infinite time is refused outright, unlike a finite one that is too large, which is
    // brought back to the last allowed start.
    EXPECT_EQ(own_track::trim_own_start(in, 1, Trim::Free, INFINITY), in);
}

TEST(TrimOwnEndFree, NeverPastTheNextCutAndTheRangeAgrees) {
    const clips::Cuts in =
        named({video(0, 2, 5), clips::scripted_gap(2, 3), clips::scripted_cut(3, 4), clips::scripted_cut(4, 6)});
    struct Case {
        const char* name;
        std::size_t position;
        double end;
        double want;
    };
    // Unlike the ripple trim, nothing after the cut moves. The cut at 3–4 touches its neighbour
    // and cannot grow, while A may grow over the gap at 2–3. With no cut after it, the last one
    // may reach 50.
    const Case cases[] = {
        {"up to the next cut", 2, 9, 4},
        {"shorter leaves a gap", 2, 3.5, 3.5},
        {"up to the footage end over the gap", 0, 2.8, 2.8},
        {"footage ends before the next cut", 0, 2.95, 2.95},
        {"last cut has no neighbour", 3, 50, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const clips::Cuts out = own_track::trim_own_end_free(in, c.position, c.end);
        // Found by id, since a changed end may add a gap or shrink one, and positions in the
        // result need not match those in the input.
        const auto it = std::find_if(out.begin(), out.end(), [&](const Item& x) {
            return x.shot().visual && x.shot().visual->id == in[c.position].shot().visual->id;
        });
        ASSERT_NE(it, out.end());
        EXPECT_DOUBLE_EQ(it->end, c.want);
        EXPECT_DOUBLE_EQ(it->start, in[c.position].start);
        const auto range = own_track::own_end_range_free(in, c.position);
        ASSERT_TRUE(range);
        // own_end_range_free has to agree with the trim: an end the trim accepts may not lie
        // beyond the latest end it reports. The tolerance absorbs rounding.
        EXPECT_LE(c.want, range->latest + 1e-9);
    }
    const clips::Cuts footage = named({video(0, 2, 2.5), clips::scripted_cut(5, 6)});
    // Two bounds compete for the latest end, the footage end at 2.5 and the next cut at 5, and the
    // nearer one wins. The earliest end is the start plus one frame, here not rounded to
    // microseconds.
    EXPECT_EQ(own_track::own_end_range_free(footage, 0), (own_track::EndRange{1.0 / 30, 2.5}));
    // The last cut has neither a neighbour nor known footage to stop it, so the latest end any
    // clip may have becomes its bound.
    EXPECT_EQ(own_track::own_end_range_free(footage, 1), (own_track::EndRange{5 + 1.0 / 30, model::LATEST_END}));
    // A position past the last cut has no range at all, so callers must test the optional before
    // reading it.
    EXPECT_FALSE(own_track::own_end_range_free(footage, 2));
    EXPECT_EQ(own_track::trim_own_end_free(footage, 0, NAN), footage);
}

TEST(PlaceOwnCut, LandsBeforeOrAfterTheCutItMeets) {
    // The 4 s cut A is placed over the cut at 8–12: where it is let go decides the side (its first half: before it;
    // its second half: after it), and the later cuts move right only as far as they must.
    const clips::Cuts in = named({clips::scripted_cut(0, 4), clips::scripted_cut(4, 8), clips::scripted_cut(8, 12),
                                  clips::scripted_cut(12, 14)});
    struct Case {
        const char* name;
        Placing placing;
        double start;
        std::string want;
        double placed_start;
    };
    // The start that is asked for is compared with the middle of the cut it falls in. C runs 8–12
    // with its middle at 10: 10.5 puts A after it at 12, and 9 puts A before it at 8. At 7 the
    // start is past B's middle of 6, so A follows B, again at 8. A move leaves a gap at the old
    // place, which is the leading "_"; a copy leaves none.
    const Case cases[] = {
        {"let go over the other's second half: after it", Placing::Move, 10.5, "_BCAD", 12},
        {"let go over the other's first half: before it", Placing::Move, 9, "_BACD", 8},
        {"let go over the second half of the cut before: after that one", Placing::Move, 7, "_BACD", 8},
        {"into free space past the end", Placing::Move, 20, "_BCD_A", 20},
        {"a copy keeps the original", Placing::Copy, 16, "ABCD_A", 16},
        {"never before 0", Placing::Move, -3, "ABCD", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const clips::Cuts out = own_track::place_own_cut(in, 0, c.placing, c.start);
        EXPECT_EQ(order(out), c.want);
        // Searched from the back because a copy leaves two cuts with the id A, and the placed one
        // is the later of them.
        const auto placed =
            std::find_if(out.rbegin(), out.rend(), [](const Item& x) { return x.shot().visual->id == "A"; });
        EXPECT_DOUBLE_EQ(placed->start, c.placed_start);
        EXPECT_DOUBLE_EQ(placed->end, c.placed_start + 4);
        clips::expect_contiguous(out);
    }
    // The room is made of the black after the cuts it pushes: the track grows only by what no black holds.
    const clips::Cuts holed = named({clips::scripted_cut(0, 4), clips::scripted_cut(4, 8), clips::scripted_gap(8, 10),
                                     clips::scripted_cut(10, 12)});
    struct Pushed {
        const char* name;
        Placing placing;
        double start;
        std::string want;
        clips::Spans spans;
    };
    // In the first case A is let go in B's first half and takes 4–8. B must move 4 s, the gap of 2
    // s behind it absorbs half of that, and D moves only 2 s, to 12. In the second, A keeps its
    // start of 10 and overlaps D by 4 s, so D goes to 14 while B and the gap before A stay put.
    const Pushed pushed[] = {
        {"moved before the next cut: the black after it takes half the push",
         Placing::Move,
         5,
         "_ABD",
         {{0, 4}, {4, 8}, {8, 12}, {12, 14}}},
        {"let go before a cut it reaches into: where let go, that cut moves by the overlap",
         Placing::Move,
         10,
         "_B_AD",
         {{0, 4}, {4, 8}, {8, 10}, {10, 14}, {14, 16}}},
        {"a copy: the track grows by what the black could not hold",
         Placing::Copy,
         5,
         "AABD",
         {{0, 4}, {4, 8}, {8, 12}, {12, 14}}},
    };
    for (const Pushed& c : pushed) {
        SCOPED_TRACE(c.name);
        const clips::Cuts out = own_track::place_own_cut(holed, 0, c.placing, c.start);
        EXPECT_EQ(order(out), c.want);
        EXPECT_EQ(clips::spans(out), c.spans);
    }
    // A gap cannot be picked up, so placing one returns an equal track.
    EXPECT_EQ(
        own_track::place_own_cut(named({clips::scripted_gap(0, 1), clips::scripted_cut(1, 2)}), 0, Placing::Move, 5),
        named({clips::scripted_gap(0, 1), clips::scripted_cut(1, 2)}));
}

// The facts worked out from the track's own while lowering are those read from every cut of the result: tidiness
// is carried only from a tidy track.
TEST(LayerToCut, WithTheTracksFactsGivesTheFactsOfTheLoweredTrack) {
    const std::string fade = R"({"transitionIn": {"type": "fade", "duration": 0.5}})";
    const clips::Cuts tight = named({clips::scripted_cut(0, 2), clips::scripted_cut(2, 3, fade),
                                     clips::scripted_cut(3, 4.5), clips::scripted_cut(4.5, 6, fade)});
    const clips::Cuts gaps_at_back = named({clips::scripted_cut(0, 2), clips::scripted_cut(2, 3, fade),
                                            clips::scripted_gap(3, 4), clips::scripted_gap(4, 5.5)});
    const clips::Cuts gap_inside = named({clips::scripted_cut(0, 2), clips::scripted_gap(2, 3),
                                          clips::scripted_cut(3, 4, fade), clips::scripted_cut(4, 6)});
    // A cut that starts before the one ahead of it ends, and a transition after a gap (untidy).
    const clips::Cuts unordered = named({clips::scripted_cut(0, 3), clips::scripted_cut(2, 4),
                                         clips::scripted_gap(4, 5), clips::scripted_cut(5, 6, fade)});
    overlays::Overlay plain;
    plain.id = "ov-1";
    plain.start = 1;
    plain.end = 2.25;
    plain.visual = model::Visual{"pic", "image", {}};
    // The same layer with a transition of its own, so the facts are checked both when lowering
    // adds a transition and when it does not.
    overlays::Overlay faded = plain;
    faded.extra = object(fade);
    for (const clips::Cuts* track : {&tight, &gaps_at_back, &gap_inside, &unordered}) {
        const own_track::TrackFacts known = own_track::facts_of(*track);
        for (const overlays::Overlay* layer : {&plain, &faded}) {
            // Runs past the last position on purpose: size() appends, and size() + 1 must also be
            // accepted and give the same track as the plain overload.
            for (std::size_t k = 0; k <= track->size() + 1; ++k) {
                SCOPED_TRACE(::testing::Message() << order(*track) << " at " << k << (layer == &faded ? " faded" : ""));
                const auto got = own_track::layer_to_cut(*track, known, *layer, k);
                ASSERT_TRUE(got);
                EXPECT_EQ(got->cuts, *own_track::layer_to_cut(*track, *layer, k));
                own_track::TrackFacts want = own_track::facts_of(got->cuts);
                // Tidiness can only be carried on from a track known to be tidy. For any other
                // track the result must leave it unset, even where reading the finished cuts would
                // give an answer.
                if (known.tidy != true) want.tidy.reset();
                EXPECT_EQ(got->facts, want);
            }
        }
    }
    overlays::Overlay text = plain;
    text.visual.extra["graphic"] = json::Object{{"kind", "text"}};
    // The overload that takes facts refuses a text graphic too, so knowing the facts does not get
    // round the check on the layer.
    EXPECT_FALSE(own_track::layer_to_cut(tight, own_track::facts_of(tight), text, 1));
}

TEST(PlacedPacked, AsThePlainPlacingPackedByTheMagnet) {
    const std::string fade = R"({"transitionIn": {"type": "fade", "duration": 0.5}})";
    // Back to back, lengths off the microsecond grid, transitions on cuts that come to follow a hole.
    const clips::Cuts tight = named({clips::scripted_cut(0, 1.3333333), clips::scripted_cut(1.3333333, 3, fade),
                                     clips::scripted_cut(3, 4.25, fade), clips::scripted_cut(4.25, 8),
                                     clips::scripted_cut(8, 8.5, fade), clips::scripted_cut(8.5, 12)});
    // A hole that is no gap cut (a transition after it), gaps at the back only.
    const clips::Cuts holed =
        named({clips::scripted_cut(0.5, 2, fade), clips::scripted_cut(2, 4), clips::scripted_cut(4.75, 6, fade),
               clips::scripted_cut(6, 7), clips::scripted_gap(7, 9), clips::scripted_gap(9, 10)});
    const clips::Cuts single = named({clips::scripted_cut(0, 2)});
    // Mixes times before 0, on cut boundaries, inside cuts and far past the end, so that moves
    // which leave a hole and moves which leave none both come up.
    const double starts[] = {-1, 0, 0.2, 1.3333333, 1.7, 2.5, 3.9, 4.25, 6.1, 7.9, 11, 30};
    int fast = 0;
    for (const clips::Cuts* track : {&tight, &holed, &single}) {
        // Facts describe one particular track, so they are worked out anew for each; facts kept
        // from another track would make the shortcut start from wrong assumptions.
        const own_track::TrackFacts facts = own_track::facts_of(*track);
        for (std::size_t p = 0; p < track->size(); ++p) {
            for (const double start : starts) {
                SCOPED_TRACE(::testing::Message() << order(*track) << " cut " << p << " at " << start);
                const clips::Cuts placed = own_track::place_own_cut(*track, p, Placing::Move, start);
                const auto got = own_track::placed_packed(*track, facts, p, start);
                if (model::is_gap((*track)[p])) {
                    EXPECT_FALSE(got.has_value());
                    continue;
                }
                // Made at once exactly when the placing leaves a hole for the magnet to close.
                ASSERT_EQ(got.has_value(), own_track::needs_packing(placed));
                if (got) {
                    // The shortcut must give exactly what placing and then packing gives, with no
                    // tolerance, even for lengths that do not fall on whole microseconds.
                    EXPECT_EQ(*got, own_track::packed(placed));
                    ++fast;
                }
            }
        }
    }
    // Guards against a loop that proves nothing: if no placing ever needed packing, the comparison
    // above would never run.
    EXPECT_GT(fast, 0);
}

TEST(PlacedPacked, SharesTheCutsThatKeepTheirPlaces) {
    clips::Cuts track;
    for (int k = 0; k < 40; ++k) track.push_back(clips::scripted_cut(k, k + 1));
    track = named(std::move(track));
    // 19.9 lies in the second half of the cut at 19–20, so cut 10 goes after that one. Once the
    // hole is closed, cuts 11 to 19 sit one second earlier and cut 10 takes 19–20.
    const auto got = own_track::placed_packed(track, own_track::facts_of(track), 10, 19.9);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, own_track::packed(own_track::place_own_cut(track, 10, Placing::Move, 19.9)));
    // Cut 10 goes before the one that started at 20; the nine between move up, the rest stay shared.
    EXPECT_EQ(got->common_ends(track).front, 10U);
    // Of the 40 cuts, 10 in front and 20 at the back are untouched, which leaves 10 that changed:
    // the moved cut and the nine that closed up. A rebuild of the whole track would pass the
    // equality check but fail here.
    EXPECT_EQ(got->common_ends(track).back, 20U);
}

TEST(PlacedPacked, TakesThePlainWayWhenTheTrackIsNotKnownPacked) {
    const clips::Cuts gapped = named(
        {clips::scripted_cut(0, 1), clips::scripted_gap(1, 2), clips::scripted_cut(2, 3), clips::scripted_cut(3, 4)});
    const clips::Cuts crossed =
        named({clips::scripted_cut(0, 3), clips::scripted_cut(1, 2), clips::scripted_cut(2, 4)});
    const clips::Cuts blink =
        named({clips::scripted_cut(0, 0.000001), clips::scripted_cut(0.000001, 2), clips::scripted_cut(2, 3)});
    struct Case {
        const char* name;
        const clips::Cuts* track;
        std::size_t position;
        double start;
    };
    // An empty result means the shortcut does not apply, not that the placing is impossible. A gap
    // between cuts, a cut starting before the one ahead of it ends, or a cut of one microsecond
    // rules it out, as do a gap as the cut to place, a time of NAN and a position past the end.
    const Case cases[] = {
        {"a gap inside", &gapped, 0, 3.5}, {"out of order", &crossed, 0, 3.5}, {"a cut too short", &blink, 0, 2.5},
        {"a gap placed", &gapped, 1, 3.5}, {"no time", &gapped, 0, NAN},       {"past the cuts", &blink, 5, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(own_track::placed_packed(*c.track, own_track::facts_of(*c.track), c.position, c.start));
    }
}

TEST(PlaceOwnCuts, ShiftsTheGroupAndNeverBeforeZero) {
    const clips::Cuts in = named(
        {clips::scripted_cut(0, 1), clips::scripted_cut(1, 3), clips::scripted_cut(3, 4), clips::scripted_cut(4, 8)});
    // Shifted to start at 0, B and C are let go at A's start: they land there, A moves out of their way into the room
    // they left, and D stays.
    clips::Cuts out = own_track::place_own_cuts(in, {1, 2}, -5);
    EXPECT_EQ(order(out), "BCAD");
    EXPECT_EQ(clips::spans(out), (clips::Spans{{0, 2}, {2, 3}, {3, 4}, {4, 8}}));

    const clips::Cuts leading = named({clips::scripted_gap(0, 2), clips::scripted_cut(2, 3), clips::scripted_cut(3, 5),
                                       clips::scripted_gap(5, 6), clips::scripted_cut(6, 8)});
    out = own_track::place_own_cuts(leading, {1, 2}, -5);
    EXPECT_EQ(order(out), "BC_E");
    // The group moves 2 s left, from 2–5 to 0–3. The room it leaves joins the gap at 5–6 into one
    // gap of 3–6, so E keeps its place at 6.
    EXPECT_EQ(clips::spans(out), (clips::Spans{{0, 1}, {1, 3}, {3, 6}, {6, 8}}));

    out = own_track::place_own_cuts(in, {0}, 9);
    EXPECT_EQ(order(out), "_BCD_A");
    EXPECT_DOUBLE_EQ(out.back().start, 9);
    clips::expect_contiguous(out);

    // With no valid position in the list there is nothing to place, and a time of NAN is refused;
    // both leave the track equal.
    EXPECT_EQ(own_track::place_own_cuts(in, {7}, 2), in);
    EXPECT_EQ(own_track::place_own_cuts(in, {0}, NAN), in);
}

TEST(OwnCutInsert, LengthOffsetAndSoundFromTheMedia) {
    struct Case {
        const char* name;
        const char* kind;
        const char* extra;
        double want_length;
        double want_offset;
        const char* want_kept;
    };
    // The length comes from the media where it can. 90 s of video is capped at 60, and a bin range
    // of 5 to 12.5 gives 7.5 s from offset 5. The 3 s passed in serve a picture, whose range is
    // ignored, a video of unknown length, and a range whose end lies before its start. Videos also
    // get a sound entry; the picture does not.
    const Case cases[] = {
        {"a long video is cut to a minute", "video", R"({"durationSeconds": 90})", 60, 0,
         R"({"sound":{"volumeDb":0}})"},
        {"a range trimmed in the bin", "video", R"({"durationSeconds": 90, "bin": {"range": {"in": 5, "out": 12.5}}})",
         7.5, 5, R"({"sound":{"volumeDb":0}})"},
        {"a picture takes the default", "image", R"({"bin": {"range": {"in": 5, "out": 12.5}}})", 3, 0, "{}"},
        {"a video of unknown length", "video", R"({"durationSeconds": 0})", 3, 0, R"({"sound":{"volumeDb":0}})"},
        {"a range that runs backwards", "video", R"({"bin": {"range": {"in": 5, "out": 2}}})", 3, 0,
         R"({"sound":{"volumeDb":0}})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const clips::Cuts in = named({clips::scripted_cut(0, 2), clips::scripted_gap(2, 4), clips::scripted_cut(4, 5)});
        model::Visual v{"new", c.kind, object(c.extra)};
        const clips::Cuts out = own_track::insert_own_cut(in, v, 1, 3);
        ASSERT_EQ(out.size(), 4u);
        const Item& made = out[1];
        EXPECT_EQ(made.shot().visual->id, "new");
        // The bin entry only serves to choose the length and offset, and must not stay on the
        // visual that goes into the track.
        EXPECT_FALSE(made.shot().visual->extra.contains("bin"));
        // The new cut starts where the one before its position ends, at 2, and what follows is
        // pushed on by its length.
        EXPECT_EQ(made.start, 2);
        EXPECT_NEAR(made.end - 2, c.want_length, 1e-6);
        EXPECT_EQ(made.shot().video_offset, c.want_offset);
        EXPECT_EQ(clips::kept_text(made), c.want_kept);
        EXPECT_EQ(made.shot().motion, json::Value(own_track::neutral_motion()));
        EXPECT_EQ(clips::kinds(out), "ccgc");  // the gap stays, moved on
        EXPECT_NEAR(out[2].start, made.end, 1e-6);
        EXPECT_EQ(clips::indexes(out), (std::vector<std::uint64_t>{0, 1, 2, 3}));
    }
}

TEST(OwnCutInsert, AtTheEndWhenNoPlaceIsGiven) {
    const clips::Cuts in = named({clips::scripted_cut(0, 2)});
    const clips::Cuts out = own_track::insert_own_cut(in, model::Visual{"new", "image", {}}, std::nullopt, 4);
    EXPECT_EQ(clips::spans(out), (clips::Spans{{0, 2}, {2, 6}}));
    // A position far past the end appends, as no position does. This differs from copy_own_cut,
    // which refuses a position beyond the end.
    EXPECT_EQ(own_track::insert_own_cut(in, model::Visual{"new", "image", {}}, 99, 4), out);
    EXPECT_EQ(own_track::insert_own_cut({}, model::Visual{"new", "image", {}}, 0, 4).front().end, 4);
}

TEST(LayerToCut, LowersPicturesAndFootageOnly) {
    const clips::Cuts in = named({clips::scripted_cut(0, 2), clips::scripted_cut(2, 3)});
    overlays::Overlay layer;
    layer.id = "ov-1";
    layer.start = 10;
    layer.end = 12.5;
    layer.visual = model::Visual{"pic", "video", {}};
    layer.video_offset = 1.25;
    layer.extra = object(R"({"group": "group-0000abcd", "opacity": 0.5, "madeBy": "x"})");

    const auto out = own_track::layer_to_cut(in, layer, 1);
    ASSERT_TRUE(out);
    // Only the layer's length of 2.5 s counts, not its start at 10: the cut begins where the one
    // before it ends, at 2, and the next moves on to 4.5.
    EXPECT_EQ(clips::spans(*out), (clips::Spans{{0, 2}, {2, 4.5}, {4.5, 5.5}}));
    model::Visual kept = layer.visual;
    kept.extra["pexelsId"] = 0;
    kept.extra["sourceUrl"] = "";
    EXPECT_EQ((*out)[1].shot().visual, kept) << "given what the main track needs of a visual";
    EXPECT_EQ((*out)[1].shot().video_offset, 1.25);
    // Of the layer's extra keys only the opacity goes over to the cut; its group and madeBy do
    // not.
    EXPECT_EQ(clips::kept_text((*out)[1]), R"({"opacity":0.5})");

    overlays::Overlay text = layer;
    text.visual.extra["graphic"] = json::Object{{"kind", "text"}};
    overlays::Overlay empty = layer;
    empty.end = empty.start;
    overlays::Overlay sticker = layer;
    sticker.visual.kind = "sticker";
    // Refused are a text graphic, a layer whose end equals its start, and a kind that is neither
    // picture nor footage. The answer is an empty optional, not an unchanged track.
    for (const auto* refused : {&text, &empty, &sticker}) EXPECT_FALSE(own_track::layer_to_cut(in, *refused, 0));
}

// A track ending 5 s before the latest end a clip may have: no edit takes it further than that, whatever it is
// asked; those that can lengthen by less go as far as the room allows.
TEST(OwnTrackEdits, NoEditTakesTheTrackPastTheLatestEnd) {
    constexpr double LIMIT = model::LATEST_END;
    // The middle cut has footage twice as long as the limit, so in these cases the footage end is
    // never what stops an edit. Only 5 s are left before the limit.
    const clips::Cuts near =
        named({clips::scripted_cut(0, 10), video(10, 20, 2 * LIMIT), clips::scripted_cut(20, LIMIT - 5)});
    overlays::Overlay layer = clips::layer("ov-1", 0, 100, 110, "");
    // An image is a kind that layer_to_cut accepts, so the limit is what turns this layer away.
    layer.visual.kind = "image";
    using Edit = std::function<clips::Cuts(const clips::Cuts&)>;
    struct Case {
        const char* name;
        Edit edit;
        double end;  ///< where the track ends after the edit
    };
    // Two outcomes are expected. Trims, slowing down and making room can be granted in part and
    // end at LIMIT. Placing, copying, inserting and lowering work with a whole cut, so when it
    // does not fit in the 5 s left they change nothing and the track still ends at LIMIT - 5.
    const Case cases[] = {
        {"trim a cut's end far out", [](const clips::Cuts& c) { return own_track::trim_own_end(c, 0, 1e9); }, LIMIT},
        {"ripple trim a start far back",
         [](const clips::Cuts& c) { return own_track::trim_own_start(c, 2, Trim::Ripple, 0); }, LIMIT},
        {"trim the last cut's end freely", [](const clips::Cuts& c) { return own_track::trim_own_end_free(c, 2, 1e9); },
         LIMIT},
        {"place a cut far out", [](const clips::Cuts& c) { return own_track::place_own_cut(c, 0, Placing::Move, 1e9); },
         LIMIT - 5},
        {"place a copy far out",
         [](const clips::Cuts& c) { return own_track::place_own_cut(c, 1, Placing::Copy, 1e9); }, LIMIT - 5},
        {"place cuts far out",
         [](const clips::Cuts& c) {
             return own_track::place_own_cuts(c, {0, 1}, 1e9);
         },
         LIMIT - 5},
        {"copy a cut", [](const clips::Cuts& c) { return own_track::copy_own_cut(c, 0, 1); }, LIMIT - 5},
        {"insert media",
         [](const clips::Cuts& c) {
             return own_track::insert_own_cut(c, model::Visual{"new", "image", {}}, 1, 12);
         },
         LIMIT - 5},
        {"slow a clip down",
         [](const clips::Cuts& c) {
             // At a quarter of the speed the 10 s clip would last 40 s. Only 5 of the 30 s more
             // fit, so the track stops at the limit instead of the change being refused.
             return edits::clip_speed::set_speed(c, 1, edits::clip_speed::Timing::OwnTrack, 0.25);
         },
         LIMIT},
        {"make room for a layer far out",
         [](const clips::Cuts& c) { return edits::room::with_layer_room(c, 1e9).value_or(c); }, LIMIT},
        {"lower a layer", [&](const clips::Cuts& c) { return own_track::layer_to_cut(c, layer, 1).value_or(c); },
         LIMIT - 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const clips::Cuts out = c.edit(near);
        ASSERT_FALSE(out.empty());
        EXPECT_NEAR(out.back().end, c.end, 1e-6);
    }
    // A track that already runs past the limit (an older save) may still be shortened, never lengthened.
    const clips::Cuts over = named({clips::scripted_cut(0, 10), clips::scripted_cut(10, LIMIT + 100)});
    // Cutting the first cut from 10 to 5 s pulls the rest 5 s left. The result still ends past the
    // limit and is accepted because it is shorter than before.
    EXPECT_NEAR(own_track::trim_own_end(over, 0, 5).back().end, LIMIT + 95, 1e-6);
    // Growing the first cut to 50 s would push an end that is already too late further out, so the
    // track's present end acts as the bound, and it is not pulled back to the limit either.
    EXPECT_NEAR(own_track::trim_own_end(over, 0, 50).back().end, LIMIT + 100, 1e-6);
    EXPECT_NEAR(own_track::trim_own_end_free(over, 1, 1e9).back().end, LIMIT + 100, 1e-6);
}
