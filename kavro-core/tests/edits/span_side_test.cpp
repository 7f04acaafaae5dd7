#include "kavro_core/edits/side.h"
#include "kavro_core/edits/span_cut.h"
#include "kavro_core/edits/trim_together.h"
#include "kavro_core/frame_grid.h"

#include "support/clips.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace kavro_core;
namespace clips = kavro_core::test_clips;
using edits::side::Side;
namespace side = edits::side;
namespace span = edits::span_cut;

namespace {

// Fresh ids "ov-1", "music-2", "fx-3" …
struct FreshIds {
    int n = 0;
    std::string operator()(std::string_view prefix) { return std::string(prefix) + "-" + std::to_string(++n); }
};

}  // namespace

TEST(SideSelection, LeavesOutClipsThatOnlyTouchTheTimeAndGaps) {
    const clips::Cuts cuts = clips::track({clips::cut(0, 5), clips::cut(5, 8), clips::gap(8, 9), clips::cut(9, 12)});
    const kavro_core::lists::List<overlays::Overlay> ls = {clips::layer("a", 0, 2, 5), clips::layer("b", 1, 4, 9),
                                                           clips::layer("locked", 2, 0, 20)};
    const kavro_core::lists::List<music::MusicClip> ms = {clips::music_clip("m", 0, 5, 7)};
    side::Locks locks;
    locks.layers = {2};
    const auto after = side::side_selection(cuts, ls, ms, Side::After, locks, 5);
    EXPECT_EQ(after.cuts, (std::vector<std::size_t>{1, 3}));
    EXPECT_EQ(after.layers, (std::vector<std::string>{"b"}));
    EXPECT_EQ(after.music, (std::vector<std::string>{"m"}));
    const auto before = side::side_selection(cuts, ls, ms, Side::Before, locks, 5);
    EXPECT_EQ(before.cuts, (std::vector<std::size_t>{0}));
    EXPECT_EQ(before.layers, (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(before.music.empty());
    locks.main = true;
    EXPECT_TRUE(side::side_selection(cuts, ls, ms, Side::After, locks, 5).cuts.empty());
}

TEST(CutSide, RippleClosesUpAndOtherwiseLeavesAGap) {
    const clips::Cuts in = clips::track({clips::cut(0, 3), clips::cut(3, 8), clips::cut(8, 10)});
    auto rippled = side::cut_side(in, 1, Side::After, side::Ripple::Yes, 5, 30);
    ASSERT_TRUE(rippled);
    EXPECT_EQ(clips::spans(*rippled), (std::vector<std::pair<double, double>>{{0, 3}, {3, 5}, {5, 7}}));
    auto gapped = side::cut_side(in, 1, Side::After, side::Ripple::No, 5, 30);
    ASSERT_TRUE(gapped);
    EXPECT_EQ(clips::spans(*gapped), (std::vector<std::pair<double, double>>{{0, 3}, {3, 5}, {5, 8}, {8, 10}}));
    EXPECT_TRUE(model::is_gap((*gapped)[2]));
    auto front = side::cut_side(in, 1, Side::Before, side::Ripple::Yes, 5, 30);
    ASSERT_TRUE(front);
    EXPECT_EQ(clips::spans(*front), (std::vector<std::pair<double, double>>{{0, 3}, {3, 6}, {6, 8}}));

    EXPECT_FALSE(side::cut_side(in, 1, Side::After, side::Ripple::Yes, 3.01, 30));  // a sliver
    EXPECT_FALSE(side::cut_side(in, 5, Side::After, side::Ripple::Yes, 5, 30));
    EXPECT_FALSE(side::cut_side(clips::track({clips::gap(0, 4)}), 0, Side::After, side::Ripple::Yes, 2, 30));
}

// The check without pieces answers exactly as the cut itself, on both sides, slivers, edges, gaps and bad numbers.
TEST(CutSide, TheCheckAgreesWithTheCut) {
    const clips::Cuts in = clips::track({clips::cut(0, 3), clips::cut(3, 8), clips::gap(8, 9), clips::cut(9, 10)});
    struct Case {
        std::size_t index;
        double t, fps;
    };
    for (const Case c : {Case{1, 5, 30}, Case{1, 3.01, 30}, Case{1, 3.04, 30}, Case{1, 7.98, 30}, Case{1, 7.9, 30},
                         Case{1, 3, 30}, Case{1, 8, 30}, Case{2, 8.5, 30}, Case{3, 9.5, 25}, Case{7, 5, 30},
                         Case{1, std::nan(""), 30}, Case{1, 5, 0}, Case{1, 5, std::nan("")}, Case{0, 1.5, 1e9}}) {
        SCOPED_TRACE(testing::Message() << c.index << " at " << c.t << " and " << c.fps << " fps");
        const bool can = side::can_cut_side(in, c.index, c.t, c.fps);
        for (const Side s : {Side::Before, Side::After}) {
            EXPECT_EQ(can, side::cut_side(in, c.index, s, side::Ripple::No, c.t, c.fps).has_value());
        }
    }
    EXPECT_TRUE(side::can_cut_side(in, 1, 5, 30));
    EXPECT_FALSE(side::can_cut_side(in, 1, 3.01, 30));
}

TEST(OverlaySide, KeepsHalfASecondAndRemovesAFrame) {
    const kavro_core::lists::List<overlays::Overlay> in = {clips::layer("a", 0, 0, 10)};
    EXPECT_FALSE(side::overlay_side(in, "a", Side::After, 0.4, 30, 100));
    EXPECT_FALSE(side::overlay_side(in, "a", Side::After, 9.99, 30, 100));
    EXPECT_FALSE(side::overlay_side(in, "zz", Side::After, 5, 30, 100));
    auto after = side::overlay_side(in, "a", Side::After, 6, 30, 100);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->front().end, 6);
    auto before = side::overlay_side(in, "a", Side::Before, 6, 30, 100);
    ASSERT_TRUE(before);
    EXPECT_EQ(before->front().start, 6);
}

TEST(FrameSpans, CleansSnapsSortsAndMerges) {
    struct Case {
        const char* name;
        std::vector<span::Span> in;
        std::vector<span::Span> want;
    };
    const Case cases[] = {
        {"merged and a sliver dropped", {{2, 3}, {1, 2.5}, {4, 4.01}}, {{1, 3}}},
        {"not finite and negative", {{0, INFINITY}, {-1, 0.5}}, {{0, 0.5}}},
        {"touching spans merge", {{3, 4}, {1, 3}}, {{1, 4}}},
        {"apart", {{5, 6}, {1, 2}}, {{1, 2}, {5, 6}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(span::frame_spans(c.in, 30), c.want);
    }
}

TEST(CutSpan, EveryTrackClosesUpBehindTheSpan) {
    span::Tracks in;
    in.cuts = clips::track({clips::cut(0, 3), clips::cut(3, 10)});
    in.overlays = {clips::layer("l", 0, 3, 5), clips::layer("inside", 1, 2.5, 3.5), clips::layer("late", 2, 6, 8)};
    in.music = {clips::music_clip("m", 0, 0, 10)};
    in.effects = {clips::effect("e", 0, 1, 3)};
    in.markers = {
        {"a", 1, "", std::nullopt}, {"b", 3, "", std::nullopt}, {"c", 4, "", std::nullopt}, {"d", 6, "", std::nullopt}};
    FreshIds ids;
    auto out = span::cut_span(in, std::ref(ids), 2, 4, 30);
    ASSERT_TRUE(out);
    EXPECT_EQ(clips::spans(out->cuts), (std::vector<std::pair<double, double>>{{0, 2}, {2, 8}}));

    ASSERT_EQ(out->overlays.size(), 2u);  // "inside" is gone
    const overlays::Overlay& rest = out->overlays[0];
    EXPECT_EQ(rest.start, 2);  // the part of "l" from 4 to 5 s, moved back by 2 s: its start trimmed, so still "l"
    EXPECT_EQ(rest.end, 3);
    EXPECT_EQ(rest.id, "l");
    EXPECT_EQ(out->overlays[1].id, "late");
    EXPECT_EQ(out->overlays[1].start, 4);
    EXPECT_EQ(out->overlays[1].lane, 1u) << "the lane \u201cinside\u201d emptied is packed, as opening packs it";

    ASSERT_EQ(out->music.size(), 2u);
    EXPECT_EQ(out->music[0].end, 2);
    EXPECT_EQ(out->music[1].start, 2);
    EXPECT_EQ(out->music[1].end, 8);
    EXPECT_EQ(out->music[1].offset, 4);  // it plays on from where the span ended

    ASSERT_EQ(out->effects.size(), 1u);
    EXPECT_EQ(out->effects[0].end, 2);

    std::vector<double> times;
    for (const auto& m : out->markers) times.push_back(m.time);
    EXPECT_EQ(times, (std::vector<double>{1, 4}));

    EXPECT_FALSE(span::cut_span(in, std::ref(ids), 4, 4, 30));
    EXPECT_FALSE(span::cut_span(in, std::ref(ids), 40, 50, 30));  // past every track: nothing changes
}

// A sound or layer whose tail or head the span takes ends or starts there as a trim of that edge would: its fade
// (a layer's exit) stays, moved to the new edge; one across the whole span is split, and its pieces meet without.
TEST(CutSpan, ASoundOrLayerCutAtOneEdgeKeepsItsFadeThere) {
    span::Tracks in;
    in.cuts = clips::track({clips::cut(0, 4), clips::gap(4, 20)});
    auto song = [](std::string id, std::uint64_t lane, double start, double end) {
        music::MusicClip m = clips::music_clip(std::move(id), lane, start, end, false);
        m.fade_in = 0.5;
        m.fade_out = 3;
        return m;
    };
    in.music = {song("tail", 0, 0, 20), song("head", 1, 6, 30), song("across", 2, 1, 30)};
    overlays::Overlay title = clips::layer("title", 0, 0, 5);
    json::set(title.extra, "animation", json::Object{{"in", "fade"}, {"out", "fade"}});
    in.overlays = {title};
    FreshIds ids;
    const auto out = span::cut_span(in, std::ref(ids), 4, 20, 30);
    ASSERT_TRUE(out);
    ASSERT_EQ(out->overlays.size(), 1u);
    EXPECT_EQ(out->overlays[0].end, 4);
    EXPECT_EQ(out->overlays[0].extra, title.extra) << "the title still leaves as it did";
    ASSERT_EQ(out->music.size(), 4u);
    const struct {
        const char* id;
        double start, end, offset, fade_in, fade_out;
    } want[] = {
        {"tail", 0, 4, 0, 0.5, 3},     // ends at the span, fading out over its last 3 s as before
        {"head", 4, 14, 14, 0.5, 3},   // starts where the span ended, fading in as before
        {"across", 1, 4, 0, 0.5, 0},   // the first piece of a split
        {"music-1", 4, 14, 19, 0, 3},  // the second piece
    };
    for (const auto& w : want) {
        SCOPED_TRACE(w.id);
        const auto m = std::find_if(out->music.begin(), out->music.end(), [&](const auto& c) { return c.id == w.id; });
        ASSERT_NE(m, out->music.end());
        EXPECT_DOUBLE_EQ(m->start, w.start);
        EXPECT_DOUBLE_EQ(m->end, w.end);
        EXPECT_DOUBLE_EQ(m->offset, w.offset);
        EXPECT_DOUBLE_EQ(m->fade_in, w.fade_in);
        EXPECT_DOUBLE_EQ(m->fade_out, w.fade_out);
    }
    EXPECT_EQ(span::holder(in, std::ref(ids), 4, 20, 30), std::nullopt);
    // A head left shorter than half a second can't be trimmed there, nor split: the span is not cut, and the
    // sound is named as what holds it.
    in.music = {song("short", 0, 3.8, 20)};
    EXPECT_FALSE(span::cut_span(in, std::ref(ids), 4, 20, 30));
    EXPECT_EQ(span::holder(in, std::ref(ids), 4, 20, 30),
              (span::Holder{span::Holder::Track::Music, "short", 4, span::Holder::Piece::Before}));
}

TEST(CutSpans, OverlappingSpansAreCutOnceFromTheLast) {
    span::Tracks in;
    in.cuts = clips::track({clips::cut(0, 10)});
    in.markers = {{"a", 8, "", std::nullopt}};
    FreshIds ids;
    auto out = span::cut_spans(in, {{2, 3}, {2.5, 4}, {6, 7}}, std::ref(ids), 30).tracks;
    ASSERT_TRUE(out);
    EXPECT_EQ(clips::spans(out->cuts).back().second, 7);  // 10 - 2 - 1
    EXPECT_EQ(out->markers.front().time, 5);
    const auto none = span::cut_spans(in, {{NAN, 3}}, std::ref(ids), 30);
    EXPECT_FALSE(none.tracks);
    EXPECT_FALSE(none.held);
}

TEST(TrimTogether, OnlyEdgesAtTheDraggedTimeMove) {
    const kavro_core::lists::List<overlays::Overlay> ls = {
        clips::layer("near", 0, 0, 5.01), clips::layer("far", 1, 0, 5.05), clips::layer("unpicked", 2, 0, 5)};
    const kavro_core::lists::List<music::MusicClip> ms = {
        clips::music_clip("m", 0, 1, 5), clips::music_clip("blocked", 1, 1, 5), clips::music_clip("wall", 1, 5, 9)};
    auto out = edits::trim_together::trim_together(ls, ms, {"near", "far", "zz"}, {"m", "blocked"}, 5, 7, 30, 100,
                                                   edits::trim_together::Edge::End);
    EXPECT_EQ(out.overlays[0].end, 7);
    EXPECT_EQ(out.overlays[1].end, 5.05);
    EXPECT_EQ(out.overlays[2].end, 5);
    EXPECT_EQ(out.music[0].end, 7);
    EXPECT_EQ(out.music[1].end, 5);  // the next clip on its lane holds it
}

// The main track loses each span as every other track does: a gap across an edge gives up its part inside, and an
// edge within a frame of a cut's edge (the clips' ends off the frame grid) goes to that edge, where the pictures
// are cut; the pieces of a layer split at both edges meet at the one stored time.
TEST(CutSpans, ThePicturesLoseWhatEveryOtherTrackLoses) {
    struct Case {
        const char* what;
        clips::Cuts cuts;
        double from, to, fps;
        double taken;
    };
    const Case cases[] = {
        {"inside the gap at the end", clips::track({clips::cut(0, 4), clips::gap(4, 20)}), 8, 12, 30, 4},
        {"from a cut into the gap", clips::track({clips::cut(0, 6), clips::gap(6, 20)}), 5, 12, 30, 7},
        {"an inner gap's tail and a cut's head", clips::track({clips::cut(0, 4), clips::gap(4, 8), clips::cut(8, 20)}),
         6, 10, 30, 4},
        {"to a frame before the clips meet", clips::track({clips::cut(0, 10.01), clips::cut(10.01, 20.02)}), 2, 9.9766,
         29.97, 10.01 - 60 / 29.97},
        {"from a frame after the clips meet", clips::track({clips::cut(0, 10.01), clips::cut(10.01, 20.02)}), 10.02, 12,
         60, 1.99},
        {"across a frame time off the microsecond", clips::track({clips::cut(0, 20)}), 31 / 30.0, 61 / 30.0, 30, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        span::Tracks in;
        in.cuts = c.cuts;
        in.overlays = {clips::layer("l", 0, 0.5, 15)};
        in.music = {clips::music_clip("m", 0, 0, 19)};
        const double end = in.cuts.back().end;
        FreshIds ids;
        const auto cut = span::cut_spans(in, {{c.from, c.to}}, std::ref(ids), c.fps);
        ASSERT_TRUE(cut.tracks);
        EXPECT_NEAR(cut.tracks->cuts.back().end, end - c.taken, 1e-6) << "the pictures";
        for (const auto& k : cut.tracks->cuts) {
            EXPECT_TRUE(frame_grid::at_least_a_frame(k.start, k.end, c.fps)) << k.start << "\u2013" << k.end;
        }
        ASSERT_EQ(cut.tracks->music.size(), 2u);
        EXPECT_NEAR(cut.tracks->music[1].end, 19 - c.taken, 1e-6) << "the sound";
        ASSERT_EQ(cut.tracks->overlays.size(), 2u);
        EXPECT_NEAR(cut.tracks->overlays[1].end, 15 - c.taken, 1e-6) << "the layer";
        EXPECT_EQ(cut.tracks->overlays[0].end, cut.tracks->overlays[1].start) << "its pieces meet";
        EXPECT_EQ(cut.tracks->music[0].end, cut.tracks->music[1].start);
    }
}

// At every rate, with two clips meeting off the frame grid, a stretch ending or starting at any frame near where they
// meet takes from the pictures just what it takes from the sound under them, and leaves no sliver of a clip.
TEST(CutSpans, EveryFrameNearWhereClipsMeetOffTheGridCutsThePicturesInStep) {
    for (const double fps : {23.976, 24.0, 25.0, 29.97, 30.0, 50.0, 59.94, 60.0}) {
        const double near = std::floor(10.01 * fps + 0.5);
        for (double frame = near - 3; frame <= near + 3; ++frame) {
            for (const bool to_frame : {true, false}) {
                const double t = frame / fps;
                SCOPED_TRACE(testing::Message() << fps << " fps, " << (to_frame ? "2 s to " : "from ") << t);
                span::Tracks in;
                in.cuts = clips::track({clips::cut(0, 10.01), clips::cut(10.01, 20.02)});
                in.music = {clips::music_clip("m", 0, 0, 20.02)};
                FreshIds ids;
                const auto cut =
                    span::cut_spans(in, {to_frame ? span::Span{2, t} : span::Span{t, 18}}, std::ref(ids), fps);
                ASSERT_TRUE(cut.tracks);
                const double pictures = cut.tracks->cuts.back().end;
                double sound = 0;
                for (const auto& m : cut.tracks->music) sound = std::max(sound, m.end);
                EXPECT_NEAR(pictures, sound, frame_grid::TIME_TOLERANCE) << "the sound ends with the pictures";
                for (const auto& k : cut.tracks->cuts) {
                    EXPECT_TRUE(frame_grid::at_least_a_frame(k.start, k.end, fps)) << k.start << "\u2013" << k.end;
                }
            }
        }
    }
}
