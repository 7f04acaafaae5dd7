/*
 * Checks how a clip's stored animation is read, changed, written back and turned into a pose for a
 * frame. Stored JSON goes through animation_of, which repairs or drops parts; with_part and
 * with_loop then keep a combo from sharing a clip with other parts. animation_pose combines the
 * parts running on a frame. ClipAnimation is filled by position throughout, in the order entrance,
 * exit, combo, loop.
 */
#include "kavro_core/animation.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace kavro_core;
using namespace kavro_core::animation;

namespace {

json::Value parsed(std::string_view text) { return json::parse(text).value(); }

std::optional<ClipAnimation> read(std::string_view text) {
    const json::Value v = parsed(text);
    return animation_of(&v);
}

}  // namespace

TEST(ClipAnimationRead, StoredFormsAndTheirLimits) {
    struct Case {
        const char* what;
        const char* stored;
        std::optional<ClipAnimation> want;
    };
    // Numbers out of range move to the nearest limit, lengths to 0.1 or 60 and a high speed to 4,
    // and 1.234 is rounded to 1.23. A wrong type, or an id the side does not have, drops the part.
    // An animation left with no part reads as nullopt, not as an empty ClipAnimation.
    const std::vector<Case> cases = {
        {"a short entrance takes the shortest length", R"({"in":{"type":"fade","length":0.05}})",
         ClipAnimation{AnimPart{"fade", 0.1}, {}, {}, {}}},
        {"a long entrance takes the longest", R"({"in":{"type":"fade","length":75}})",
         ClipAnimation{AnimPart{"fade", 60}, {}, {}, {}}},
        {"a length given as text drops the part", R"({"in":{"type":"fade","length":"1"}})", std::nullopt},
        {"a combo stands alone", R"({"combo":{"type":"zoom-slow","length":4},"in":{"type":"fade","length":1}})",
         ClipAnimation{{}, {}, AnimPart{"zoom-slow", 4}, {}}},
        {"an entrance is no combo", R"({"combo":{"type":"fade","length":1}})", std::nullopt},
        {"a whole-clip id that is no loop", R"({"loop":{"type":"pan-left","speed":1}})", std::nullopt},
        {"a fast loop takes the top speed", R"({"loop":{"type":"pulse","speed":10}})",
         ClipAnimation{{}, {}, {}, LoopPart{"pulse", 4}}},
        {"a loop without speed is dropped", R"({"loop":{"type":"pulse"}})", std::nullopt},
        {"an entrance id on the exit side", R"({"out":{"type":"rock-in","length":1.234}})",
         ClipAnimation{{}, AnimPart{"rock-in", 1.23}, {}, {}}},
        {"a whole-clip id on the exit side", R"({"out":{"type":"rock","length":1}})", std::nullopt},
        {"a library id is kept", R"({"in":{"type":"kv-spin-2","length":1}})",
         ClipAnimation{AnimPart{"kv-spin-2", 1}, {}, {}, {}}},
        {"a library id with an upper-case letter", R"({"in":{"type":"kv-Spin","length":1}})", std::nullopt},
        {"not an object", R"([1,2])", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(read(c.stored), c.want);
    }
    EXPECT_EQ(animation_of(nullptr), std::nullopt);
}

TEST(ClipAnimationRead, WrittenBackInKeyOrder) {
    // The stored keys run loop, out, in, so the order expected below has to come from the writer.
    const auto a = read(R"({"loop":{"type":"pulse","speed":1.5},"out":{"type":"fade","length":1},)"
                        R"("in":{"type":"zoom-in","length":0.5}})");
    ASSERT_TRUE(a);
    EXPECT_EQ(json::to_text(animation_value(*a)),
              R"({"in":{"type":"zoom-in","length":0.5},"out":{"type":"fade","length":1},)"
              R"("loop":{"type":"pulse","speed":1.5}})");
    const auto combo = read(R"({"combo":{"type":"zoom-slow","length":4},"in":{"type":"fade","length":1}})");
    EXPECT_EQ(json::to_text(animation_value(*combo)), R"({"combo":{"type":"zoom-slow","length":4}})");
}

TEST(ClipAnimationChange, SidesReplaceEachOtherAsStored) {
    const ClipAnimation full{AnimPart{"fade", 1}, AnimPart{"fade", 1}, {}, LoopPart{"pulse", 1}};
    const ClipAnimation combo{{}, {}, AnimPart{"zoom-slow", 4}, {}};
    EXPECT_EQ(with_part(combo, AnimSide::In, AnimPart{"pop", 0.5}), (ClipAnimation{AnimPart{"pop", 0.5}, {}, {}, {}}));
    // A combo clears entrance, exit and loop at once, just as the entrance set above cleared the
    // combo.
    EXPECT_EQ(with_part(full, AnimSide::Combo, AnimPart{"pan-left", 2}),
              (ClipAnimation{{}, {}, AnimPart{"pan-left", 2}, {}}));
    // Taking away the last part gives nullopt, so an animation without parts has a single form.
    EXPECT_EQ(with_part(ClipAnimation{{}, AnimPart{"fade", 1}, {}, {}}, AnimSide::Out, std::nullopt), std::nullopt);
    // The id rock belongs to whole clips, so the entrance side refuses it and nothing is left.
    EXPECT_EQ(with_part(std::nullopt, AnimSide::In, AnimPart{"rock", 1}), std::nullopt);
    EXPECT_EQ(with_loop(combo, LoopPart{"float", 9}), (ClipAnimation{{}, {}, {}, LoopPart{"float", 4}}));
}

TEST(AnimationCatalogue, SidesAndCategories) {
    // The 42 entrance ids and 25 combo ids add up to 67. An id may be on two lists, as pulse is on
    // combo and loop, so the 18 loops do not raise the total.
    EXPECT_EQ(builtin_entries().size(), 67u);
    EXPECT_EQ(side_list(AnimSide::In).size(), 42u);
    EXPECT_EQ(side_list(AnimSide::Combo).size(), 25u);
    EXPECT_EQ(side_list(AnimSide::Loop).size(), 18u);
    EXPECT_TRUE(is_anim_id("pan-left", AnimSide::Combo));
    EXPECT_FALSE(is_anim_id("pan-left", AnimSide::Loop));
    EXPECT_TRUE(is_anim_id("pulse", AnimSide::Combo));
    EXPECT_TRUE(is_anim_id("pulse", AnimSide::Loop));
    EXPECT_TRUE(is_anim_id("rock-in", AnimSide::Out));
    EXPECT_FALSE(is_anim_id("rock-in", AnimSide::Combo));
    EXPECT_EQ(category_of("nothing-like-it"), "basic");
    EXPECT_EQ(category_of("circle"), "mask");
}

// A 3 s clip at 30 frames per second with a half-second fade in, a half-second "Zoom out" exit and a pulse loop:
// the expected values are the curves worked out by hand at each frame's middle.
TEST(AnimationPose, EntranceLoopAndExitAtSampleFrames) {
    // At 30 frames per second the entrance covers frames 0 to 14 and the exit 75 to 89; the loop
    // starts at 15.
    const ClipAnimation a{AnimPart{"fade", 0.5}, AnimPart{"zoom-out", 0.5}, {}, LoopPart{"pulse", 1}};
    struct Case {
        double frame;
        double alpha;
        double scale;
    };
    // The fade is 1 minus the cube of what is left. Frame 0 is 0.5/15 done, so alpha is 1 -
    // (29/30)^3 = 0.0967; frame 7 is half done and gives 0.875. The exit mirrors this. The pulse
    // is a sine of height 0.06 with two beats a second: frame 45 stands at 12 degrees, giving
    // 1.01247. Frame 15 has the same angle but a twelfth of the height, as the loop comes in
    // gradually. At frame 82 the sine is zero, so 0.95 is the exit's own scale.
    const std::vector<Case> cases = {
        {0, 0.096703704, 1},
        {7, 0.875, 1},
        {14, 0.999962963, 1},
        {15, 1, 1.001039558},
        {21, 1, 1.024404199},
        {45, 1, 1.012474701},
        {75, 0.999962963, 1.012459702},
        {82, 0.875, 0.95},
        {89, 0.096703704, 0.630714121},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        const auto p = animation_pose(a, 0, 90, PoseBox{}, nullptr, c.frame, 30);
        ASSERT_TRUE(p);
        EXPECT_NEAR(p->alpha, c.alpha, 1e-8);
        EXPECT_NEAR(p->scale, c.scale, 1e-8);
        EXPECT_EQ(p->dx, 0);
        EXPECT_EQ(p->reveal, std::nullopt);
    }
    // The clip covers frames 0 to 89; its end frame is already outside.
    EXPECT_EQ(animation_pose(a, 0, 90, PoseBox{}, nullptr, 90, 30), std::nullopt);
    EXPECT_EQ(animation_pose(a, 0, 90, PoseBox{}, nullptr, -1, 30), std::nullopt);
}

TEST(AnimationPose, FramesOfThePartsOnTheClip) {
    // Entrance and exit of 1 s each on a 30-frame clip shrink to 15 frames each.
    const ClipAnimation both{AnimPart{"fade", 1}, AnimPart{"fade", 1}, {}, {}};
    EXPECT_EQ(in_out_frames(both, 30, 30), (std::pair<std::int64_t, std::int64_t>{15, 15}));
    // An entrance shorter than a frame still takes one.
    EXPECT_EQ(in_out_frames(ClipAnimation{AnimPart{"fade", 0.1}, {}, {}, {}}, 30, 5).first, 1);
    // A fade in of 10 frames: its first frame is a little past nothing, frame 10 has no pose.
    const ClipAnimation fade{AnimPart{"fade", 1}, {}, {}, {}};
    EXPECT_NEAR(animation_pose(fade, 0, 100, {}, nullptr, 0, 10)->alpha, 1 - 0.95 * 0.95 * 0.95, 1e-12);
    EXPECT_EQ(animation_pose(fade, 0, 100, {}, nullptr, 10, 10), std::nullopt);
    // A combo shorter than the clip stops after its length.
    const ClipAnimation combo{{}, {}, AnimPart{"zoom-slow", 4}, {}};
    EXPECT_TRUE(animation_pose(combo, 0, 300, {}, nullptr, 119, 30));
    EXPECT_EQ(animation_pose(combo, 0, 300, {}, nullptr, 120, 30), std::nullopt);
    // A part the caller refuses adds nothing.
    const Ready refuse = [](std::string_view) { return false; };
    // The same fade had a pose at frame 0 with a null Ready, so a null one refuses nothing.
    EXPECT_EQ(animation_pose(fade, 0, 100, {}, refuse, 0, 10), std::nullopt);
    // The loop waits for the entrance to end; a wipe exit keeps its reveal under the loop, which multiplies in its
    // scale.
    const ClipAnimation wiped{AnimPart{"fade", 1}, AnimPart{"wipe-right", 1}, {}, LoopPart{"pulse", 1}};
    EXPECT_EQ(animation_pose(wiped, 0, 300, {}, nullptr, 20, 30)->scale, 1);
    // Frame 290 lies in the exit, frames 270 to 299, and away from a zero of the pulse, where the
    // scale would be 1 even with the loop running.
    const auto p = animation_pose(wiped, 0, 300, {}, nullptr, 290, 30);
    ASSERT_TRUE(p && p->reveal);
    EXPECT_EQ(p->reveal->first, RevealFrom::Left);
    EXPECT_NE(p->scale, 1);
}

TEST(AnimationPose, SingleIdsAndBlending) {
    EXPECT_EQ(pose("fade", {}, 1), ClipPose{});
    const auto pan = pose("pan-left", {}, 1);
    ASSERT_TRUE(pan);
    EXPECT_NEAR(pan->dx, -0.04, 1e-12);
    EXPECT_EQ(pan->scale, 1.12);
    // Reading keeps an id of this form, but without a known curve it yields no pose.
    EXPECT_EQ(pose("kv-unknown", {}, 0.5), std::nullopt);
    // Slides start just past the box's edge.
    EXPECT_NEAR(pose("slide-left", PoseBox{0.25, 0, 0.75, 1}, 0)->dx, -0.75, 1e-12);
    ClipPose wipe;
    wipe.scale = 2;
    wipe.reveal = std::pair{RevealFrom::Top, 0.5};
    // Weight 0 has to drop the reveal as well as the scale. Halfway, the scale is 1 + (2 - 1) *
    // 0.5 = 1.5.
    EXPECT_EQ(weighted(wipe, 0), ClipPose{});
    EXPECT_EQ(weighted(wipe, 1), wipe);
    EXPECT_EQ(weighted(wipe, 0.5).scale, 1.5);
}
