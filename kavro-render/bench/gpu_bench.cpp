// GPU renderer benchmarks on the process's Vulkan device.
//
// Goal: one 1080p frame with one full-frame video layer and no look within 1.5× of a single software-device pass
// (about 7 ms at 8 threads). Set LP_NUM_THREADS to compare core counts. Every benchmark also counts the resident
// memory its frames add (rss_MiB_per_1k_frames, resident.h); goal: 0 within noise.

#include <benchmark/benchmark.h>

#include "resident.h"

#include "kavro_render/gpu/look.h"
#include "kavro_render/gpu/renderer.h"
#include "kavro_render/lab/program.h"

namespace kavro_render::gpu {
namespace {

Picture frame_picture(std::uint64_t key, std::uint32_t w, std::uint32_t h) {
    auto bytes = std::make_shared<std::vector<std::uint8_t>>(std::size_t{w} * h * 4);
    for (std::size_t i = 0; i < bytes->size(); i += 4) {
        (*bytes)[i] = static_cast<std::uint8_t>(i * 7);
        (*bytes)[i + 1] = static_cast<std::uint8_t>(i * 13);
        (*bytes)[i + 2] = static_cast<std::uint8_t>(i * 3);
        (*bytes)[i + 3] = 255;
    }
    return Picture{key, bytes, w, h, std::nullopt};
}

// One full-frame opaque layer over black, drawn and read back each iteration; the picture is uploaded once, as a
// kept picture whose key does not change costs no upload.
void BM_FullFrameLayer1080p(benchmark::State& state) {
    auto gpu = Gpu::shared();
    if (!gpu) {
        state.SkipWithError(gpu.error().message.c_str());
        return;
    }
    Renderer r(*gpu);
    constexpr std::uint32_t W = 1920, H = 1080;
    auto enc = r.begin();
    auto frame = r.target(enc, W, H);
    auto tex = r.upload(enc, frame_picture(1, W, H), 1);
    r.finish(std::move(enc));
    auto d = LayerDraw::frame_filling(W, H, {0, 0, W, H});
    bench::ResidentGrowth rss(state);
    for (auto _ : state) {
        auto e = r.begin();
        r.clear_pass(e, frame, {0, 0, 0, 1});
        r.draw(e, frame, nullptr, tex, d, W, H);
        auto rows = r.finish_read(std::move(e), frame);
        benchmark::DoNotOptimize(rows.data());
        rss.frame();
    }
    rss.report();
    state.counters["gpu_ms"] = r.timings().gpu_secs * 1000 / static_cast<double>(state.iterations() + 1);
    state.counters["copy_ms"] = r.timings().copy_secs * 1000 / static_cast<double>(state.iterations() + 1);
}
BENCHMARK(BM_FullFrameLayer1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

// A new renderer on the process's device, as the preview makes one when a project opens and each export makes its
// own: its command pool and neutral textures (the device's pipelines are made by its first renderer, and the
// shader texts are compiled once per process). Goal: under 1 ms of processor time on the software device (each
// renderer making its own pipelines took 34 ms).
void BM_MakeRenderer(benchmark::State& state) {
    auto gpu = Gpu::shared();
    if (!gpu) {
        state.SkipWithError(gpu.error().message.c_str());
        return;
    }
    (void)Renderer::make(*gpu);  // the shader texts, once
    for (auto _ : state) {
        auto made = Renderer::make(*gpu);
        if (!made) {
            state.SkipWithError("no renderer");
            return;
        }
        benchmark::DoNotOptimize(made->get());
    }
}
BENCHMARK(BM_MakeRenderer)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// The first renderer on a new device: the device and the pipelines every later renderer on it shares (the shader
// texts are compiled once per process). Goal: under 60 ms of processor time on the software device.
void BM_MakeFirstRenderer(benchmark::State& state) {
    auto gpu = Gpu::shared();
    if (!gpu) {
        state.SkipWithError(gpu.error().message.c_str());
        return;
    }
    (void)Renderer::make(*gpu);  // the shader texts, once
    for (auto _ : state) {
        auto device = Gpu::headless();
        auto made = device ? Renderer::make(*device) : tl::make_unexpected(device.error());
        if (!made) {
            state.SkipWithError("no renderer");
            return;
        }
        benchmark::DoNotOptimize(made->get());
    }
}
BENCHMARK(BM_MakeFirstRenderer)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// The full-frame picture laid with the transition pass instead of the layer shader, for comparison.
void BM_FullFramePut1080p(benchmark::State& state) {
    auto gpu = Gpu::shared();
    if (!gpu) {
        state.SkipWithError(gpu.error().message.c_str());
        return;
    }
    Renderer r(*gpu);
    constexpr std::uint32_t W = 1920, H = 1080;
    auto enc = r.begin();
    auto frame = r.target(enc, W, H);
    auto tex = r.upload(enc, frame_picture(1, W, H), 1);
    r.finish(std::move(enc));
    bench::ResidentGrowth rss(state);
    for (auto _ : state) {
        auto e = r.begin();
        r.put(e, frame, tex, transition::ClassicStep{}, true, W, H, Colour{0, 0, 0, 1});
        auto rows = r.finish_read(std::move(e), frame);
        benchmark::DoNotOptimize(rows.data());
        rss.frame();
    }
    rss.report();
}
BENCHMARK(BM_FullFramePut1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

// Only the clear and the read-back: the floor under every frame.
void BM_ClearAndRead1080p(benchmark::State& state) {
    auto gpu = Gpu::shared();
    if (!gpu) {
        state.SkipWithError(gpu.error().message.c_str());
        return;
    }
    Renderer r(*gpu);
    constexpr std::uint32_t W = 1920, H = 1080;
    auto enc = r.begin();
    auto frame = r.target(enc, W, H);
    r.finish(std::move(enc));
    bench::ResidentGrowth rss(state);
    for (auto _ : state) {
        auto e = r.begin();
        r.clear_pass(e, frame, {0, 0, 0, 1});
        auto rows = r.finish_read(std::move(e), frame);
        benchmark::DoNotOptimize(rows.data());
        rss.frame();
    }
    rss.report();
}
BENCHMARK(BM_ClearAndRead1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same picture as 4:2:0 planes, whose codes become colours by a map of the size of a real space's (which map
// it is costs nothing more).
Picture planes_picture(std::uint64_t key, std::uint32_t w, std::uint32_t h) {
    auto bytes = std::make_shared<std::vector<std::uint8_t>>(planes_bytes(w, h));
    for (std::size_t i = 0; i < bytes->size(); ++i) (*bytes)[i] = static_cast<std::uint8_t>(i * 7);
    Picture out{key, bytes, w, h, std::nullopt};
    out.planes =
        PlanesMap{{{{1.164f, 0, 1.793f, -248.1f}, {1.164f, -0.213f, -0.533f, 76.9f}, {1.164f, 2.112f, 0, -289.0f}}}};
    return out;
}

// The same frame with the picture uploaded every time (a new video frame per frame): as RGBA (0) or as the
// decoder's 4:2:0 planes made into RGBA on the GPU (1).
void BM_FullFrameLayerWithUpload1080p(benchmark::State& state) {
    auto gpu = Gpu::shared();
    if (!gpu) {
        state.SkipWithError(gpu.error().message.c_str());
        return;
    }
    Renderer r(*gpu);
    constexpr std::uint32_t W = 1920, H = 1080;
    auto pic = state.range(0) == 1 ? planes_picture(1, W, H) : frame_picture(1, W, H);
    auto enc = r.begin();
    auto frame = r.target(enc, W, H);
    auto tex = r.upload(enc, pic, 1);
    r.finish(std::move(enc));
    auto d = LayerDraw::frame_filling(W, H, {0, 0, W, H});
    bench::ResidentGrowth rss(state);
    for (auto _ : state) {
        auto e = r.begin();
        tex = r.upload(e, pic, 1, &tex);
        r.clear_pass(e, frame, {0, 0, 0, 1});
        r.draw(e, frame, nullptr, tex, d, W, H);
        auto rows = r.finish_read(std::move(e), frame);
        benchmark::DoNotOptimize(rows.data());
        rss.frame();
    }
    rss.report();
}
BENCHMARK(BM_FullFrameLayerWithUpload1080p)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Steady state of an export-like frame: two transition sides dissolved, three layers (one new video frame
// uploaded per frame, two kept pictures), and an adjust (exposure, contrast, saturation) over the whole frame.
// Reports the share of GPU time (the upload's copy included) and of copying rows out.
void BM_ThreeLayersDissolveAdjust1080p(benchmark::State& state) {
    auto gpu = Gpu::shared();
    if (!gpu) {
        state.SkipWithError(gpu.error().message.c_str());
        return;
    }
    Renderer r(*gpu);
    constexpr std::uint32_t W = 1920, H = 1080;
    auto video = frame_picture(1, W, H);
    auto still = frame_picture(2, W / 2, H / 2);
    auto enc = r.begin();
    auto frame = r.target(enc, W, H);
    auto side_a = r.target(enc, W, H);
    auto side_b = r.target(enc, W, H);
    auto graded = r.target(enc, W, H);
    auto video_tex = r.upload(enc, video, 1);
    auto still_tex = r.upload(enc, still, full_chain(W / 2, H / 2));
    r.finish(std::move(enc));
    plan::LayerLook lk;
    lk.params[*colour::adjust::index("exposure")] = 0.3f;
    lk.params[*colour::adjust::index("contrast")] = 0.2f;
    lk.params[*colour::adjust::index("saturation")] = 0.1f;
    auto full = LayerDraw::frame_filling(W, H, {0, 0, W, H});
    auto small = LayerDraw::frame_filling(W, H, {100, 100, W / 3.0, H / 3.0});
    double progress = 0;
    bench::ResidentGrowth rss(state);
    for (auto _ : state) {
        auto e = r.begin();
        video_tex = r.upload(e, video, 1, &video_tex);
        r.draw(e, side_a, nullptr, video_tex, full, W, H, Colour{0, 0, 0, 1});
        r.draw(e, side_b, nullptr, still_tex, full, W, H, Colour{0, 0, 0, 1});
        transition::ClassicStep to;
        to.opacity = progress;
        r.put(e, frame, side_a.tex(), transition::ClassicStep{}, true, W, H, Colour{0, 0, 0, 1});
        r.put(e, frame, side_b.tex(), to, true, W, H);
        r.draw(e, frame, nullptr, still_tex, small, W, H);
        r.adjust_pass(e, frame.tex(), graded, lk, W, H, H, 0);
        auto rows = r.finish_read(std::move(e), graded);
        benchmark::DoNotOptimize(rows.data());
        progress = progress >= 1 ? 0 : progress + 0.01;
        rss.frame();
    }
    rss.report();
    const auto& tm = r.timings();
    const double total = tm.upload_secs + tm.gpu_secs + tm.copy_secs;
    state.counters["gpu_share"] = total > 0 ? tm.gpu_secs / total : 0;
    state.counters["copy_share"] = total > 0 ? tm.copy_secs / total : 0;
}
BENCHMARK(BM_ThreeLayersDissolveAdjust1080p)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(300);

// A picture with rounded corners under a soft circle mask, over its drop shadow blurred at half size: the layer
// shader with its optional steps, both blur directions and the scaled shadow laid under the picture.
void BM_MaskedLayerWithShadow1080p(benchmark::State& state) {
    auto gpu = Gpu::shared();
    if (!gpu) {
        state.SkipWithError(gpu.error().message.c_str());
        return;
    }
    Renderer r(*gpu);
    constexpr std::uint32_t W = 1920, H = 1080;
    auto enc = r.begin();
    auto frame = r.target(enc, W, H);
    auto shadow = r.target(enc, W / 2, H / 2);
    auto blurred = r.target(enc, W / 2, H / 2);
    auto still = r.upload(enc, frame_picture(2, W / 2, H / 2), 1);
    r.finish(std::move(enc));
    auto d = LayerDraw::frame_filling(W / 2.0, H / 2.0, {0, 0, W / 2.0, H / 2.0});
    d.centre = {W / 2.0, H / 2.0};
    d.radius = 24;
    d.mask = kavro_core::looks::Mask::of_shape("circle", 0.9, 0.9);
    d.mask->feather = 20;
    auto s = d;
    s.scale = {0.5, 0.5};
    s.centre = {W / 4.0 + 6, H / 4.0 + 6};
    s.shadow = std::array<float, 4>{0, 0, 0, 0.6f};
    const auto under = LayerDraw::frame_filling(W, H, {0, 0, W, H});
    bench::ResidentGrowth rss(state);
    for (auto _ : state) {
        auto e = r.begin();
        r.draw(e, shadow, nullptr, still, s, W / 2, H / 2, Colour{0, 0, 0, 0});
        r.blur_pass(e, shadow, blurred, {1, 0}, 3);
        r.blur_pass(e, blurred, shadow, {0, 1}, 3);
        r.draw(e, frame, nullptr, shadow.tex(), under, W, H, Colour{1, 1, 1, 1});
        r.draw(e, frame, nullptr, still, d, W, H);
        auto rows = r.finish_read(std::move(e), frame);
        benchmark::DoNotOptimize(rows.data());
        rss.frame();
    }
    rss.report();
}
BENCHMARK(BM_MaskedLayerWithShadow1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

// A library program reduced to a mix of its sides (written so that the CPU does not take it for a cross-fade): what
// the library pass itself costs at 1080p, the read-back included.
void BM_LibraryMix1080p(benchmark::State& state) {
    auto gpu = Gpu::shared();
    if (!gpu) {
        state.SkipWithError(gpu.error().message.c_str());
        return;
    }
    Renderer r(*gpu);
    constexpr std::uint32_t W = 1920, H = 1080;
    lab::LabImpl program;
    program.id = "bench-mix";
    program.glsl = "vec4 transition(vec2 uv) { return mix(getFromColor(uv), getToColor(uv), progress * 1.0); }";
    auto enc = r.begin();
    auto frame = r.target(enc, W, H);
    auto from = r.upload(enc, frame_picture(1, W, H), 1);
    auto to = r.upload(enc, frame_picture(2, W, H), 1);
    r.finish(std::move(enc));
    double progress = 0;
    bench::ResidentGrowth rss(state);
    for (auto _ : state) {
        auto e = r.begin();
        if (!r.lab(e, frame, from, to, program, {}, progress, W, H, false)) {
            state.SkipWithError("the transition program was not drawn");
            return;
        }
        auto rows = r.finish_read(std::move(e), frame);
        benchmark::DoNotOptimize(rows.data());
        progress = progress >= 1 ? 0 : progress + 0.01;
        rss.frame();
    }
    rss.report();
}
BENCHMARK(BM_LibraryMix1080p)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

// A library transition whose program takes another path halfway, loops over its samples and has a switch, with the
// progress moving every frame as in playback.
void BM_LibraryTransition1080p(benchmark::State& state) {
    auto gpu = Gpu::shared();
    if (!gpu) {
        state.SkipWithError(gpu.error().message.c_str());
        return;
    }
    Renderer r(*gpu);
    constexpr std::uint32_t W = 1920, H = 1080;
    lab::LabImpl program;
    program.id = "bench-smear";
    program.glsl = R"(uniform float swap;
vec4 transition(vec2 uv) {
  vec4 c = vec4(0.0);
  if (progress < 0.5) {
    for (int i = 0; i < 8; i++) c += getFromColor(uv + vec2(float(i) * 0.002 * progress, 0.0));
  } else {
    for (int i = 0; i < 8; i++) c += getToColor(uv - vec2(float(i) * 0.002 * (1.0 - progress), 0.0));
  }
  c /= 8.0;
  if (swap > 0.5) c = vec4(c.bgr, c.a);
  return c;
})";
    auto enc = r.begin();
    auto frame = r.target(enc, W, H);
    auto from = r.upload(enc, frame_picture(1, W, H), 1);
    auto to = r.upload(enc, frame_picture(2, W, H), 1);
    r.finish(std::move(enc));
    const lab::Uniforms uniforms{{"swap", {0}}};
    double progress = 0;
    bench::ResidentGrowth rss(state);
    for (auto _ : state) {
        auto e = r.begin();
        if (!r.lab(e, frame, from, to, program, uniforms, progress, W, H, false)) {
            state.SkipWithError("the transition program was not drawn");
            return;
        }
        auto rows = r.finish_read(std::move(e), frame);
        benchmark::DoNotOptimize(rows.data());
        progress = progress >= 1 ? 0 : progress + 0.01;
        rss.frame();
    }
    rss.report();
}
BENCHMARK(BM_LibraryTransition1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace kavro_render::gpu
