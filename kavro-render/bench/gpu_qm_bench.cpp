// Engine primitives on the process's Vulkan device: each primitive's passes over one 1080p frame, drawn from the
// frame into a second picture as the engine draws a layer's effects (and as the look pass beside them draws) and
// finished (no read-back), with the primitive's default values.
//
// Goal: the colour and blur families within 1.5× of one built-in look pass (about 7 ms at 8 threads on the
// software device; `BM_QmLookPass1080p` measures it beside them), every family under one 30 fps frame (33 ms).
// Programs read and write the frame the right way up, so an effect costs its own passes and nothing more (the
// two turning passes it once took cost 41 ms together on a 15-core machine under load).

#include <benchmark/benchmark.h>

#include "kavro_qm/effects/registry.h"
#include "kavro_qm/effects/resolve.h"
#include "kavro_qm/grade/pack.h"
#include "kavro_render/colour/adjust.h"
#include "kavro_render/gpu/look.h"
#include "kavro_render/gpu/renderer.h"
#include "process_cpu.h"

namespace kavro_render::gpu {
namespace {

constexpr std::uint32_t BW = 1920, BH = 1080;

// Each loop also reports the CPU time the device spent on each pass ("device_cpu_ms"): wall times a minute apart
// differ up to 3× on a loaded machine while the device's CPU time stays within about 10 %.
template <class Body>
void timed(benchmark::State& state, Body&& body) {
    bench::timed(state, std::forward<Body>(body), "device_cpu_ms");
}

Picture noise_picture() {
    auto bytes = std::make_shared<std::vector<std::uint8_t>>(std::size_t{BW} * BH * 4);
    for (std::size_t i = 0; i < bytes->size(); i += 4) {
        (*bytes)[i] = static_cast<std::uint8_t>(i * 7);
        (*bytes)[i + 1] = static_cast<std::uint8_t>(i * 13);
        (*bytes)[i + 2] = static_cast<std::uint8_t>(i * 3);
        (*bytes)[i + 3] = 255;
    }
    return Picture{1, bytes, BW, BH, std::nullopt};
}

// `earlier` are drawn once each before the items, as other effects drawn earlier in a session.
void run_items(benchmark::State& state, const std::vector<kavro_qm::effects::ResolvedItem>& items,
               const std::vector<kavro_qm::effects::ResolvedItem>& earlier = {}) {
    auto gpu = Gpu::shared();
    if (!gpu) {
        state.SkipWithError(gpu.error().message.c_str());
        return;
    }
    Renderer r(*gpu);
    auto enc = r.begin();
    auto frame = r.target(enc, BW, BH);
    auto drawn = r.target(enc, BW, BH);
    auto tex = r.upload(enc, noise_picture(), 1);
    r.draw(enc, frame, nullptr, tex, LayerDraw::frame_filling(BW, BH, {0, 0, BW, BH}), BW, BH);
    for (const auto& item : earlier) (void)r.qm_items(enc, frame, drawn, {item}, QmMoment{0.5, 2, 30, {}}, BW, BH);
    // The first draw builds the pipelines; it is not measured.
    (void)r.qm_items(enc, frame, drawn, items, QmMoment{0.5, 2, 30, {}}, BW, BH);
    r.finish(std::move(enc));
    timed(state, [&] {
        auto e = r.begin();
        benchmark::DoNotOptimize(r.qm_items(e, frame, drawn, items, QmMoment{0.5, 2, 30, {}}, BW, BH));
        r.finish(std::move(e));
    });
}

void BM_QmPrimitive1080p(benchmark::State& state, std::string id) {
    auto prim = kavro_qm::effects::by_id(id);
    kavro_qm::effects::ResolvedItem item{
        {{prim, kavro_qm::effects::resolve::param_defaults(prim->params()), 1, 1}}, "normal", 1};
    run_items(state, {item});
}

// The reference of the goal: one built-in look pass (exposure, contrast, saturation) over the same frame.
void BM_QmLookPass1080p(benchmark::State& state) {
    auto gpu = Gpu::shared();
    if (!gpu) {
        state.SkipWithError(gpu.error().message.c_str());
        return;
    }
    Renderer r(*gpu);
    auto enc = r.begin();
    auto frame = r.target(enc, BW, BH);
    auto graded = r.target(enc, BW, BH);
    auto tex = r.upload(enc, noise_picture(), 1);
    r.draw(enc, frame, nullptr, tex, LayerDraw::frame_filling(BW, BH, {0, 0, BW, BH}), BW, BH);
    plan::LayerLook lk;
    lk.params[*colour::adjust::index("exposure")] = 0.3f;
    lk.params[*colour::adjust::index("contrast")] = 0.2f;
    lk.params[*colour::adjust::index("saturation")] = 0.1f;
    r.adjust_pass(enc, frame.tex(), graded, lk, BW, BH, BH, 0);
    r.finish(std::move(enc));
    timed(state, [&] {
        auto e = r.begin();
        r.adjust_pass(e, frame.tex(), graded, lk, BW, BH, BH, 0);
        r.finish(std::move(e));
    });
}

// No primitive: the fixed cost of every effect.
void BM_QmNoItems1080p(benchmark::State& state) { run_items(state, {}); }

// A grade of the colours alone (arguments 0 and 1) and the same grade with a vignette and grain (2 and 3), drawn as
// the engine draws them (its colours through a table: 0 and 2) and by the full grade program working out every step
// (1 and 3). Argument 4 is 2 drawn after twenty other strengths of it (a strength dragged through).
void BM_QmFilterGrade1080p(benchmark::State& state) {
    const bool placed = state.range(0) >= 2;
    const bool dragged = state.range(0) == 4;
    auto grade = kavro_qm::grade::params::resolve_grade(*kavro_core::json::parse(
        R"({"exposure": 0.3, "contrast": 0.2, "saturation": 0.1, "curves": {"master": [[0, 0.05], [1, 0.95]]},
            "wheels": {"shadows": {"hue": 200, "amount": 0.3}}, "hsl": {"red": {"sat": 0.2}}})"));
    if (placed) {
        grade.vignette_amount = 0.4;
        grade.grain_amount = 0.3;
        grade.grain_roughness = 0.5;
    }
    using Way = kavro_qm::grade::pack::FilterPrimitive::Way;
    const Way way = state.range(0) % 2 == 0 ? Way::Table : Way::Program;
    auto item_at = [&](double strength) {
        return *kavro_qm::grade::pack::filter_item(
            std::make_shared<const kavro_qm::grade::pack::Packed>(kavro_qm::grade::pack::pack_stage(grade, strength)),
            way);
    };
    std::vector<kavro_qm::effects::ResolvedItem> earlier;
    for (int k = 0; dragged && k < 20; ++k) earlier.push_back(item_at(0.5 + k * 0.02));
    state.SetLabel(dragged ? "filterTable, vignette and grain, after 20 strengths"
                   : placed
                       ? (way == Way::Table ? "filterTable, vignette and grain" : "filterGrade, vignette and grain")
                       : (way == Way::Table ? "filterTable" : "filterGrade"));
    run_items(state, {item_at(1)}, earlier);
}

}  // namespace

BENCHMARK(BM_QmLookPass1080p)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_QmNoItems1080p)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_QmPrimitive1080p, adjust, std::string("adjust"))->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_QmPrimitive1080p, colorStyle, std::string("colorStyle"))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_QmPrimitive1080p, fill, std::string("fill"))->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_QmPrimitive1080p, vignette, std::string("vignette"))->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_QmPrimitive1080p, blur, std::string("blur"))->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_QmPrimitive1080p, radialBlur, std::string("radialBlur"))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_QmPrimitive1080p, sharpen, std::string("sharpen"))->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_QmPrimitive1080p, glow, std::string("glow"))->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_QmPrimitive1080p, warp, std::string("warp"))->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_QmPrimitive1080p, mirror, std::string("mirror"))->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_QmPrimitive1080p, glitch, std::string("glitch"))->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_QmPrimitive1080p, stylize, std::string("stylize"))->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_QmPrimitive1080p, halftone, std::string("halftone"))->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_QmPrimitive1080p, texture, std::string("texture"))->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_QmPrimitive1080p, transform, std::string("transform"))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_QmPrimitive1080p, film, std::string("film"))->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_QmPrimitive1080p, analog, std::string("analog"))->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_QmPrimitive1080p, crt, std::string("crt"))->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_QmPrimitive1080p, light, std::string("light"))->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_QmPrimitive1080p, particles, std::string("particles"))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_QmPrimitive1080p, weather, std::string("weather"))->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_QmPrimitive1080p, atmosphere, std::string("atmosphere"))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_QmPrimitive1080p, fire, std::string("fire"))->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_QmPrimitive1080p, energy, std::string("energy"))->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_QmPrimitive1080p, scifi, std::string("scifi"))->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_QmPrimitive1080p, lines, std::string("lines"))->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_QmPrimitive1080p, frame, std::string("frame"))->Unit(benchmark::kMillisecond)->UseRealTime();
// The overlay's GPU pass; with no canvas given here the painted picture is transparent (painting is the host's).
BENCHMARK_CAPTURE(BM_QmPrimitive1080p, hud, std::string("hud"))->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_QmFilterGrade1080p)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace kavro_render::gpu
