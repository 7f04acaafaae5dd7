// An engine grade, and an engine effect of a blur under a vignette, applied on the CPU to a 1080p frame, in 4:2:0
// planes (the export's plain frames) and in RGBA. Goal: well under the 33 ms of a 30 fps frame, so that an exported
// cut under a colour grade and an effect costs about what the plain cut costs (the encoder, not the drawing, sets
// the pace).
#include "kavro_render/frames/cpu_effect.h"
#include "kavro_render/frames/cpu_grade.h"

#include "kavro_core/json.h"
#include "kavro_core/library.h"
#include "kavro_qm/grade/pack.h"
#include "kavro_qm/grade/params.h"
#include "kavro_qm/library.h"

#include <benchmark/benchmark.h>

#include <algorithm>

#include "process_cpu.h"

namespace {

using kavro_render::frames::CodeGrade;
using kavro_render::sources::Pixels;

kavro_qm::grade::pack::Packed bench_grade(double saturation) {
    const auto json = *kavro_core::json::parse(
        R"({"temperature": 0.3, "contrast": 0.15, "curves": {"master": [[0, 0.04], [1, 0.96]]}})");
    auto grade = kavro_qm::grade::params::resolve_grade(json);
    grade.saturation = saturation;
    return kavro_qm::grade::pack::pack_stage(grade, 1);
}

// A frame like a camera's: smooth ramps in each plane (or channel) with a little noise.
std::vector<std::uint8_t> picture(Pixels::Format format) {
    const std::size_t w = 1920, h = 1080;
    std::uint32_t state = 7;
    auto noisy = [&](double level) {
        state = state * 1664525u + 1013904223u;
        return static_cast<std::uint8_t>(std::clamp(level + static_cast<int>(state >> 29) - 4, 0.0, 255.0));
    };
    std::vector<std::uint8_t> out;
    if (format == Pixels::Format::Rgba) {
        for (std::size_t y = 0; y < h; ++y)
            for (std::size_t x = 0; x < w; ++x)
                out.insert(out.end(), {noisy(255.0 * x / w), noisy(255.0 * y / h),
                                       noisy(128 + 100.0 * x / w - 50.0 * y / h), 255});
        return out;
    }
    for (std::size_t y = 0; y < h; ++y)
        for (std::size_t x = 0; x < w; ++x) out.push_back(noisy(16 + 219.0 * (x + y) / (w + h)));
    for (std::size_t plane = 0; plane < 2; ++plane)
        for (std::size_t y = 0; y < h / 2; ++y)
            for (std::size_t x = 0; x < w / 2; ++x)
                out.push_back(noisy(plane == 0 ? 64 + 128.0 * x / (w / 2) : 192 - 128.0 * y / (h / 2)));
    return out;
}

void BM_CpuGrade1080p(benchmark::State& state) {
    const auto format = state.range(0) == 0 ? Pixels::Format::Yuv420 : Pixels::Format::Rgba;
    const auto table = CodeGrade::of(bench_grade(0.1), format, {});
    const auto source = picture(format);
    // The row helpers' time counts too ("cpu_ms"): an export's frames share the machine's cores.
    kavro_render::bench::timed(
        state,
        [&] {
            auto bytes = source;
            benchmark::DoNotOptimize(table->apply(bytes, 1920, 1080));
        },
        "cpu_ms");
    state.SetLabel(format == Pixels::Format::Yuv420 ? "4:2:0" : "RGBA");
}
BENCHMARK(BM_CpuGrade1080p)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Making the table of a grade not seen before (once per grade and format).
void BM_CpuGradeTable(benchmark::State& state) {
    double saturation = 0;
    for (auto _ : state) {
        saturation += 1e-6;
        benchmark::DoNotOptimize(CodeGrade::of(bench_grade(saturation), Pixels::Format::Yuv420, {}));
    }
}
BENCHMARK(BM_CpuGradeTable)->Unit(benchmark::kMillisecond);

constexpr const char* EFFECT = R"({"kind": "effect", "name": "Soft edges", "appId": "qm:soft-edges", "data": {
    "preset": {"id": "soft-edges", "category": "blur", "controls": [], "layers": [
      {"use": "blur", "with": {"radius": 0.012}}, {"use": "vignette", "with": {"amount": 0.4}}]}}})";

// The effect worked out for the frame and drawn over it, as the export does for each frame under it.
void BM_CpuEffect1080p(benchmark::State& state) {
    kavro_core::library::Library lib;
    lib.items.push_back(std::make_shared<const kavro_core::library::KeptItem>(
        *kavro_core::library::kept_item_of(*kavro_core::json::parse(EFFECT))));
    kavro_qm::library::set_library(
        std::make_shared<const kavro_qm::library::QmLibrary>(kavro_qm::library::QmLibrary::of(lib)));
    kavro_render::effects::QmDraw draw;
    draw.effect = "qm:soft-edges";
    draw.length = 3;
    const auto format = state.range(0) == 0 ? Pixels::Format::Yuv420 : Pixels::Format::Rgba;
    const auto source = picture(format);
    kavro_render::bench::timed(
        state,
        [&] {
            auto bytes = source;
            const auto effect = kavro_render::frames::CpuEffect::of(draw, 1920, 1080);
            benchmark::DoNotOptimize(effect && effect->apply(bytes, format, 1920, 1080, {}));
        },
        "cpu_ms");
    state.SetLabel(format == Pixels::Format::Yuv420 ? "4:2:0" : "RGBA");
    kavro_qm::library::set_library(nullptr);
}
BENCHMARK(BM_CpuEffect1080p)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
