// Opening the large fixture project into the editor, and the UI work of an idle editor frame, headless.
// Goals: click on the home card to the first drawn editor frame under 250 ms; idle editor frame under 4 ms (median).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#define KAVRO_CORE_TEST_DATA ""
#include "../../kavro-core/tests/fixtures.h"
#include "kavro_editor/app/app.h"
#include "kavro_os/folders.h"
#include "kavro_os/headless.h"

namespace fs = std::filesystem;
using namespace kavro_editor;

namespace {

using Ms = std::chrono::duration<double, std::milli>;

struct Drive final : kavro_os::window::App {
    app::KavroApp* app = nullptr;
    void frame(kavro_os::window::Context& ctx) override { app->ui(ctx); }
    void on_exit() override {}
    kavro_os::window::ClearColor clear_color() const override { return {}; }
};

// The large project in a fresh projects root, an application on its home page with its fonts installed.
struct Setup {
    fs::path data = kavro_os::folders::fresh_temp_dir("kavro-editor-bench");
    kavro_os::window::Headless window{1440, 940};
    std::unique_ptr<app::KavroApp> app;
    Drive drive;

    Setup() {
        fs::create_directories(data / "projects" / "large-1");
        // The home page lists own-footage projects: the large project is made one.
        std::string text = kavro_core::fixtures::large_project_text();
        text.insert(text.find('{') + 1, R"("kind":"own",)");
        std::ofstream(data / "projects" / "large-1" / "project.json") << text;
        // Jobs on threads of their own, as in the program: the first version of a newly seen project is
        // written by one.
        app = std::make_unique<app::KavroApp>(app::Folders{data / "data", data / "projects"}, window,
                                              app::JobMode::Threads);
        drive.app = app.get();
        window.frame(drive);
        window.frame(drive);
    }
    ~Setup() {
        app->jobs().wait(std::chrono::seconds(30));
        app.reset();
        fs::remove_all(data);
    }
};

double median(std::vector<double> v) {
    if (v.empty()) {
        return 0;
    }
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void BM_OpenLargeProjectToFirstEditorFrame(benchmark::State& state) {
    Setup s;
    std::vector<double> times;
    for (auto _ : state) {
        // Pointer over the project's card and pressed; the click ends when the button is released.
        state.PauseTiming();
        const auto* card = s.app->a11y().find_label("Large project", kavro_editor::ui::a11y::Role::Button);
        if (card == nullptr) {
            state.SkipWithError("the project's card is not on the home page");
            break;
        }
        s.window.move_pointer(card->bounds.center_x(), card->bounds.center_y());
        s.window.frame(s.drive);
        s.window.set_button(0, true);
        s.window.frame(s.drive);
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        s.window.set_button(0, false);
        s.window.frame(s.drive);  // the click opens the project
        s.window.frame(s.drive);  // the first editor frame
        const double ms = Ms(std::chrono::steady_clock::now() - t0).count();
        if (s.app->editor() == nullptr) {
            state.SkipWithError("the editor did not open");
            break;
        }
        state.SetIterationTime(ms / 1000.0);
        times.push_back(ms);
        state.PauseTiming();
        s.app->close_editor();
        s.window.frame(s.drive);
        s.window.frame(s.drive);
        state.ResumeTiming();
    }
    state.counters["median_ms"] = median(times);
    // The first opening also keeps the opened document as the project's first saved version.
    state.counters["first_ms"] = times.empty() ? 0 : times.front();
}
BENCHMARK(BM_OpenLargeProjectToFirstEditorFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_IdleEditorFrame(benchmark::State& state) {
    Setup s;
    s.app->open("large-1");
    s.window.frame(s.drive);
    s.window.frame(s.drive);
    if (s.app->editor() == nullptr) {
        state.SkipWithError("the editor did not open");
        return;
    }
    std::vector<double> times;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        s.window.frame(s.drive);
        const double ms = Ms(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(ms / 1000.0);
        times.push_back(ms);
    }
    state.counters["median_ms"] = median(times);
}
BENCHMARK(BM_IdleEditorFrame)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(500);

}  // namespace
