// Splitting at the playhead, every track at once, and with the blade tool.
#include <gtest/gtest.h>

#include "edit_fixture.h"

namespace edit_split_test {

using namespace edit_fixture;

// Opens a project without a kind, the sort the title tests call made from a script, so the split
// rules are tried on plain cuts and gaps.
struct Split : EditorTest {
    void script(std::vector<Item> c) { open(cuts(std::move(c)).of_kind(std::nullopt)); }
};

TEST_F(Split, ACutIsSplitOnTheFrameUnderThePlayheadOrNotAtAll) {
    script({clips::cut(0, 1), clips::cut(1, 2), clips::gap(2, 3), clips::cut(3, 4)});
    struct Case {
        const char* name;
        double playhead;
    };
    // The playhead is first brought to the frame grid, at 30 frames a second. 0.0166 s is 0.498 of
    // a frame and lands on the cut's start at 0, and 1 - 1e-9 lands on the boundary at 1 s. Either
    // split would leave a piece of no length, so it is refused.
    const Case refused[] = {
        {"snaps to the cut's start", 0.0166},     {"on the boundary of two cuts", 1.0},
        {"a hair before the boundary", 1 - 1e-9}, {"over a gap", 2.5},
        {"before the first cut", -0.5},           {"after the last cut", 4.5},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        state->playhead = c.playhead;
        EXPECT_FALSE(state->can_split());
        EXPECT_FALSE(state->split_at_playhead());
        EXPECT_EQ(steps(), 0u);
    }
    EXPECT_TRUE(state->messages.empty()) << "refusals are silent";

    // Cuts 2 and 3 are picked while the playhead lies over cut 0. For cuts the playhead decides
    // what is split, and the old pick has to go, because the new piece moves every later index up
    // by one.
    state->editing.pick.cut_set = {2, 3};
    // 0.034 s times 30 is 1.02, so the split falls on frame 1 at 1/30 s. The left piece is one
    // frame long, which is still allowed.
    state->playhead = 0.034;  // in frame 1
    EXPECT_TRUE(state->can_split());
    ASSERT_TRUE(state->split_at_playhead());
    const auto& items = state->doc.project.items;
    ASSERT_EQ(items.size(), 5u);
    EXPECT_DOUBLE_EQ(items[0].end, 1.0 / 30);
    EXPECT_DOUBLE_EQ(items[1].start, 1.0 / 30);
    EXPECT_EQ(items[1].end, 1);
    EXPECT_EQ(last_label(*state), "Split cut 1");
    Pick left;
    left.cut = 0;
    EXPECT_EQ(state->editing.pick, left) << "only the left piece stays picked";
    EXPECT_EQ(state->playhead, 0.034);

    // The list is now two pieces of the first cut, the second cut, the gap and the last cut, so
    // the cut under 3.5 s has index 4 and is called cut 5.
    state->playhead = 3.5;
    ASSERT_TRUE(state->split_at_playhead());
    EXPECT_EQ(last_label(*state), "Split cut 5") << "the gap in front counts";
    ASSERT_TRUE(state->undo());
    ASSERT_TRUE(state->undo());
    EXPECT_EQ(state->doc.project.items.size(), 4u);
    expect_in_step();
}

TEST_F(Split, APickedClipIsSplitFirstAndOnlyWhereItLies) {
    open(cuts({clips::cut(0, 20)})
             .of_kind(std::nullopt)
             .with_layers({clips::layer("ov1", 0, 2, 6)})
             .with_music({clips::music_clip("m1", 0, 10, 15)})
             .with_effects({clips::effect("fx1", 0, 1, 5)}));
    const std::string before = saved_text();

    // The playhead lies over the cut but outside the picked clip: nothing, and the cut is not tried.
    state->playhead = 8;
    // The last pick names an effect that does not exist. It still counts as a picked clip, so the
    // split is refused rather than passed on to the cut under the playhead.
    for (Pick p : {Pick::of_overlay("ov1"), Pick::of_music("m1"), Pick::of_effect("fx1"), Pick::of_effect("gone")}) {
        state->editing.pick = p;
        EXPECT_FALSE(state->can_split());
        EXPECT_FALSE(state->split_at_playhead());
    }
    EXPECT_EQ(saved_text(), before);

    // Effect before music before overlay.
    state->playhead = 4;
    Pick all = Pick::of_effect("fx1");
    all.music = "m1";
    all.overlay = "ov1";
    state->editing.pick = all;
    // At 4 s both fx1 (1 to 5) and ov1 (2 to 6) could be split, and the effect is the one taken.
    ASSERT_TRUE(state->split_at_playhead());
    EXPECT_EQ(last_label(*state), "Split Blur");
    ASSERT_EQ(state->doc.effects.size(), 2u);
    EXPECT_TRUE(state->doc.effects[1].id.starts_with("fx-"));
    // The left piece keeps the old id and the right one gets a new id, so a pick by id needs no
    // change after a split.
    EXPECT_EQ(state->editing.pick, all) << "the pick still names the left piece";

    state->editing.pick = Pick::of_music("m1");
    state->editing.pick.overlay = "ov1";
    // 12.3456789 s times 30 is 370.37, so the split falls on frame 370, which starts at 12.333333
    // s when rounded to six decimals. The check is exact, so an unrounded 370/30 would fail it.
    state->playhead = 12.3456789;
    ASSERT_TRUE(state->split_at_playhead());
    EXPECT_EQ(last_label(*state), "Split music");
    ASSERT_EQ(state->doc.music.size(), 2u);
    EXPECT_EQ(state->doc.music[0].end, 12.333333) << "music is split at the frame on screen, to the microsecond";
    EXPECT_TRUE(state->doc.music[1].id.starts_with("music-"));

    // The right piece of the music runs from 12.333333 to 15, so a split at 14.6 would leave a
    // tail of 0.4 s, which is too short for music.
    state->playhead = 14.6;
    state->editing.pick = Pick::of_music(state->doc.music[1].id);
    EXPECT_FALSE(state->can_split()) << "0.4 s would be left";
    EXPECT_FALSE(state->split_at_playhead());

    state->editing.pick = Pick::of_overlay("ov1");
    state->playhead = 3;
    ASSERT_TRUE(state->split_at_playhead());
    EXPECT_EQ(last_label(*state), "Split the overlay on Overlay 1");
    ASSERT_EQ(state->doc.overlays.size(), 2u);
    EXPECT_TRUE(state->doc.overlays[1].id.starts_with("ov-"));
    EXPECT_EQ(state->doc.project.items.size(), 1u) << "the cut under it stays whole";
    expect_in_step();
}

TEST_F(Split, SplitAllSplitsEveryUnlockedTrackAsOneStep) {
    open(cuts({clips::cut(0, 10)})
             .of_kind(std::nullopt)
             .with_layers({clips::layer("ov1", 0, 2, 6), clips::layer("ov2", 1, 2, 6)})
             .with_music({clips::music_clip("m1", 0, 0, 8)})
             .with_effects({clips::effect("fx1", 0, 1, 5), clips::effect("fx2", 1, 1, 5)}));
    // Lanes count from 0 and the names shown count from 1, so lane 1 is Overlay 2 here and Effects
    // 2 below.
    state->toggle_track(TrackSwitch::Lock, {TrackId::Kind::Main, 0});
    state->toggle_track(TrackSwitch::Lock, {TrackId::Kind::Overlay, 1});
    state->toggle_track(TrackSwitch::Lock, {TrackId::Kind::Effects, 1});
    // 4.01 s is 120.3 frames, so every track is split at frame 120, which is exactly 4 s. The
    // unlocked ov1, m1 and fx1 all lie over that time and each gains one piece.
    state->playhead = 4.01;
    ASSERT_TRUE(state->split_all());
    EXPECT_EQ(steps(), 1u);
    EXPECT_EQ(last_label(*state), "Split all at the playhead");
    EXPECT_EQ(state->doc.project.items.size(), 1u) << "the main track is locked";
    EXPECT_EQ(state->doc.overlays.size(), 3u) << "Overlay 2 is locked";
    EXPECT_EQ(state->doc.music.size(), 2u);
    EXPECT_EQ(state->doc.effects.size(), 3u) << "Effects 2 is locked";
    EXPECT_EQ(state->doc.music[0].end, 4.0) << "split at the snapped time";
    EXPECT_TRUE(state->messages.empty());

    // By 9.5 s the overlays, the music and the effects have ended, the last of them at 8 s. With
    // nothing to split no empty step may be recorded, so the count stays at 1.
    state->playhead = 9.5;
    EXPECT_FALSE(state->split_all()) << "only the locked cut lies under the playhead";
    EXPECT_EQ(steps(), 1u);
    // One undo has to bring back every track, since the splits were recorded together.
    ASSERT_TRUE(state->undo());
    EXPECT_EQ(state->doc.overlays.size(), 2u);
    EXPECT_EQ(state->doc.effects.size(), 2u);
    expect_in_step();
}

TEST_F(Split, TheBladeSplitsWhatWasClickedAndLeavesThePlayheadWhereItWas) {
    open(cuts({clips::cut(0, 4), clips::cut(4, 8)}).with_layers({clips::layer("ov1", 1, 1, 3)}));
    state->playhead = 7;
    // This pick names a clip that does not exist and would block a split at the playhead. The
    // blade goes by what was clicked instead: an empty pick means the cut at the given time, here
    // cut 0 at 2 s.
    state->editing.pick = Pick::of_music("elsewhere");
    ASSERT_TRUE(state->blade_at(Pick{}, 2));
    EXPECT_EQ(state->playhead, 7);
    EXPECT_EQ(state->doc.project.items.size(), 3u);
    Pick left;
    left.cut = 0;
    EXPECT_EQ(state->editing.pick, left);

    state->toggle_track(TrackSwitch::Lock, {TrackId::Kind::Overlay, 1});
    const Pick before = state->editing.pick;
    EXPECT_FALSE(state->blade_at(Pick::of_overlay("ov1"), 2));
    // A locked track is named in a message, unlike the silent refusals of a playhead with nothing
    // to split.
    EXPECT_EQ(state->messages, (std::vector<std::string>{"The Overlay 2 track is locked."}));
    EXPECT_EQ(state->editing.pick, before) << "a refused click leaves the pick as it was";
    EXPECT_EQ(state->playhead, 7);
    EXPECT_EQ(state->doc.overlays.size(), 1u);
}

// The split button asks the split's own question: for a clip starting half a microsecond off the frame grid, one
// frame after its start is refused by both and two frames after is done by both.
TEST_F(Split, TheButtonIsOfferedExactlyWhenTheSplitDoesSomething) {
    const double start = 2.0000005;
    open(cuts({clips::cut(0, 20)})
             .of_kind(std::nullopt)
             .with_layers({clips::layer("ov1", 0, start, 6)})
             .with_effects({clips::effect("fx1", 0, start, 5)}));
    const double fps = state->doc.frame_rate();
    struct Case {
        const char* name;
        Pick pick;
        double playhead;
        bool splits;
    };
    // One frame in, the left piece would last 0.0333328 s, a hair less than a frame of 0.0333333
    // s, so it is refused. Two frames in it lasts 0.0666662 s and the split goes through.
    const Case cases[] = {
        {"effect, one frame in", Pick::of_effect("fx1"), 2 + 1 / fps, false},
        {"overlay, one frame in", Pick::of_overlay("ov1"), 2 + 1 / fps, false},
        {"effect, two frames in", Pick::of_effect("fx1"), 2 + 2 / fps, true},
        {"overlay, two frames in", Pick::of_overlay("ov1"), 2 + 2 / fps, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state->editing.pick = c.pick;
        state->playhead = c.playhead;
        // The question is asked before the split, because a split changes the clip it is about.
        EXPECT_EQ(state->can_split(), c.splits);
        EXPECT_EQ(state->split_at_playhead(), c.splits);
        if (c.splits) {
            // The cases share one project, so a split is taken back to give the next case whole
            // clips.
            ASSERT_TRUE(state->undo());
        }
    }
}

}  // namespace edit_split_test
