// Engine effects on the GPU: the frame is turned into the engine's orientation (row 0 at the bottom, straight
// colour), each resolved layer's passes run with pipelines built from the engine's programs and kept by program
// name, items are mixed over what was there before them, and the result is turned back with the frame's alpha.

#include <cmath>
#include <cstring>

#include <fmt/format.h>

#include "gpu/parts.h"
#include "kavro_qm/programs.h"
#include "kavro_render/qm/glsl.h"

namespace kavro_render::gpu {

struct QmState {
    struct Program {
        qm::glsl::Built built;
        vk::UniqueShaderModule module;
        vk::UniquePipeline pipeline;
    };
    vk::UniqueDescriptorSetLayout set_layout;
    vk::UniquePipelineLayout layout;
    std::map<std::string, std::shared_ptr<Program>, std::less<>> programs;  // an empty entry failed to build
    std::list<std::pair<std::string, Tex>> data;                            // least recently used first, at most 24
    std::vector<Target> pool;
};

namespace {

constexpr std::uint32_t QM_TEXTURES = 8;

// Frame in, turned over and un-premultiplied; and out, premultiplied by the alpha the turned-in picture kept (the
// engine's passes answer alpha 1), either the right way up or left turned over.
constexpr std::string_view TURN_IN = R"(
vec4 effect(vec2 uv) {
  vec4 c = texture2D(uInput, vec2(uv.x, 1.0 - uv.y));
  if (c.a <= 0.0) return vec4(0.0);
  return vec4(min(c.rgb / c.a, 1.0), c.a);
}
)";
constexpr std::string_view KEEP_ALPHA = R"(
uniform sampler2D uBase;
vec4 effect(vec2 uv) {
  float a = texture2D(uBase, uv).a;
  return vec4(texture2D(uInput, uv).rgb * a, a);
}
)";
constexpr std::string_view TURN_OUT = R"(
uniform sampler2D uBase;
vec4 effect(vec2 uv) {
  vec2 t = vec2(uv.x, 1.0 - uv.y);
  float a = texture2D(uBase, t).a;
  return vec4(texture2D(uInput, t).rgb * a, a);
}
)";

QmState& qm_state_of(Renderer::Parts& p) {
    if (!p.qm_state) {
        using T = vk::DescriptorType;
        auto s = std::make_shared<QmState>();
        std::vector<vk::DescriptorSetLayoutBinding> bindings;
        bindings.push_back({0, T::eUniformBuffer, 1, vk::ShaderStageFlagBits::eFragment});
        bindings.push_back({1, T::eSampler, 1, vk::ShaderStageFlagBits::eFragment});
        for (std::uint32_t i = 0; i < QM_TEXTURES; ++i)
            bindings.push_back({2 + i, T::eSampledImage, 1, vk::ShaderStageFlagBits::eFragment});
        s->set_layout = p.g.device->createDescriptorSetLayoutUnique(vk::DescriptorSetLayoutCreateInfo{
            .bindingCount = std::uint32_t(bindings.size()), .pBindings = bindings.data()});
        s->layout = pipeline_layout(p.g, *s->set_layout);
        p.qm_state = s;
    }
    return *p.qm_state;
}

std::shared_ptr<QmState::Program> qm_program(Renderer::Parts& p, std::string_view name) {
    auto& s = qm_state_of(p);
    if (auto it = s.programs.find(name); it != s.programs.end()) return it->second;
    std::shared_ptr<QmState::Program> made;
    const auto& table = kavro_qm::programs::programs();
    std::optional<std::string> source;
    if (name == "qm-turn-in")
        source = table.header + "\n" + std::string(TURN_IN);
    else if (name == "qm-turn-out")
        source = table.header + "\n" + std::string(TURN_OUT);
    else if (name == "qm-keep-alpha")
        source = table.header + "\n" + std::string(KEEP_ALPHA);
    else
        source = table.source(name);
    if (source) {
        auto shader = qm::glsl::QmShader::parse(*source);
        if (shader && shader->built.samplers.size() <= QM_TEXTURES) {
            try {
                made = std::make_shared<QmState::Program>();
                made->module = p.g.device->createShaderModuleUnique(
                    vk::ShaderModuleCreateInfo{.codeSize = shader->module.size() * 4, .pCode = shader->module.data()});
                made->pipeline = pipeline(p.g, *s.layout, *p.lab_vs_flipped, *made->module, Blending::None);
                made->built = std::move(shader->built);
            } catch (const std::exception&) {
                made.reset();
            }
        }
    }
    s.programs.emplace(std::string(name), made);
    return made;
}

