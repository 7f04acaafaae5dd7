#include "kavro_core/edits/gaps.h"

#include "kavro_core/own_track.h"
#include "support/track_cuts.h"

#include <gtest/gtest.h>

#include <optional>

using namespace kavro_core;
using namespace kavro_test;
namespace gaps = edits::gaps;

namespace {

constexpr const char* WIPE = R"({"transitionIn": {"type": "wipe", "duration": 1}})";

// A clip cut of `media` seconds of footage starting `offset` into it, with one keyframe at `key_t` s into the cut.
Item clip(double start, double end, double media, double offset) {
    Item c = cut(start, end, R"({"keys": {"opacity": [{"t": 1, "v": 0.5}]}})", true);
    c.visual->extra["durationSeconds"] = media;
    c.video_offset = offset;
    return c;
}

double first_key_time(const Item& c) {
    return c.extra.at("keys").as_object().at("opacity").as_array().at(0).as_object().at("t").to_number<double>();
}

}  // namespace

TEST(AsGap, KeepsPlaceAndNamesOnly) {
    Item c = cut(2, 5, R"({"transitionIn": {"type": "wipe", "duration": 1}, "hookIntro": true, "speed": 2})", true);
    c.index_shift = 3;
    c.phrase_index = 4;
    c.video_offset = 7;
    const Item g = gaps::as_gap(c);
    EXPECT_EQ(g.index_shift, 3u);
    EXPECT_EQ(spans({g}), (Spans{{2, 5}}));
    EXPECT_EQ(g.phrase_index, 4u);
    EXPECT_EQ(g.keyword, "sea");
    EXPECT_FALSE(g.visual.has_value());
    EXPECT_EQ(g.video_offset, 0);
    EXPECT_EQ(g.motion, json::Value(own_track::neutral_motion()));
    EXPECT_EQ(kept_text(g), R"({"gap":true,"hookIntro":true})");
    EXPECT_TRUE(gaps::trailer(g));

    EXPECT_EQ(kept_text(gaps::as_gap(cut(0, 1, R"({"hookIntro": 1})"))), R"({"gap":true})");
}

