#include "kavro_core/edits/paste.h"
#include "kavro_core/own_track.h"

#include "support/clips.h"

#include <gtest/gtest.h>

using namespace kavro_core;
using model::Item;
namespace clips = kavro_core::test_clips;
namespace paste = edits::paste;

namespace {

paste::PastePiece piece(double length, std::string_view kept = "{}", std::string_view id = "p") {
    Item c = clips::scripted_cut(0, length, kept);
    c.edit_shot().visual.edit().id = std::string(id);
    return paste::PastePiece{edits::cuts::cut_content(c), length};
}

}  // namespace

TEST(PasteIntoGap, FillsTheGapLeavingNoSliver) {
    const clips::Cuts in = clips::track({clips::scripted_gap(0, 4), clips::scripted_cut(4, 6)});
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
        EXPECT_TRUE(json::flag_of(pasted.extra, "hookIntro"));
        EXPECT_EQ(pasted.shot().visual->id, "p");
    }
    EXPECT_FALSE(paste::paste_into_gap(in, {piece(1)}, 7, 30));
    EXPECT_FALSE(paste::paste_into_gap(clips::track({clips::scripted_cut(0, 2)}), {piece(1)}, 0, 30));
    EXPECT_FALSE(paste::paste_into_gap(in, {}, 3, 30));
}

TEST(PastePlaced, NullMotionGivesTheNeutralOne) {
    paste::PastePiece p = piece(1);
    p.content.motion = nullptr;
    const Item made = paste::placed(p, nullptr, 3, 4);
    EXPECT_EQ(made.shot().motion, json::Value(own_track::neutral_motion()));
    EXPECT_EQ(clips::kept_text(made), R"({"chosen":true})");
}

TEST(InsertOwnPieces, SplitsTheCutOrGoesBesideIt) {
    const clips::Cuts in = clips::track(
        {clips::scripted_cut(0, 2), clips::scripted_cut(2, 6, R"({"transitionIn": {"type": "blur", "duration": 1}})")});
    auto out = paste::insert_own_pieces(in, {piece(1)}, 4, 30);
    ASSERT_TRUE(out);
    EXPECT_EQ(clips::spans(out->cuts), (clips::Spans{{0, 2}, {2, 4}, {4, 5}, {5, 7}}));
    EXPECT_EQ(out->first, 2u);

    out = paste::insert_own_pieces(in, {piece(1)}, 2, 30);  // on the edit point: no split
    ASSERT_TRUE(out);
    EXPECT_EQ(clips::spans(out->cuts), (clips::Spans{{0, 2}, {2, 3}, {3, 7}}));
    EXPECT_FALSE(out->cuts[2].extra.contains("transitionIn"));  // the cut after the pasted one

    const clips::Cuts near_start = clips::track({clips::scripted_cut(0, 2.01), clips::scripted_cut(2.01, 6)});
    out = paste::insert_own_pieces(near_start, {piece(1)}, 2.03, 30);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->first, 1u);
    EXPECT_EQ(out->cuts[1].shot().visual->id, "p");
    EXPECT_FALSE(paste::insert_own_pieces(in, {}, 1, 30));
}

TEST(FitTransitions, ShortenedToTheShorterNeighbourOrRemoved) {
    const clips::Cuts in = clips::track(
        {clips::scripted_cut(0, 3), clips::scripted_cut(3, 3.9, R"({"transitionIn": {"type": "wipe", "duration": 1.5,
        "params": {"a": 1}}})"),
         clips::scripted_cut(3.9, 4, R"({"transitionIn": {"type": "blur", "duration": 0.5}})"),
         clips::scripted_cut(4, 8)});
    const clips::Cuts out = paste::fit_transitions_at(in, {0, 1, 2, 9}, 30);
    EXPECT_EQ(json::to_text(out[1].extra.at("transitionIn")), R"({"type":"wipe","duration":0.9})");
    EXPECT_FALSE(out[2].extra.contains("transitionIn"));
}
