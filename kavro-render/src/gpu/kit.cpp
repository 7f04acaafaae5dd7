// The device's kit: made once per device by its first renderer, destroyed with the device.

#include "gpu/kit.h"

#include <fmt/format.h>

#include "gpu/parts.h"
#include "gpu/shaders.h"

namespace kavro_render::gpu {
namespace {

std::unique_ptr<Kit> make_kit(const Gpu::Impl& g) {
    auto k = std::make_unique<Kit>();
    using T = vk::DescriptorType;
    k->full_triangle = module(g, shaders::FULL_TRIANGLE, vkx::Stage::Vertex);
    auto layer_fs = module(g, fmt::format("#version 450\n{}", shaders::LAYER), vkx::Stage::Fragment);
    auto blend_fs = module(g, fmt::format("#version 450\n#define BLEND 1\n{}", shaders::LAYER), vkx::Stage::Fragment);
    k->layer =
        pipe(g, *k->full_triangle, *layer_fs,
             {T::eUniformBuffer, T::eSampledImage, T::eSampler, T::eSampledImage, T::eSampledImage}, Blending::Over);
    k->blend_pipe = pipeline(g, *k->layer.layout, *k->full_triangle, *blend_fs, Blending::None);
    k->add_pipe = pipeline(g, *k->layer.layout, *k->full_triangle, *layer_fs, Blending::Add);
    auto plain_fs = module(g, fmt::format("#version 450\n#define PLAIN 1\n{}", shaders::LAYER), vkx::Stage::Fragment);
    k->plain_pipe = pipeline(g, *k->layer.layout, *k->full_triangle, *plain_fs, Blending::Over);
    auto copy_fs = module(g, fmt::format("#version 450\n#define COPY 1\n{}", shaders::LAYER), vkx::Stage::Fragment);
    k->copy_pipe = pipeline(g, *k->layer.layout, *k->full_triangle, *copy_fs, Blending::Over);
    k->copy_add_pipe = pipeline(g, *k->layer.layout, *k->full_triangle, *copy_fs, Blending::Add);
    auto blur_fs = module(g, shaders::BLUR, vkx::Stage::Fragment);
    k->blur = pipe(g, *k->full_triangle, *blur_fs, {T::eUniformBuffer, T::eSampledImage, T::eSampler}, Blending::None);
    auto mip_fs = module(g, shaders::MIP, vkx::Stage::Fragment);
    k->mip = pipe(g, *k->full_triangle, *mip_fs, {T::eSampledImage, T::eSampler}, Blending::None);
    k->sampler =
        g.device->createSamplerUnique(vk::SamplerCreateInfo{.magFilter = vk::Filter::eLinear,
                                                            .minFilter = vk::Filter::eLinear,
                                                            .mipmapMode = vk::SamplerMipmapMode::eLinear,
                                                            .addressModeU = vk::SamplerAddressMode::eClampToEdge,
                                                            .addressModeV = vk::SamplerAddressMode::eClampToEdge,
                                                            .addressModeW = vk::SamplerAddressMode::eClampToEdge,
                                                            .anisotropyEnable = VK_FALSE,
                                                            .maxAnisotropy = 1,
                                                            .minLod = 0,
                                                            .maxLod = 32});
    make_look_kit(*k, g);
    make_mix_kit(*k, g);
    make_fx_kit(*k, g);
    make_planes_kit(*k, g);
    return k;
}

}  // namespace

// Defined here, where the kit is a complete type, so that the device's kit is destroyed (before its device) by the
// one destructor that knows it.
Gpu::Impl::Impl() = default;
Gpu::Impl::~Impl() = default;

const Kit& kit_of(const Gpu::Impl& g) {
    // Held while the kit is made: a second renderer on the device waits for the first one's kit instead of making
    // its own. A failure leaves no kit, so the next renderer tries again.
    std::lock_guard hold(g.kit_lock);
    if (!g.kit) g.kit = make_kit(g);
    return *g.kit;
}

}  // namespace kavro_render::gpu