TEST(DeleteCuts, TurnsCutsIntoMergedGapsWithoutMovingAnything) {
    const Cuts track = numbered({cut(0, 1), cut(1, 2), cut(2, 3, WIPE), gap(3, 4), cut(4, 5, WIPE), cut(5, 6, WIPE)});
    struct Case {
        const char* name;
        std::vector<std::size_t> positions;
        std::string kinds;
        Spans want;
    };
    const Case cases[] = {
        {"two neighbours", {1, 0}, "gcgcc", {{0, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}}},
        {"next to a gap", {2}, "ccgcc", {{0, 1}, {1, 2}, {2, 4}, {4, 5}, {5, 6}}},
        {"everything", {5, 4, 3, 2, 1, 0}, "g", {{0, 6}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Cuts out = gaps::delete_cuts(track, c.positions);
        EXPECT_EQ(spans(out).back().second, 6);
        EXPECT_EQ(kinds(out), c.kinds);
        EXPECT_EQ(spans(out), c.want);
        for (std::size_t k = 0; k < out.size(); ++k) EXPECT_EQ(kavro_core::model::index_of(out, k), k);
    }
    // Gaps and positions out of range are ignored: nothing to delete gives an equal copy.
    EXPECT_EQ(gaps::delete_cuts(track, {3, 40}), track);
}

TEST(DeleteCuts, CutAfterAGapLosesItsTransition) {
    const Cuts out = gaps::delete_cuts(numbered({cut(0, 1), cut(1, 2, WIPE), cut(2, 3, WIPE), cut(3, 4, WIPE)}), {1});
    ASSERT_EQ(kinds(out), "cgcc");
    EXPECT_EQ(kept_text(out[2]), "{}");
    EXPECT_EQ(kept_text(out[3]), R"({"transitionIn":{"type":"wipe","duration":1}})");
}

TEST(TidyGaps, MergesOnlyGapsWithTheSameHookMark) {
    Cuts in = numbered({gap(0, 1, true), gap(1, 2), gap(2, 3), cut(3, 4), gap(4, 5, true), gap(5, 6, true)});
    in.edit(1).extra["transitionIn"] = json::Object{{"type", "wipe"}, {"duration", 1}};
    const Cuts out = gaps::tidy_gaps(in);
    EXPECT_EQ(kinds(out), "ggcg");
    EXPECT_EQ(spans(out), (Spans{{0, 1}, {1, 3}, {3, 4}, {4, 6}}));
    EXPECT_EQ(kept_text(out[1]), R"({"gap":true})");
    EXPECT_EQ(indexes(out), (std::vector<std::uint64_t>{0, 1, 2, 3}));
}

TEST(TidyGaps, TrackWithoutGapsIsReturnedAsItWas) {
    Cuts in = {cut(0, 1, WIPE), cut(1, 2, WIPE)};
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
        const Cuts track = numbered({clip(0, 2, c.media, c.offset), gap(2, 3), cut(3, 5, WIPE)});
        const Cuts out = gaps::close_gap(track, 1);
        EXPECT_EQ(spans(out), (Spans{{0, 3}, {3, 5}}));
        EXPECT_EQ(indexes(out), (std::vector<std::uint64_t>{0, 1}));
        EXPECT_NEAR(out[0].video_offset, c.want_offset, 1e-9);
        EXPECT_EQ(first_key_time(out[0]), 1) << "the stretched cut's start did not move";
        EXPECT_EQ(kept_text(out[1]), kept_text(track[2]));  // the cut after keeps its transition and times
    }
}

TEST(CloseGap, FirstGapIsFilledByTheCutAfterIt) {
    struct Case {
        const char* name;
        Item after;
        double offset;
        double want_offset;
    };
    Item keyed_picture = cut(2, 5, R"({"speed": 1.5, "keys": {"opacity": [{"t": 1, "v": 0.5}]}})");
    const Case cases[] = {
        {"footage at speed 1.5",
         cut(2, 5,
             R"({"speed": 1.5, "transitionIn": {"type": "wipe", "duration": 1},)"
             R"( "keys": {"opacity": [{"t": 1, "v": 0.5}]}})",
             true),
         5, 2},
        {"footage not below zero", cut(2, 5, R"({"keys": {"opacity": [{"t": 1, "v": 0.5}]}})", true), 1, 0},
        {"picture keeps its offset", keyed_picture, 5, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Cuts track = numbered({gap(0, 2), c.after, cut(5, 6)});
        track.edit(1).video_offset = c.offset;
        const Cuts out = gaps::close_gap(track, 0);
        EXPECT_EQ(spans(out), (Spans{{0, 5}, {5, 6}}));
        EXPECT_EQ(indexes(out), (std::vector<std::uint64_t>{0, 1}));
        EXPECT_EQ(out[0].video_offset, c.want_offset);
        EXPECT_FALSE(out[0].extra.contains("transitionIn"));
        EXPECT_EQ(first_key_time(out[0]), 3) << "the keyframe stays where it was on the timeline (at 3 s)";
    }
}

TEST(CloseGap, LeavesTheTrackWhenNoCutCanStretch) {
    const Cuts track = numbered({gap(0, 1), gap(1, 2, true), gap(2, 3), cut(3, 4), gap(4, 5, true), gap(5, 6)});
    for (std::size_t p : {0u, 1u, 3u, 5u, 6u, 60u}) {
        SCOPED_TRACE(p);
        EXPECT_EQ(gaps::close_gap(track, p), track);
    }
}

TEST(CloseAllGaps, MatchesClosingEachGapFromTheLast) {
    const Cuts tracks[] = {
        numbered({gap(0, 1), cut(1, 2), gap(2, 3), gap(3, 4, true), clip(4, 5, 3, 2.5), gap(5, 6)}),
        numbered({gap(0, 1), gap(1, 2), cut(2, 3), cut(3, 4, WIPE), gap(4, 5), cut(5, 6, WIPE), gap(6, 7), gap(7, 8)}),
        numbered({gap(0, 1), gap(1, 2)}),
        numbered({cut(0, 1), cut(1, 2)}),
    };
    for (const Cuts& track : tracks) {
        SCOPED_TRACE(kinds(track));
        Cuts want = track;
        for (std::size_t p = want.size(); p-- > 0;) {
            if (p < want.size() && model::is_gap(want[p])) want = gaps::close_gap(want, p);
        }
        const Cuts out = gaps::close_all_gaps(track);
        EXPECT_EQ(out, want);
        EXPECT_EQ(spans(out).empty() ? 0 : spans(out).back().second, spans(track).back().second);
    }
    EXPECT_EQ(kinds(gaps::close_all_gaps(tracks[0])), "cc");
    EXPECT_EQ(kinds(gaps::close_all_gaps(tracks[1])), "cccg");
}

TEST(WithoutEndGap, DropsTrailingGapsOnly) {
    EXPECT_EQ(kinds(gaps::without_end_gap({cut(0, 1), gap(1, 2), gap(2, 3)})), "c");
    EXPECT_EQ(kinds(gaps::without_end_gap({gap(0, 1), cut(1, 2)})), "gc");
    EXPECT_EQ(kinds(gaps::without_end_gap({gap(0, 1), gap(1, 2)})), "");
}

TEST(MoveCutToGap, PlacesTheCutInTheGap) {
    struct Case {
        const char* name;
        double cut_length;
        double g0, g1;
        double t;
        Spans want_piece;  // the gap's place after the move: gap pieces and the cut
        std::string kinds;
    };
    const Case cases[] = {
        {"fills a gap with little slack", 3, 10, 13.02, 11, {{10, 13.02}}, "c"},
        {"snaps to the gap's start", 3, 10, 20, 10.5, {{10, 13}, {13, 20}}, "cg"},
        {"snaps to the gap's end", 3, 10, 20, 18.49, {{10, 17}, {17, 20}}, "gc"},
        {"centred on the time", 4, 10, 20, 15, {{10, 13}, {13, 17}, {17, 20}}, "gcg"},
        {"time before the gap", 4, 10, 20, -50, {{10, 14}, {14, 20}}, "cg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Cuts track =
            numbered({cut(0, c.cut_length, WIPE), cut(c.cut_length, 10), gap(c.g0, c.g1, true), cut(c.g1, 30)});
        track.edit(2).phrase_index = 6;
        const auto out = gaps::move_cut_to_gap(track, 0, 2, c.t);
        ASSERT_TRUE(out.has_value());
        // The cut's old place is a gap now; the cut keeps its looks and takes the gap's phrase and hook mark.
        EXPECT_EQ(kinds(*out), "gc" + c.kinds + "c");
        EXPECT_EQ((*out)[0].start, 0);
        EXPECT_EQ((*out)[0].end, c.cut_length);
        const Spans all = spans(*out);
        EXPECT_EQ(Spans(all.begin() + 2, all.end() - 1), c.want_piece);
        const Item& moved = (*out)[2 + c.kinds.find('c')];
        EXPECT_EQ(moved.phrase_index, 6u);
        EXPECT_EQ(kept_text(moved), R"({"hookIntro":true})");
        EXPECT_EQ(moved.visual, track[0].visual);
        for (std::size_t k = 0; k < out->size(); ++k) EXPECT_EQ(kavro_core::model::index_of(*out, k), k);
    }
}

TEST(MoveCutToGap, OldPlaceMergesWithNeighbouringGaps) {
    const Cuts track = numbered({gap(0, 1), cut(1, 2), gap(2, 3), cut(3, 4), gap(4, 8)});
    const auto out = gaps::move_cut_to_gap(track, 1, 4, 6);
    ASSERT_TRUE(out.has_value());
    EXPECT_EQ(kinds(*out), "gcgcg");
    EXPECT_EQ(spans(*out), (Spans{{0, 3}, {3, 4}, {4, 5.5}, {5.5, 6.5}, {6.5, 8}}));
}

TEST(MoveCutToGap, RefusesWhatDoesNotFit) {
    const Cuts track = numbered({cut(0, 3), gap(3, 5.5), cut(5.5, 6), gap(6, 9)});
    struct Case {
        const char* name;
        std::size_t from, gap;
    };
    const Case cases[] = {
        {"gap shorter than the cut", 0, 1}, {"moving a gap", 1, 3},     {"target is not a gap", 2, 0},
        {"from out of range", 7, 3},        {"gap out of range", 2, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(gaps::move_cut_to_gap(track, c.from, c.gap, 4).has_value());
    }
    EXPECT_TRUE(gaps::move_cut_to_gap(track, 0, 3, 7).has_value());
}
