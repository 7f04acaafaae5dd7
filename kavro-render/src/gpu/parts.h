#pragma once
// What a renderer holds: the device's kit, placeholders, caches, scratch targets and the reusable frame encoders.
// Shared by the renderer's pass sources.

#include <chrono>
#include <functional>
#include <list>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <tuple>

#include "gpu/kit.h"
#include "gpu/vk.h"
#include "kavro_qm/effects/canvas.h"
#include "kavro_qm/effects/past.h"
#include "kavro_render/gpu/renderer.h"
#include "kavro_render/lab/glsl.h"

namespace kavro_render::gpu {

struct Encoder::Impl {
    const Gpu::Impl* gpu = nullptr;
    vk::UniqueCommandBuffer cmd;
    vk::UniqueFence fence;
    std::vector<vk::UniqueDescriptorPool> pools;
    std::size_t pool = 0;
    vkx::Arena uniforms;
    vkx::Arena staging;
    // Everything the recorded commands refer to stays alive until they have run.
    std::vector<std::shared_ptr<const void>> keep;
    std::vector<vk::UniqueImageView> views;
    bool recording = false;
    // Tells this frame from earlier ones: a host image written during this frame is not written again.
    std::uint64_t serial = 0;

    Impl(const Gpu::Impl& g, vk::CommandPool command_pool);
    void start();
    /// A descriptor set on the layout from this frame's pools.
    [[nodiscard]] vk::DescriptorSet set(vk::DescriptorSetLayout layout);
    /// Uniform bytes for one pass.
    [[nodiscard]] vk::DescriptorBufferInfo uniform(const void* data, std::size_t size);
    /// Moves a fresh image into the general layout (once), where it stays.
    void prepare(vkx::Image& image);
    /// A view of one level, kept until the frame has run.
    [[nodiscard]] vk::ImageView level(vkx::Image& image, std::uint32_t level);
};

/// One full-target pass: the target level, how it starts, and what it draws with.
struct Pass {
    vk::Pipeline pipeline;
    vk::PipelineLayout layout;
    vk::DescriptorSet set;
    std::optional<Colour> clear;
    /// The pixels the pass may change (all of the target when absent); a clear still covers the whole target.
    std::optional<vk::Rect2D> region = std::nullopt;
};

struct Renderer::Parts {
    std::shared_ptr<const Gpu> gpu;
    const Gpu::Impl& g;
    // The device's modules, sampler, layouts and pipelines, shared with every renderer on it (gpu/kit.h); `gpu`
    // keeps the device, and so the kit, alive while this renderer lives.
    const Kit& kit;
    vk::UniqueCommandPool command_pool;
    // The images of the last size of pictures handed over as 4:2:0 planes (gpu/planes.cpp).
    std::optional<std::array<std::shared_ptr<vkx::Image>, 3>> plane_images;
    Tex no_mask;
    Tex dummy;
    std::map<std::array<std::uint8_t, 4>, Tex> solids;
    std::mutex masks_lock;
    std::list<std::pair<std::string, Tex>> masks;  // least recently used first, at most 6
    std::uint64_t mask_bitmaps_made = 0;
    Timings timings;
    std::uint64_t renders = 0;
    std::vector<std::unique_ptr<Encoder::Impl>> free_encoders;
    vkx::Buffer readback;
    // Scratch pair of the fit background, re-made when its size changes.
    std::optional<std::pair<Target, Target>> blur_targets;
    std::array<std::uint32_t, 2> blur_size{};
    // Scratch pairs of layer painting: pose blur and shadows, and motion-blur samples.
    std::optional<std::pair<Target, Target>> pose_targets;
    std::array<std::uint32_t, 2> pose_size{};
    std::optional<std::pair<Target, Target>> sample_targets;
    std::array<std::uint32_t, 2> sample_size{};
    // Scratch pairs of a reduced blur, one for each halving, re-made when their sizes change.
    std::vector<std::pair<std::array<std::uint32_t, 2>, std::pair<Target, Target>>> halved_targets;
    bool failed_init = false;

    // The look pass (its pipelines are the kit's): neutral tables and the caches of box pairs, LUT and curve
    // textures.
    Tex no_lut3;
    Tex no_lut1;
    std::list<std::pair<Target, Target>> box_pairs;         // oldest first, at most 4
    std::list<std::tuple<std::string, Tex, Tex>> luts;      // least recently used first, at most 6
    std::list<std::pair<std::uint64_t, Tex>> curve_tables;  // least recently used first, at most 6

    // Transitions: library programs by key (an empty entry is a program that failed).
    struct LabPipe {
        kavro_render::lab::glsl::LabShader shader;
        vk::UniqueShaderModule module;
        vk::UniquePipeline pipeline;
        // For sides of the output's size, where the program reads them at the pixel's place: fetches.
        vk::UniquePipeline in_place;
    };
    std::map<std::string, std::shared_ptr<LabPipe>> lab_pipes;
    std::set<std::string> lab_failed;

    // Rendering plans: the frame and its backdrop copy (re-made when the frame size changes), the pictures by
    // source key with the render count at which each source was last in a plan, and the transition sides.
    std::optional<std::pair<Target, Target>> frame_targets;
    // The ground of a frame and the placed pictures that lead its layers (a recording's backdrop and device frame),
    // drawn once under `ground_key` while they stay the same; `ground_seen` is the last frame's key, so that only
    // a ground two frames running share is kept.
    std::optional<Target> ground_target;
    std::string ground_key;
    std::string ground_seen;
    std::map<std::string, Tex> textures;
    std::map<std::string, std::uint64_t> last_used;
    std::optional<std::array<Target, 4>> sides;  // "side-a", "side-b", "side-t1", "side-t2"

