// A lost device: made anew once per frame, every renderer moving to the new one; a second loss in the same frame
// is one sentence, and the next frame draws again.

#include "gpu/plans.h"

namespace kavro_render::gpu {
namespace {

using testing::at;
using testing::flat;
using testing::layer_at;
using testing::near;
using testing::Pictures;
using testing::still;

// Losses still pending when a test ends must not reach the next one.
struct NoLossesLeft {
    ~NoLossesLeft() { lose_next_submits(0); }
};

// Half-transparent red over a blue ground: right only when the picture was uploaded and blended on the device
// that drew the frame.
struct RedOverBlue {
    Pictures pics;
    plan::FramePlan plan = testing::blank_plan(8, 8, plan::GroundColor{0, 0, 255});
    RedOverBlue() {
        pics.by_key["red.png"] = flat(1, 2, 2, {255, 0, 0, 128});
        plan.layers.push_back(layer_at(still("red.png"), 2, 2, 4, 4, 2, 2));
    }
    // Checks a rendered frame: the layer inside, the ground outside.
    static void expect_right(const tl::expected<Frame, RenderError>& frame) {
        ASSERT_TRUE(frame.has_value()) << frame.error().message;
        ASSERT_EQ(frame->rgba.size(), 8u * 8 * 4);
        EXPECT_TRUE(near(at(frame->rgba, 8, 4, 4), {128, 0, 127, 255}, 2));
        EXPECT_TRUE(near(at(frame->rgba, 8, 0, 0), {0, 0, 255, 255}, 0));
    }
};

std::shared_ptr<const Gpu> private_device() {
    auto gpu = Gpu::headless();
    return gpu ? *gpu : nullptr;
}

TEST(LostDevice, OneLossIsRecoveredOnANewDeviceAndTheFrameIsRight) {
    NoLossesLeft guard;
    auto gpu = private_device();
    if (!gpu) GTEST_SKIP() << "no Vulkan device on this machine";
    Renderer r(gpu);
    RedOverBlue scene;
    RedOverBlue::expect_right(r.render(scene.plan, scene.pics.provider()));

    ::testing::internal::CaptureStderr();
    lose_next_submits(1);
    auto lost_frame = r.render(scene.plan, scene.pics.provider());
    const auto said = ::testing::internal::GetCapturedStderr();
    RedOverBlue::expect_right(lost_frame);
    EXPECT_TRUE(gpu->lost());
    EXPECT_NE(r.gpu(), gpu) << "the renderer moved to a new device";
    EXPECT_FALSE(r.gpu()->lost());
    EXPECT_NE(said.find("Kavro: a GPU error"), std::string::npos) << said;
    // The picture kept on the lost device is gone: it is asked for again and uploaded on the new one.
    EXPECT_EQ(scene.pics.asked["red.png"], 3);

    // The frame after is drawn as usual.
    RedOverBlue::expect_right(r.render(scene.plan, scene.pics.provider()));
}

TEST(LostDevice, ASecondLossInTheSameFrameIsOneSentenceAndTheNextFrameDrawsAgain) {
    NoLossesLeft guard;
    auto gpu = private_device();
    if (!gpu) GTEST_SKIP() << "no Vulkan device on this machine";
    Renderer r(gpu);
    RedOverBlue scene;
    // The second loss falls while the renderer builds itself again on the new device.
    ::testing::internal::CaptureStderr();
    lose_next_submits(2);
    auto frame = r.render(scene.plan, scene.pics.provider());
    (void)::testing::internal::GetCapturedStderr();
    ASSERT_FALSE(frame.has_value());
    EXPECT_EQ(frame.error().message, DEVICE_LOST_TWICE);

    RedOverBlue::expect_right(r.render(scene.plan, scene.pics.provider()));
}

TEST(LostDevice, TheSharedDeviceIsMadeAgainOnceAndEveryRendererMovesToIt) {
    NoLossesLeft guard;
    auto first = Gpu::shared();
    if (!first) GTEST_SKIP() << first.error().message;
    Renderer a(*first), b(*first);
    RedOverBlue scene;
    ::testing::internal::CaptureStderr();
    lose_next_submits(1);
    RedOverBlue::expect_right(a.render(scene.plan, scene.pics.provider()));
    (void)::testing::internal::GetCapturedStderr();

    auto now = Gpu::shared();
    ASSERT_TRUE(now.has_value());
    EXPECT_NE(now->get(), first->get()) << "the shared cell holds the new device";
    EXPECT_EQ(a.gpu(), *now);
    // Asking again for the lost device gives the same new one: it is made once.
    auto again = Gpu::renew(*first);
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->get(), now->get());

    // The other renderer had no loss of its own; it moves to the new device at its next frame.
    RedOverBlue::expect_right(b.render(scene.plan, scene.pics.provider()));
    EXPECT_EQ(b.gpu(), *now);
}

TEST(LostDevice, ARendererWhoseDeviceIsLostWhileItIsBuiltIsMadeOnANewOne) {
    NoLossesLeft guard;
    struct Case {
        int losses;
        bool made;
    };
    for (const auto& c : {Case{1, true}, Case{2, false}}) {
        SCOPED_TRACE(c.losses);
        auto gpu = private_device();
        if (!gpu) GTEST_SKIP() << "no Vulkan device on this machine";
        ::testing::internal::CaptureStderr();
        lose_next_submits(c.losses);
        auto r = Renderer::make(gpu);
        (void)::testing::internal::GetCapturedStderr();
        lose_next_submits(0);
        ASSERT_EQ(r.has_value(), c.made);
        if (!c.made) {
            EXPECT_EQ(r.error().message, DEVICE_LOST_TWICE);
            continue;
        }
        EXPECT_NE((*r)->gpu(), gpu);
        RedOverBlue scene;
        RedOverBlue::expect_right((*r)->render(scene.plan, scene.pics.provider()));
    }
}

}  // namespace
}  // namespace kavro_render::gpu
