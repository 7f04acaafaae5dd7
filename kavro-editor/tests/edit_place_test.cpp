// Trimming edges, moving clips and tracks, placing, slipping, swapping, lifting and lowering cuts, driven through
// `EditorState` on small projects.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "edit_fixture.h"
#include "kavro_core/edits/paste.h"
#include "kavro_core/frame_grid.h"
#include "kavro_core/own_track.h"
#include "kavro_editor/editor/actions.h"
#include "kavro_editor/editor/clipboard.h"

namespace edit_place_test {

using namespace edit_fixture;
using kavro_core::model::Kind;
using kavro_core::music::MusicClip;

namespace {

// The number is an index into the project's items, where gaps count too. No other field is set, so
// comparing with it also checks that no layer, clip or marker is picked beside the cut.
Pick cut_pick(std::uint64_t i) {
    Pick p;
    p.cut = i;
    return p;
}

// A video cut whose footage lasts `media` seconds.
Item footage(double start, double end, double media, std::string_view id) {
    Item c = clips::cut(start, end, "video", "{}", id);
    // The source's length is kept among the extra keys of the shot's picture, apart from the cut's
    // own start and end, so a 2 s cut can stand for 10 s of footage.
    c.edit_shot().visual.edit().extra["durationSeconds"] = media;
    return c;
}

}  // namespace

struct Placing : EditorTest {};

// Each row trims the end of the middle of three 2 s cuts and then undoes it. The saved text must
// come back exactly, not just the spans.
TEST_F(Placing, TrimmingACutEndFollowsTheKindAndTheMagnet) {
    struct Case {
        const char* name;
        std::optional<Kind> kind;
        bool magnet;
        double to;
        Spans want;
        const char* label;
    };
    // With the magnet on, dragging the end from 4 to 5 pushes the third cut to 5-7. With it off,
    // an end at 3 leaves a gap 3-4 and the third cut stays at 4-6. In a script project the third
    // cut's start follows the end to 3, so the video still ends at 6.
    const Case cases[] = {
        {"own, magnet on, longer", Kind::Own, true, 5, {{0, 2}, {2, 5}, {5, 7}}, "Changed the length of cut 2"},
        {"own, magnet off, shorter",
         Kind::Own,
         false,
         3,
         {{0, 2}, {2, 3}, {3, 4}, {4, 6}},
         "Changed the length of cut 2"},
        {"script rolls the edit point", std::nullopt, false, 3, {{0, 2}, {2, 3}, {3, 6}}, "Moved cut 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Opened anew for each row, so that neither the kind nor the undo history of one row
        // reaches the next.
        open(cuts({footage(0, 2, 60, "a"), footage(2, 4, 60, "b"), footage(4, 6, 60, "c")}).of_kind(c.kind));
        state->editing.magnet = c.magnet;
        const std::string before = saved_text();
        ASSERT_TRUE(state->trim_cut_edge(1, c.to));
        EXPECT_EQ(spans(*state), c.want);
        EXPECT_EQ(last_label(*state), c.label);
        ASSERT_TRUE(state->undo());
        EXPECT_EQ(saved_text(), before);
    }
    // With the magnet off a cut cannot grow over the next one: nothing changes.
    open(cuts({footage(0, 2, 60, "a"), footage(2, 4, 60, "b"), footage(4, 6, 60, "c")}));
    state->editing.magnet = false;
    // An end at 5 would lie inside the third cut, which covers 4-6.
    EXPECT_FALSE(state->trim_cut_edge(1, 5));
    // A refused trim must leave nothing to undo, else the next undo would seem to do nothing.
    EXPECT_EQ(steps(), 0u);
    open(cuts({footage(0, 2, 60, "a"), footage(2, 4, 60, "b")}).of_kind(std::nullopt));
    EXPECT_FALSE(state->trim_cut_edge(1, 3)) << "the last cut has no edit point to roll";
    EXPECT_FALSE(state->trim_cut_start(1, 3)) << "a script project";
}

// Two ways of counting meet here: the label numbers the clips without gaps, while the pick is an
// index into the items with gaps.
TEST_F(Placing, TrimmingACutStartCountsClipsAndPicksTheClipAgain) {
    open(cuts({footage(0, 2, 60, "a"), footage(2, 4, 60, "b")}));
    state->editing.magnet = false;
    // Moving the start from 2 to 3 puts a gap 2-3 at index 1, so the trimmed cut goes on to index
    // 2 while it is still called clip 2.
    ASSERT_TRUE(state->trim_cut_start(1, 3));
    EXPECT_EQ(last_label(*state), "Changed the start of clip 2");
    EXPECT_EQ(spans(*state), (Spans{{0, 2}, {2, 3}, {3, 4}}));
    EXPECT_EQ(state->editing.pick, cut_pick(2)) << "the gap in front moved it one place on";

    open(cuts({clips::gap(0, 1), footage(1, 3, 60, "a"), footage(3, 5, 60, "b")}));
    state->editing.magnet = false;
    // Index 2 of gap, "a", "b" is "b", the second clip once the leading gap is passed over.
    ASSERT_TRUE(state->trim_cut_start(2, 3.5));
    EXPECT_EQ(last_label(*state), "Changed the start of clip 2") << "gaps are not counted";
}

// The flag after the id chooses the edge: true trims the end, false the start.
TEST_F(Placing, TrimmingClipEdgesIsBoundedByTheVideoInAScriptProject) {
    open(cuts({clips::cut(0, 10)})
             .of_kind(std::nullopt)
             .with_layers({clips::layer("ov1", 0, 1, 3)})
             .with_music({clips::music_clip("m1", 0, 0, 4)})
             .with_effects({clips::effect("fx1", 0, 1, 2)}));
    // The wanted end of 30 is held to 10, where the video ends.
    ASSERT_TRUE(state->trim_clip_edge(ClipKind::Music, "m1", true, 30));
    EXPECT_EQ(state->doc.music[0].end, 10);
    EXPECT_EQ(last_label(*state), "Trim music");
    ASSERT_TRUE(state->trim_clip_edge(ClipKind::Overlay, "ov1", false, 0.5));
    EXPECT_EQ(last_label(*state), "Trim picture on track 1");
    ASSERT_TRUE(state->trim_clip_edge(ClipKind::Effect, "fx1", true, 3));
    EXPECT_EQ(last_label(*state), "Trimmed Blur");
    // Taken after the three trims that succeed, so that the check at the end covers the two
    // refusals alone.
    const std::size_t before = steps();
    EXPECT_FALSE(state->trim_clip_edge(ClipKind::Effect, "gone", true, 3));
    EXPECT_FALSE(state->trim_clip_edge(ClipKind::Effect, "fx1", true, 3)) << "already there";
    EXPECT_EQ(steps(), before);
}

// The three kinds treat a busy lane differently: music takes a free one, effects refuse, and
// layers go up to the next free track.
TEST_F(Placing, MovingClipsFindsTheirLanesOrSaysWhy) {
    open(cuts({clips::cut(0, 20)})
             .of_kind(std::nullopt)
             .with_layers({clips::layer("ov1", 0, 0, 2), clips::layer("ov2", 1, 5, 7)})
             .with_music({clips::music_clip("m1", 0, 0, 2), clips::music_clip("m2", 2, 5, 8)})
             .with_effects({clips::effect("fx1", 0, 0, 1), clips::effect("fx2", 1, 5, 6)}));
    // Music: the wanted lane is busy, the first free lane is taken.
    ASSERT_TRUE(state->move_clip_to(ClipKind::Music, "m1", 2, Copy::No, 6));
    // At 6 the 2 s clip would cover 6-8 and meet "m2" at 5-8 on lane 2. Lane 0 holds nothing but
    // the moved clip itself, which does not stand in its own way.
    EXPECT_EQ(state->doc.music[0].lane, 0u);
    EXPECT_EQ(state->doc.music[0].start, 6);
    EXPECT_EQ(last_label(*state), "Move music");
    EXPECT_EQ(state->editing.pick, Pick::of_music("m1"));
    // Effects: a busy lane refuses.
    EXPECT_FALSE(state->move_clip_to(ClipKind::Effect, "fx1", 1, Copy::No, 5));
    EXPECT_EQ(state->messages.back(), "No room on the Effects track there");
    // No lane is asked for here, and a copy is made, so the new effect stands at the end of the
    // list with an id of its own. Its start is rounded to the microsecond: 1.23456789 becomes
    // 1.234568.
    ASSERT_TRUE(state->move_clip_to(ClipKind::Effect, "fx1", std::nullopt, Copy::Yes, 1.23456789));
    EXPECT_EQ(last_label(*state), "Copied Blur");
    EXPECT_EQ(state->doc.effects.back().start, 1.234568);
    EXPECT_EQ(state->editing.pick.effect, state->doc.effects.back().id);
    // Overlays: landing on the next free track up, labelled with it.
    ASSERT_TRUE(state->move_clip_to(ClipKind::Overlay, "ov1", 1, Copy::No, 5.5));
    // The 2 s layer at 5.5 meets "ov2" (5-7) on lane 1 and lands on lane 2. Lane 0 is then empty
    // and closes, which brings the layer down to lane 1, shown as track 2 because labels count
    // from 1.
    EXPECT_EQ(last_label(*state), "Move picture on track 2") << "its emptied track closed up";
    const std::size_t before = steps();
    // The same call again finds the layer at that lane and time, so there is no change to record.
    EXPECT_FALSE(state->move_clip_to(ClipKind::Overlay, "ov1", 1, Copy::No, 5.5)) << "already there";
    EXPECT_FALSE(state->move_clip_to(ClipKind::Music, "gone", 0, Copy::No, 1));
    EXPECT_EQ(steps(), before);
}

// A refused move gives the sentence the person sees as its error and says it once, whoever called: the kind's own
// sentence, the transaction's for a locked track, nothing for a clip that is gone or a move that changes nothing.
TEST_F(Placing, RefusedMovesGiveTheirSentenceAndSayItOnce) {
    struct Case {
        const char* name;
        std::function<kavro_editor::editor::commands::Result(EditorState&)> call;
        // Empty for a refusal that is to stay silent: no error text and no message.
        std::string sentence;
    };
    const Case cases[] = {
        {"no room", [](EditorState& s) { return s.move_clip_to(ClipKind::Effect, "fx1", 1, Copy::No, 5); },
         "No room on the Effects track there"},
        {"no new lane", [](EditorState& s) { return s.move_clip_to_new_lane(ClipKind::Music, "m1", 0, Copy::Yes, 1); },
         "The Music track is full (4 lanes)."},
        {"locked track",
         [](EditorState& s) {
             // The lock is set inside the call, after the saved text was taken. The check that the
             // text is unchanged therefore also needs locks to stay out of what is saved.
             s.toggle_track(TrackSwitch::Lock, {TrackId::Kind::Overlay, 0});
             // Lane 0 is free at 3, so the lock alone can be the reason for the refusal.
             return s.move_clip_to(ClipKind::Overlay, "ov1", 0, Copy::No, 3);
         },
         "The Overlay 1 track is locked."},
        {"gone", [](EditorState& s) { return s.trim_clip_edge(ClipKind::Music, "gone", true, 3); }, ""},
        {"unchanged", [](EditorState& s) { return s.trim_clip_edge(ClipKind::Effect, "fx1", true, 1); }, ""},
        {"lowered in a script project", [](EditorState& s) { return s.lower_layer_to("ov1", 1, Copy::No); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One music clip lies on each of the four lanes. As the second case copies "m1", its lane
        // is not emptied either, and a new lane would be a fifth.
        open(cuts({clips::cut(0, 20)})
                 .of_kind(std::nullopt)
                 .with_layers({clips::layer("ov1", 0, 0, 2)})
                 .with_music({clips::music_clip("m1", 0, 0, 2), clips::music_clip("m2", 1, 0, 2),
                              clips::music_clip("m3", 2, 0, 2), clips::music_clip("m4", 3, 0, 2)})
                 .with_effects({clips::effect("fx1", 0, 0, 1), clips::effect("fx2", 1, 5, 6)}));
        const std::string before = saved_text();
        // Emptied just before the call, so that the list compared below holds what this call said
        // and nothing from opening the project.
        state->messages.clear();
        const auto done = c.call(*state);
        ASSERT_FALSE(done.has_value());
        EXPECT_EQ(done.error(), c.sentence);
        // The whole list is compared, not its last entry: a sentence said by both the command and
        // the transaction under it would show up as two.
        EXPECT_EQ(state->messages,
                  c.sentence.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.sentence});
        EXPECT_EQ(saved_text(), before);
    }
}

// Switches are kept by track kind and lane, not by clip, so moving a track has to carry them to
// the new lane numbers along with the clips.
TEST_F(Placing, TracksMoveWithTheirSwitches) {
    open(cuts({clips::cut(0, 10)})
             .of_kind(std::nullopt)
             .with_layers({clips::layer("a", 0, 0, 2), clips::layer("b", 1, 0, 2), clips::layer("c", 2, 0, 2),
                           clips::layer("d", 3, 0, 2)})
             .with_music({clips::music_clip("m1", 0, 0, 2)}));
    state->toggle_track(TrackSwitch::Mute, TrackId{TrackId::Kind::Overlay, 0});
    state->toggle_track(TrackSwitch::Hide, TrackId{TrackId::Kind::Overlay, 1});
    // A switch on a music lane with the same number as a moved layer track, to show that
    // renumbering the layer tracks leaves other kinds alone.
    state->toggle_track(TrackSwitch::Hide, TrackId{TrackId::Kind::Music, 1});
    // Lane 0 goes to 2, so lanes 1 and 2 each come down by one and lane 3 stays.
    ASSERT_TRUE(state->move_track(TrackId{TrackId::Kind::Overlay, 0}, TrackId{TrackId::Kind::Overlay, 2}));
    EXPECT_EQ(last_label(*state), "Moved track 1 to 3");
    // Gathered by id, so the check does not depend on the order in which the layers are stored
    // after the move.
    std::map<std::string, std::uint64_t> lanes;
    for (const auto& o : state->doc.overlays) {
        lanes[o.id] = o.lane;
    }
    EXPECT_EQ(lanes, (std::map<std::string, std::uint64_t>{{"a", 2}, {"b", 0}, {"c", 1}, {"d", 3}}));
    // The mute went with "a" from lane 0 to 2, and the hiding below with "b" from lane 1 to 0.
    EXPECT_TRUE(state->editing.muted.contains(TrackId{TrackId::Kind::Overlay, 2}));
    EXPECT_TRUE(state->editing.hidden.contains(TrackId{TrackId::Kind::Overlay, 0}));
    EXPECT_TRUE(state->editing.hidden.contains(TrackId{TrackId::Kind::Music, 1})) << "music rows stay";
    EXPECT_FALSE(state->move_track(TrackId{TrackId::Kind::Effects, 0}, TrackId{TrackId::Kind::Effects, 1}));
    EXPECT_FALSE(state->move_track(TrackId{TrackId::Kind::Music, 2}, TrackId{TrackId::Kind::Music, 3}))
        << "empty lanes: no clip changes";

    // A new track for a clip: opened at the lane, the clip moved there and picked.
    ASSERT_TRUE(state->move_clip_to_new_lane(ClipKind::Overlay, "d", 0, Copy::Yes, 1));
    EXPECT_EQ(last_label(*state), "Moved to a new track");
    ASSERT_TRUE(state->editing.pick.overlay);
    // Four layers and the copy: "d" itself stays where it was.
    EXPECT_EQ(state->doc.overlays.size(), 5u);
    ASSERT_TRUE(state->move_clip_to_new_lane(ClipKind::Music, "m1", 0, Copy::No, 3));
    EXPECT_EQ(last_label(*state), "Moved to a new music track");
    EXPECT_EQ(state->doc.music[0].lane, 0u) << "its old lane emptied and closed up";
}

// A drop on a gap moves the cut there if it fits. A drop on another cut exchanges what the two
// show and leaves the times of both places as they are.
TEST_F(Placing, ScriptCutsDropIntoGapsOrSwapContent) {
    open(cuts({clips::cut(0, 2, "image", "{}", "a"), clips::cut(2, 6, "image", "{}", "b"), clips::gap(6, 8.96),
               clips::cut(8.96, 10, "image", "{}", "c")})
             .of_kind(std::nullopt));
    // The project has four items, so index 4 names none.
    EXPECT_FALSE(state->drop_cut_on(0, 4, 1));
    EXPECT_FALSE(state->drop_cut_on(1, 2, 7));
    // The cut is 4 s long and the gap 2.96 s, which the message rounds to one decimal. The 2 s cut
    // dropped next does fit.
    EXPECT_EQ(state->messages.back(), "Cut 2 is longer than that gap (3.0 s).");
    ASSERT_TRUE(state->drop_cut_on(0, 2, 7));
    EXPECT_EQ(last_label(*state), "Moved cut 1 into a gap");
    // Bound by reference, not copied, so that the checks after the undo and the swaps read the
    // list as it then is.
    const auto& items = state->doc.project.items;
    ASSERT_TRUE(state->editing.pick.cut);
    // Looked up through the pick and checked by id, because dropping into a gap can change how
    // many items lie before the cut.
    EXPECT_EQ(items[*state->editing.pick.cut].shot().visual->id, "a");
    ASSERT_TRUE(state->undo());
    ASSERT_TRUE(state->drop_cut_on(0, 1, 3));
    EXPECT_EQ(last_label(*state), "Swapped cuts 1 and 2");
    EXPECT_EQ(items[1].shot().visual->id, "a");
    // The second place still starts at 2. Had the cuts changed places with their lengths, the 4 s
    // cut would come first and "a" would start at 4.
    EXPECT_EQ(items[1].start, 2);
    EXPECT_EQ(state->editing.pick, cut_pick(1));

    // Swapping the picked cut with its neighbour; nothing past either end.
    state->editing.pick = cut_pick(0);
    EXPECT_FALSE(state->swap_picked(-1));
    ASSERT_TRUE(state->swap_picked(1));
    EXPECT_EQ(state->editing.pick, cut_pick(1));
    // The drop above had put "a" second, so this swap brings it back to the front while the pick
    // follows the other cut.
    EXPECT_EQ(items[0].shot().visual->id, "a");
}

// Every move here changes the indices, so each later call counts from the order the one before it
// left, and the pick must follow the moved cut.
TEST_F(Placing, OwnCutsMoveAndPlaceAndArePickedAgain) {
    open(cuts({clips::cut(0, 1, "image", "{}", "a"), clips::cut(1, 3, "image", "{}", "b"),
               clips::cut(3, 4, "image", "{}", "c")}));
    // The order becomes "b", "c", "a". The label counts both places from 1.
    ASSERT_TRUE(state->move_own(0, 2, Copy::No));
    EXPECT_EQ(last_label(*state), "Moved cut 1 to 3");
    EXPECT_EQ(state->doc.project.items[2].shot().visual->id, "a");
    EXPECT_EQ(state->editing.pick, cut_pick(2));
    EXPECT_FALSE(state->move_own(1, 1, Copy::No));
    state->editing.pick = cut_pick(0);
    ASSERT_TRUE(state->swap_picked(1)) << "an own project swaps by moving";
    EXPECT_EQ(last_label(*state), "Moved cut 1 to 2");

    // Index 40 names no item and is passed over: the label and the pick count the two cuts that
    // exist.
    ASSERT_TRUE(state->move_own_many({0, 1, 40}, 2));
    EXPECT_EQ(last_label(*state), "Moved 2 clips");
    EXPECT_EQ(state->editing.pick.cuts().size(), 2u);

    // Without the magnet a cut can stand apart from the others. The three cuts last 4 s together,
    // so a start at 10 leaves empty track before it.
    state->editing.magnet = false;
    ASSERT_TRUE(state->place_own(0, Copy::No, 10));
    EXPECT_EQ(last_label(*state), "Moved cut 1");
    ASSERT_TRUE(state->editing.pick.cut);
    // The index comes from the pick, since the gaps made by the placing shift the items.
    EXPECT_EQ(state->doc.project.items[*state->editing.pick.cut].start, 10);
}

TEST_F(Placing, SlippingMovesTheSourceByFramesWithinItsRoom) {
    open(cuts({footage(0, 2, 10, "a"), footage(2, 4, 2.5, "b"), clips::cut(4, 6)}).of_kind(std::nullopt));
    state->editing.pick = cut_pick(0);
    const std::string before = saved_text();
    // Four slips of 5 frames are 20 frames, 2/3 s at 30 fps. Although they are 500 ms apart, they
    // must join into one undo step.
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(state->slip_picked(5));
        wait(500ms);
    }
    // One slip is 0.1666667 s, and rounding after each gives 0.166667, 0.333334, 0.500001 and
    // 0.666668. The sum is about 1.3 µs too high, hence a tolerance of 2 µs.
    EXPECT_NEAR(state->doc.project.items[0].shot().video_offset, 2.0 / 3, 0.000002) << "each slip rounds to 1 µs";
    EXPECT_EQ(steps(), 1u);
    EXPECT_EQ(last_label(*state), "Clip start of cut 1");
    ASSERT_TRUE(state->undo());
    EXPECT_EQ(saved_text(), before);

    state->editing.pick = cut_pick(1);
    EXPECT_FALSE(state->slip_picked(5)) << "no room in a short source";
    EXPECT_FALSE(state->slip_picked(-1)) << "already at 0";
    state->editing.pick = cut_pick(2);
    EXPECT_FALSE(state->slip_picked(1)) << "a still picture";
}

// The fixture's cuts carry no "thumbnailUrl", which the main track does not need and a layer does.
TEST_F(Placing, CutsLiftOntoLayers) {
    open(cuts({clips::cut(0, 2), clips::cut(2, 4), clips::cut(4, 9)})
             .of_kind(std::nullopt)
             .with_layers({clips::layer("t", 0, 0, 1)}));
    // The cut lasts 5 s of a 9 s video, so the wanted start of 6 is brought back to 4.
    ASSERT_TRUE(state->lift_cut_to(2, 1, Copy::No, 6));
    EXPECT_EQ(last_label(*state), "Moved cut 3 to track 2");
    // A gap takes the lifted cut's place, so the track keeps its items and times.
    EXPECT_TRUE(kavro_core::model::is_gap(state->doc.project.items[2]));
    ASSERT_TRUE(state->editing.pick.overlay);
    // A reference into the list of layers: an edit that adds or removes a layer could leave it
    // dangling, so just the refused calls below may come before its last use.
    const auto& lifted = state->doc.overlays.back();
    EXPECT_EQ(lifted.start, 4) << "held within the video less its length";
    EXPECT_FALSE(state->lift_cut_to(2, 1, Copy::No, 0)) << "a gap";
    EXPECT_EQ(state->messages.back(), "At most 10 tracks of pictures over the video.");

    EXPECT_FALSE(state->lower_layer_to(lifted.id, 1, Copy::No)) << "lowering is for own projects";
}

TEST_F(Placing, LayersLowerIntoTheTrackNearTheDrop) {
    // The new cut goes before the first item whose middle lies after the drop.
    open(cuts({clips::cut(0, 4), clips::cut(4, 10)}).with_layers({clips::layer("pic", 0, 0, 3, "")}));
    // The middles of the two cuts are at 2 and 7. The first one after 4.9 is the second cut's, so
    // the 3 s layer goes in at 4-7 and that cut moves to 7-13.
    ASSERT_TRUE(state->lower_layer_to("pic", 4.9, Copy::No));
    EXPECT_EQ(last_label(*state), "Moved a layer to the main track (cut 2)");
    EXPECT_EQ(spans(*state), (Spans{{0, 4}, {4, 7}, {7, 13}}));
    // A move takes the layer off its track; with a copy it would remain.
    EXPECT_TRUE(state->doc.overlays.empty());
    EXPECT_EQ(state->editing.pick, cut_pick(1));
    ASSERT_TRUE(state->undo());
    EXPECT_FALSE(state->lower_layer_to("gone", 1, Copy::No));
}

// An own track with transitions, a gap at its back, a layer linked over a cut, a picture layer and music; following on.
Tracks linked_track() {
    const std::string fade = R"({"transitionIn": {"type": "fade", "duration": 0.5}})";
    return cuts({clips::cut(0, 2, "image", "{}", "a"), clips::cut(2, 3.5, "image", fade, "b"),
                 clips::cut(3.5, 6, "video", "{}", "c"), clips::cut(6, 7, "image", fade, "d"),
                 clips::cut(7, 10, "image", fade, "e"), clips::gap(10, 12)})
        .with_layers({clips::layer("ov1", 0, 2.5, 3), clips::layer("pic", 1, 4, 5, "")})
        .with_music({clips::music_clip("m1", 0, 0, 9)});
}

// Each command is run on one fresh project and the plain change on another, and the whole saved
// texts are compared. That covers layers and music as well as the cuts.
TEST_F(Placing, PlacingAndLoweringSaveWhatTheTrackEditsThroughTheTransactionDo) {
    struct Case {
        const char* name;
        std::function<bool(EditorState&)> command;
        std::function<Snapshot(Snapshot)> plain;
    };
    const auto place = [](std::size_t p, double at) {
        return Case{"place", [=](EditorState& s) { return s.place_own(p, Copy::No, at); },
                    [=](Snapshot s) {
                        // The plain change sets nothing but the items. What linked layers and
                        // music do in answer is left to `edit`, which is the behaviour the command
                        // has to match.
                        s.items =
                            kavro_core::own_track::place_own_cut(s.items, p, kavro_core::own_track::Placing::Move, at);
                        return s;
                    }};
    };
    const auto lower = [](double at, Copy copy) {
        return Case{"lower", [=](EditorState& s) { return s.lower_layer_to("pic", at, copy).has_value(); },
                    [=](Snapshot s) {
                        auto lowered = actions::lower_layer(s, "pic", copy, at);
                        // When the layer cannot be lowered the snapshot goes back unchanged, so
                        // that `edit` reports no change just as the command reports a refusal.
                        return lowered ? std::move(lowered->first) : s;
                    }};
    };
    // Among them are a drop far past the end of the track (30), one at the very front (cut 3 at 0)
    // and one at the cut's own place (cut 0 at 0).
    const std::pair<std::size_t, double> placings[] = {{0, 4.4}, {1, 8}, {3, 0}, {4, 1.2}, {2, 30}, {1, 2.1}, {0, 0}};
    std::vector<Case> cases;
    for (const auto& [p, at] : placings) cases.push_back(place(p, at));
    for (const double at : {0.5, 3.7, 9.0, 20.0}) {
        cases.push_back(lower(at, Copy::No));
        cases.push_back(lower(at, Copy::Yes));
    }
    for (const bool magnet : {true, false}) {
        for (std::size_t k = 0; k < cases.size(); ++k) {
            SCOPED_TRACE(::testing::Message() << cases[k].name << " " << k << (magnet ? " magnet" : ""));
            open(linked_track());
            state->editing.linkage = true;
            state->editing.magnet = magnet;
            const bool done = cases[k].command(*state);
            // Kept before the project is opened again, as that replaces the state the command
            // worked on.
            const std::string made = saved_text();
            open(linked_track());
            // The switches are set again after the second opening, so both runs work under the
            // same linkage and magnet.
            state->editing.linkage = true;
            state->editing.magnet = magnet;
            EXPECT_EQ(state->edit({.label = "Plain"}, cases[k].plain), done);
            EXPECT_EQ(made, saved_text());
        }
    }
}

// A track with its gaps at the back or inside it, transitions, layers linked over cuts on both sides of the middle, a
// picture layer to lower and music over most of it.
Tracks linked_track_with(bool gap_inside) {
    const std::string fade = R"({"transitionIn": {"type": "fade", "duration": 0.5}})";
    std::vector<Item> c = {clips::cut(0, 2, "image", "{}", "a"), clips::cut(2, 3.5, "image", fade, "b"),
                           clips::cut(3.5, 6, "video", "{}", "c")};
    // The gap inside moves "d" and "e" on by 1 s, to 7-8 and 8-11. Index 3 is then the gap and
    // index 4 is "d"; without it they are "d" and "e".
    if (gap_inside) {
        c.push_back(clips::gap(6, 7));
        c.push_back(clips::cut(7, 8, "image", fade, "d"));
        c.push_back(clips::cut(8, 11, "image", fade, "e"));
    } else {
        c.push_back(clips::cut(6, 7, "image", fade, "d"));
        c.push_back(clips::cut(7, 10, "image", fade, "e"));
        c.push_back(clips::gap(10, 12));
    }
    // "ov1" lies over "b" and "ov2" (8.2-9) over "e" in both layouts, so there is a linked layer
    // on either side of most places where cuts go in.
    return cuts(std::move(c))
        .with_layers({clips::layer("ov1", 0, 2.5, 3), clips::layer("pic", 1, 4, 5, ""), clips::layer("ov2", 0, 8.2, 9)})
        .with_music({clips::music_clip("m1", 0, 0, 9), clips::music_clip("m2", 1, 7.5, 8)});
}

// With the track's facts known, as they are of an opened project, lowering a layer and pasting cuts in move the cuts
// after the new ones without marking the track: the saved text is the plain edit's through the transaction, and
// undo gives back the text from before.
TEST_F(Placing, LoweringAndPastingInWithTheTracksFactsSaveWhatThePlainEditDoes) {
    struct Case {
        std::string name;
        std::function<bool(EditorState&)> command;
        // Left empty for the pastes, whose plain change is built in the loop, once the clipboard
        // has been filled.
        std::function<Snapshot(Snapshot)> plain;
    };
    const auto lower = [](double at, Copy copy) {
        return Case{fmt::format("lower at {}{}", at, copy == Copy::Yes ? ", copied" : ""),
                    [=](EditorState& s) { return s.lower_layer_to("pic", at, copy).has_value(); },
                    [=](Snapshot s) {
                        auto lowered = actions::lower_layer(s, "pic", copy, at);
                        return lowered ? std::move(lowered->first) : s;
                    }};
    };
    // The cuts `copied` picks, pasted in at `at`; the plain edit pastes what the clipboard holds.
    const auto paste = [](Pick copied, double at) {
        return Case{fmt::format("paste at {}", at),
                    [=](EditorState& s) {
                        s.editing.pick = copied;
                        s.playhead = at;
                        // The copy needs the pick set above, and the paste is not tried if nothing
                        // could be copied.
                        return s.copy_selection() && s.paste_insert();
                    },
                    {}};
    };
    std::vector<Case> cases;
    // 6.4 falls into the inner gap of one layout and into "d" of the other; 20 lies past the end
    // of both.
    for (const double at : {0.5, 3.7, 6.4, 9.0, 20.0}) {
        cases.push_back(lower(at, Copy::No));
        cases.push_back(lower(at, Copy::Yes));
    }
    cases.push_back(paste(cuts_pick(0), 3.5));
    cases.push_back(paste(cuts_pick(4, {0}), 2));
    cases.push_back(paste(cuts_pick(1), 0));
    cases.push_back(paste(cuts_pick(2), 30));
    // Into the middle of a cut, which is split.
    cases.push_back(paste(cuts_pick(0), 2.75));
    for (const bool gap_inside : {false, true}) {
        for (const bool magnet : {true, false}) {
            for (const Case& c : cases) {
                SCOPED_TRACE(::testing::Message() << c.name << (gap_inside ? ", gap inside" : ", gap at the back")
                                                  << (magnet ? ", magnet" : ""));
                const auto start = [&] {
                    open(linked_track_with(gap_inside));
                    state->editing.linkage = true;
                    state->editing.magnet = magnet;
                };
                start();
                // The facts are handed over for the command's run and not for the plain one, so a
                // difference between the two ways of moving the later cuts shows in the text.
                state->know_track(state->doc.project.items, kavro_core::own_track::facts_of(state->doc.project.items));
                const std::string opened = saved_text();
                const bool done = c.command(*state);
                // Kept before the undo and redo check, which changes the state again.
                const std::string made = saved_text();
                if (done) {
                    expect_undo_redo_exact(opened);
                }
                start();
                // A copy, since the case is used again for the other layouts and magnet settings
                // and must keep its empty function there.
                std::function<Snapshot(Snapshot)> plain = c.plain;
                if (!plain) {
                    // What the command pasted, inserted by the track edit itself.
                    ASSERT_TRUE(c.command(*state));
                    const auto& held = std::get<clipboard::Cuts>(state->editing.clipboard->held);
                    // The pieces are copied out of the clipboard, so the function built from them
                    // does not depend on what the state holds later.
                    std::vector<kavro_core::edits::paste::PastePiece> pieces;
                    for (const auto& piece : held.pieces) {
                        pieces.push_back({piece.content, piece.length});
                    }
                    // Read from the state because the case keeps its position inside the command's
                    // lambda, out of reach here.
                    const double at = state->playhead;
                    const double fps = state->doc.frame_rate();
                    // Takes the paste back, so that the plain edit starts from the same track as
                    // the command did.
                    ASSERT_TRUE(state->undo());
                    plain = [pieces, at, fps](Snapshot s) {
                        auto inserted = kavro_core::edits::paste::insert_own_pieces(
                            s.items, pieces, kavro_core::frame_grid::snap(at, fps), fps);
                        if (inserted) {
                            s.items = std::move(inserted->cuts);
                        }
                        return s;
                    };
                }
                // The result is compared as well as the text: a change that one way makes and the
                // other refuses is a failure.
                EXPECT_EQ(state->edit({.label = "Plain"}, plain), done);
                EXPECT_EQ(made, saved_text());
            }
        }
    }
}

}  // namespace edit_place_test
