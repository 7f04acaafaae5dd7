// Engine effects on the GPU. Every picture stays the right way up: the translated programs read their inputs turned
// over (the engine counts rows from the bottom) and un-premultiplied, and store what they draw premultiplied, so the
// frame is read and written in place of the two turning passes it once took. Pipelines are built from the engine's
// programs and kept by name; items are mixed over what was there before them, and the last pass writes the result
// with the source's alpha straight into its target.

#include <cmath>
#include <cstring>

#include <fmt/format.h>

#include "gpu/parts.h"
#include "kavro_core/frame_grid.h"
#include "kavro_core/hash.h"
#include "kavro_qm/grade/pack.h"
#include "kavro_qm/programs.h"
#include "kavro_render/qm/glsl.h"

namespace kavro_render::gpu {

struct QmState {
    struct Program {
        qm::glsl::Built built;
        vk::UniqueShaderModule module;
        vk::UniquePipeline pipeline;
        vk::UniquePipeline keeping;  // with Blending::KeepAlpha, built when first needed
    };
    vk::UniqueDescriptorSetLayout set_layout;
    vk::UniquePipelineLayout layout;
    std::map<std::string, std::shared_ptr<Program>, std::less<>> programs;  // an empty entry failed to build
    // Programs built with the way a pass keeps its alpha and the whole numbers it gives their switches, by program
    // name and those numbers (an empty entry failed to build), and how many each program has for each way.
    std::map<std::string, std::shared_ptr<Program>, std::less<>> variants;
    std::map<std::string, std::size_t, std::less<>> variant_count;
    std::list<std::pair<std::string, Tex>> data;  // least recently used first, at most 24
    std::vector<Target> pool;
    std::vector<Tex> painted;  // one per painted layer of a call, reused by later calls
    // The canvas overlays are painted on, cleared and reused while the working size stays: making one costs a
    // frame-sized allocation whose pages are all touched again on the first paint.
    std::unique_ptr<kavro_qm::effects::Canvas> canvas;
};

namespace {

QmState& qm_state_of(Renderer::Parts& p) {
    if (!p.qm_state) {
        using T = vk::DescriptorType;
        auto s = std::make_shared<QmState>();
        std::vector<vk::DescriptorSetLayoutBinding> bindings;
        bindings.push_back({0, T::eUniformBuffer, 1, vk::ShaderStageFlagBits::eFragment});
        bindings.push_back({1, T::eSampler, 1, vk::ShaderStageFlagBits::eFragment});
        for (std::uint32_t i = 0; i <= qm::glsl::TEXTURES; ++i)
            bindings.push_back({2 + i, T::eSampledImage, 1, vk::ShaderStageFlagBits::eFragment});
        s->set_layout = p.g.device->createDescriptorSetLayoutUnique(vk::DescriptorSetLayoutCreateInfo{
            .bindingCount = std::uint32_t(bindings.size()), .pBindings = bindings.data()});
        s->layout = pipeline_layout(p.g, *s->set_layout);
        p.qm_state = s;
    }
    return *p.qm_state;
}

// A program built from its source with some uniforms as constants; none when it does not build.
std::shared_ptr<QmState::Program> qm_build(Renderer::Parts& p, std::string_view name,
                                           const qm::glsl::Constants& constants) {
    auto& s = qm_state_of(p);
    const auto source = kavro_qm::programs::programs().source(name);
    if (!source) return nullptr;
    auto shader = qm::glsl::QmShader::parse(*source, constants);
    if (!shader || shader->built.samplers.size() > qm::glsl::TEXTURES) return nullptr;
    try {
        auto made = std::make_shared<QmState::Program>();
        made->module = p.g.device->createShaderModuleUnique(
            vk::ShaderModuleCreateInfo{.codeSize = shader->module.size() * 4, .pCode = shader->module.data()});
        made->pipeline = pipeline(p.g, *s.layout, *p.kit.lab_vs, *made->module, Blending::None);
        made->built = std::move(shader->built);
        return made;
    } catch (const std::exception&) {
        return nullptr;
    }
}

std::shared_ptr<QmState::Program> qm_program(Renderer::Parts& p, std::string_view name) {
    auto& s = qm_state_of(p);
    if (auto it = s.programs.find(name); it != s.programs.end()) return it->second;
    auto made = qm_build(p, name, {});
    s.programs.emplace(std::string(name), made);
    return made;
}

// The alpha a pass's result has: its own, the alpha of a picture given beside it, or the alpha already in its
// target (which the pass then must not read).
enum class KeptAlpha { Own, Base, Target };

// The most programs built with constant switches for one program: past them its passes use the general one, so a
// switch that is animated through many whole numbers does not build a program per frame.
constexpr std::size_t QM_VARIANTS = 12;

// The program for a pass: built with the way its result keeps its alpha and the whole numbers the pass gives its
// switches (the chosen path alone is then run), else the general one. Both read the same block. None when the
// program does not build.
std::shared_ptr<QmState::Program> qm_program_for(Renderer::Parts& p, std::string_view name,
                                                 const std::vector<std::pair<std::string, std::vector<float>>>& u,
                                                 float keep) {
    auto general = qm_program(p, name);
    if (!general) return general;
    auto given = [&](const std::string& sw) {
        const auto it = std::find_if(u.begin(), u.end(), [&](const auto& e) { return e.first == sw; });
        return it == u.end() ? nullptr : &it->second;
    };
    qm::glsl::Constants constants{{std::string(qm::glsl::KEEP_ALPHA), {keep}}};
    std::string key = fmt::format("{}|keep={}", name, keep);
    // Counted apart for each way of keeping the alpha: a pass's way follows from where it draws, not its values.
    const std::string counted = key;
    for (const auto& sw : general->built.switches) {
        const auto* values = given(sw);
        // A switch the pass does not give reads 0 from the block: built in as 0, its other paths are not run.
        const float v = values == nullptr ? 0.0f : values->size() == 1 ? (*values)[0] : NAN;
        if (!(std::abs(v) <= 4096.0f) || v != std::trunc(v)) continue;
        constants[sw] = {v};
        key += fmt::format("|{}={}", sw, static_cast<int>(v));
    }
    // An array (a packed grade's slots) stays the same for every frame of its pass, so the program built with it
    // serves them all.
    for (const auto& sw : general->built.switch_arrays) {
        const auto* values = given(sw);
        if (!values || !std::all_of(values->begin(), values->end(), [](float v) { return std::isfinite(v); })) continue;
        constants[sw] = *values;
        key += fmt::format("|{}#{:x}", sw,
                           kavro_core::hash::siphash13(std::string_view(reinterpret_cast<const char*>(values->data()),
                                                                        values->size() * sizeof(float))));
    }
    auto& s = qm_state_of(p);
    if (auto it = s.variants.find(key); it != s.variants.end()) return it->second ? it->second : general;
    auto& count = s.variant_count[counted];
    if (count >= QM_VARIANTS) return general;
    ++count;
    auto made = qm_build(p, name, constants);
    s.variants.emplace(key, made);
    return made ? made : general;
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

// Programs read every texture turned over, so a data texture goes up with its rows in reverse order and its rows
// are found where the program looks for them. Its bytes go up as they are: the alpha of a table is a number like
// the others, not a coverage to premultiply the texel by.
Tex qm_data_texture(Renderer& r, Encoder& encoder, const kavro_qm::effects::DataTexture& d) {
    auto& s = qm_state_of(r.parts());
    for (auto it = s.data.begin(); it != s.data.end(); ++it) {
        if (it->first == d.key) {
            s.data.splice(s.data.end(), s.data, it);
            return s.data.back().second;
        }
    }
    const std::size_t row = std::size_t{d.width} * 4;
    auto reversed = std::make_shared<std::vector<std::uint8_t>>(row * d.height);
    if (d.texels && d.texels->size() >= reversed->size()) {
        for (std::uint32_t y = 0; y < d.height; ++y)
            std::memcpy(reversed->data() + row * (d.height - 1 - y), d.texels->data() + row * y, row);
    }
    Picture pic{0, reversed, d.width, d.height, std::nullopt};
    s.data.emplace_back(d.key, r.upload(encoder, pic, 1, nullptr, PictureAlpha::Premultiplied));
    if (s.data.size() > 24) s.data.pop_front();
    return s.data.back().second;
}

struct QmFrame {
    double time, duration, progress, seed;
    std::uint32_t w, h;
};

using Inputs = std::vector<std::pair<std::string, Tex>>;
using Uniforms = std::vector<std::pair<std::string, std::vector<float>>>;

// One pass waiting to be drawn: held back one step so that the last pass of all can write the result (with the
// source's alpha) into its target instead of a scratch target.
struct QmStep {
    std::string program;
    Target target;
    Inputs inputs;
    Uniforms uniforms;
    QmFrame frame;
};

// One program into a target, its result with the alpha `kept` says (`base` gives it for `KeptAlpha::Base`). False
// when the program cannot be drawn.
// The uniforms every program reads (the frame's aspect, time, progress and duration, a seed hashed from the
// frame's, how alpha is kept, the sizes), then the step's own.
Uniforms qm_frame_uniforms(const QmStep& step, const Tex* main, const Target& into, float keep, const Uniforms& own) {
    const auto& f = step.frame;
    const double seed = std::isfinite(f.seed) ? std::fmod(std::trunc(f.seed), 4294967296.0) : 0;
    std::uint32_t x = static_cast<std::uint32_t>(static_cast<std::int64_t>(seed < 0 ? seed + 4294967296.0 : seed));
    x ^= x >> 16, x *= 0x7feb352du, x ^= x >> 15, x *= 0x846ca68bu, x ^= x >> 16;
    Uniforms all = {{"uAspect", {kavro_qm::effects::drawn_aspect(f.w, f.h)}},
                    {"uTime", {float(f.time)}},
                    {"uProgress", {float(f.progress)}},
                    {"uDuration", {float(f.duration)}},
                    {"uSeed", {float((x % 100000) / 100.0)}},
                    {std::string(qm::glsl::KEEP_ALPHA), {keep}}};
    if (main) all.push_back({"uInputSize", {float(main->width()), float(main->height())}});
    all.push_back({"uResolution", {float(into.width), float(into.height)}});
    for (const auto& u : own) all.push_back(u);
    return all;
}

// The set's uniform buffer, sampler and textures: each texture the input its sampler names, else the fallback
// input; the last one the kept base when there is one.
void bind_qm_inputs(Encoder::Impl& e, Renderer::Parts& p, vk::DescriptorSet set, const QmStep& step,
                    const QmState::Program& prog, const Tex* base, const std::vector<std::uint8_t>& bytes) {
    // A sampler with no input of its name reads the first input the program samples, or the first input.
    const auto sampled = std::find_if(step.inputs.begin(), step.inputs.end(), [&](const auto& in) {
        return std::find(prog.built.samplers.begin(), prog.built.samplers.end(), in.first) != prog.built.samplers.end();
    });
    const Tex& fallback = (sampled != step.inputs.end() ? *sampled : step.inputs.front()).second;
    std::vector<vk::WriteDescriptorSet> writes;
    std::vector<vk::DescriptorImageInfo> images(qm::glsl::TEXTURES + 2);
    auto buffer = e.uniform(bytes.data(), bytes.size());
    writes.push_back({.dstSet = set,
                      .dstBinding = 0,
                      .descriptorCount = 1,
                      .descriptorType = vk::DescriptorType::eUniformBuffer,
                      .pBufferInfo = &buffer});
    images[0] = vk::DescriptorImageInfo{.sampler = *p.kit.sampler};
    writes.push_back({.dstSet = set,
                      .dstBinding = 1,
                      .descriptorCount = 1,
                      .descriptorType = vk::DescriptorType::eSampler,
                      .pImageInfo = &images[0]});
    for (std::uint32_t k = 0; k <= qm::glsl::TEXTURES; ++k) {
        const Tex* t = &fallback;
        if (k == qm::glsl::TEXTURES) {
            if (base) t = base;
        } else if (k < prog.built.samplers.size()) {
            for (const auto& [n, tex] : step.inputs)
                if (n == prog.built.samplers[k]) t = &tex;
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
}

bool qm_draw(Renderer& r, Encoder& encoder, const QmStep& step, const Target& into, KeptAlpha kept,
             const Tex* base = nullptr) {
    if (kept != KeptAlpha::Base) base = nullptr;
    const float keep = kept == KeptAlpha::Target ? 2.0f : base ? 1.0f : 0.0f;
    const Tex* main = nullptr;
    for (const auto& [n, t] : step.inputs)
        if (n == "uInput") main = &t;
    // Whether the pass draws at its input's size is a switch as well: a program then reads its neighbours as
    // whole texels, and the path that reads between them is left out.
    Uniforms own = step.uniforms;
    own.push_back({std::string(qm::glsl::SAME_SIZE),
                   {main && main->width() == into.width && main->height() == into.height ? 1.0f : 0.0f}});
    auto prog = qm_program_for(r.parts(), step.program, own, keep);
    if (!prog || step.inputs.empty()) return false;
    auto& p = r.parts();
    auto& s = qm_state_of(p);
    if (kept == KeptAlpha::Target && !prog->keeping) {
        try {
            prog->keeping = pipeline(p.g, *s.layout, *p.kit.lab_vs, *prog->module, Blending::KeepAlpha);
        } catch (const std::exception&) {
            return false;
        }
    }
    auto& e = encoder.impl();
    const Uniforms all = qm_frame_uniforms(step, main, into, keep, own);
    auto bytes = qm::glsl::uniform_bytes(prog->built, all);
    auto set = e.set(*s.set_layout);
    bind_qm_inputs(e, p, set, step, *prog, base, bytes);
    e.keep.push_back(prog);
    // Every program writes every pixel of its target (none discards, none blends), so the target is not cleared
    // first: a clear costs a full-frame fill on the software device.
    run_pass(e, into.texture, 0,
             Pass{kept == KeptAlpha::Target ? *prog->keeping : *prog->pipeline, *s.layout, set, std::nullopt});
    return true;
}

// The passes of one call, drawn one step behind the asking.
class QmChain {
  public:
    QmChain(Renderer& r, Encoder& e) : r_(r), e_(e) {}

    // A target for the next pass; free until the call ends.
    Target target(std::uint32_t w, std::uint32_t h) { return qm_acquire(r_, e_, busy_, w, h); }

    void push(QmStep step) {
        flush();
        pending_ = std::move(step);
        has_pending_ = true;
    }

    // Draws the result with the source's alpha into `into` (w × h): the pass held back when it drew the result at
    // that size, else a copy of the result; the source's own copy when the result is the source.
    void finish(const Target& source, const Target& into, const Tex& result, const QmFrame& frame) {
        if (has_pending_ && (pending_.target.texture != result.texture || pending_.target.width != into.width ||
                             pending_.target.height != into.height))
            flush();
        if (!has_pending_) {
            if (result.texture == source.texture) {
                if (into.texture != source.texture) r_.copy(e_, source, into);
                return;
            }
            pending_ = QmStep{"copy", {}, {{"uInput", result}}, {}, frame};
        }
        has_pending_ = false;
        const Tex base = source.tex();
        if (into.texture != source.texture) {
            (void)qm_draw(r_, e_, pending_, into, KeptAlpha::Base, &base);
            return;
        }
        // Drawn into the source itself, the pass keeps the alpha already there, unless it reads the source: then
        // its result goes through a scratch target and a copy.
        const bool reads_source = std::any_of(pending_.inputs.begin(), pending_.inputs.end(),
                                              [&](const auto& in) { return in.second.texture == source.texture; });
        if (!reads_source && qm_draw(r_, e_, pending_, into, KeptAlpha::Target)) return;
        const Target out = target(into.width, into.height);
        (void)qm_draw(r_, e_, pending_, out, KeptAlpha::Base, &base);
        r_.copy(e_, out, into);
    }

  private:
    void flush() {
        if (has_pending_) (void)qm_draw(r_, e_, pending_, pending_.target, KeptAlpha::Own);
        has_pending_ = false;
    }

    Renderer& r_;
    Encoder& e_;
    std::vector<Target> busy_;
    // A plain member and a flag: g++ 12 warns falsely about an optional holding the step.
    QmStep pending_{};
    bool has_pending_ = false;
};

// Every program of the passes builds; a layer whose program does not is left out whole.
bool all_build(Renderer& r, const std::vector<kavro_qm::effects::PassSpec>& passes) {
    return std::all_of(passes.begin(), passes.end(),
                       [&](const auto& pass) { return bool(qm_program(r.parts(), pass.program)); });
}

// One step of an evaluation: a layer of an item, or the mix of an item (from its first step) over what the steps
// before it made.
struct QmStepOf {
    const kavro_qm::effects::ResolvedLayer* layer = nullptr;
    std::size_t from = 0;
    double amount = 1, blend = 0;
};

std::vector<QmStepOf> steps_of(const std::vector<kavro_qm::effects::ResolvedItem>& items) {
    std::vector<QmStepOf> steps;
    for (const auto& item : items) {
        const std::size_t from = steps.size();
        for (const auto& layer : item.layers) steps.push_back({&layer, 0, 1, 0});
        if (steps.size() == from) continue;
        if (item.blend == "normal" && !(item.opacity < 0.999)) continue;
        steps.push_back({nullptr, from, item.opacity, kavro_qm::effects::blend_index(item.blend)});
    }
    return steps;
}

// The working side is at most this long: larger pictures are drawn at this size and scaled to the frame's.
constexpr double QM_MAX_SIDE = 4096;

// One evaluation of a list of items. Steps are evaluated at a time and kept by (step, time), so a layer that looks
// at earlier moments of the steps below it (taps, a remapped time) draws each of them once; below the first step
// lies the source, at the current time or as a kept earlier frame.
class QmRun {
  public:
    QmRun(Renderer& r, Encoder& e, const Target& source, const QmMoment& moment, std::uint32_t w, std::uint32_t h)
        : r_(r), e_(e), chain_(r, e), source_(source), moment_(moment) {
        const double s = std::min(QM_MAX_SIDE / std::max({double(w), double(h), 1.0}), 1.0);
        w_ = std::max<std::uint32_t>(1, std::uint32_t(std::lround(s * w)));
        h_ = std::max<std::uint32_t>(1, std::uint32_t(std::lround(s * h)));
        now_ = std::isfinite(moment.time) ? std::max(moment.time, 0.0) : 0.0;
        duration_ = std::max(moment.duration, 0.001);
    }

    // The items' result, with the source's alpha, in `into`; false when a layer had to be left out.
    bool run(const std::vector<kavro_qm::effects::ResolvedItem>& items, const Target& into) {
        steps_ = steps_of(items);
        const auto result = eval(static_cast<std::ptrdiff_t>(steps_.size()) - 1, now_);
        chain_.finish(source_, into, result ? *result : source_.tex(), frame_at(now_, 1, 0));
        return ok_;
    }

  private:
    QmFrame frame_at(double t, double speed, double seed) const {
        return QmFrame{t * speed, duration_, std::min(t / duration_, 1.0), seed, w_, h_};
    }

    static std::string key_of(std::ptrdiff_t step, double t) { return fmt::format("{}|{:.5f}", step, t); }

    std::optional<Tex> eval(std::ptrdiff_t i, double t) {
        if (i < 0) return source_at(t);
        const auto key = key_of(i, t);
        if (auto hit = memo_.find(key); hit != memo_.end()) return hit->second;
        const auto& step = steps_[static_cast<std::size_t>(i)];
        std::optional<Tex> out;
        if (step.layer) {
            out = layer(i, *step.layer, t);
        } else {
            const auto a = eval(i - 1, t);
            const auto b = eval(static_cast<std::ptrdiff_t>(step.from) - 1, t);
            out = a ? a : b;
            // An item that left its input as it was mixes the picture with itself: unchanged only when laid
            // normally, so only then is the mix skipped.
            const bool itself = a && b && a->texture == b->texture && step.blend == 0;
            if (a && b && !itself && qm_program(r_.parts(), "mix")) {
                const Target mixed = chain_.target(w_, h_);
                chain_.push(QmStep{"mix",
                                   mixed,
                                   {{"uInput", *a}, {"uBase", *b}},
                                   {{"uAmount", {float(step.amount)}}, {"uBlend", {float(step.blend)}}},
                                   frame_at(t, 1, 0)});
                out = mixed.tex();
            }
        }
        memo_[key] = out;
        return out;
    }

    std::optional<Tex> layer(std::ptrdiff_t i, const kavro_qm::effects::ResolvedLayer& layer, double u) {
        const QmFrame f = frame_at(u, layer.speed, layer.seed);
        kavro_qm::effects::FrameInput in{
            &layer.values, f.time,     f.duration, f.progress, kavro_core::frame_grid::shown_index(u, moment_.fps),
            moment_.fps,   layer.seed, {w_, h_}};
        double at = u;
        if (auto r = layer.prim->remap(in)) at = std::isfinite(*r) ? std::max(*r, 0.0) : 0.0;
        const auto input = eval(i - 1, at);
        if (!input) return std::nullopt;
        const auto passes = layer.prim->passes(in);
        if (passes.empty()) return input;
        if (!all_build(r_, passes)) {
            ok_ = false;
            return input;
        }
        Inputs taps;
        if (auto offsets = layer.prim->taps(in)) {
            for (std::size_t k = 0; k < offsets->size() && k < 6; ++k) {
                const double when = u + (*offsets)[k];
                const auto tap = eval(i - 1, std::isfinite(when) ? std::max(when, 0.0) : 0.0);
                taps.emplace_back(fmt::format("uTap{}", k), tap ? *tap : *input);
            }
        }
        std::vector<Target> outs;
        std::optional<Tex> painted;
        for (const auto& pass : passes) {
            const double scale = std::clamp(pass.scale.value_or(1.0), 0.0625, 1.0);
            const auto pw = std::max<std::uint32_t>(1, std::uint32_t(std::lround(scale * w_)));
            const auto ph = std::max<std::uint32_t>(1, std::uint32_t(std::lround(scale * h_)));
            Inputs inputs = {{"uInput", outs.empty() ? *input : outs.back().tex()}};
            auto bind = [&inputs](const std::string& name, const Tex& tex) {
                auto hit = std::find_if(inputs.begin(), inputs.end(), [&](const auto& e) { return e.first == name; });
                if (hit != inputs.end())
                    hit->second = tex;
                else
                    inputs.emplace_back(name, tex);
            };
            for (const auto& [n, kind] : pass.inputs) {
                Tex tex = *input;
                if (const auto* po = std::get_if<kavro_qm::effects::PassOutput>(&kind); po && po->index < outs.size())
                    tex = outs[po->index].tex();
                if (const auto* tp = std::get_if<kavro_qm::effects::Tap>(&kind); tp && tp->index < taps.size())
                    tex = taps[tp->index].second;
                if (std::holds_alternative<kavro_qm::effects::Painted>(kind)) {
                    if (!painted) painted = paint(layer, in);
                    tex = *painted;
                }
                bind(n, tex);
            }
            for (const auto& [n, d] : pass.data) bind(n, qm_data_texture(r_, e_, d));
            for (const auto& [n, tex] : taps) {
                if (std::none_of(inputs.begin(), inputs.end(), [&](const auto& e) { return e.first == n; }))
                    inputs.emplace_back(n, tex);
            }
            auto uniforms = pass.uniforms;
            uniforms.emplace_back("uTapCount", std::vector<float>{static_cast<float>(taps.size())});
            outs.push_back(chain_.target(pw, ph));
            chain_.push(QmStep{pass.program, outs.back(), std::move(inputs), std::move(uniforms), f});
        }
        return outs.back().tex();
    }

    // The layer's overlay painted on a canvas of the working size and uploaded; transparent when the host gave no
    // canvas or the primitive paints none.
    Tex paint(const kavro_qm::effects::ResolvedLayer& layer, const kavro_qm::effects::FrameInput& in) {
        auto* canvas = canvas_of_size();
        if (!canvas || !layer.prim->overlay(*canvas, in)) return r_.solid(0, 0, 0, 0);
        auto rgba = canvas->premultiplied();
        if (rgba.size() != std::size_t{w_} * h_ * 4) return r_.solid(0, 0, 0, 0);
        const Picture picture{0, std::make_shared<const std::vector<std::uint8_t>>(std::move(rgba)), w_, h_,
                              std::nullopt};
        // Each painted layer of this call has a texture of its own: the passes that read it are recorded later.
        auto& kept = qm_state_of(r_.parts()).painted;
        if (painted_ >= kept.size()) {
            if (kept.size() >= 8) return r_.upload(e_, picture, 1, nullptr, PictureAlpha::Premultiplied);
            kept.emplace_back();
        }
        Tex& slot = kept[painted_++];
        slot = r_.upload(e_, picture, 1, slot.texture ? &slot : nullptr, PictureAlpha::Premultiplied);
        return slot;
    }

    // A transparent canvas of the working size from the host: the kept one cleared, or a new one.
    kavro_qm::effects::Canvas* canvas_of_size() {
        auto& s = qm_state_of(r_.parts());
        if (s.canvas && s.canvas->width() == w_ && s.canvas->height() == h_) {
            s.canvas->clear();
        } else {
            const auto& maker = r_.parts().canvas_maker;
            s.canvas = maker ? maker(w_, h_) : nullptr;
        }
        return s.canvas.get();
    }

    // The source at a time, at the working size: the current frame, or the kept frame of an earlier time (the
    // current frame when none is kept).
    Tex source_at(double u) {
        if (std::abs(u - now_) > 0.0001 && moment_.earlier) {
            const auto key = fmt::format("{:.5f}", u);
            auto hit = earlier_.find(key);
            if (hit == earlier_.end()) {
                auto kept = moment_.earlier(u);
                std::optional<Tex> fitted;
                if (kept && kept->texture) fitted = fit(*kept);
                hit = earlier_.emplace(key, fitted).first;
            }
            if (hit->second) return *hit->second;
        }
        if (!current_) current_ = fit(source_.tex());
        return *current_;
    }

    // A picture at the working size: as it is when it has that size, else scaled to it.
    Tex fit(const Tex& picture) {
        if (picture.width() == w_ && picture.height() == h_) return picture;
        const Target scaled = chain_.target(w_, h_);
        chain_.push(QmStep{"copy", scaled, {{"uInput", picture}}, {}, frame_at(now_, 1, 0)});
        return scaled.tex();
    }

    Renderer& r_;
    Encoder& e_;
    QmChain chain_;
    const Target& source_;
    const QmMoment& moment_;
    std::uint32_t w_ = 1, h_ = 1;
    double now_ = 0, duration_ = 0.001;
    bool ok_ = true;
    std::size_t painted_ = 0;
    std::vector<QmStepOf> steps_;
    std::map<std::string, std::optional<Tex>> memo_;
    std::map<std::string, std::optional<Tex>> earlier_;
    std::optional<Tex> current_;
};

}  // namespace

void Renderer::set_canvas_maker(kavro_qm::effects::CanvasMaker maker) {
    parts().canvas_maker = std::move(maker);
    if (parts().qm_state) parts().qm_state->canvas.reset();
}

bool Renderer::qm_items(Encoder& encoder, const Target& source, const Target& into,
                        const std::vector<kavro_qm::effects::ResolvedItem>& items, const QmMoment& moment,
                        std::uint32_t w, std::uint32_t h) {
    if (!qm_program(parts(), "copy")) return false;
    return QmRun(*this, encoder, source, moment, w, h).run(items, into);
}

bool qm_grade(Renderer& r, Encoder& encoder, const Target& source, const Target& into, std::uint32_t w, std::uint32_t h,
              const std::shared_ptr<const kavro_qm::grade::pack::Packed>& grade, std::int64_t n) {
    if (!grade) return false;
    auto item = kavro_qm::grade::pack::filter_item(grade);
    if (!item) return false;
    // Looks do not know the project's rate, so a grade's frames count at 30 a second over a clip of 4 seconds.
    // Drawing into the source itself goes through a scratch target, so its own alpha is read unchanged.
    (void)r.qm_items(encoder, source, into, {std::move(*item)}, QmMoment{static_cast<double>(n) / 30, 4, 30, {}}, w, h);
    return true;
}

void Renderer::qm_grade_in_place(Encoder& encoder, const Target& layer, std::uint32_t w, std::uint32_t h,
                                 const std::shared_ptr<const kavro_qm::grade::pack::Packed>& grade, std::int64_t n) {
    (void)qm_grade(*this, encoder, layer, layer, w, h, grade, n);
}

}  // namespace kavro_render::gpu
