// A project made from 20 picked 1080p clips: from the dialog's answer to the first editor frame with all 20 on
// the main track, with the import on a job as the program runs it, and the longest and the median frame the UI
// thread drew meanwhile. And a folder of 2,000 files (300 pictures, the rest text) dropped on an open editor: the
// frames until its result is in the bin. Goal: no frame longer than 16.7 ms while the jobs run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "drive.h"
#include "kavro_editor/app/app.h"
#include "kavro_editor/editor/state.h"
#include "kavro_os/folders.h"
#include "kavro_os/headless.h"
#include "kavro_os/process.h"
#include "kavro_os/temp_folder.h"
#include "kavro_test/ffmpeg.h"
#include "stats.h"

namespace {

namespace fs = std::filesystem;
using namespace kavro_editor;
using Clock = std::chrono::steady_clock;

using bench_editor::Drive;

// One run's application, headless, with its jobs on threads as the program runs them, in a fresh projects folder.
struct Session {
    kavro_os::window::Headless window{1440, 940};
    app::KavroApp application;
    Drive drive;

    Session(const fs::path& root, int run)
        : application(app::Folders{root / "data", root / ("projects-" + std::to_string(run))}, window,
                      app::JobMode::Threads) {
        application.use_onboarding({}, {});  // no first-start downloads: the import is what is timed
        drive.app = &application;
    }
};

// Twenty 2-second 1080p H.264 clips with sound, made once per run.
std::deque<fs::path> clips(const fs::path& dir) {
    std::deque<fs::path> out;
    fs::create_directories(dir);
    const fs::path first = dir / "clip-0.mp4";
    const auto made =
        kavro_os::process::run_output(kavro_test::ffmpeg::reproducible({"ffmpeg",    "-hide_banner",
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
                                                                        "-shortest", first.string()}),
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

using bench_editor::thread_cpu_ms;

// Frame times of one run, milliseconds: wall and processor time.
struct Frames {
    std::vector<double> ms;
    double longest_cpu_ms = 0;

    template <class Until>
    bool run(kavro_os::window::Headless& window, Drive& drive, Until until) {
        const auto start = Clock::now();
        while (!until()) {
            const auto frame_start = Clock::now();
            const double cpu_start = thread_cpu_ms();
            window.frame(drive);
            longest_cpu_ms = std::max(longest_cpu_ms, thread_cpu_ms() - cpu_start);
            ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - frame_start).count());
            if (Clock::now() - start > std::chrono::minutes(2)) {
                return false;
            }
        }
        return true;
    }
    void report(benchmark::State& state) {
        if (ms.empty()) {
            return;
        }
        std::sort(ms.begin(), ms.end());
        state.counters["longest_frame_ms"] = ms.back();
        state.counters["longest_frame_cpu_ms"] = longest_cpu_ms;
        state.counters["median_frame_ms"] = ms[ms.size() / 2];
        state.counters["frames"] = static_cast<double>(ms.size());
    }
};

void BM_ProjectFromTwentyClips(benchmark::State& state) {
    const kavro_os::folders::TempFolder root_folder("kavro-import-bench");
    const std::filesystem::path& root = root_folder.path();
    const auto picked = clips(root / "in");
    if (picked.size() != 20) {
        state.SkipWithError("ffmpeg could not make the clips");
        return;
    }
    Frames frames;
    int run = 0;
    for (auto _ : state) {
        Session session(root, run++);
        auto& [window, application, drive] = session;
        application.set_dialogs(app::Dialogs::canned(picked, std::nullopt));
        window.frame(drive);
        window.frame(drive);

        const auto start = Clock::now();
        application.choose_files();
        if (!frames.run(window, drive, [&] {
                return application.editor() != nullptr && application.editor()->doc.project.items.size() >= 20;
            })) {
            state.SkipWithError("the project was not made within two minutes");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        application.finish_writes(std::chrono::seconds(10));
    }
    frames.report(state);
}
BENCHMARK(BM_ProjectFromTwentyClips)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// A folder of 2,000 files dropped on an open editor: 300 small pictures (the bin's limit) and 1,700 text files,
// each of which is refused with its own sentence.
void BM_FolderOfTwoThousandFiles(benchmark::State& state) {
    const kavro_os::folders::TempFolder root_folder("kavro-folder-bench");
    const std::filesystem::path& root = root_folder.path();
    const fs::path folder = root / "in";
    fs::create_directories(folder);
    const fs::path first = folder / "p-0.png";
    const auto made = kavro_os::process::run_output(
        kavro_test::ffmpeg::reproducible({"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f",
                                          "lavfi", "-i", "color=c=red:size=64x36", "-frames:v", "1", first.string()}),
        1 << 16);
    if (!made || made->exit_code != 0) {
        state.SkipWithError("ffmpeg could not make the picture");
        return;
    }
    for (int i = 1; i < 300; ++i) {
        fs::copy_file(first, folder / ("p-" + std::to_string(i) + ".png"));
    }
    for (int i = 0; i < 1700; ++i) {
        std::ofstream(folder / ("note-" + std::to_string(i) + ".txt")) << "not media";
    }
    Frames frames;
    int run = 0;
    for (auto _ : state) {
        Session session(root, run++);
        auto& [window, application, drive] = session;
        window.frame(drive);
        application.create_empty();
        Frames opening;
        if (!opening.run(window, drive, [&] { return application.editor() != nullptr; })) {
            state.SkipWithError("the editor did not open");
            break;
        }
        for (int i = 0; i < 10; ++i) {
            window.frame(drive);
        }
        const auto start = Clock::now();
        application.editor_import_tree(folder);
        auto bin_size = [&] {
            const auto* bin = application.editor()->doc.project.extra.if_contains("bin");
            return bin != nullptr && bin->is_array() ? bin->as_array().size() : 0;
        };
        if (!frames.run(window, drive, [&] { return bin_size() >= 300; })) {
            state.SkipWithError("the folder was not read within two minutes");
            break;
        }
        // The frames right after the result, while the bin fills its thumbnails.
        frames.run(window, drive, [&, n = 0]() mutable { return ++n > 30; });
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        application.finish_writes(std::chrono::seconds(10));
    }
    frames.report(state);
}
BENCHMARK(BM_FolderOfTwoThousandFiles)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
