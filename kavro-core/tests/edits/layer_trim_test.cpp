/*
 * Checks trimming, splitting and restacking of layers, and lifting a cut off the main track into a
 * layer. Trims are held by the media length, by neighbours on the same lane and by a shortest
 * length of half a second. Playback speed decides how much source a second on the timeline uses,
 * so offsets and limits depend on it. Trims that change nothing return an equal list, while a
 * split, restack or lift that cannot be done returns an empty optional.
 */
#include "kavro_core/edits/layers.h"

#include "support/clips.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kavro_core;
using kavro_test::object;
namespace clips = kavro_core::test_clips;
using edits::layers::ArrangeStep;
using edits::layers::Edge;
using overlays::Overlay;
namespace layers = edits::layers;

namespace {

using Layers = kavro_core::lists::List<Overlay>;

// A footage layer of media `length` seconds playing from `offset`.
Overlay footage_layer(std::string id, std::uint64_t lane, double start, double end, double length, double offset,
                      std::string_view kept = "{}") {
    // The kept keys replace the layer's whole extra object, and this is where a test puts "speed".
    // The media length goes on the visual instead.
    Overlay o = clips::layer(std::move(id), lane, start, end, "");
    o.visual.kind = "video";
    o.visual.extra["durationSeconds"] = length;
    o.video_offset = offset;
    o.extra = object(kept);
    return o;
}

// The lanes are joined as digits in the order of the ids, so "102" puts A on 1, B on 0 and C on 2.
// This reads clearly only for lanes below 10.
std::string layer_lanes(const Layers& list, std::initializer_list<std::string_view> ids) {
    std::string out;
    for (auto id : ids) out += std::to_string(clips::by_id(list, id).lane);
    return out;
}

}  // namespace

