/*
 * Checks the edits that turn cuts into gaps, merge gaps, close them by stretching a neighbouring
 * cut, and move a cut into a gap. Tracks are short lists of cuts and gaps that follow each other
 * without holes, so a wrong span shows up in the compared start and end times. In the results,
 * kinds spells a track as one letter per item, "c" for a cut and "g" for a gap. Positions passed
 * to an edit refer to the track before that edit. Several tests also check that indexes run from 0
 * without holes after items were merged or split.
 */
#include "kavro_core/edits/gaps.h"

#include "kavro_core/own_track.h"
#include "support/clips.h"

#include <gtest/gtest.h>

#include <optional>

using namespace kavro_core;
using model::Item;
namespace clips = kavro_core::test_clips;
namespace gaps = edits::gaps;

namespace {

constexpr const char* WIPE = R"({"transitionIn": {"type": "wipe", "duration": 1}})";

// A clip cut of `media` seconds of footage starting `offset` into it, with one keyframe at `key_t` s into the cut.
Item clip(double start, double end, double media, double offset) {
    Item c = clips::scripted_cut(start, end, R"({"keys": {"opacity": [{"t": 1, "v": 0.5}]}})", true);
    auto& shot = c.edit_shot();
    // The footage length lives in the visual's extra JSON, while the offset is a field of the
    // shot; closing a gap has to weigh one against the other.
    shot.visual.edit().extra["durationSeconds"] = media;
    shot.video_offset = offset;
    return c;
}

// Reads the time of the first opacity key, counted from the cut's start. It throws when the item
// has no such key, so it suits only cuts built with one.
double first_key_time(const Item& c) {
    return c.extra.at("keys").as_object().at("opacity").as_array().at(0).as_object().at("t").to_number<double>();
}

}  // namespace

TEST(AsGap, KeepsPlaceAndNamesOnly) {
    // Gives the cut a value for what must survive and for what must go: a gap keeps its span,
    // index shift, phrase, keyword and hook mark, and loses its picture, offset, motion, speed and
    // transition.
    Item c = clips::scripted_cut(
        2, 5, R"({"transitionIn": {"type": "wipe", "duration": 1}, "hookIntro": true, "speed": 2})", true);
    c.index_shift = 3;
    auto& shot = c.edit_shot();
    shot.phrase_index = 4;
    shot.video_offset = 7;
    const Item g = gaps::as_gap(c);
    EXPECT_EQ(g.index_shift, 3u);
    EXPECT_EQ(clips::spans({g}), (clips::Spans{{2, 5}}));
    EXPECT_EQ(g.shot().phrase_index, 4u);
    EXPECT_EQ(g.shot().keyword, "sea");
    EXPECT_FALSE(g.shot().visual.has_value());
    EXPECT_EQ(g.shot().video_offset, 0);
    EXPECT_EQ(g.shot().motion, json::Value(own_track::neutral_motion()));
    EXPECT_EQ(clips::kept_text(g), R"({"gap":true,"hookIntro":true})");
    EXPECT_TRUE(gaps::trailer(g));

    // Only a hookIntro that is the JSON value true is kept; the number 1 is dropped.
    EXPECT_EQ(clips::kept_text(gaps::as_gap(clips::scripted_cut(0, 1, R"({"hookIntro": 1})"))), R"({"gap":true})");
}

