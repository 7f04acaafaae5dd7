// The effect engine's interface overlays painted on the CPU at 1080p, as the renderer asks for them on every frame
// an overlay layer is drawn: the painting on a fresh canvas, and the premultiplied pixels handed to the GPU.
//
// Goal: painting and handing over stay a small share of a 30 fps frame (33 ms) beside the overlay's own GPU pass
// (`BM_QmPrimitive1080p/hud` in the GPU benchmark).

#include <benchmark/benchmark.h>

#include "support/dejavu_book.h"

#include "kavro_qm/effects/registry.h"
#include "kavro_qm/effects/resolve.h"
#include "kavro_render/frames/overlay_canvas.h"

namespace {

void BM_OverlayPaint1080p(benchmark::State& state, std::string painter) {
    kavro_text::test::WithTextWorld world(kavro_text::test::dejavu_book());
    const auto prim = kavro_qm::effects::by_id("hud");
    auto values = kavro_qm::effects::resolve::param_defaults(prim->params());
    values["painter"] = painter;
    const auto make = kavro_render::frames::overlay_canvases();
    double t = 0;
    for (auto _ : state) {
        const kavro_qm::effects::FrameInput in{&values, t, 4, t / 4, 0, 30, 3, {1920, 1080}};
        auto canvas = make(1920, 1080);
        if (!canvas) {
            state.SkipWithError("no canvas");
            return;
        }
        benchmark::DoNotOptimize(prim->overlay(*canvas, in));
        benchmark::DoNotOptimize(canvas->premultiplied());
        t += 1.0 / 30;
    }
}

}  // namespace

BENCHMARK_CAPTURE(BM_OverlayPaint1080p, rec, std::string("rec"))->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_OverlayPaint1080p, countdown, std::string("countdown"))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_OverlayPaint1080p, scope, std::string("scope"))->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_OverlayPaint1080p, radar, std::string("radar"))->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_OverlayPaint1080p, lights, std::string("lights"))->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_OverlayPaint1080p, love, std::string("love"))->Unit(benchmark::kMillisecond)->UseRealTime();
