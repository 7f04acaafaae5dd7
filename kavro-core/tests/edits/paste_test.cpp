/*
 * Checks the two ways of pasting pieces into a track of cuts. Pasting into a gap uses up empty
 * time and leaves later cuts where they are, while inserting splits or sits beside a cut and
 * pushes the rest later. Both return the new track with the index of the first pasted cut. Both
 * also avoid leaving slivers too short to be useful. The last test covers the transitions, which
 * must fit the cuts on either side of them.
 */
#include "kavro_core/edits/paste.h"
#include "kavro_core/own_track.h"

#include "support/clips.h"

#include <gtest/gtest.h>

using namespace kavro_core;
using model::Item;
namespace clips = kavro_core::test_clips;
namespace paste = edits::paste;

namespace {

// Builds a scripted cut and keeps just its content, since a piece has a length but no place on the
// track yet. The id lets a test recognise the pasted cut later.
paste::PastePiece piece(double length, std::string_view kept = "{}", std::string_view id = "p") {
    Item c = clips::scripted_cut(0, length, kept);
    c.edit_shot().visual.edit().id = std::string(id);
    return paste::PastePiece{edits::cuts::cut_content(c), length};
}

}  // namespace

TEST(PasteIntoGap, FillsTheGapLeavingNoSliver) {
    const clips::Cuts in = clips::track({clips::scripted_gap(0, 4), clips::scripted_cut(4, 6)});
    // From 1 s the first piece takes 1 to 3. The second wants 3 to 6 but the gap ends at 4, so it
    // is cut to 1 s and the result is marked as shortened. Index 0 is what remains of the gap,
    // hence first = 1.
    auto out = paste::paste_into_gap(in, {piece(2), piece(3)}, 1, 30);
    ASSERT_TRUE(out);
    EXPECT_EQ(clips::spans(out->cuts), (clips::Spans{{0, 1}, {1, 3}, {3, 4}, {4, 6}}));
    EXPECT_EQ(clips::kinds(out->cuts), "gccc");
    EXPECT_TRUE(out->shortened);
    EXPECT_EQ(out->count, 2u);
    EXPECT_EQ(out->first, 1u);
    EXPECT_DOUBLE_EQ(out->last_length, 1);
    EXPECT_TRUE(json::flag_of(out->cuts[1].extra, "chosen"));

    out = paste::paste_into_gap(in, {piece(3.98)}, 0, 30);  // 0.02 s would be left: taken as well
    ASSERT_TRUE(out);
    EXPECT_EQ(clips::spans(out->cuts), (clips::Spans{{0, 4}, {4, 6}}));
    // The piece grew from 3.98 to 4 s, which does not count as shortening.
    EXPECT_FALSE(out->shortened);
}

TEST(PasteIntoGap, SnapsTheStartAndFindsTheGap) {
    const clips::Cuts in =
        clips::track({clips::scripted_cut(0, 2), clips::scripted_gap(2, 6, true), clips::scripted_cut(6, 8)});
    struct Case {
        const char* name;
        double time, fps;
        double start;
    };
    // At 50 fps, 2.02 is frame 101, but the 0.02 s before it is too little gap to keep, so the
    // piece starts at 2. At 30 fps it rounds to frame 61, or 2.033333, and the gap before it
    // stays. A time before the gap moves on to the gap's start.
    const Case cases[] = {
        {"within a frame of the gap's start at 50 fps", 2.02, 50, 2},
        {"a frame after it at 30 fps", 2.02, 30, 2.033333},
        {"before the gap", 0.5, 30, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto out = paste::paste_into_gap(in, {piece(1)}, c.time, c.fps);
        ASSERT_TRUE(out);
        const Item& pasted = out->cuts[out->first];
        EXPECT_NEAR(pasted.start, c.start, 1e-6);
        // The piece was built without this mark and takes it over from the gap it fills.
        EXPECT_TRUE(json::flag_of(pasted.extra, "hookIntro"));
        EXPECT_EQ(pasted.shot().visual->id, "p");
    }
    // Refused when no gap lies at or after the time, when the track has no gap, and when there is
    // nothing to paste.
    EXPECT_FALSE(paste::paste_into_gap(in, {piece(1)}, 7, 30));
    EXPECT_FALSE(paste::paste_into_gap(clips::track({clips::scripted_cut(0, 2)}), {piece(1)}, 0, 30));
    EXPECT_FALSE(paste::paste_into_gap(in, {}, 3, 30));
}

TEST(PastePlaced, NullMotionGivesTheNeutralOne) {
    paste::PastePiece p = piece(1);
    // A null motion must not reach the placed cut, which gets the neutral motion in its place.
    p.content.motion = nullptr;
    const Item made = paste::placed(p, nullptr, 3, 4);
    EXPECT_EQ(made.shot().motion, json::Value(own_track::neutral_motion()));
    EXPECT_EQ(clips::kept_text(made), R"({"chosen":true})");
}

TEST(InsertOwnPieces, SplitsTheCutOrGoesBesideIt) {
    const clips::Cuts in = clips::track(
        {clips::scripted_cut(0, 2), clips::scripted_cut(2, 6, R"({"transitionIn": {"type": "blur", "duration": 1}})")});
    // The cut from 2 to 6 is split at 4. Its second half moves on by the piece's 1 s, to 5 to 7,
    // so no footage is lost.
    auto out = paste::insert_own_pieces(in, {piece(1)}, 4, 30);
    ASSERT_TRUE(out);
    EXPECT_EQ(clips::spans(out->cuts), (clips::Spans{{0, 2}, {2, 4}, {4, 5}, {5, 7}}));
    EXPECT_EQ(out->first, 2u);

    out = paste::insert_own_pieces(in, {piece(1)}, 2, 30);  // on the edit point: no split
    ASSERT_TRUE(out);
    EXPECT_EQ(clips::spans(out->cuts), (clips::Spans{{0, 2}, {2, 3}, {3, 7}}));
    // The transition was made for the cut that used to come before, and the pasted piece now
    // stands between them.
    EXPECT_FALSE(out->cuts[2].extra.contains("transitionIn"));  // the cut after the pasted one

    // 2.03 rounds to frame 61, or 2.0333, just 0.023 s after the edit point at 2.01. Splitting
    // there would leave a sliver, so the piece goes in at the edit point, at index 1 and not 2.
    const clips::Cuts near_start = clips::track({clips::scripted_cut(0, 2.01), clips::scripted_cut(2.01, 6)});
    out = paste::insert_own_pieces(near_start, {piece(1)}, 2.03, 30);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->first, 1u);
    EXPECT_EQ(out->cuts[1].shot().visual->id, "p");
    EXPECT_FALSE(paste::insert_own_pieces(in, {}, 1, 30));
}