Target qm_acquire(Renderer& r, Encoder& e, std::vector<Target>& busy, std::uint32_t w, std::uint32_t h) {
    auto& pool = qm_state_of(r.parts()).pool;
    for (auto& t : pool) {
        if (t.width != w || t.height != h) continue;
        if (std::find_if(busy.begin(), busy.end(), [&](const Target& b) { return b.texture == t.texture; }) !=
            busy.end())
            continue;
        busy.push_back(t);
        return t;
    }
    pool.push_back(r.target(e, w, h));
    if (pool.size() > 64) pool.erase(pool.begin());
    busy.push_back(pool.back());
    return pool.back();
}

Tex qm_data_texture(Renderer& r, Encoder& encoder, const kavro_qm::effects::DataTexture& d) {
    auto& s = qm_state_of(r.parts());
    for (auto it = s.data.begin(); it != s.data.end(); ++it) {
        if (it->first == d.key) {
            s.data.splice(s.data.end(), s.data, it);
            return s.data.back().second;
        }
    }
    Picture pic{0, d.texels, d.width, d.height, std::nullopt};
    s.data.emplace_back(d.key, r.upload(encoder, pic, 1));
    if (s.data.size() > 24) s.data.pop_front();
    return s.data.back().second;
}

struct QmFrame {
    double time, duration, progress, seed;
    std::uint32_t w, h;
};

// One program into a target; false when the program cannot be drawn.
bool qm_draw(Renderer& r, Encoder& encoder, std::string_view name, const Target& into,
             const std::vector<std::pair<std::string, Tex>>& inputs,
             std::vector<std::pair<std::string, std::vector<float>>> uniforms, const QmFrame& f) {
    auto prog = qm_program(r.parts(), name);
    if (!prog || inputs.empty()) return false;
    auto& p = r.parts();
    auto& s = qm_state_of(p);
    auto& e = encoder.impl();
    const Tex* main = nullptr;
    for (const auto& [n, t] : inputs)
        if (n == "uInput") main = &t;
    const double seed = std::isfinite(f.seed) ? std::fmod(std::trunc(f.seed), 4294967296.0) : 0;
    std::uint32_t x = static_cast<std::uint32_t>(static_cast<std::int64_t>(seed < 0 ? seed + 4294967296.0 : seed));
    x ^= x >> 16, x *= 0x7feb352du, x ^= x >> 15, x *= 0x846ca68bu, x ^= x >> 16;
    std::vector<std::pair<std::string, std::vector<float>>> all = {
        {"uAspect", {float(double(f.w) / std::max(f.h, 1u))}},
        {"uTime", {float(f.time)}},
        {"uProgress", {float(f.progress)}},
        {"uDuration", {float(f.duration)}},
        {"uSeed", {float((x % 100000) / 100.0)}}};
    if (main) all.push_back({"uInputSize", {float(main->width()), float(main->height())}});
    all.push_back({"uResolution", {float(into.width), float(into.height)}});
    for (auto& u : uniforms) all.push_back(std::move(u));
    auto bytes = qm::glsl::uniform_bytes(prog->built, all);
    auto set = e.set(*s.set_layout);
    const Tex& fallback = inputs.front().second;
    std::vector<vk::WriteDescriptorSet> writes;
    std::vector<vk::DescriptorImageInfo> images(QM_TEXTURES + 1);
    auto buffer = e.uniform(bytes.data(), bytes.size());
    writes.push_back({.dstSet = set,
                      .dstBinding = 0,
                      .descriptorCount = 1,
                      .descriptorType = vk::DescriptorType::eUniformBuffer,
                      .pBufferInfo = &buffer});
    images[0] = vk::DescriptorImageInfo{.sampler = *p.sampler};
    writes.push_back({.dstSet = set,
                      .dstBinding = 1,
                      .descriptorCount = 1,
                      .descriptorType = vk::DescriptorType::eSampler,
                      .pImageInfo = &images[0]});
    for (std::uint32_t k = 0; k < QM_TEXTURES; ++k) {
        const Tex* t = &fallback;
        if (k < prog->built.samplers.size()) {
            for (const auto& [n, tex] : inputs)
                if (n == prog->built.samplers[k]) t = &tex;
        }
        e.prepare(*t->texture);
        e.keep.push_back(t->texture);
        images[k + 1] =
            vk::DescriptorImageInfo{.imageView = *t->texture->view, .imageLayout = vk::ImageLayout::eGeneral};
        writes.push_back({.dstSet = set,
                          .dstBinding = 2 + k,
                          .descriptorCount = 1,
                          .descriptorType = vk::DescriptorType::eSampledImage,
                          .pImageInfo = &images[k + 1]});
    }
    p.g.device->updateDescriptorSets(writes, {});
    e.keep.push_back(prog);
    run_pass(e, into.texture, 0, Pass{*prog->pipeline, *s.layout, set, Colour{0, 0, 0, 0}});
    return true;
}

}  // namespace

