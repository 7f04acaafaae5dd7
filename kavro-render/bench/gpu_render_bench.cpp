// Rendering whole plans at 1080p, against the cheapest frame the device can make.
//
// Goals: one frame with one full-frame video layer and no look within 1.5× of one software-device pass (the peer
// below: one full-frame pass and the read-back); a steady 300-frame render of three layers, a dissolve and an adjust,
// reported as frames per second with the share of upload, GPU and row copying. Set LP_NUM_THREADS for core counts.
// Each also counts the resident memory its frames add (rss_MiB_per_1k_frames, resident.h); goal: 0 within noise.

#include <benchmark/benchmark.h>

#include "resident.h"

#include "gpu/parts.h"
#include "kavro_render/gpu/renderer.h"
#include "kavro_render/lab/program.h"

namespace kavro_render::gpu {
namespace {

constexpr std::uint32_t W = 1920, H = 1080;

std::shared_ptr<const std::vector<std::uint8_t>> pixels(std::uint32_t w, std::uint32_t h, int seed) {
    auto bytes = std::make_shared<std::vector<std::uint8_t>>(std::size_t{w} * h * 4);
    for (std::size_t i = 0; i < bytes->size(); i += 4) {
        (*bytes)[i] = static_cast<std::uint8_t>(i * 7 + seed);
        (*bytes)[i + 1] = static_cast<std::uint8_t>(i * 13);
        (*bytes)[i + 2] = static_cast<std::uint8_t>(i * 3 + seed);
        (*bytes)[i + 3] = 255;
    }
    return bytes;
}

plan::Source clip(const std::string& path, double at) {
    return plan::Source{plan::ClipSource{plan::Path{path}, at, std::nullopt, false}};
}

plan::Layer layer(const plan::Source& source, double x, double y, double w, double h, double pw, double ph) {
    plan::Layer l;
    l.who = plan::WhoCut{0};
    l.source = source;
    l.size = {pw, ph};
    l.box_w = w;
    l.box_h = h;
    l.centre = {x + w / 2, y + h / 2};
    l.picture = {0, 0, w, h};
    l.kept = {0, 0, w, h};
    return l;
}

// Video frames change every frame (a new key); stills keep theirs.
struct Media {
    std::map<std::string, std::shared_ptr<const std::vector<std::uint8_t>>> frames;
    std::map<std::string, std::array<std::uint32_t, 2>> sizes;
    std::uint64_t frame = 0;
    bool video = true;

