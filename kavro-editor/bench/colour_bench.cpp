// A slider of the Colour tab dragged on a 1080p cut, in the whole editor, headless: from the edit of one drag step
// (the exposure written through the edit target, as the slider writes it) to the end of the UI frame that shows the
// new picture. The paused frame's decoded picture is kept by the player's sources, so each step draws the look
// pass again rather than decoding. While the drag goes on the preview is drawn at half its size each way (from the
// pictures read at the full size); the full-size picture follows once the drag pauses, which the last counter
// measures from the last edit. Goal at 8 cores (`taskset -c 0-7`): the picture within one 30 fps frame (33 ms)
// median; report 2 cores (`taskset -c 0,1`).
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "kavro_editor/editor/state.h"
#include "preview_editor.h"
#include "stats.h"

namespace {

using Clock = std::chrono::steady_clock;
using Ms = std::chrono::duration<double, std::milli>;
using bench_editor::percentile;

void BM_AdjustDragToPreview(benchmark::State& bench) {
    bench_editor::PreviewEditor ed(4);
    if (ed.state == nullptr) {
        bench.SkipWithError("the project did not open");
        return;
    }
    // Arg 0: the playhead on a key frame; 1: 57 frames after one (a decode from the key frame would show).
    ed.state->seek(bench.range(0) == 0 ? 0.0 : 1.9);
    if (!ed.settle()) {
        bench.SkipWithError("the first frame never showed");
        return;
    }
    const kavro_editor::editor::details::Target cut = kavro_editor::editor::details::Cut{0};
    std::vector<double> ms;
    int step = 0;
    for (auto _ : bench) {
        // One step of a drag: a new value each time, folded into the drag's one undo step.
        const std::pair<std::string, double> write{"adjust.exposure", static_cast<double>(1 + step++ % 49)};
        const auto shown0 = ed.state->player.shown_count();
        const auto t0 = Clock::now();
        ed.state->write_values(cut, {&write, 1}, "Adjust cut 1", "adjust-exposure");
        const auto give_up = t0 + std::chrono::seconds(10);
        do {
            ed.frame();
        } while ((ed.state->player.shown_count() == shown0 || !ed.state->player.settled()) && Clock::now() < give_up);
        ms.push_back(Ms(Clock::now() - t0).count());
    }
    // The drag pauses: the full-size picture comes after the quiet time.
    const auto drag_size = ed.state->player.shown_size();
    const auto let_go = Clock::now();
    while (ed.state->player.shown_size() == drag_size && Clock::now() < let_go + std::chrono::seconds(10)) {
        ed.frame();
    }
    bench.counters["full_size_after_last_edit_ms"] = Ms(Clock::now() - let_go).count();
    bench.counters["drag_width_px"] = drag_size.first;
    bench.counters["full_width_px"] = ed.state->player.shown_size().first;
    bench.counters["edit_to_picture_ms_median"] = percentile(ms, 0.5);
    bench.counters["edit_to_picture_ms_p90"] = percentile(ms, 0.9);
    bench.counters["undo_steps"] = static_cast<double>(ed.state->editing.history.undo_steps().size());
    bench.counters["cores"] = static_cast<double>(std::thread::hardware_concurrency());
}
BENCHMARK(BM_AdjustDragToPreview)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(60)->UseRealTime();

}  // namespace
