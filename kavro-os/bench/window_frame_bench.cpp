// The real window's frame on this machine's GL driver (SDL's offscreen driver, no display): the time from one
// frame's start to the next, with a window full of text and panels as the editor draws it. Goal: nothing but the
// frame's own drawing and showing on the UI thread (no per-frame copy of the window's picture).
// Measured at 1600 × 1000 on llvmpipe (Mesa's software GL) (cores 9-14, load ~30): 21-28 ms a frame while each frame
// was copied to a texture for a file dialog that might open, 10 ms since the picture is drawn only when a dialog opens.
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

#include "kavro_os/window.h"

namespace {

using Clock = std::chrono::steady_clock;

class Busy final : public kavro_os::window::App {
  public:
    Busy(std::vector<double>& seconds, int frames) : seconds_(seconds), frames_(frames) {}
    void frame(kavro_os::window::Context& ctx) override {
        const auto now = Clock::now();
        if (last_) seconds_.push_back(std::chrono::duration<double>(now - *last_).count());
        last_ = now;
        ImDrawList* dl = ImGui::GetBackgroundDrawList();
        for (int row = 0; row < 60; ++row) {
            for (int col = 0; col < 8; ++col) {
                const ImVec2 at(20.0f + 180.0f * static_cast<float>(col), 10.0f + 15.0f * static_cast<float>(row));
                dl->AddRectFilled(at, ImVec2(at.x + 170, at.y + 13), IM_COL32(40, 40, 40, 255), 3);
                dl->AddText(at, IM_COL32(220, 220, 220, 255), "A row of the media bin 00:12");
            }
        }
        if (++drawn_ > frames_) {
            ctx.close();
            return;
        }
        ctx.repaint_after(std::chrono::milliseconds(0));
    }
    void on_exit() override {}
    [[nodiscard]] kavro_os::window::ClearColor clear_color() const override { return {0.05f, 0.05f, 0.05f, 1}; }

  private:
    std::vector<double>& seconds_;
    int frames_;
    int drawn_ = 0;
    std::optional<Clock::time_point> last_;
};

void BM_WindowFrame(benchmark::State& state) {
    ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
    ::setenv("SDL_AUDIODRIVER", "dummy", 0);
    std::vector<double> seconds;
    const int frames = static_cast<int>(state.max_iterations) + 5;
    const auto ran =
        kavro_os::window::run({"Kavro bench",
                               "Kavro bench",
                               "kavro-bench",
                               static_cast<int>(state.range(0)),
                               static_cast<int>(state.range(1)),
                               640,
                               480,
                               false,
                               {}},
                              [&](kavro_os::window::Context&) { return std::make_unique<Busy>(seconds, frames); });
    if (!ran || seconds.size() < static_cast<std::size_t>(state.max_iterations) + 2) {
        state.SkipWithError("the window did not run");
        return;
    }
    std::size_t i = 2;  // the first frames load fonts and textures
    for (auto _ : state) state.SetIterationTime(seconds[i++]);
}
BENCHMARK(BM_WindowFrame)->Args({1600, 1000})->UseManualTime()->Iterations(300)->Unit(benchmark::kMillisecond);

}  // namespace