TEST(TrimOverlay, EdgesStopAtMediaNeighboursAndHalfASecond) {
    struct Case {
        const char* name;
        Overlay trimmed;
        Edge edge;
        double time;
        double want_start, want_end, want_offset;
    };
    // For the footage end at speed 2, 10 s of media less the offset 2 leaves 8 s of source, which
    // play in 4 s, so the end stops at 14. Pulling the start back can only use up the 2 s before
    // the offset, so it stops at 8. Starting 1 s later at speed 2 skips 2 s of source and moves
    // the offset from 2 to 4.
    const Case cases[] = {
        {"picture end before its start", clips::layer("a", 0, 10, 14, ""), Edge::End, 2, 10, 10.5, 0},
        {"footage end at speed 2", footage_layer("a", 0, 10, 12, 10, 2, R"({"speed": 2})"), Edge::End, 30, 10, 14, 2},
        {"end stops at the next layer", clips::layer("a", 0, 10, 14, ""), Edge::End, 30, 10, 20, 0},
        {"footage start back to the source", footage_layer("a", 0, 10, 12, 10, 2), Edge::Start, 1, 8, 12, 0},
        {"start stops at the previous layer", clips::layer("a", 0, 10, 14, ""), Edge::Start, 1, 6, 14, 0},
        {"later start moves the offset on", footage_layer("a", 0, 10, 14, 10, 2, R"({"speed": 2})"), Edge::Start, 11,
         11, 14, 4},
        {"start half a second before the end", clips::layer("a", 0, 10, 14, ""), Edge::Start, 20, 13.5, 14, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // On the same lane, prev ends at 6 and next starts at 20. These are the bounds for a trim
        // that the media does not stop first.
        const Layers in = {c.trimmed, clips::layer("prev", 0, 2, 6), clips::layer("next", 0, 20, 22)};
        const Layers out = layers::trim_overlay(in, "a", c.edge, c.time, 100);
        const Overlay& a = clips::by_id(out, "a");
        EXPECT_DOUBLE_EQ(a.start, c.want_start);
        EXPECT_DOUBLE_EQ(a.end, c.want_end);
        EXPECT_DOUBLE_EQ(a.video_offset, c.want_offset);
    }
}

TEST(TrimOverlay, KeyframesFollowOnlyAStartTrimAndNothingIsAnUnchangedList) {
    Overlay a = clips::layer("a", 0, 10, 14, "");
    // Key times count from the start of the layer. Moving the start from 10 to 11.5 must lower the
    // key from 2 to 0.5, or it would play later on the timeline. An end trim leaves the times as
    // they are.
    a.extra = object(R"({"keys": {"opacity": [{"t": 2, "v": 1}]}})");
    const Layers in = {a, clips::layer("touch", 0, 6, 10)};
    Layers out = layers::trim_overlay(in, "a", Edge::Start, 11.5, 100);
    EXPECT_EQ(json::to_text(clips::by_id(out, "a").extra), R"({"keys":{"opacity":[{"t":0.5,"v":1}]}})");
    out = layers::trim_overlay(in, "a", Edge::End, 12, 100);
    EXPECT_EQ(clips::by_id(out, "a").extra, a.extra);

    EXPECT_EQ(layers::trim_overlay(in, "a", Edge::Start, 8, 100), in);  // the touching layer holds the start
    // A time that is no number and an id that is not in the list both leave everything as it was.
    EXPECT_EQ(layers::trim_overlay(in, "a", Edge::End, NAN, 100), in);
    EXPECT_EQ(layers::trim_overlay(in, "zz", Edge::End, 12, 100), in);
}

TEST(SplitOverlay, SnapsToTheFrameAndDividesTheAnimation) {
    Overlay a = clips::layer("a", 0, 0, 4, "");
    a.extra = object(R"({"animation": {"in": "fade", "out": "slide", "loop": "pulse"}})");
    // At 30 frames a second, 0.01 s snaps to frame 0, the very start of the layer, so there would
    // be no first half. In the same way 1.01 s is 30.3 frames and snaps to frame 30, which is 1 s.
    EXPECT_FALSE(layers::split_overlay_at(Layers{a}, "a", "b", 0.01, 30));
    auto out = layers::split_overlay_at(Layers{a}, "a", "b", 1.01, 30);
    ASSERT_TRUE(out);
    EXPECT_EQ(clips::by_id(out->first, "a").end, 1);
    // The first half keeps the way in and the second the way out, so neither plays at the new
    // seam. The loop is on neither half here.
    EXPECT_EQ(json::to_text(clips::by_id(out->first, "a").extra), R"({"animation":{"in":"fade"}})");
    EXPECT_EQ(json::to_text(clips::by_id(out->first, "b").extra), R"({"animation":{"out":"slide"}})");
}

TEST(ArrangeLayer, StepsPastTheOverlappingLayers) {
    // A, B and C share the same span, while far overlaps none of them and so never counts as a
    // layer to step past.
    const Layers three = {clips::layer("A", 0, 0, 5), clips::layer("B", 1, 0, 5), clips::layer("C", 2, 0, 5),
                          clips::layer("far", 3, 10, 12)};
    struct Case {
        const char* name;
        std::vector<std::string> ids;
        ArrangeStep step;
        std::string want;  // lanes of A, B, C
    };
    // Bringing A forward opens a lane between B and C, then closes the emptied lane 0, which
    // leaves B on 0, A on 1 and C on 2. Several ids move as a block and keep their order, so A and
    // B end up above C as 1 and 2.
    const Case cases[] = {
        {"bring forward opens a lane above B", {"A"}, ArrangeStep::BringForward, "102"},
        {"send to back", {"C"}, ArrangeStep::SendToBack, "120"},
        {"send backward of B", {"B"}, ArrangeStep::SendBackward, "102"},
        {"bring to front of A and B", {"A", "B"}, ArrangeStep::BringToFront, "120"},
        {"nothing above C", {"C"}, ArrangeStep::BringForward, "012"},
        {"unknown ids", {"zz"}, ArrangeStep::SendToBack, "012"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto out = layers::arrange_layers(three, c.ids, c.step);
        ASSERT_TRUE(out);
        EXPECT_EQ(layer_lanes(*out, {"A", "B", "C"}), c.want);
    }
    Layers ten;
    for (std::uint64_t l = 0; l < 10; ++l) ten.push_back(clips::layer("l" + std::to_string(l), l, 0, 5));
    ten.push_back(clips::layer("y", 0, 6, 8));  // keeps lane 0 in use when l0 leaves it
    // With lane 0 still held by y, a new top for l0 would be an eleventh lane, so the step is
    // refused. Without y, lane 0 would close up and ten lanes would do.
    EXPECT_FALSE(layers::arrange_layer(ten, "l0", ArrangeStep::BringToFront));
    EXPECT_EQ(layers::arrange_label(ArrangeStep::SendToBack), "Send to back");
}

TEST(CutToLayer, LiftsACutWithTheKeysALayerKnows) {
    model::Item c;
    c.start = 2;
    c.end = 5;
    auto& shot = c.edit_shot();
    shot.visual = model::Visual{"clip", "video", object(R"({"pexelsId": 0, "sourceUrl": "", "thumbnailUrl": ""})")};
    shot.video_offset = 1.5;
    c.extra = object(R"({"speed": 2, "transitionIn": {"type": "blur", "duration": 1}, "group": "g"})");
    // The time is no number, so the layer keeps the cut's own start of 2. Lane 0 is wanted but
    // taken by o from 0 to 10, so it lands on lane 1.
    auto out = layers::cut_to_layer({clips::layer("o", 0, 0, 10)}, c, 0, "ov-lift", NAN, 20);
    ASSERT_TRUE(out);
    const Overlay& made = clips::by_id(out->first, "ov-lift");
    EXPECT_EQ(made.start, 2);
    EXPECT_EQ(made.end, 5);
    EXPECT_EQ(made.lane, 1u);
    EXPECT_EQ(made.video_offset, 1.5);
    EXPECT_EQ(made.visual, *c.shot().visual);
    // Speed still has a meaning on a layer. The transition and the group belong to the cut's old
    // place and are left behind.
    EXPECT_TRUE(made.extra.contains("speed"));
    EXPECT_FALSE(made.extra.contains("transitionIn"));
    EXPECT_FALSE(made.extra.contains("group"));

    model::Item gap_cut = c;
    // The gap flag alone rules out the lift, as this copy still has its visual.
    gap_cut.extra = object(R"({"gap": true})");
    EXPECT_FALSE(layers::cut_to_layer({}, gap_cut, 0, "x", 0, 20));
    EXPECT_FALSE(layers::cut_to_layer({}, c, 0, "x", 0, 2));  // longer than the track
    model::Item bare = c;
    bare.edit_shot().visual.reset();
    EXPECT_FALSE(layers::cut_to_layer({}, bare, 0, "x", 0, 20));
}

TEST(CutToLayer, ACutWhoseVisualHasNoThumbnailStillLifts) {
    // The main track accepts a visual without "thumbnailUrl" (or with a number there); a layer needs a text one.
    for (const char* visual :
         {R"({"pexelsId": 0, "sourceUrl": "a.mp4"})", R"({"pexelsId": 0, "sourceUrl": "a.mp4", "thumbnailUrl": 3})"}) {
        SCOPED_TRACE(visual);
        model::Item c;
        c.start = 4;
        c.end = 9;
        c.edit_shot().visual = model::Visual{"clip", "image", object(visual)};
        auto out = layers::cut_to_layer({clips::layer("t", 0, 0, 1)}, c, 1, "ov-lift", 6, 9);
        ASSERT_TRUE(out);
        const Overlay& made = clips::by_id(out->first, "ov-lift");
        EXPECT_EQ(made.start, 4) << "held within the limit less its length";
        EXPECT_EQ(made.lane, 1u);
        // Whether the key was absent or held the number 3, the layer ends up with the same text
        // value, and the other visual keys come through as they were.
        EXPECT_EQ(made.visual.extra.at("thumbnailUrl"), json::Value(""));
        EXPECT_EQ(made.visual.extra.at("sourceUrl"), json::Value("a.mp4"));
    }
}