    PictureProvider provider() {
        return [this](const plan::Source& s) -> std::optional<Picture> {
            const auto key = s.key();
            auto it = frames.find(key);
            if (it == frames.end()) return std::nullopt;
            const bool moving = video && std::holds_alternative<plan::ClipSource>(s.v);
            const std::uint64_t k = std::hash<std::string>{}(key) + (moving ? frame : 0);
            return Picture{k, it->second, sizes[key][0], sizes[key][1], std::nullopt};
        };
    }
    void add(const std::string& key, std::uint32_t w, std::uint32_t h, int seed) {
        frames[key] = pixels(w, h, seed);
        sizes[key] = {w, h};
    }
};

void report(benchmark::State& state, const Timings& sum) {
    const double n = static_cast<double>(state.iterations());
    const double total = sum.upload_secs + sum.gpu_secs + sum.copy_secs;
    state.counters["upload_ms"] = sum.upload_secs * 1000 / n;
    state.counters["gpu_ms"] = sum.gpu_secs * 1000 / n;
    state.counters["copy_ms"] = sum.copy_secs * 1000 / n;
    state.counters["upload_share"] = total > 0 ? sum.upload_secs / total : 0;
    state.counters["gpu_share"] = total > 0 ? sum.gpu_secs / total : 0;
    state.counters["copy_share"] = total > 0 ? sum.copy_secs / total : 0;
    state.counters["fps"] = benchmark::Counter(n, benchmark::Counter::kIsRate);
}

void add(Timings& sum, const Timings& t) {
    sum.upload_secs += t.upload_secs;
    sum.gpu_secs += t.gpu_secs;
    sum.copy_secs += t.copy_secs;
}

// Renders `plan` once to warm the caches, then once per iteration with new video frames and the transition's
// progress moving over 30 frames.
void render_frames(benchmark::State& state, Renderer& r, plan::FramePlan& plan, Media& media) {
    auto provider = media.provider();
    (void)r.render(plan, provider);
    Timings sum;
    bench::ResidentGrowth rss(state);
    for (auto _ : state) {
        ++media.frame;
        plan.transition->progress = static_cast<double>(media.frame % 30) / 30;
        auto frame = r.render(plan, provider);
        if (!frame) {
            state.SkipWithError(frame.error().message.c_str());
            return;
        }
        add(sum, frame->spent);
        benchmark::DoNotOptimize(frame->rgba.data());
        rss.frame();
    }
    rss.report();
    report(state, sum);
}

// The peer: the cheapest full frame the device draws, one pass that shades every pixel with a constant, and the
// same read-back.
void BM_PeerOnePass1080p(benchmark::State& state) {
    auto gpu = Gpu::shared();
    if (!gpu) {
        state.SkipWithError(gpu.error().message.c_str());
        return;
    }
    Renderer r(*gpu);
    auto& p = r.parts();
    auto fs =
        module(p.g, "#version 450\nlayout(location = 0) out vec4 o;\nvoid main() { o = vec4(0.5, 0.25, 0.75, 1.0); }\n",
               vkx::Stage::Fragment);
    Pipe constant = pipe(p.g, *p.kit.full_triangle, *fs, {}, Blending::None);
    auto enc = r.begin();
    auto frame = r.target(enc, W, H);
    r.finish(std::move(enc));
    bench::ResidentGrowth rss(state);
    for (auto _ : state) {
        auto e = r.begin();
        auto& impl = e.impl();
        run_pass(impl, frame.texture, 0,
                 Pass{*constant.pipeline, *constant.layout, impl.set(*constant.set_layout), {}});
        auto rows = r.finish_read(std::move(e), frame);
        benchmark::DoNotOptimize(rows.data());
        rss.frame();
    }
    rss.report();
}
BENCHMARK(BM_PeerOnePass1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

// One full-frame video layer, no look: a new frame uploaded every time (range 1) or the same picture kept (0).
void BM_RenderVideoLayer1080p(benchmark::State& state) {
    auto gpu = Gpu::shared();
    if (!gpu) {
        state.SkipWithError(gpu.error().message.c_str());
        return;
    }
    Renderer r(*gpu);
    Media media;
    media.video = state.range(0) != 0;
    media.add("clip.mp4", W, H, 1);
    plan::FramePlan plan;
    plan.width = W;
    plan.height = H;
    plan.layers.push_back(layer(clip("clip.mp4", 0), 0, 0, W, H, W, H));
    auto provider = media.provider();
    (void)r.render(plan, provider);
    Timings sum;
    bench::ResidentGrowth rss(state);
    for (auto _ : state) {
        ++media.frame;
        auto frame = r.render(plan, provider);
        if (!frame) {
            state.SkipWithError(frame.error().message.c_str());
            return;
        }
        add(sum, frame->spent);
        benchmark::DoNotOptimize(frame->rgba.data());
        rss.frame();
    }
    rss.report();
    report(state, sum);
}
BENCHMARK(BM_RenderVideoLayer1080p)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// An export-like frame: a dissolve between two video clips, three layers over it (a third video, a still picture
// and a small inset of the still), and an adjust (exposure, contrast, saturation) over the whole frame.
void BM_RenderThreeLayersDissolveAdjust1080p(benchmark::State& state) {
    auto gpu = Gpu::shared();
    if (!gpu) {
        state.SkipWithError(gpu.error().message.c_str());
        return;
    }
    Renderer r(*gpu);
    Media media;
    media.add("a.mp4", W, H, 1);
    media.add("b.mp4", W, H, 2);
    media.add("c.mp4", W / 2, H / 2, 3);
    media.add("still.png", W / 2, H / 2, 4);
    plan::FramePlan plan;
    plan.width = W;
    plan.height = H;
    plan.transition = std::make_unique<plan::TransitionPlan>();
    plan.transition->kind = "dissolve";
    plan.transition->mix = plan::MixClassic{};
    plan.transition->from.layer = layer(clip("a.mp4", 0), 0, 0, W, H, W, H);
    plan.transition->to.layer = layer(clip("b.mp4", 0), 0, 0, W, H, W, H);
    auto overlay = [](plan::Layer l) {
        l.who = plan::WhoOverlay{"o"};
        return l;
    };
    plan.layers.push_back(overlay(layer(clip("c.mp4", 0), 100, 100, W / 2.0, H / 2.0, W / 2.0, H / 2.0)));
    plan.layers.push_back(overlay(layer(plan::Source{plan::PictureSource{plan::Path{"still.png"}}}, W / 2.0, H / 2.0,
                                        W / 2.0, H / 2.0, W / 2.0, H / 2.0)));
    plan.layers.push_back(overlay(layer(plan::Source{plan::PictureSource{plan::Path{"still.png"}}}, 1500, 60, W / 6.0,
                                        H / 6.0, W / 2.0, H / 2.0)));
    plan::LayerLook adjust;
    adjust.params[*colour::adjust::index("exposure")] = 0.3f;
    adjust.params[*colour::adjust::index("contrast")] = 0.2f;
    adjust.params[*colour::adjust::index("saturation")] = 0.1f;
    plan.all_looks = {adjust};
    render_frames(state, r, plan, media);
}
BENCHMARK(BM_RenderThreeLayersDissolveAdjust1080p)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(300);

// A library transition between two full-frame video clips, as the export draws it: both sides are new decoded
// frames every time, the program is kept, the progress moves.
void BM_RenderLibraryTransition1080p(benchmark::State& state) {
    auto gpu = Gpu::shared();
    if (!gpu) {
        state.SkipWithError(gpu.error().message.c_str());
        return;
    }
    Renderer r(*gpu);
    Media media;
    media.add("a.mp4", W, H, 1);
    media.add("b.mp4", W, H, 2);
    auto program = std::make_shared<lab::LabImpl>();
    program->id = "bench-mix";
    program->glsl = "vec4 transition(vec2 uv) { return mix(getFromColor(uv), getToColor(uv), progress * 1.0); }";
    plan::FramePlan plan;
    plan.width = W;
    plan.height = H;
    plan.transition = std::make_unique<plan::TransitionPlan>();
    plan.transition->kind = "lab:bench-mix";
    plan.transition->mix = plan::MixLab{program, {}};
    plan.transition->from.layer = layer(clip("a.mp4", 0), 0, 0, W, H, W, H);
    plan.transition->to.layer = layer(clip("b.mp4", 0), 0, 0, W, H, W, H);
    render_frames(state, r, plan, media);
}
BENCHMARK(BM_RenderLibraryTransition1080p)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

}  // namespace
}  // namespace kavro_render::gpu