// Told what is known of the track, the insert finds the same cut and makes the same track, and the facts it gives
// of the result are those read from every cut of it; it gives them only where it can without reading.
TEST(InsertOwnPieces, WithTheTracksFactsMakesTheSameTrackAndItsFacts) {
    using clips::scripted_cut;
    using clips::scripted_gap;
    const std::string_view fade = R"({"transitionIn": {"type": "dissolve", "duration": 0.5}})";
    const clips::Cuts laid = clips::track(
        {scripted_cut(0, 2), scripted_cut(2, 4, fade), scripted_cut(4, 4.5), scripted_cut(4.5, 8, fade, true)});
    struct Case {
        const char* name;
        clips::Cuts track;
        double time;
        std::size_t pieces;
        bool facts_given;
    };
    // Holes and a cut that ends before it starts still allow facts to be given. Gap items and cuts
    // out of order do not, though the resulting track must match in those cases too.
    const Case cases[] = {
        {"in the middle of a cut", laid, 3, 1, true},
        {"on an edit point, two pieces", laid, 4, 2, true},
        {"at the start", laid, 0, 1, true},
        {"a frame into the track", laid, 1.0 / 30, 1, true},
        {"past the end", laid, 20, 2, true},
        {"into a track with a hole", clips::track({scripted_cut(0, 2), scripted_cut(3, 5), scripted_cut(5, 6)}), 4, 1,
         true},
        {"after a cut that ends before it starts",
         clips::track({scripted_cut(0, 2), scripted_cut(3, 2.9), scripted_cut(3.5, 4)}), 3.6, 1, true},
        {"into a track with a gap inside",
         clips::track({scripted_cut(0, 2), scripted_gap(2, 3), scripted_cut(3, 5, fade)}), 4, 1, false},
        {"into a track ending in a gap", clips::track({scripted_cut(0, 2), scripted_cut(2, 4), scripted_gap(4, 5)}), 1,
         1, false},
        {"into a track out of order", clips::track({scripted_cut(0, 2), scripted_cut(4, 6), scripted_cut(2, 4)}), 3, 1,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<paste::PastePiece> pieces(c.pieces, piece(1.5));
        const own_track::TrackFacts known = own_track::facts_of(c.track);
        // The same insert runs with and without the known facts. Any difference means the shortcut
        // found another cut or built another track.
        const auto told = paste::insert_own_pieces(c.track, pieces, c.time, 30, &known);
        const auto read = paste::insert_own_pieces(c.track, pieces, c.time, 30);
        ASSERT_TRUE(told && read);
        EXPECT_EQ(told->cuts, read->cuts);
        EXPECT_EQ(clips::spans(told->cuts), clips::spans(read->cuts));
        EXPECT_EQ(told->first, read->first);
        EXPECT_EQ(told->count, read->count);
        EXPECT_FALSE(read->facts);
        ASSERT_EQ(told->facts.has_value(), c.facts_given);
        // The facts given are compared with a fresh reading of the result, so they can be passed
        // to the next edit.
        if (told->facts) {
            EXPECT_EQ(*told->facts, own_track::facts_of(told->cuts));
        }
    }
}

TEST(FitTransitions, ShortenedToTheShorterNeighbourOrRemoved) {
    const clips::Cuts in = clips::track(
        {clips::scripted_cut(0, 3), clips::scripted_cut(3, 3.9, R"({"transitionIn": {"type": "wipe", "duration": 1.5,
        "params": {"a": 1}}})"),
         clips::scripted_cut(3.9, 4, R"({"transitionIn": {"type": "blur", "duration": 0.5}})"),
         clips::scripted_cut(4, 8)});
    // The wipe sits between cuts of 3 s and 0.9 s, so 1.5 s becomes 0.9 s and its params are
    // dropped. The blur would have just 0.1 s, too short to keep, and is removed. Index 0 has no
    // cut before it and 9 is past the end; both are harmless to pass.
    const clips::Cuts out = paste::fit_transitions_at(in, {0, 1, 2, 9}, 30);
    EXPECT_EQ(json::to_text(out[1].extra.at("transitionIn")), R"({"type":"wipe","duration":0.9})");
    EXPECT_FALSE(out[2].extra.contains("transitionIn"));
}