    // Whole-frame effects: "fx-src", "fx-scratch" and "fx-tmp" at the frame size.
    std::optional<std::array<Target, 3>> fx_targets;
    // Engine effects: their pipelines by program name, data textures and target pool (gpu/qm.cpp).
    std::shared_ptr<struct QmState> qm_state;
    std::set<std::string> qm_failed;  // engine effects left out after a program of theirs could not be drawn
    // Temporal engine effects: past plans by draw identity (oldest first, at most 16) and the kept input frames of
    // each effect clip being drawn (at most 8 clips).
    std::list<std::pair<std::string, std::shared_ptr<const kavro_qm::effects::past::PastPlan>>> qm_plans;
    std::map<std::string, kavro_qm::effects::past::Kept<Tex>> qm_kept;
    // The host's maker of the canvases engine overlays are painted on; kept when the device is made anew.
    kavro_qm::effects::CanvasMaker canvas_maker;

    explicit Parts(std::shared_ptr<const Gpu> shared);
};

/// A descriptor set layout of the given bindings (0, 1, …), all seen by the fragment stage.
[[nodiscard]] vk::UniqueDescriptorSetLayout set_layout(const Gpu::Impl& g, std::initializer_list<vk::DescriptorType>);
/// The layout of a pass's pipeline: its one set, and the push constant that says where its parameter block is read
/// (detail/parameter_block.h), which `run_pass` sets.
[[nodiscard]] vk::UniquePipelineLayout pipeline_layout(const Gpu::Impl& g, vk::DescriptorSetLayout set_layout);
/// A shader module from GLSL; throws with the compiler's text when it does not compile.
[[nodiscard]] vk::UniqueShaderModule module(const Gpu::Impl& g, std::string_view glsl, vkx::Stage stage);
/// The common pipeline: full-target triangle from `vs`, one RGBA8 colour target with the given blending; `fs_spec`
/// sets specialization constants of the fragment stage.
[[nodiscard]] vk::UniquePipeline pipeline(const Gpu::Impl& g, vk::PipelineLayout layout, vk::ShaderModule vs,
                                          vk::ShaderModule fs, Blending blending,
                                          const vk::SpecializationInfo* fs_spec = nullptr);
[[nodiscard]] Pipe pipe(const Gpu::Impl& g, vk::ShaderModule vs, vk::ShaderModule fs,
                        std::initializer_list<vk::DescriptorType> bindings, Blending blending);

/// Records one full-target pass into `level` of `target`, which stays alive until the frame has run.
void run_pass(Encoder::Impl& e, const std::shared_ptr<vkx::Image>& target, std::uint32_t level, const Pass& pass);

/// Writes the bindings of a set: buffers, image views and samplers in binding order.
struct Binding {
    std::optional<vk::DescriptorBufferInfo> buffer;
    vk::ImageView view;
    vk::Sampler sampler;
};
void write_set(const Gpu::Impl& g, vk::DescriptorSet set, std::initializer_list<Binding> bindings);

/// A float RGBA table texture (2-D when d is 1, else 3-D): texel i is (row i, 1), the rest zero.
[[nodiscard]] Tex float_table(Encoder::Impl& e, std::uint32_t w, std::uint32_t h, std::uint32_t d,
                              const std::vector<float>& rows);
/// Records with `fill` on an encoder of its own, runs it and waits (textures made while the renderer is built).
void one_shot(Renderer::Parts& p, const std::function<void(Encoder::Impl&)>& fill);
/// Makes the look pass's neutral tables.
void make_look_parts(Renderer::Parts& p);
/// Records the conversion of a picture given as planes (complete, `planes` set) into level 0 of `to`: each texel
/// is the colour of its picture pixel, or of the nearest one when `to` is smaller.
void planes_into(Renderer::Parts& p, Encoder::Impl& e, const Picture& picture, const std::shared_ptr<vkx::Image>& to);
/// Whether a look reads the surroundings of each pixel (the source's mip levels must then be filled).
[[nodiscard]] bool needs_surroundings(const plan::LayerLook& look);
/// Grades `source` (w × h) with a packed engine grade into `into` (which may be `source`), keeping the source's
/// alpha; false, with nothing recorded, when the grade is switched off.
bool qm_grade(Renderer& r, Encoder& encoder, const Target& source, const Target& into, std::uint32_t w, std::uint32_t h,
              const std::shared_ptr<const kavro_qm::grade::pack::Packed>& grade, std::int64_t n);
/// A look that is an engine filter and nothing else is graded straight into its result, with no adjust pass.
using plan::engine_only;

/// The size of the texture a w × h picture is uploaded into: at least 1 × 1, scaled down (aspect kept) to fit the
/// device's largest texture.
[[nodiscard]] std::array<std::uint32_t, 2> texture_size(std::uint32_t w, std::uint32_t h, std::uint32_t limit);

/// The scale at which a live layer lays its picture when that was drawn in a frame of its own (a device drawn once
/// for a moving zoom), not in the w × h target: the layer's picture rectangle over that frame's size. None for a
/// picture drawn placed in the frame.
[[nodiscard]] inline std::optional<std::array<double, 2>> live_scale(const plan::LiveSource& live,
                                                                     const plan::Layer& layer, std::uint32_t w,
                                                                     std::uint32_t h) {
    if (!live.draw) return std::nullopt;
    const auto [fw, fh] = live.draw->frame;
    if ((fw == w && fh == h) || fw == 0 || fh == 0) return std::nullopt;
    return std::array{layer.picture.w / fw, layer.picture.h / fh};
}

/// Seconds since `since`.
[[nodiscard]] inline double secs_since(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace kavro_render::gpu