bool Renderer::qm_items(Encoder& encoder, const Target& frame, const Target& into,
                        const std::vector<kavro_qm::effects::ResolvedItem>& items, const QmMoment& moment, QmOut out,
                        std::uint32_t w, std::uint32_t h) {
    std::vector<Target> busy;
    QmFrame f{moment.time, std::max(moment.duration, 0.001), 0, 0, w, h};
    f.progress = std::min(moment.time / f.duration, 1.0);
    const Target turned_in = qm_acquire(*this, encoder, busy, w, h);
    if (!qm_draw(*this, encoder, "qm-turn-in", turned_in, {{"uInput", frame.tex()}}, {}, f)) return false;
    Target current = turned_in;
    bool ok = true;
    bool first_layer = true;
    for (const auto& item : items) {
        const Target before = current;
        for (const auto& layer : item.layers) {
            const double t = std::max(moment.time, 0.0) * layer.speed;
            kavro_qm::effects::FrameInput in{&layer.values,
                                             t,
                                             f.duration,
                                             f.progress,
                                             static_cast<std::int64_t>(std::floor(moment.time * moment.fps + 1e-6)),
                                             moment.fps,
                                             layer.seed,
                                             {w, h}};
            Target input = current;
            // A remapped time or earlier frames are read from the kept copies of the effect's own input, so they
            // reach the first layer only; where no copy is kept the layer reads its input as it is now.
            auto earlier = [&](double at) -> std::optional<Target> {
                if (!first_layer || !moment.earlier) return std::nullopt;
                auto kept = moment.earlier(std::max(at, 0.0));
                if (!kept || !kept->texture) return std::nullopt;
                Target turned = qm_acquire(*this, encoder, busy, w, h);
                if (!qm_draw(*this, encoder, "qm-turn-in", turned, {{"uInput", *kept}}, {}, f)) return std::nullopt;
                return turned;
            };
            if (auto r = layer.prim->remap(in)) {
                if (auto at = earlier(*r)) input = *at;
            }
            std::vector<std::pair<std::string, Tex>> taps;
            if (auto offsets = layer.prim->taps(in)) {
                for (std::size_t i = 0; i < offsets->size() && i < 6; ++i) {
                    auto at = earlier(moment.time + (*offsets)[i]);
                    taps.emplace_back(fmt::format("uTap{}", i), at ? at->tex() : input.tex());
                }
            }
            const auto passes = layer.prim->passes(in);
            std::vector<Target> outs;
            for (const auto& pass : passes) {
                const double scale = std::clamp(pass.scale.value_or(1.0), 0.0625, 1.0);
                const auto pw = std::max<std::uint32_t>(1, std::uint32_t(std::lround(scale * w)));
                const auto ph = std::max<std::uint32_t>(1, std::uint32_t(std::lround(scale * h)));
                Target made = qm_acquire(*this, encoder, busy, pw, ph);
                std::vector<std::pair<std::string, Tex>> inputs = {
                    {"uInput", outs.empty() ? input.tex() : outs.back().tex()}};
                for (const auto& [n, in_] : pass.inputs) {
                    Tex t = input.tex();
                    if (const auto* po = std::get_if<kavro_qm::effects::PassOutput>(&in_);
                        po && po->index < outs.size())
                        t = outs[po->index].tex();
                    auto hit = std::find_if(inputs.begin(), inputs.end(), [&](const auto& e) { return e.first == n; });
                    if (hit != inputs.end())
                        hit->second = t;
                    else
                        inputs.emplace_back(n, t);
                }
                for (const auto& [n, d] : pass.data) inputs.emplace_back(n, qm_data_texture(*this, encoder, d));
                for (const auto& tap : taps) inputs.push_back(tap);
                QmFrame lf = f;
                lf.time = t, lf.seed = layer.seed;
                auto uniforms = pass.uniforms;
                uniforms.emplace_back("uTapCount", std::vector<float>{static_cast<float>(taps.size())});
                if (!qm_draw(*this, encoder, pass.program, made, inputs, std::move(uniforms), lf)) {
                    ok = false;
                    outs.clear();
                    break;
                }
                outs.push_back(made);
            }
            if (!outs.empty()) current = outs.back();
            first_layer = false;
        }
        const bool plain = item.blend == "normal" && !(item.opacity < 0.999);
        if (!plain && current.texture != before.texture) {
            Target mixed = qm_acquire(*this, encoder, busy, w, h);
            if (qm_draw(*this, encoder, "mix", mixed, {{"uInput", current.tex()}, {"uBase", before.tex()}},
                        {{"uAmount", {float(item.opacity)}},
                         {"uBlend", {float(kavro_qm::effects::blend_index(item.blend))}}},
                        f))
                current = mixed;
        }
    }
    // The source's alpha cannot be read from the target being drawn, so drawing in place goes through a copy.
    const auto* last = out == QmOut::Turned ? "qm-keep-alpha" : "qm-turn-out";
    if (!qm_draw(*this, encoder, last, into, {{"uInput", current.tex()}, {"uBase", turned_in.tex()}}, {}, f))
        return false;
    return ok;
}

}  // namespace kavro_render::gpu