TEST(DeleteCuts, TurnsCutsIntoMergedGapsWithoutMovingAnything) {
    const clips::Cuts track =
        clips::track({clips::scripted_cut(0, 1), clips::scripted_cut(1, 2), clips::scripted_cut(2, 3, WIPE),
                      clips::scripted_gap(3, 4), clips::scripted_cut(4, 5, WIPE), clips::scripted_cut(5, 6, WIPE)});
    struct Case {
        const char* name;
        // Positions may come in any order, as {1, 0} shows.
        std::vector<std::size_t> positions;
        std::string kinds;
        clips::Spans want;
    };
    // Deleting 0 and 1 gives one gap from 0 to 2. Deleting 2 joins the gap that already stood at 3
    // to 4, giving 2 to 4.
    const Case cases[] = {
        {"two neighbours", {1, 0}, "gcgcc", {{0, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}}},
        {"next to a gap", {2}, "ccgcc", {{0, 1}, {1, 2}, {2, 4}, {4, 5}, {5, 6}}},
        {"everything", {5, 4, 3, 2, 1, 0}, "g", {{0, 6}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const clips::Cuts out = gaps::delete_cuts(track, c.positions);
        // Deleting never shortens the track, even when the last cut goes.
        EXPECT_EQ(clips::spans(out).back().second, 6);
        EXPECT_EQ(clips::kinds(out), c.kinds);
        EXPECT_EQ(clips::spans(out), c.want);
        for (std::size_t k = 0; k < out.size(); ++k) EXPECT_EQ(kavro_core::model::index_of(out, k), k);
    }
    // Gaps and positions out of range are ignored: nothing to delete gives an equal copy.
    EXPECT_EQ(gaps::delete_cuts(track, {3, 40}), track);
}

TEST(DeleteCuts, CutAfterAGapLosesItsTransition) {
    const clips::Cuts out =
        gaps::delete_cuts(clips::track({clips::scripted_cut(0, 1), clips::scripted_cut(1, 2, WIPE),
                                        clips::scripted_cut(2, 3, WIPE), clips::scripted_cut(3, 4, WIPE)}),
                          {1});
    // The cut right after the new gap loses its wipe because there is no longer a picture before
    // it to change from. The next cut still follows a cut and keeps its own.
    ASSERT_EQ(clips::kinds(out), "cgcc");
    EXPECT_EQ(clips::kept_text(out[2]), "{}");
    EXPECT_EQ(clips::kept_text(out[3]), R"({"transitionIn":{"type":"wipe","duration":1}})");
}

TEST(TidyGaps, MergesOnlyGapsWithTheSameHookMark) {
    // Items 1 and 2 are unmarked and merge to 1 to 3, and the two marked ones at the end merge to
    // 4 to 6. Item 0 is marked and item 1 is not, so they stay apart although they touch.
    clips::Cuts in =
        clips::track({clips::scripted_gap(0, 1, true), clips::scripted_gap(1, 2), clips::scripted_gap(2, 3),
                      clips::scripted_cut(3, 4), clips::scripted_gap(4, 5, true), clips::scripted_gap(5, 6, true)});
    // A transition has no place on a gap, so tidying must remove it as well as merge.
    in.edit(1).extra["transitionIn"] = json::Object{{"type", "wipe"}, {"duration", 1}};
    const clips::Cuts out = gaps::tidy_gaps(in);
    EXPECT_EQ(clips::kinds(out), "ggcg");
    EXPECT_EQ(clips::spans(out), (clips::Spans{{0, 1}, {1, 3}, {3, 4}, {4, 6}}));
    EXPECT_EQ(clips::kept_text(out[1]), R"({"gap":true})");
    EXPECT_EQ(clips::indexes(out), (std::vector<std::uint64_t>{0, 1, 2, 3}));
}

TEST(TidyGaps, TrackWithoutGapsIsReturnedAsItWas) {
    clips::Cuts in = {clips::scripted_cut(0, 1, WIPE), clips::scripted_cut(1, 2, WIPE)};
    // With no gap there is nothing to tidy, so even this index shift must come back as it was and
    // not be renumbered.
    in.edit(0).index_shift = 5;
    EXPECT_EQ(gaps::tidy_gaps(in), in);
}

TEST(CloseGap, StretchesTheCutBeforeTheGapWithinItsFootage) {
    struct Case {
        const char* name;
        double media;
        double offset;
        double want_offset;
    };
    // The cut grows from 2 s to 3 s: its footage must still end 0.6 s before the media does.
    const Case cases[] = {
        {"room enough", 10, 1.5, 1.5},
        {"offset lowered", 4, 1.5, 0.4},
        {"never below zero", 2, 1.5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const clips::Cuts track =
            clips::track({clip(0, 2, c.media, c.offset), clips::scripted_gap(2, 3), clips::scripted_cut(3, 5, WIPE)});
        const clips::Cuts out = gaps::close_gap(track, 1);
        EXPECT_EQ(clips::spans(out), (clips::Spans{{0, 3}, {3, 5}}));
        EXPECT_EQ(clips::indexes(out), (std::vector<std::uint64_t>{0, 1}));
        // Compared with a tolerance because 4 - 0.6 - 3 is not exactly 0.4 in floating point.
        EXPECT_NEAR(out[0].shot().video_offset, c.want_offset, 1e-9);
        EXPECT_EQ(first_key_time(out[0]), 1) << "the stretched cut's start did not move";
        EXPECT_EQ(clips::kept_text(out[1]),
                  clips::kept_text(track[2]));  // the cut after keeps its transition and times
    }
}

TEST(CloseGap, FirstGapIsFilledByTheCutAfterIt) {
    struct Case {
        const char* name;
        Item after;
        double offset;
        double want_offset;
    };
    // Same speed and key as the first case but a still picture, which has no footage to rewind.
    Item keyed_picture = clips::scripted_cut(2, 5, R"({"speed": 1.5, "keys": {"opacity": [{"t": 1, "v": 0.5}]}})");
    // The cut starts 2 s earlier, so its footage must start 2 s times the speed earlier: 5 - 2 *
    // 1.5 = 2. At normal speed an offset of 1 would become -1 and is held at 0.
    const Case cases[] = {
        {"footage at speed 1.5",
         clips::scripted_cut(2, 5,
                             R"({"speed": 1.5, "transitionIn": {"type": "wipe", "duration": 1},)"
                             R"( "keys": {"opacity": [{"t": 1, "v": 0.5}]}})",
                             true),
         5, 2},
        {"footage not below zero", clips::scripted_cut(2, 5, R"({"keys": {"opacity": [{"t": 1, "v": 0.5}]}})", true), 1,
         0},
        {"picture keeps its offset", keyed_picture, 5, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clips::Cuts track = clips::track({clips::scripted_gap(0, 2), c.after, clips::scripted_cut(5, 6)});
        track.edit(1).edit_shot().video_offset = c.offset;
        const clips::Cuts out = gaps::close_gap(track, 0);
        EXPECT_EQ(clips::spans(out), (clips::Spans{{0, 5}, {5, 6}}));
        EXPECT_EQ(clips::indexes(out), (std::vector<std::uint64_t>{0, 1}));
        EXPECT_EQ(out[0].shot().video_offset, c.want_offset);
        // The cut is now the first item, so it has nothing to make a transition from.
        EXPECT_FALSE(out[0].extra.contains("transitionIn"));
        // The key was 1 s into a cut starting at 2; with the start at 0 its time must become 3.
        EXPECT_EQ(first_key_time(out[0]), 3) << "the keyframe stays where it was on the timeline (at 3 s)";
    }
}

TEST(CloseGap, LeavesTheTrackWhenNoCutCanStretch) {
    const clips::Cuts track =
        clips::track({clips::scripted_gap(0, 1), clips::scripted_gap(1, 2, true), clips::scripted_gap(2, 3),
                      clips::scripted_cut(3, 4), clips::scripted_gap(4, 5, true), clips::scripted_gap(5, 6)});
    // Position 0 has only a gap after it, 1 has gaps on both sides, 3 is a cut, 5 has a gap before
    // it and nothing after, and 6 and 60 are past the end.
    for (std::size_t p : {0u, 1u, 3u, 5u, 6u, 60u}) {
        SCOPED_TRACE(p);
        EXPECT_EQ(gaps::close_gap(track, p), track);
    }
}

TEST(CloseAllGaps, MatchesClosingEachGapFromTheLast) {
    // The first track holds footage near its limit: stretching it over the last gap to 4 to 6
    // lowers its offset from 2.5 to 3 - 0.6 - 2 = 0.4. The third has no cut to stretch and the
    // fourth no gap to close.
    const clips::Cuts tracks[] = {
        clips::track({clips::scripted_gap(0, 1), clips::scripted_cut(1, 2), clips::scripted_gap(2, 3),
                      clips::scripted_gap(3, 4, true), clip(4, 5, 3, 2.5), clips::scripted_gap(5, 6)}),
        clips::track({clips::scripted_gap(0, 1), clips::scripted_gap(1, 2), clips::scripted_cut(2, 3),
                      clips::scripted_cut(3, 4, WIPE), clips::scripted_gap(4, 5), clips::scripted_cut(5, 6, WIPE),
                      clips::scripted_gap(6, 7), clips::scripted_gap(7, 8)}),
        clips::track({clips::scripted_gap(0, 1), clips::scripted_gap(1, 2)}),
        clips::track({clips::scripted_cut(0, 1), clips::scripted_cut(1, 2)}),
    };
    for (const clips::Cuts& track : tracks) {
        SCOPED_TRACE(clips::kinds(track));
        clips::Cuts want = track;
        // Going from the last position down keeps the positions still to visit valid when an item
        // disappears. Closing one gap may also merge others, so p is checked again against the
        // size and the kind before use.
        for (std::size_t p = want.size(); p-- > 0;) {
            if (p < want.size() && model::is_gap(want[p])) want = gaps::close_gap(want, p);
        }
        const clips::Cuts out = gaps::close_all_gaps(track);
        EXPECT_EQ(out, want);
        EXPECT_EQ(clips::spans(out).empty() ? 0 : clips::spans(out).back().second, clips::spans(track).back().second);
    }
    EXPECT_EQ(clips::kinds(gaps::close_all_gaps(tracks[0])), "cc");
    // One gap is left at the end: the last one is tried while another gap still stands before it,
    // and it is not tried again once that one has closed.
    EXPECT_EQ(clips::kinds(gaps::close_all_gaps(tracks[1])), "cccg");
}

TEST(WithoutEndGap, DropsTrailingGapsOnly) {
    EXPECT_EQ(clips::kinds(gaps::without_end_gap(
                  {clips::scripted_cut(0, 1), clips::scripted_gap(1, 2), clips::scripted_gap(2, 3)})),
              "c");
    EXPECT_EQ(clips::kinds(gaps::without_end_gap({clips::scripted_gap(0, 1), clips::scripted_cut(1, 2)})), "gc");
    // A track of gaps alone ends up empty.
    EXPECT_EQ(clips::kinds(gaps::without_end_gap({clips::scripted_gap(0, 1), clips::scripted_gap(1, 2)})), "");
}

TEST(MoveCutToGap, PlacesTheCutInTheGap) {
    struct Case {
        const char* name;
        double cut_length;
        double g0, g1;
        double t;
        clips::Spans want_piece;  // the gap's place after the move: gap pieces and the cut
        std::string kinds;
    };
    // The cut is centred on t and then held inside the gap. With t 10.5 and length 3 it would
    // start at 9, so it starts at 10. With t 18.49 it would end at 19.99, and the 0.01 s left over
    // is too little for a gap, so it ends at 20. In the first case the cut is stretched by 0.02 s
    // instead of leaving a sliver.
    const Case cases[] = {
        {"fills a gap with little slack", 3, 10, 13.02, 11, {{10, 13.02}}, "c"},
        {"snaps to the gap's start", 3, 10, 20, 10.5, {{10, 13}, {13, 20}}, "cg"},
        {"snaps to the gap's end", 3, 10, 20, 18.49, {{10, 17}, {17, 20}}, "gc"},
        {"centred on the time", 4, 10, 20, 15, {{10, 13}, {13, 17}, {17, 20}}, "gcg"},
        {"time before the gap", 4, 10, 20, -50, {{10, 14}, {14, 20}}, "cg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clips::Cuts track =
            clips::track({clips::scripted_cut(0, c.cut_length, WIPE), clips::scripted_cut(c.cut_length, 10),
                          clips::scripted_gap(c.g0, c.g1, true), clips::scripted_cut(c.g1, 30)});
        // Sets the phrase on the gap, so that the check below can tell the gap's phrase from the
        // cut's own.
        track.edit(2).edit_shot().phrase_index = 6;
        const auto out = gaps::move_cut_to_gap(track, 0, 2, c.t);
        ASSERT_TRUE(out.has_value());
        // The cut's old place is a gap now; the cut keeps its looks and takes the gap's phrase and hook mark.
        EXPECT_EQ(clips::kinds(*out), "gc" + c.kinds + "c");
        EXPECT_EQ((*out)[0].start, 0);
        EXPECT_EQ((*out)[0].end, c.cut_length);
        const clips::Spans all = clips::spans(*out);
        // Skips the gap left at the old place and the untouched cut after it, and leaves out the
        // last cut.
        EXPECT_EQ(clips::Spans(all.begin() + 2, all.end() - 1), c.want_piece);
        const Item& moved = (*out)[2 + c.kinds.find('c')];
        EXPECT_EQ(moved.shot().phrase_index, 6u);
        // The wipe is gone even where the moved cut follows another cut, as it does when it starts
        // at 10.
        EXPECT_EQ(clips::kept_text(moved), R"({"hookIntro":true})");
        EXPECT_EQ(moved.shot().visual, track[0].shot().visual);
        for (std::size_t k = 0; k < out->size(); ++k) EXPECT_EQ(kavro_core::model::index_of(*out, k), k);
    }
}

TEST(MoveCutToGap, OldPlaceMergesWithNeighbouringGaps) {
    const clips::Cuts track =
        clips::track({clips::scripted_gap(0, 1), clips::scripted_cut(1, 2), clips::scripted_gap(2, 3),
                      clips::scripted_cut(3, 4), clips::scripted_gap(4, 8)});
    // The gap left at 1 to 2 joins both neighbours into 0 to 3. The cut, 1 s long and centred on
    // 6, lands on 5.5 to 6.5 and splits the target gap in two.
    const auto out = gaps::move_cut_to_gap(track, 1, 4, 6);
    ASSERT_TRUE(out.has_value());
    EXPECT_EQ(clips::kinds(*out), "gcgcg");
    EXPECT_EQ(clips::spans(*out), (clips::Spans{{0, 3}, {3, 4}, {4, 5.5}, {5.5, 6.5}, {6.5, 8}}));
}

TEST(MoveCutToGap, RefusesWhatDoesNotFit) {
    const clips::Cuts track = clips::track({clips::scripted_cut(0, 3), clips::scripted_gap(3, 5.5),
                                            clips::scripted_cut(5.5, 6), clips::scripted_gap(6, 9)});
    struct Case {
        const char* name;
        std::size_t from, gap;
    };
    // The first case asks for 3 s in a gap of 2.5 s. The others are wrong positions or kinds, and
    // they give an empty result too.
    const Case cases[] = {
        {"gap shorter than the cut", 0, 1}, {"moving a gap", 1, 3},     {"target is not a gap", 2, 0},
        {"from out of range", 7, 3},        {"gap out of range", 2, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(gaps::move_cut_to_gap(track, c.from, c.gap, 4).has_value());
    }
    // A gap exactly as long as the cut is enough: 3 s into 6 to 9.
    EXPECT_TRUE(gaps::move_cut_to_gap(track, 0, 3, 7).has_value());
}
