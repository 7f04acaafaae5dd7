// A project made from 20 picked 1080p clips: from the dialog's answer to the first editor frame with all 20 on
// the main track, with the import on a job as the program runs it, and the longest frame the UI thread drew
// meanwhile. Goal: no frame longer than 16.7 ms while the job runs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <filesystem>
#include <string>

#include "kavro_editor/app/app.h"
#include "kavro_os/folders.h"
#include "kavro_os/headless.h"
#include "kavro_os/process.h"
#include "kavro_os/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace kavro_editor;
using Clock = std::chrono::steady_clock;

struct Drive final : kavro_os::window::App {
    app::KavroApp* app = nullptr;
    void frame(kavro_os::window::Context& ctx) override { app->ui(ctx); }
    void on_exit() override {}
    kavro_os::window::ClearColor clear_color() const override { return {}; }
};

// Twenty 2-second 1080p H.264 clips with sound, made once per run.
std::deque<fs::path> clips(const fs::path& dir) {
    std::deque<fs::path> out;
    fs::create_directories(dir);
    const fs::path first = dir / "clip-0.mp4";
    const auto made = kavro_os::process::run_output({"ffmpeg",    "-hide_banner",
                                                     "-loglevel", "error",
                                                     "-nostdin",  "-y",
                                                     "-f",        "lavfi",
                                                     "-i",        "testsrc2=size=1920x1080:rate=30",
                                                     "-f",        "lavfi",
                                                     "-i",        "sine=frequency=440",
                                                     "-t",        "2",
                                                     "-c:v",      "libx264",
                                                     "-preset",   "ultrafast",
                                                     "-pix_fmt",  "yuv420p",
                                                     "-c:a",      "aac",
                                                     "-shortest", first.string()},
                                                    1 << 16);
    if (!made || made->exit_code != 0) {
        return out;
    }
    for (int i = 0; i < 20; ++i) {
        const fs::path p = dir / ("clip-" + std::to_string(i) + ".mp4");
        if (i > 0) {
            fs::copy_file(first, p, fs::copy_options::overwrite_existing);
        }
        out.push_back(p);
    }
    return out;
}

void BM_ProjectFromTwentyClips(benchmark::State& state) {
    const kavro_os::folders::TempFolder root_folder("kavro-import-bench");
    const std::filesystem::path& root = root_folder.path();
    const auto picked = clips(root / "in");
    if (picked.size() != 20) {
        state.SkipWithError("ffmpeg could not make the clips");
        fs::remove_all(root);
        return;
    }
    double longest_ms = 0;
    int run = 0;
    for (auto _ : state) {
        kavro_os::window::Headless window(1440, 940);
        app::KavroApp application(app::Folders{root / "data", root / ("projects-" + std::to_string(run++))}, window,
                                  app::JobMode::Threads);
        application.set_dialogs(app::Dialogs::canned(picked, std::nullopt));
        Drive drive;
        drive.app = &application;
        window.frame(drive);
        window.frame(drive);

        const auto start = Clock::now();
        application.choose_files();
        while (application.editor() == nullptr || application.editor()->doc.project.items.size() < 20) {
            const auto frame_start = Clock::now();
            window.frame(drive);
            const double ms = std::chrono::duration<double, std::milli>(Clock::now() - frame_start).count();
            longest_ms = std::max(longest_ms, ms);
            if (Clock::now() - start > std::chrono::minutes(2)) {
                state.SkipWithError("the project was not made within two minutes");
                break;
            }
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        application.finish_writes(std::chrono::seconds(10));
    }
    state.counters["longest_frame_ms"] = longest_ms;
}
BENCHMARK(BM_ProjectFromTwentyClips)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
