#pragma once
// The device's kit: the shader modules, sampler, layouts and built-in pipelines that every renderer on one device
// draws with and none changes. The first renderer on a device makes it (others asking meanwhile wait) and the device
// keeps it until it goes itself: on the software device a pipeline costs about a tenth of a second of processor time,
// and each view (the player, every export, the previews) used to build all of them again.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "gpu/vk.h"

namespace kavro_render::gpu {

/// A pipeline with its layout and the layout of its one descriptor set.
struct Pipe {
    vk::UniqueDescriptorSetLayout set_layout;
    vk::UniquePipelineLayout layout;
    vk::UniquePipeline pipeline;
};

// `KeepAlpha` writes the colour times the alpha already in the target and keeps that alpha: a pass whose result
// keeps its target's alpha needs no copy of the target to read it from.
enum class Blending { None, Over, Add, KeepAlpha };

/// What the renderers of one device share. Immutable once made, apart from the look pass's variants, which are made
/// when first asked for (by any thread) and kept. The handles may be used by several threads at once; they are
/// destroyed only with the device's `Gpu::Impl`, before its device.
struct Kit {
    vk::UniqueShaderModule full_triangle;
    vk::UniqueSampler sampler;
    Pipe layer;
    vk::UniquePipeline blend_pipe;
    vk::UniquePipeline add_pipe;
    // The layer shader without corner pin, wipe, mask, stroke and shadow: most layers need none of them, and the
    // software device runs the full shader several times slower.
    vk::UniquePipeline plain_pipe;
    // The layer shader for pictures shown texel for pixel: one fetch per pixel inside the scissor.
    vk::UniquePipeline copy_pipe;
    vk::UniquePipeline copy_add_pipe;
    Pipe blur;
    Pipe mip;
    // Pictures handed over as 4:2:0 planes, made into RGBA (gpu/planes.cpp).
    Pipe planes;
    // The look pass: the layouts its variants share (no pipeline of its own).
    Pipe adjust;
    // Transitions: the put pass, and the layout and vertex stages library programs are built on.
    Pipe put;
    vk::UniquePipeline put_placed;
    vk::UniqueDescriptorSetLayout lab_layout;
    vk::UniquePipelineLayout lab_pipeline_layout;
    vk::UniqueShaderModule lab_vs;
    vk::UniqueShaderModule lab_vs_flipped;
    // The pass that lays a whole-frame effect's picture over the frame.
    Pipe masked;

    /// The look pass's pipeline with only the given steps (bits in the look pass's order), made on first use and
    /// kept. Two threads asking for the same variant get the one pipeline, made once; a variant that cannot be
    /// made is thrown on and tried again by the next caller.
    [[nodiscard]] vk::Pipeline adjust_variant(const Gpu::Impl& g, std::uint32_t steps) const;

  private:
    struct Variant {
        std::mutex making;
        vk::UniquePipeline pipeline;
    };
    mutable std::mutex variants_lock_;
    mutable std::map<std::uint32_t, std::shared_ptr<Variant>> variants_;
};

/// The kit of a device, made on the first call; concurrent first callers wait for it. A kit that cannot be made
/// (a shader or pipeline the device refuses, a lost device) is thrown on, and the next call tries again.
[[nodiscard]] const Kit& kit_of(const Gpu::Impl& g);

/// Builds the look pass's shared layouts (and checks that its shader with every step compiles).
void make_look_kit(Kit& k, const Gpu::Impl& g);
/// Builds the put pass and the library programs' shared layout and vertex stages.
void make_mix_kit(Kit& k, const Gpu::Impl& g);
/// Builds the pass that lays a whole-frame effect over the frame.
void make_fx_kit(Kit& k, const Gpu::Impl& g);
/// Builds the pass that makes 4:2:0 planes into RGBA.
void make_planes_kit(Kit& k, const Gpu::Impl& g);

}  // namespace kavro_render::gpu
