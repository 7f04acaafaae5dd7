// A text area holding one very long line (a pasted book in the chat's composer), resting and being edited: the
// time of one frame that draws it. Goal: within a 60 Hz frame (16.7 ms) whatever the line's length, because only
// the part of the line in view is drawn. Measured (cores 9-14, load ~12-30), 10 MB line: resting 98.7 ms before,
// 12.0 ms after; being edited with the caret at its end 115 ms before, 68 ms after (the rest is the toolkit's editor
// measuring the caret's line and converting the text in every frame).
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "../tests/harness.h"
#include "kavro_editor/widgets.h"

namespace {

using namespace kavro_editor;

void BM_TextAreaLongLine(benchmark::State& state) {
    kavro_os::window::Headless window(1440, 940);
    harness::Scene scene(window);
    std::string text(static_cast<std::size_t>(state.range(0)), 'a');
    for (std::size_t i = 7; i < text.size(); i += 8) text[i] = ' ';
    const auto id = 0x51u;
    scene.draw = [&](const ui::Ui& ui) {
        (void)widgets::text_area(ui, ui::Rect{100, 600, 900, 700}, id, text, fonts::jk(500, 15), ui::WHITE, ui::WHITE,
                                 "Message", "Type", widgets::AreaEnter::Leaves);
    };
    scene.step();
    scene.step();
    if (state.range(1) != 0) {
        window.click(scene, 500, 650);  // the area takes the keyboard, its caret at the end of what it selects
        scene.step();
    }
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        scene.step();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_TextAreaLongLine)
    ->Args({10'000'000, 0})
    ->Args({10'000'000, 1})
    ->Args({1'000, 1})
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

}  // namespace
