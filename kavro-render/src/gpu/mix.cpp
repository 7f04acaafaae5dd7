// Transition sides and library programs on the GPU.

#include <cmath>

#include <fmt/format.h>

#include "gpu/parts.h"
#include "gpu/shaders.h"
#include "kavro_render/lab/library.h"

namespace kavro_render::gpu {

// Needs `full_triangle` in the kit already, since both put pipelines use it as their vertex stage.
void make_mix_kit(Kit& k, const Gpu::Impl& g) {
    using T = vk::DescriptorType;
    auto put_fs = module(g, fmt::format("#version 450\n{}", shaders::PUT), vkx::Stage::Fragment);
    k.put = pipe(g, *k.full_triangle, *put_fs, {T::eUniformBuffer, T::eSampledImage, T::eSampler}, Blending::Over);
    auto placed_fs = module(g, fmt::format("#version 450\n#define PLACED 1\n{}", shaders::PUT), vkx::Stage::Fragment);
    // Built on the put pass's own layout, so `put` can bind one descriptor set with either
    // pipeline.
    k.put_placed = pipeline(g, *k.put.layout, *k.full_triangle, *placed_fs, Blending::Over);
    k.lab_layout = set_layout(g, {T::eUniformBuffer, T::eSampledImage, T::eSampledImage, T::eSampler});
    k.lab_pipeline_layout = pipeline_layout(g, *k.lab_layout);
    k.lab_vs = module(g, shaders::LAB_VS, vkx::Stage::Vertex);
    std::string flipped(shaders::LAB_VS);
    // The define goes in after the first line of the text, because a version line must stay ahead
    // of it.
    flipped.insert(flipped.find('\n') + 1, "#define FLIPPED 1\n");
    k.lab_vs_flipped = module(g, flipped, vkx::Stage::Vertex);
}

namespace {

// The put shader's clip kind (the variant's position) and its two numbers.
std::pair<int, std::array<double, 2>> clip_numbers(const transition::StepClip& clip) {
    using namespace transition;
    // The order of the alternatives in StepClip is thereby part of the agreement with the shader:
    // moving one changes the kind that is sent.
    const int kind = static_cast<int>(clip.index());
    if (const auto* c = std::get_if<ClipLeftOf>(&clip)) return {kind, {c->x, 0}};
    if (const auto* c = std::get_if<ClipAbove>(&clip)) return {kind, {c->y, 0}};
    if (const auto* c = std::get_if<ClipCircle>(&clip)) return {kind, {c->radius, 0}};
    if (const auto* c = std::get_if<ClipSoftEdge>(&clip)) return {kind, {c->x, c->width}};
    return {kind, {0, 0}};
}

}  // namespace

// Draws one side of a transition, moved, turned, scaled and clipped by `step`, or unmoved when
// `placed` is set. A side without a texture returns early, and then the target is not cleared
// either, even if `clear` was given.
void Renderer::put(Encoder& encoder, const Target& target, const Tex& side, const transition::ClassicStep& step,
                   bool placed, std::uint32_t w, std::uint32_t h, std::optional<Colour> clear) {
    auto& p = *parts_;
    auto& e = encoder.impl();
    if (!side.texture) return;
    // Sixteen floats filled by position, as the shader reads them; 10 and 11 stay zero. The first
    // six are the map from a target pixel back to the side.
    float block[16]{};
    if (placed) {
        block[0] = 1, block[3] = 1;
    } else {
        // Kept above zero because the map divides by it.
        const double s = std::max(step.scale, 1e-9);
        const double c = std::cos(step.turn), sn = std::sin(step.turn);
        const double cx = w / 2.0, cy = h / 2.0;
        // Where the side's centre lands on the target. The map is the inverse of the step:
        // subtract this point, turn back, divide by the scale, add the centre. For a width of 200
        // at scale 2 without move or turn, block[0] is 0.5 and block[4] is 100 - 50 = 50, so
        // target x from 0 to 200 reads side x from 50 to 150.
        const double qx = cx + step.move[0], qy = cy + step.move[1];
        block[0] = float(c / s), block[1] = float(sn / s), block[2] = float(-sn / s), block[3] = float(c / s);
        block[4] = float(cx - (c * qx + sn * qy) / s);
        block[5] = float(cy - (-sn * qx + c * qy) / s);
    }
    const auto [kind, clip] = clip_numbers(step.clip);
    block[6] = float(step.opacity);
    block[7] = float(kind);
    block[8] = float(clip[0]), block[9] = float(clip[1]);
    block[12] = float(w), block[13] = float(h), block[14] = float(w), block[15] = float(h);
    auto set = e.set(*p.kit.put.set_layout);
    e.prepare(*side.texture);
    write_set(p.g, set,
              {{e.uniform(block, sizeof block), {}, {}}, {{}, *side.texture->view, {}}, {{}, {}, *p.kit.sampler}});
    // The encoder holds the texture, since the recorded pass refers to it after this call returns.
    e.keep.push_back(side.texture);
    // A side laid as it is over a target of its own size reads texel for pixel.
    const bool whole = placed && side.width() == target.texture->width && side.height() == target.texture->height &&
                       side.width() == w && side.height() == h;
    run_pass(e, target.texture, 0,
             Pass{whole ? *p.kit.put_placed : *p.kit.put.pipeline, *p.kit.put.layout, set, clear});
}

namespace {

// The pipelines of a lab program (and its in-place one where it reads its sides in place); none when its shader
// does not compile or the device refuses it.
std::shared_ptr<Renderer::Parts::LabPipe> made_lab_pipe(Renderer::Parts& p, const kavro_render::lab::LabImpl& program,
                                                        bool flipped) {
    std::shared_ptr<Renderer::Parts::LabPipe> made;
    if (auto shader = kavro_render::lab::glsl::LabShader::parse(program)) {
        // A standard exception from the module or a pipeline drops the half-made pipe and turns
        // into a null result, so one refused program does not end the whole render.
        try {
            made = std::make_shared<Renderer::Parts::LabPipe>();
            // Vulkan wants the code size in bytes, while the module is held as 4-byte words.
            made->module = p.g.device->createShaderModuleUnique(
                vk::ShaderModuleCreateInfo{.codeSize = shader->module.size() * 4, .pCode = shader->module.data()});
            const auto vs = flipped ? *p.kit.lab_vs_flipped : *p.kit.lab_vs;
            made->pipeline = pipeline(p.g, *p.kit.lab_pipeline_layout, vs, *made->module, Blending::None);
            if (shader->in_place) {
                // In place, and whether rows are drawn flipped.
                const std::array<vk::Bool32, 2> values{VK_TRUE, flipped ? VK_TRUE : VK_FALSE};
                const std::array entries{
                    vk::SpecializationMapEntry{.constantID = 1, .offset = 0, .size = sizeof(vk::Bool32)},
                    vk::SpecializationMapEntry{
                        .constantID = 2, .offset = sizeof(vk::Bool32), .size = sizeof(vk::Bool32)}};
                // Points into the local arrays above, which must therefore live until the pipeline
                // call below has returned. Constants 1 and 2 are matched to the shader by number.
                const vk::SpecializationInfo spec{.mapEntryCount = entries.size(),
                                                  .pMapEntries = entries.data(),
                                                  .dataSize = sizeof values,
                                                  .pData = values.data()};
                made->in_place = pipeline(p.g, *p.kit.lab_pipeline_layout, vs, *made->module, Blending::None, &spec);
            }
            // Moved last, because the steps above still read the shader's code and its in-place
            // mark.
            made->shader = std::move(*shader);
        } catch (const std::exception&) {
            made.reset();
        }
    }
    return made;
}

}  // namespace

// Draws one frame of a library program between two sides. Returns false, with nothing drawn, when
// the program could not be made or a side has no texture, so the caller can draw something else.
bool Renderer::lab(Encoder& encoder, const Target& target, const Tex& from, const Tex& to,
                   const kavro_render::lab::LabImpl& program, const kavro_render::lab::Uniforms& uniforms,
                   double progress, std::uint32_t w, std::uint32_t h, bool flipped) {
    auto& p = *parts_;
    auto& e = encoder.impl();
    // Each direction has its own pipelines and so its own key, while a failure is noted under the
    // program's plain id.
    const auto key = flipped ? program.id + "#flipped" : program.id;
    auto it = p.lab_pipes.find(key);
    if (it == p.lab_pipes.end()) {
        std::shared_ptr<Parts::LabPipe> made = made_lab_pipe(p, program, flipped);
        if (!made) {
            p.lab_failed.insert(program.id);
            kavro_render::lab::note_failed_program(program.id);
        }
        // A failure is stored as well, as a null entry, so a program that cannot be made is tried
        // once per direction and not again on each frame.
        it = p.lab_pipes.emplace(key, made).first;
    }
    if (!it->second || !from.texture || !to.texture) return false;
    const auto& lp = *it->second;
    // A height of 0 counts as 1, which avoids a division by zero.
    const float ratio = static_cast<float>(w) / static_cast<float>(std::max(h, 1u));
    auto bytes = lp.shader.uniform_bytes(uniforms, static_cast<float>(progress), ratio);
    auto set = e.set(*p.kit.lab_layout);
    e.prepare(*from.texture);
    e.prepare(*to.texture);
    write_set(p.g, set,
              {{e.uniform(bytes.data(), bytes.size()), {}, {}},
               {{}, *from.texture->view, {}},
               {{}, *to.texture->view, {}},
               {{}, {}, *p.kit.sampler}});
    e.keep.push_back(from.texture);
    e.keep.push_back(to.texture);
    // The pipe is held along with the textures, because the recorded pass uses its pipeline after
    // this call.
    e.keep.push_back(it->second);
    // Sides of the output's size are read texel for pixel where the program reads them in place.
    auto sized = [&](const Tex& side) { return side.width() == w && side.height() == h; };
    // Both sides and the target must be exactly w × h; if one differs, the ordinary pipeline is
    // used.
    const bool in_place =
        lp.in_place && sized(from) && sized(to) && target.texture->width == w && target.texture->height == h;
    run_pass(e, target.texture, 0,
             Pass{in_place ? *lp.in_place : *lp.pipeline, *p.kit.lab_pipeline_layout, set, std::nullopt});
    return true;
}

// Filled by `lab` as programs fail, so it can grow after it is returned. It is a set of plain ids:
// a program failing in both directions appears once.
const std::set<std::string>& Renderer::failed_programs() const { return parts_->lab_failed; }

}  // namespace kavro_render::gpu
