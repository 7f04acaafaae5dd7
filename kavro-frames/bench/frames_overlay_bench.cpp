// The effect engine's interface overlays painted on the CPU at 1080p, as the renderer asks for them on every frame
// an overlay layer is drawn: the painting, and the premultiplied pixels handed to the GPU. Argument 0 paints on a
// new canvas every frame, 1 on one canvas cleared every frame (what the renderer does).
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
    const bool reused = state.range(0) == 1;
    auto kept = make(1920, 1080);
    double t = 0;
    for (auto _ : state) {
        const kavro_qm::effects::FrameInput in{&values, t, 4, t / 4, 0, 30, 3, {1920, 1080}};
        auto fresh = reused ? nullptr : make(1920, 1080);
        auto* canvas = reused ? kept.get() : fresh.get();
        if (!canvas) {
            state.SkipWithError("no canvas");
            return;
        }
        if (reused) canvas->clear();
        benchmark::DoNotOptimize(prim->overlay(*canvas, in));
        benchmark::DoNotOptimize(canvas->premultiplied());
        t += 1.0 / 30;
    }
}

}  // namespace

BENCHMARK_CAPTURE(BM_OverlayPaint1080p, rec, std::string("rec"))
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_OverlayPaint1080p, countdown, std::string("countdown"))
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_OverlayPaint1080p, scope, std::string("scope"))
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_OverlayPaint1080p, radar, std::string("radar"))
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_OverlayPaint1080p, lights, std::string("lights"))
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_OverlayPaint1080p, love, std::string("love"))
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
