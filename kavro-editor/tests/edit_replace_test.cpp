// Replacing the media of a main-track cut or a layer, keeping its place and length, as one undoable step.
#include <gtest/gtest.h>

#include "edit_fixture.h"

namespace edit_replace_test {

using namespace edit_fixture;
using kavro_core::model::Visual;

// Checks replace_with by its effect on the document. Each test opens a small project from the
// fixture, aims the call at a cut index, a layer id or an effect id, then reads state->doc and
// either the step's label or the count of steps. A cut may shrink and pull later cuts forward,
// while a layer holds its span whatever the footage length. Refused calls return false and must
// leave no undo step.
struct Replacing : EditorTest {};

TEST_F(Replacing, ACutOfOwnFootageTakesTheNewMediaAndShrinksToWhatTheFootageHolds) {
    struct Case {
        const char* what;
        Visual visual;
        double end_of_cut_1;  // the first cut spans 0–4 s
        double offset;
    };
    Visual ranged = video("ranged", 10);
    // The marked range wins over the 10 s of footage: 3.5 - 2.0 gives a 1.5 s cut that starts 2 s
    // into the video.
    ranged.extra["bin"] = kavro_core::json::Object{{"range", kavro_core::json::Object{{"in", 2.0}, {"out", 3.5}}}};
    const std::vector<Case> cases = {
        {"a picture keeps the cut's length", picture("p"), 4, 0},
        {"a longer video keeps the length and starts at its beginning", video("long", 9), 4, 0},
        {"a shorter video trims the cut to its footage", video("short", 2.5), 2.5, 0},
        {"a range marked in the bin sets the start and the length", ranged, 1.5, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Opened afresh for each case, since the undo at the end of the loop body leaves a history
        // behind.
        open(cuts({clips::cut(0, 4, "video", "{}", "old"), clips::cut(4, 7)}));
        ASSERT_TRUE(state->replace_with(details::Cut{0}, c.visual));
        const auto& items = state->doc.project.items;
        ASSERT_EQ(items.size(), 2u);
        EXPECT_EQ(items[0].shot().visual->id, c.visual.id);
        EXPECT_FALSE(items[0].shot().visual->extra.contains("bin")) << "the bin's record stays in the bin";
        EXPECT_DOUBLE_EQ(items[0].end, c.end_of_cut_1);
        EXPECT_DOUBLE_EQ(items[0].shot().video_offset, c.offset);
        // With the 2.5 s video, the second cut moves from 4–7 to 2.5–5.5.
        EXPECT_DOUBLE_EQ(items[1].start, c.end_of_cut_1) << "the track closes up behind a trimmed cut";
        EXPECT_DOUBLE_EQ(items[1].end - items[1].start, 3) << "the next cut keeps its length";
        EXPECT_EQ(last_label(*state), "Replaced visual of cut 1");
        EXPECT_EQ(state->editing.pick.cut, 0u);
        expect_in_step();

        EXPECT_EQ(state->undo(), "Replaced visual of cut 1");
        EXPECT_EQ(state->doc.project.items[0].shot().visual->id, "old");
        EXPECT_DOUBLE_EQ(state->doc.project.items[0].end, 4);
    }
}

TEST_F(Replacing, ALayerKeepsItsPlaceAndPlaysTheNewFootageFromItsStart) {
    auto moved = clips::layer("ov", 1, 2, 6, "");
    // A start other than zero, so that the check for 0 below proves the replacement reset it.
    moved.video_offset = 3;
    open(cuts({clips::cut(0, 8)}).with_layers({clips::layer("base", 0, 0, 8), moved}));
    // One second of footage goes into a four-second span, where a cut would have been trimmed.
    ASSERT_TRUE(state->replace_with(details::Layer{"ov"}, video("new", 1)));
    EXPECT_EQ(last_label(*state), "Replaced the overlay on track 2") << "lanes count from one in the label";
    const auto& layer = state->doc.overlays[1];
    EXPECT_EQ(layer.visual.id, "new");
    EXPECT_DOUBLE_EQ(layer.video_offset, 0);
    EXPECT_DOUBLE_EQ(layer.start, 2);
    EXPECT_DOUBLE_EQ(layer.end, 6) << "a layer is not trimmed to shorter footage";
    EXPECT_EQ(layer.lane, 1u);
    EXPECT_EQ(state->doc.overlays[0].visual.id, "v-base") << "other layers are untouched";
    expect_in_step();
}

TEST_F(Replacing, NothingChangesForAnEffectAMissingLayerOrACutPastTheEnd) {
    open(cuts({clips::cut(0, 4)}).with_layers({clips::layer("ov", 0, 0, 2)}));
    // The whole saved text is compared as well as the steps, which catches a change that recorded
    // no step.
    const std::string before = saved_text();
    EXPECT_FALSE(state->replace_with(details::Effect{"fx"}, picture("p")));
    EXPECT_FALSE(state->replace_with(details::Layer{"gone"}, picture("p")));
    EXPECT_FALSE(state->replace_with(details::Cut{5}, picture("p")));
    EXPECT_EQ(steps(), 0u);
    EXPECT_EQ(saved_text(), before);
}

TEST_F(Replacing, ALockedTrackRefusesTheReplacement) {
    open(cuts({clips::cut(0, 4)}));
    // Locking is no undo step itself, so the count below stays at zero.
    state->toggle_track(TrackSwitch::Lock, TrackId{TrackId::Kind::Main, 0});
    EXPECT_FALSE(state->replace_with(details::Cut{0}, picture("p")));
    EXPECT_EQ(state->doc.project.items[0].shot().visual->id, "vis-0.000000");
    EXPECT_EQ(steps(), 0u);
}

}  // namespace edit_replace_test
