// The pipelines every renderer on a device shares: renderers made and drawing on several threads at once draw what
// one alone draws, and a device keeps them for renderers made after the first ones went and after its own holder
// let it go.

#include <thread>

#include "gpu/plans.h"
#include "kavro_render/colour/adjust.h"

namespace kavro_render::gpu {
namespace {

using testing::at;
using testing::flat;
using testing::layer_at;
using testing::near;
using testing::Pictures;
using testing::still;

// Saturation −1: each colour becomes its luma.
plan::LayerLook no_colour() {
    plan::LayerLook look;
    look.params[*colour::adjust::index("saturation")] = -1;
    return look;
}

// Half-transparent red over a blue ground with the whole frame made grey (saturation −1, a look variant made when
// first drawn) and a frame of the layer alone: right only when the layer, blend, look and read-back pipelines all
// drew.
struct GreyedScene {
    Pictures pics;
    plan::FramePlan plain = testing::blank_plan(8, 8, plan::GroundColor{0, 0, 255});
    plan::FramePlan grey;
    GreyedScene() {
        pics.by_key["red.png"] = flat(1, 2, 2, {255, 0, 0, 128});
        plain.layers.push_back(layer_at(still("red.png"), 2, 2, 4, 4, 2, 2));
        grey = plain;
        grey.all_looks = {no_colour()};
    }
    // Draws both frames and checks them; the failures are counted in `wrong`.
    void draw_and_check(Renderer& r, int& wrong) {
        auto plain_frame = r.render(plain, pics.provider());
        auto grey_frame = r.render(grey, pics.provider());
        if (!plain_frame || !grey_frame) {
            ++wrong;
            return;
        }
        // Red at half over blue: (128, 0, 127); its luma 0.2126 × 128 + 0.0722 × 127 ≈ 36.4.
        if (!near(at(plain_frame->rgba, 8, 4, 4), {128, 0, 127, 255}, 2)) ++wrong;
        if (!near(at(plain_frame->rgba, 8, 0, 0), {0, 0, 255, 255}, 0)) ++wrong;
        if (!near(at(grey_frame->rgba, 8, 4, 4), {36.4, 36.4, 36.4, 255}, 2)) ++wrong;
        if (!near(at(grey_frame->rgba, 8, 0, 0), {18.4, 18.4, 18.4, 255}, 2)) ++wrong;
    }
};

// A device of the test's own, so that its first renderers are the ones that make its pipelines.
std::shared_ptr<const Gpu> own_device() {
    auto gpu = Gpu::headless();
    return gpu ? *gpu : nullptr;
}

TEST(SharedPipelines, RenderersMadeOnSeveralThreadsAtOnceDrawWhatOneAloneDraws) {
    auto gpu = own_device();
    if (!gpu) GTEST_SKIP() << "no Vulkan device on this machine";
    constexpr int THREADS = 4;
    // Each thread makes its renderer and draws as soon as all are started, so that they ask the new device for
    // its pipelines and for the same look variant at about the same time.
    std::array<int, THREADS> wrong{};
    std::array<std::string, THREADS> errors;
    {
        std::vector<std::jthread> threads;
        for (int i = 0; i < THREADS; ++i) {
            threads.emplace_back([&, i] {
                auto made = Renderer::make(gpu);
                if (!made) {
                    errors[i] = made.error().message;
                    return;
                }
                GreyedScene scene;
                for (int frame = 0; frame < 3; ++frame) scene.draw_and_check(**made, wrong[i]);
            });
        }
    }
    for (int i = 0; i < THREADS; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(errors[i], "");
        EXPECT_EQ(wrong[i], 0);
    }
}

TEST(SharedPipelines, TheDeviceKeepsThemForLaterRenderersAndARendererKeepsTheDevice) {
    auto gpu = own_device();
    if (!gpu) GTEST_SKIP() << "no Vulkan device on this machine";
    GreyedScene scene;
    int wrong = 0;
    {
        Renderer first(gpu);
        scene.draw_and_check(first, wrong);
    }
    // Made after the first renderer went: the device's pipelines are still there.
    auto later = Renderer::make(gpu);
    ASSERT_TRUE(later.has_value()) << later.error().message;
    // The renderer alone keeps the device and its pipelines now; they go with it, in order.
    const std::weak_ptr<const Gpu> device = gpu;
    gpu.reset();
    scene.draw_and_check(**later, wrong);
    EXPECT_EQ(wrong, 0);
    EXPECT_FALSE(device.expired());
    later->reset();
    EXPECT_TRUE(device.expired());
}

}  // namespace
}  // namespace kavro_render::gpu
