// Selection commands, closing gaps and the magnet, deleting cuts, sides and the selection, driven through
// `EditorState` on small projects.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>

#include "edit_fixture.h"
#include "kavro_core/own_track.h"
#include "kavro_editor/editor/actions.h"

namespace edit_select_delete_test {

using namespace edit_fixture;

struct Commands : EditorTest {};

TEST_F(Commands, ClipKeysNameTheVisualTheOffsetAndTheLength) {
    Item c = clips::cut(2, 4.25, "image", "{}", "k3x9");
    c.edit_shot().video_offset = 1.5;
    EXPECT_EQ(actions::clip_key(c), "k3x9|1.5000|2.2500");
    Item g = clips::gap(0, 1.00004);
    g.edit_shot().video_offset = -0.25;
    EXPECT_EQ(actions::clip_key(g), "|-0.2500|1.0000");
}

TEST_F(Commands, SelectionCommandsFillTheFirstAndTheRest) {
    open(cuts({clips::cut(0, 2), clips::gap(2, 3), clips::cut(3, 5), clips::cut(5, 8)})
             .with_layers({clips::layer("ovB", 1, 0, 4), clips::layer("ovA", 0, 3.5, 6)})
             .with_music({clips::music_clip("m1", 0, 0, 3), clips::music_clip("m2", 1, 4, 8)}));
    state->editing.magnet = false;
    state->editing.pick = Pick::of_marker("x");

    state->select_all();
    Pick all = cuts_pick(0, {2, 3});
    all.overlay = "ovB";
    all.overlay_set = {"ovA"};
    all.music = "m1";
    all.music_set = {"m2"};
    EXPECT_EQ(state->editing.pick, all) << "gaps are not picked; the marker goes";

    // On the boundary at 3 s: left picks what starts before it, right what ends after it.
    state->playhead = 3;
    ASSERT_TRUE(state->select_side(Side::Left));
    Pick left = cuts_pick(0);
    left.overlay = "ovB";
    left.music = "m1";
    EXPECT_EQ(state->editing.pick, left);
    ASSERT_TRUE(state->select_side(Side::Right));
    Pick right = cuts_pick(2, {3});
    right.overlay = "ovB";
    right.overlay_set = {"ovA"};
    right.music = "m2";
    EXPECT_EQ(state->editing.pick, right);

    // A locked main track keeps its cuts out; nothing on the side leaves the pick.
    state->toggle_track(TrackSwitch::Lock, TrackId{TrackId::Kind::Main, 0});
    ASSERT_TRUE(state->select_side(Side::Left));
    EXPECT_FALSE(state->editing.pick.cut);
    state->playhead = 0;
    const Pick kept = state->editing.pick;
    EXPECT_FALSE(state->select_side(Side::Left));
    EXPECT_EQ(state->editing.pick, kept);

    // Under the playhead: a cut ending at 5 is not under it, the next one is; both overlays, in list order.
    state->playhead = 3.75;
    ASSERT_TRUE(state->select_by_clip());
    Pick under = cuts_pick(2);
    under.overlay = "ovB";
    under.overlay_set = {"ovA"};
    EXPECT_EQ(state->editing.pick, under);
    state->playhead = 5;
    ASSERT_TRUE(state->select_by_clip());
    EXPECT_EQ(state->editing.pick.cut, 3u);
    state->playhead = 8;
    EXPECT_FALSE(state->select_by_clip());
    EXPECT_TRUE(state->editing.pick.is_empty());
    EXPECT_EQ(steps(), 0u) << "selecting is no edit";
}

TEST_F(Commands, CutsArePickedAgainByTheirKeys) {
    Item a = clips::cut(0, 2, "image", "{}", "same");
    Item b = clips::cut(2, 4, "image", "{}", "same");
    open(cuts({a, b, clips::cut(4, 5)}));
    state->editing.pick = Pick::of_music("m");
    state->pick_cuts_by_key({"nothing|0.0000|1.0000"});
    EXPECT_EQ(state->editing.pick, Pick::of_music("m")) << "no match leaves the pick";
    state->pick_cuts_by_key({actions::clip_key(a)});
    EXPECT_EQ(state->editing.pick, cuts_pick(0, {1})) << "two equal cuts both match";
}

TEST_F(Commands, ClosingAGapFollowsTheKindOfProject) {
    struct Case {
        const char* name;
        std::optional<Kind> kind;
        std::vector<Item> track;
        std::size_t index;
        Spans want;
        double first_offset;
    };
    Item late = clips::cut(1, 4, "video");
    late.edit_shot().video_offset = 0.4;
    const Case cases[] = {
        {"own closes up", Kind::Own, {clips::cut(0, 2), clips::gap(2, 3), clips::cut(3, 5)}, 1, {{0, 2}, {2, 4}}, 0},
        {"script grows the cut before",
         std::nullopt,
         {clips::cut(0, 2), clips::gap(2, 3), clips::cut(3, 5)},
         1,
         {{0, 3}, {3, 5}},
         0},
        {"script pulls the cut after back", std::nullopt, {clips::gap(0, 1), late}, 0, {{0, 4}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open(cuts(c.track).of_kind(c.kind));
        state->editing.magnet = false;
        const std::string before = saved_text();
        EXPECT_FALSE(state->close_gap_at(c.index + 1)) << "not a gap";
        EXPECT_FALSE(state->close_gap_at(99));
        ASSERT_TRUE(state->close_gap_at(c.index));
        EXPECT_EQ(spans(*state), c.want);
        EXPECT_EQ(state->doc.project.items[0].shot().video_offset, c.first_offset);
        EXPECT_EQ(last_label(*state), "Closed a gap");
        EXPECT_EQ(steps(), 1u);
        EXPECT_EQ(state->editing.pick, cuts_pick(0));
        expect_undo_redo_exact(before);
    }

    // Two gaps of a script project, the later first: the label counts both and the pick is before the first.
    open(cuts({clips::cut(0, 1), clips::cut(1, 2), clips::gap(2, 3), clips::cut(3, 4), clips::cut(4, 5),
               clips::gap(5, 6), clips::cut(6, 7)})
             .of_kind(std::nullopt));
    ASSERT_TRUE(state->close_gaps({2, 5}));
    EXPECT_EQ(last_label(*state), "Closed 2 gaps");
    EXPECT_EQ(spans(*state), (Spans{{0, 1}, {1, 3}, {3, 4}, {4, 6}, {6, 7}}));
    EXPECT_EQ(state->editing.pick, cuts_pick(1));

    // Every gap of an own project goes, the one at the end too.
    open(cuts({clips::cut(0, 1), clips::gap(1, 2), clips::cut(2, 3), clips::gap(3, 4)}));
    state->editing.magnet = false;
    ASSERT_TRUE(state->close_every_gap());
    EXPECT_EQ(spans(*state), (Spans{{0, 1}, {1, 2}}));
    EXPECT_EQ(last_label(*state), "Closed every gap");
    EXPECT_FALSE(state->close_every_gap());
}

TEST_F(Commands, TheMagnetPacksAnOwnProjectWhenItComesOn) {
    open(cuts({clips::cut(0, 1), clips::gap(1, 2), clips::cut(2, 3)})
             .with_layers({clips::layer("over-last", 0, 2.25, 2.75)}));
    state->editing.magnet = false;
    state->toggle_magnet();
    EXPECT_TRUE(state->editing.magnet);
    EXPECT_EQ(spans(*state), (Spans{{0, 1}, {1, 2}}));
    EXPECT_EQ(last_label(*state), "Magnet on: gaps closed");
    EXPECT_DOUBLE_EQ(clips::by_id(state->doc.overlays, "over-last").start, 1.25) << "the title follows its cut";
    state->toggle_magnet();
    EXPECT_FALSE(state->editing.magnet);
    EXPECT_EQ(steps(), 1u) << "turning it off is no step";
    ASSERT_TRUE(state->undo());
    EXPECT_EQ(spans(*state).size(), 3u);
    EXPECT_FALSE(state->editing.magnet) << "undo leaves the switch";

    for (std::optional<Kind> kind : {std::optional<Kind>(), std::optional<Kind>(Kind::Lyric)}) {
        open(cuts({clips::cut(0, 1)}).of_kind(kind));
        const bool was = state->editing.magnet;
        state->toggle_magnet();
        EXPECT_EQ(state->editing.magnet, was);
    }
}

TEST_F(Commands, DeletingPickedCutsClosesUpOrLeavesGaps) {
    struct Case {
        const char* name;
        std::optional<Kind> kind;
        bool magnet;
        Spans want;
        Pick pick;
    };
    const Case cases[] = {
        {"own, magnet on", Kind::Own, true, {{0, 1}, {1, 2}, {2, 3}, {3, 4}}, cuts_pick(2)},
        {"own, magnet off", Kind::Own, false, {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}}, cuts_pick(2)},
        {"script", std::nullopt, false, {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}}, cuts_pick(2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open(cuts({clips::cut(0, 1), clips::cut(1, 2), clips::cut(2, 3), clips::cut(3, 4), clips::cut(4, 5),
                   clips::cut(5, 6)})
                 .of_kind(c.kind));
        state->editing.magnet = c.magnet;
        const std::string before = saved_text();
        state->editing.pick = cuts_pick(2, {5});
        ASSERT_TRUE(state->delete_picked_cuts(nullptr));
        EXPECT_EQ(last_label(*state), "Deleted 2 cuts");
        EXPECT_EQ(spans(*state), c.want);
        EXPECT_EQ(state->editing.pick, c.pick);
        const auto& items = state->doc.project.items;
        EXPECT_TRUE(c.magnet || kavro_core::model::is_gap(items[2]));
        EXPECT_EQ(kavro_core::model::is_gap(items.back()), !c.kind.has_value())
            << "only a script keeps a gap at the end";
        expect_undo_redo_exact(before);
    }

    // The cut-out form names the step and hands the label back, even when no edit is made.
    for (std::optional<Kind> kind : {std::optional<Kind>(Kind::Own), std::optional<Kind>(Kind::Lyric)}) {
        open(cuts({clips::cut(0, 1), clips::cut(1, 2), clips::cut(2, 3), clips::cut(3, 4), clips::cut(4, 5)})
                 .of_kind(kind));
        state->editing.pick = cuts_pick(4);
        std::string label;
        EXPECT_EQ(state->delete_picked_cuts(&label), kind == Kind::Own);
        EXPECT_EQ(label, "Cut out cut 5");
    }

    // Only gaps picked: they are closed; picks beyond the track do nothing.
    open(cuts({clips::cut(0, 1), clips::gap(1, 2), clips::cut(2, 3)}).of_kind(std::nullopt));
    state->editing.pick = cuts_pick(7);
    EXPECT_FALSE(state->delete_picked_cuts(nullptr));
    state->editing.pick = cuts_pick(1);
    ASSERT_TRUE(state->delete_picked_cuts(nullptr));
    EXPECT_EQ(last_label(*state), "Closed a gap");
}

TEST_F(Commands, DeletingOneSideOfTheCutUnderThePlayhead) {
    struct Case {
        const char* name;
        bool magnet;
        Side side;
        Spans want;
        std::uint64_t picked;
        double playhead_after;
    };
    const Case cases[] = {
        {"left, ripple", true, Side::Left, {{0, 2}, {2, 4}, {4, 7}}, 1, 2},
        {"left, no ripple", false, Side::Left, {{0, 2}, {2, 3}, {3, 5}, {5, 8}}, 2, 3},
        {"right, ripple", true, Side::Right, {{0, 2}, {2, 3}, {3, 6}}, 1, 3},
        {"right, no ripple", false, Side::Right, {{0, 2}, {2, 3}, {3, 5}, {5, 8}}, 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open(cuts({clips::cut(0, 2), clips::cut(2, 5), clips::cut(5, 8)}));
        state->editing.magnet = c.magnet;
        state->editing.pick = cuts_pick(0);  // not under the playhead: ignored
        state->playhead = 3;
        EXPECT_TRUE(state->can_delete_side(c.side));
        const std::string before = saved_text();
        ASSERT_TRUE(state->delete_side(c.side));
        EXPECT_EQ(spans(*state), c.want);
        EXPECT_EQ(state->editing.pick, cuts_pick(c.picked));
        EXPECT_EQ(state->playhead, c.playhead_after);
        EXPECT_EQ(last_label(*state),
                  c.side == Side::Left ? "Deleted left of the playhead" : "Deleted right of the playhead");
        expect_undo_redo_exact(before);
    }

    // At 2.01 s the cut time snaps to the cut's start: nothing to remove.
    open(cuts({clips::cut(0, 2), clips::cut(2, 5)}));
    state->playhead = 2.01;
    EXPECT_FALSE(state->can_delete_side(Side::Left));
    EXPECT_FALSE(state->delete_side(Side::Left));
    EXPECT_EQ(steps(), 0u);
}

TEST_F(Commands, DeletingOneSideOfAPickedClipKeepsItsShortestPart) {
    open(cuts({clips::cut(0, 20)})
             .with_layers({clips::layer("ov1", 0, 2, 6)})
             .with_music({clips::music_clip("m1", 0, 4, 10), clips::music_clip("m2", 1, 0, 10)})
             .with_effects({clips::effect("fx1", 0, 1, 2)}));
    struct Case {
        const char* name;
        Pick pick;
        double playhead;
        Side side;
        bool done;
    };
    Pick two_music = Pick::of_music("m1");
    two_music.music_set = {"m2"};
    const Case cases[] = {
        {"effect keeping 1/15 s", Pick::of_effect("fx1"), 1.0667, Side::Right, false},
        {"effect keeping 0.5 s", Pick::of_effect("fx1"), 1.5, Side::Right, true},
        {"music keeping exactly 0.5 s", Pick::of_music("m1"), 4.5, Side::Right, true},
        {"music keeping 0.4 s", Pick::of_music("m1"), 9.6, Side::Left, false},
        {"overlay keeping exactly 0.5 s", Pick::of_overlay("ov1"), 5.5, Side::Left, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state->editing.pick = c.pick;
        state->playhead = c.playhead;
        const std::size_t before = steps();
        EXPECT_EQ(state->can_delete_side(c.side), c.done);
        EXPECT_EQ(state->delete_side(c.side), c.done);
        EXPECT_EQ(steps(), before + (c.done ? 1 : 0));
        EXPECT_EQ(state->editing.pick, c.pick) << "the clip stays picked";
        EXPECT_EQ(state->playhead, c.playhead);
    }
    EXPECT_EQ(state->doc.effects[0].end, 1.5);
    EXPECT_EQ(state->doc.music[0].end, 4.5);
    EXPECT_EQ(state->doc.overlays[0].start, 5.5);

    // Two music clips picked: the cut under the playhead is cut instead.
    state->editing.pick = two_music;
    state->playhead = 15;
    ASSERT_TRUE(state->delete_side(Side::Right));
    EXPECT_EQ(state->doc.project.items[0].end, 15);
}

TEST_F(Commands, DeletingTheSelectionTakesEveryKindInOneStep) {
    auto project = [] {
        return cuts({clips::cut(0, 2), clips::gap(2, 3), clips::cut(3, 5), clips::cut(5, 8)})
            .with_layers({clips::layer("ov1", 0, 0, 2), clips::layer("ov2", 1, 0, 2), clips::layer("ov3", 2, 0, 2)})
            .with_music({clips::music_clip("m1", 0, 0, 3), clips::music_clip("m2", 0, 4, 6),
                         clips::music_clip("m3", 1, 0, 3), clips::music_clip("m4", 1, 3.2, 4.8)})
            .with_effects({clips::effect("fx1", 0, 0, 2)});
    };
    struct Case {
        const char* name;
        std::function<Pick()> pick;
        std::string label;
    };
    const Case cases[] = {
        {"a cut, an overlay and a music clip",
         [] {
             Pick p = cuts_pick(0);
             p.overlay = "ov1";
             p.music = "m1";
             return p;
         },
         // What lay on the deleted cut goes with it, named after what was picked.
         "Deleted 3 clips and removed the text on track 2, the text on track 3 and the sound on music track 2"},
        {"two overlays and a cut",
         [] {
             Pick p = cuts_pick(3);
             p.overlay = "ov1";
             p.overlay_set = {"ov2"};
             return p;
         },
         "Deleted 3 clips and shortened the sound on music track 1"},
        {"two overlays and a gap",
         [] {
             Pick p = cuts_pick(1);
             p.overlay = "ov1";
             p.overlay_set = {"ov3"};
             return p;
         },
         "Removed 2 overlays"},
        {"three music clips",
         [] {
             Pick p = Pick::of_music("m1");
             p.music_set = {"m2", "m3"};
             return p;
         },
         "Removed 3 music clips"},
        {"one overlay and a gap",
         [] {
             Pick p = Pick::of_overlay("ov3");
             p.cut = 1;
             return p;
         },
         "Deleted the text on track 3"},
        {"one music clip", [] { return Pick::of_music("m2"); }, "Deleted the sound on music track 1"},
        {"an effect clip before the cuts",
         [] {
             Pick p = Pick::of_effect("fx1");
             p.cut = 0;
             return p;
         },
         "Removed Blur"},
        // The sound lying on the cut alone goes with it, named by its row as it has no title; the one reaching a
        // second over the next cut keeps that second.
        {"a cut", [] { return cuts_pick(2); },
         "Deleted cut 3, removed the sound on music track 2, and shortened the sound on music track 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open(project());
        state->editing.pick = c.pick();
        const std::string before = saved_text();
        EXPECT_TRUE(state->delete_selection());
        EXPECT_EQ(steps(), 1u);
        EXPECT_EQ(last_label(*state), c.label);
        expect_undo_redo_exact(before);
    }

    // A locked track refuses the whole mixed change.
    open(project());
    state->toggle_track(TrackSwitch::Lock, TrackId{TrackId::Kind::Overlay, 0});
    Pick mixed = cuts_pick(0);
    mixed.overlay = "ov1";
    state->editing.pick = mixed;
    const std::string before = saved_text();
    EXPECT_TRUE(state->delete_selection());
    EXPECT_EQ(saved_text(), before);
    EXPECT_EQ(state->messages, std::vector<std::string>{"The Overlay 1 track is locked."});
    EXPECT_EQ(state->editing.pick, mixed);

    // Nothing deletable, stale ids, a lyric project: nothing changes (the magnet off, so that no packing of the
    // gap makes a step of its own).
    state->editing.magnet = false;
    state->editing.pick = Pick{};
    EXPECT_FALSE(state->delete_selection());
    state->editing.pick = Pick::of_overlay("gone");
    EXPECT_TRUE(state->delete_selection());
    EXPECT_EQ(steps(), 0u);
    open(project().of_kind(Kind::Lyric));
    state->editing.pick = Pick::of_music("m1");
    state->delete_selection();
    EXPECT_EQ(steps(), 0u);
    EXPECT_EQ(state->editing.pick, Pick::of_music("m1"));
}

TEST_F(Commands, ATransitionIsRemovedAloneAndThePickedCutsStay) {
    Item with = clips::cut(2, 4, "image", R"({"transitionIn":{"type":"cross-fade","duration":0.5}})");
    open(cuts({clips::cut(0, 2), with}));
    Pick p = cuts_pick(0);
    p.transition = 1;
    state->editing.pick = p;
    ASSERT_TRUE(state->delete_selection());
    EXPECT_EQ(last_label(*state), "Removed Cross Fade from cut point 1 → 2");
    EXPECT_EQ(state->doc.project.items.size(), 2u);
    EXPECT_FALSE(state->delete_selection()) << "no transition left there";
    EXPECT_EQ(state->doc.project.items.size(), 2u);
}

// A project with clips on every other track: the text layers (two of them grouped) and the sound effect follow the
// cut they lie over when a delete closes up the track, the effect clip (not linked) stays; deleting into gaps and
// closing them gives the very same track and clips, as closing a gap is a ripple Delete of it; undo and redo give
// back each state exactly.
TEST_F(Commands, RippleDeletesAndClosedGapsMoveTheLinkedClipsWithTheirCuts) {
    const auto grouped = [](kavro_core::overlays::Overlay layer) {
        layer.extra["group"] = "group-0000000a";
        return layer;
    };
    const auto track = [&] {
        return cuts({clips::cut(0, 2), clips::cut(2, 3), clips::cut(3, 4.5), clips::cut(4.5, 6), clips::cut(6, 8),
                     clips::cut(8, 9)})
            .with_layers({clips::layer("t0", 0, 0.5, 1), grouped(clips::layer("t2", 0, 3.2, 4)),
                          grouped(clips::layer("t4", 1, 6.5, 7.5))})
            .with_music({clips::music_clip("s5", 0, 8.2, 8.8)})
            .with_effects({clips::effect("e4", 0, 6.2, 7)});
    };
    struct Case {
        const char* name;
        bool magnet;
        Pick pick;
        Spans want;
        std::map<std::string, std::pair<double, double>> clips;  ///< id: where the layer or clip lies after
    };
    const Case cases[] = {
        {"one cut, closed up",
         true,
         cuts_pick(1),
         {{0, 2}, {2, 3.5}, {3.5, 5}, {5, 7}, {7, 8}},
         {{"t0", {0.5, 1}}, {"t2", {2.2, 3}}, {"t4", {5.5, 6.5}}, {"s5", {7.2, 7.8}}, {"e4", {6.2, 7}}}},
        {"two cuts apart, closed up",
         true,
         cuts_pick(3, {1}),
         {{0, 2}, {2, 3.5}, {3.5, 5.5}, {5.5, 6.5}, {6.5, 7}},  // room for the effect clip that stays
         {{"t0", {0.5, 1}}, {"t2", {2.2, 3}}, {"t4", {4, 5}}, {"s5", {5.7, 6.3}}, {"e4", {6.2, 7}}}},
        {"the first cut, closed up",
         true,
         cuts_pick(0),
         {{0, 1}, {1, 2.5}, {2.5, 4}, {4, 6}, {6, 7}},
         {{"t2", {1.2, 2}}, {"t4", {4.5, 5.5}}, {"s5", {6.2, 6.8}}, {"e4", {6.2, 7}}}},
    };
    // With the facts of the opened track and the indexes of its clip lists known (as the opening's job hands them
    // over), a ripple marks only the cuts it moves for the clips to follow, and following reads no clip to index the
    // lists; without, the whole track is marked and every list indexed first.
    for (const bool known : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(known ? "facts known" : "facts not known");
            open(track());
            const std::string opened = saved_text();
            if (known) {
                state->know_track(state->doc.project.items, kavro_core::own_track::facts_of(state->doc.project.items));
                state->know_clips(SessionCore::KnownClips::of(state->doc));
            }

            const auto span_of = [&](const std::string& id) {
                const auto& d = state->doc;
                return id[0] == 't'   ? std::pair{clips::by_id(d.overlays, id).start, clips::by_id(d.overlays, id).end}
                       : id[0] == 's' ? std::pair{clips::by_id(d.music, id).start, clips::by_id(d.music, id).end}
                                      : std::pair{clips::by_id(d.effects, id).start, clips::by_id(d.effects, id).end};
            };
            const auto expect_clips = [&] {
                for (const auto& [id, span] : c.clips) {
                    SCOPED_TRACE(id);
                    EXPECT_NEAR(span_of(id).first, span.first, 1e-9);
                    EXPECT_NEAR(span_of(id).second, span.second, 1e-9);
                }
                EXPECT_EQ(clips::by_id(state->doc.overlays, "t4").group(), "group-0000000a");
            };

            // Deleted with the magnet on: the linked clips follow their cuts.
            state->editing.magnet = c.magnet;
            state->editing.pick = c.pick;
            ASSERT_TRUE(state->delete_selection());
            expect_undo_redo_exact(opened);
            EXPECT_EQ(spans(*state), c.want);
            expect_clips();

            // Deleted into a gap and the gaps then closed: the same track, the clips where the delete put them.
            open(track());
            state->editing.magnet = false;
            state->editing.pick = c.pick;
            ASSERT_TRUE(state->delete_selection());
            const std::string with_gaps = saved_text();
            for (const std::size_t k : c.pick.cuts()) {
                EXPECT_TRUE(kavro_core::model::is_gap(state->doc.project.items[k])) << "cut " << k << " left a gap";
            }
            ASSERT_TRUE(state->close_every_gap());
            expect_undo_redo_exact(with_gaps);
            EXPECT_EQ(spans(*state), c.want);
            expect_clips();

            // Back to the project as it was opened, step by step.
            while (state->undo()) {
            }
            EXPECT_EQ(saved_text(), opened);
            expect_in_step();
        }
    }
}

}  // namespace edit_select_delete_test
