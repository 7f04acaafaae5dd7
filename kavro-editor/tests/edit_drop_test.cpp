// Media dropped on the timeline through `EditorState::drop_media`: new cuts, a cut's new picture, or a layer with
// its room, its track and its limits, each as one undoable step.
#include <gtest/gtest.h>

#include "edit_fixture.h"

namespace edit_drop_test {

using namespace edit_fixture;
using kavro_core::model::Visual;
using kavro_core::overlays::Overlay;
namespace drop = kavro_editor::editor::media_actions;

namespace {

// Builds a layer whose picture id comes from its own id, so "a" shows "pic-a". Lanes count from 0,
// while the labels the tests expect count tracks from 1.
Overlay layer(std::string id, std::uint64_t lane, double start, double end) {
    Overlay o;
    o.id = std::move(id);
    o.lane = lane;
    o.start = start;
    o.end = end;
    // Reads `o.id`, since `id` has already been moved from.
    o.visual = picture("pic-" + o.id);
    return o;
}

}  // namespace

struct Dropping : EditorTest {};

TEST_F(Dropping, ALayerTakesTheRoomOfTheVideoOrOfItsOwnMedia) {
    // `at` is the time of the drop; `start` and `end` are the span the new layer must then have.
    struct Case {
        const char* name;
        Tracks tracks;
        Visual visual;
        double at;
        double start, end;
    };
    // With no cuts the project's duration is 0, so the media sets the length: 5 s for a picture,
    // 12 s for the clip. With 40 s of cuts the layer stays inside them: the 60 s clip dropped at
    // 10 ends at 40, and the picture dropped at 39.8 keeps its 5 s by starting at 35.
    const Case cases[] = {
        {"a picture in an empty own project", cuts({}), picture("p"), 0, 0, 5},
        {"a 12-second clip in an empty own project", cuts({}), video("v", 12), 0, 0, 12},
        {"a clip in a 40-second script project", cuts({clips::cut(0, 40)}).of_kind(std::nullopt), video("v", 60), 10,
         10, 40},
        {"a drop near the end is pulled back", cuts({clips::cut(0, 40)}).of_kind(std::nullopt), picture("p"), 39.8, 35,
         40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open(c.tracks);
        const std::string before = saved_text();
        // The 3 leaves the layer's length alone: the picture cases still expect 5 s.
        ASSERT_TRUE(state->drop_media(c.visual, drop::NewTrack{c.at}, 3));
        ASSERT_EQ(state->doc.overlays.size(), 1u);
        const Overlay& added = state->doc.overlays[0];
        EXPECT_EQ(added.visual.id, c.visual.id);
        EXPECT_DOUBLE_EQ(added.start, c.start);
        EXPECT_DOUBLE_EQ(added.end, c.end);
        EXPECT_TRUE(added.id.starts_with("ov-"));
        EXPECT_EQ(state->editing.pick.overlay, added.id);
        // The label says "picture" for the video clips too, and lane 0 reads as track 1.
        EXPECT_EQ(last_label(*state), "Add picture on track 1");
        ASSERT_TRUE(state->undo());
        // Comparing the whole saved text shows that one undo takes back everything the drop
        // changed, not just the layer.
        EXPECT_EQ(saved_text(), before);
    }
}

TEST_F(Dropping, ALayerGoesOnTheTrackAskedForWhenItIsFreeElseAbove) {
    open(cuts({clips::cut(0, 10)}).with_layers({layer("a", 0, 0, 5), layer("b", 1, 5, 9)}));
    const auto lane_of = [&](const std::string& id) {
        for (const Overlay& o : state->doc.overlays) {
            if (o.id == id) {
                return o.lane;
            }
        }
        ADD_FAILURE() << "no layer " << id;
        // No lane expected here is 99, so a missing layer also fails the caller's comparison.
        return std::uint64_t{99};
    };
    // The picture needs 4.5 to 9.5. On lane 0 it meets "a", which ends at 5, and on lane 1 it
    // meets "b", which starts at 5, so it lands on lane 2.
    const auto id = state->add_overlay(picture("p"), 0, 4.5);
    ASSERT_TRUE(id.has_value());
    EXPECT_EQ(state->editing.pick.overlay, id);
    EXPECT_EQ(lane_of(*id), 2u) << "tracks 1 and 2 are taken at 4.5 s";
    EXPECT_EQ(last_label(*state), "Add picture on track 3");
    // From 0 to 5 the picture only touches the start of "b" at 5, which doesn't count as an
    // overlap, so lane 1 is kept.
    ASSERT_TRUE(state->drop_media(picture("q"), drop::OnTrack{1, 0}, 3));
    EXPECT_EQ(lane_of(state->editing.pick.overlay.value_or("")), 1u);
    EXPECT_EQ(last_label(*state), "Add picture on track 2");
    EXPECT_EQ(steps(), 2u);
}

TEST_F(Dropping, TooManyLayersOrTracksAreRefusedWithTheirSentence) {
    std::vector<Overlay> hundred;
    for (int i = 0; i < 100; ++i) {
        // The layers lie end to end on one lane and fill 0 to 10. The drop at 15 is clear of them,
        // so only their number can refuse it.
        hundred.push_back(layer("l" + std::to_string(i), 0, i * 0.1, i * 0.1 + 0.1));
    }
    open(cuts({clips::cut(0, 20)}).with_layers(hundred));
    EXPECT_FALSE(state->drop_media(picture("p"), drop::NewTrack{15}, 3));
    EXPECT_EQ(state->messages.back(), "At most 100 pictures over the video.");

    std::vector<Overlay> stacked;
    for (std::uint64_t lane = 0; lane < 10; ++lane) {
        // Ten layers are far below the limit of 100, but each fills its lane for the whole 20 s,
        // so the drop could only go on an eleventh track.
        stacked.push_back(layer("s" + std::to_string(lane), lane, 0, 20));
    }
    open(cuts({clips::cut(0, 20)}).with_layers(stacked));
    const std::string before = saved_text();
    EXPECT_FALSE(state->drop_media(picture("p"), drop::OnTrack{0, 5}, 3));
    EXPECT_EQ(state->messages.back(), "At most 10 tracks of pictures over the video.");
    EXPECT_EQ(saved_text(), before);
    EXPECT_EQ(steps(), 0u);
}

TEST_F(Dropping, TheTargetChoosesBetweenNewCutsAndANewPicture) {
    open(cuts({clips::cut(0, 2, "video", "{}", "a"), clips::cut(2, 4, "video", "{}", "b")}));
    Visual named = picture("p");
    named.extra["creatorName"] = "Ann";
    // The index is where the new cut goes: between "a" and "b", from 2 to 2 + 1.5 = 3.5.
    ASSERT_TRUE(state->drop_media(named, drop::MainAt{1}, 1.5));
    ASSERT_EQ(state->doc.project.items.size(), 3u);
    EXPECT_EQ(state->doc.project.items[1].shot().visual->id, "p");
    EXPECT_DOUBLE_EQ(state->doc.project.items[1].end, 3.5) << "a picture lasts the length it is given";
    EXPECT_DOUBLE_EQ(state->doc.project.items[2].start, 3.5) << "the cuts after it move along";
    EXPECT_EQ(last_label(*state), "Added Ann");

    // Index 2 is now "b", moved up by the cut added before it, and the label calls it cut 3.
    ASSERT_TRUE(state->drop_media(video("v", 60), drop::OntoCut{2}, 1.5));
    EXPECT_EQ(state->doc.project.items[2].shot().visual->id, "v");
    EXPECT_EQ(last_label(*state), "Replaced visual of cut 3");
    EXPECT_EQ(steps(), 2u);

    // A script project takes no new cuts.
    open(cuts({clips::cut(0, 2)}).of_kind(std::nullopt));
    EXPECT_FALSE(state->drop_media(picture("p"), drop::MainAt{1}, 3));
    EXPECT_EQ(steps(), 0u);
}

}  // namespace edit_drop_test
