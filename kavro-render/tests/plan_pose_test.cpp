#include "kavro_core/anim_recipe.h"
#include "kavro_render/lab/library.h"
#include "kavro_render/plan/planner.h"
#include "kavro_render/plan/pose.h"
#include "plan_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kavro_render::plan {
namespace {

using test::cut;
using test::FakeMedia;
using test::overlay;
using test::visual;

using test::FRAME_H;
using test::FRAME_W;

std::pair<double, double> mapped(const Affine& m, double x, double y) {
    return {m[0] * x + m[2] * y + m[4], m[1] * x + m[3] * y + m[5]};
}

// A cut of 3 s at 30 fps entering with "Zoom in", pulsing, and leaving with a slide to the left.
TEST(PlanPose, AnAnimatedCutMovesAboutItsCentreFrameByFrame) {
    FakeMedia media;
    media.add("p", "/m/p.png", Pair{1920, 1080});
    test::Project p;
    p.duration = 3;
    p.items = {cut(0, 3, visual("p", "image"),
                   R"({"animation":{"in":{"type":"zoom-in","length":0.5},"out":{"type":"slide-left","length":0.5},)"
                   R"("loop":{"type":"pulse","speed":1}}})")};
    struct Case {
        std::int64_t frame;
        double opacity;
        double scale;  // of the pose matrix
        double centre_x;
    };
    const double e0 = 1 - std::pow(1 - 0.5 / 15, 3);
    const double left = 1 - std::pow(1 - 7.5 / 15, 3);
    const Case cases[] = {
        {0, e0, 0.6 + 0.4 * e0, 960},
        {45, 1, 1 + 0.06 * std::sin(8 * M_PI * (30.5 / 30) / 2), 960},
        // Halfway out the slide has left (1 − e) of the frame width behind; the pulse is at a zero there.
        {82, 1, 1, 960 - 1920 * (1 - left)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        const FramePlan plan = plan_frame(p.doc(), media, c.frame, FRAME_W, FRAME_H, 30);
        ASSERT_EQ(plan.layers.size(), 1u);
        const Layer& l = plan.layers.front();
        ASSERT_TRUE(l.pose);
        EXPECT_NEAR(l.opacity, c.opacity, 1e-9);
        EXPECT_NEAR(l.pose->m[0], c.scale, 1e-9);
        EXPECT_NEAR(l.pose->m[3], c.scale, 1e-9);
        EXPECT_NEAR(mapped(l.pose->m, 960, 540).first, c.centre_x, 1e-6);
        EXPECT_NEAR(mapped(l.pose->m, 960, 540).second, 540, 1e-6);
    }
    // A cut without an animation has no pose.
    p.items = {cut(0, 3, visual("p", "image"))};
    EXPECT_FALSE(plan_frame(p.doc(), media, 10, FRAME_W, FRAME_H, 30).layers.front().pose);
}

// An overlay's wipe is measured in its own box: the reveal maps the box's corners of the frame back to the box's.
TEST(PlanPose, AnOverlayRevealIsMeasuredInItsOwnBox) {
    FakeMedia media;
    media.add("sq", "/m/sq.png", Pair{1000, 1000});
    test::Project p;
    p.duration = 4;
    p.overlays = {overlay("sq", 0, 1, 3, visual("sq", "image"),
                          R"({"transform":{"scale":0.5,"x":0.25,"y":0,"rotation":90},)"
                          R"("animation":{"in":{"type":"wipe-right","length":1}}})")};
    const FramePlan plan = plan_frame(p.doc(), media, 45, FRAME_W, FRAME_H, 30);
    ASSERT_EQ(plan.layers.size(), 1u);
    const Layer& l = plan.layers.front();
    ASSERT_TRUE(l.pose && l.pose->reveal);
    const RevealDraw& r = *l.pose->reveal;
    EXPECT_EQ(r.from, RevealFrom::Left);
    EXPECT_NEAR(r.amount, kavro_core::animation::ease_in_out_cubic(15.5 / 30), 1e-12);
    EXPECT_EQ(r.rect, (rects::Rect{0, 0, 1080, 1080}));
    // The box's top-left corner lies, turned a quarter and halved, at the right of the frame's centre: its frame
    // point maps back to (0, 0) of the box.
    const auto [x, y] = mapped(r.to_space, 960 + 480 + 270, 540 - 270);
    EXPECT_NEAR(x, 0, 1e-6);
    EXPECT_NEAR(y, 0, 1e-6);
    // Frame 75 (2.5 s) is past the entrance: no pose, and the layer is unchanged.
    EXPECT_FALSE(plan_frame(p.doc(), media, 75, FRAME_W, FRAME_H, 30).layers.front().pose);
}

TEST(PlanPose, AnUnknownOrUnreadyAnimationDrawsTheClipUnanimated) {
    FakeMedia media;
    media.add("p", "/m/p.png", Pair{1920, 1080});
    test::Project p;
    p.duration = 3;
    for (const char* stored :
         {R"({"animation":{"in":{"type":"kv-not-installed","length":1}}})",
          R"({"animation":{"in":{"type":"no-such-move","length":1}}})", R"({"animation":"fade"})"}) {
        SCOPED_TRACE(stored);
        p.items = {cut(0, 3, visual("p", "image"), stored)};
        const FramePlan plan = plan_frame(p.doc(), media, 3, FRAME_W, FRAME_H, 30);
        ASSERT_EQ(plan.layers.size(), 1u);
        EXPECT_FALSE(plan.layers.front().pose);
        EXPECT_EQ(plan.layers.front().opacity, 1);
    }
}

// A library animation drawn from its recipe: it slides in from the left edge while the library holds its item, and
// the clip stays still when the item is gone.
TEST(PlanPose, ALibraryAnimationIsDrawnFromItsRecipe) {
    namespace recipes = kavro_core::anim_recipe;
    struct Installed {
        Installed() {
            const std::vector<recipes::KeptRecipe> items = {
                {"kv-glide", "Glide", "clip-move-slide",
                 json::parse(R"({"recipe":{"kind":"move","exit":"left","ease":"linear"}})").value()}};
            recipes::set_recipes(items, {});
        }
        ~Installed() {
            recipes::set_recipes({}, {});
            lab::set_library(nullptr);
        }
    } installed;
    FakeMedia media;
    media.add("p", "/m/p.png", Pair{1920, 1080});
    test::Project p;
    p.duration = 3;
    p.items = {cut(0, 3, visual("p", "image"), R"({"animation":{"in":{"type":"kv-glide","length":1}}})")};
    auto plan_at = [&](std::int64_t frame) { return plan_frame(p.doc(), media, frame, FRAME_W, FRAME_H, 30); };

    EXPECT_FALSE(plan_at(0).layers.front().pose) << "not drawn while the library does not hold the item";
    lab::LabLibrary held;
    held.clips.insert("kv-glide");
    lab::set_library(std::make_shared<const lab::LabLibrary>(held));
    for (const std::int64_t frame : {0, 15, 29}) {
        SCOPED_TRACE(frame);
        const FramePlan plan = plan_at(frame);
        ASSERT_EQ(plan.layers.size(), 1u);
        ASSERT_TRUE(plan.layers.front().pose);
        const double left_behind = 1 - (static_cast<double>(frame) + 0.5) / 30;
        EXPECT_NEAR(mapped(plan.layers.front().pose->m, 960, 540).first, 960 - 1920 * left_behind, 1e-6);
    }
    EXPECT_FALSE(plan_at(45).layers.front().pose) << "past the entrance";
}

}  // namespace
}  // namespace kavro_render::plan
