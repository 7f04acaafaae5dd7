// The export window against the bare export: the same 1080p30 project of one clip exported with the default
// settings once by `run_with` on this thread (what `kavro --export-bench` times) and once through the export window
// of the headless editor, whose UI thread keeps drawing frames at about 60 a second while the worker exports.
// Goals: the export through the window takes at most 5 % longer than the bare one; no UI frame from the start of
// the export until a second after its end (the finished view with its player) takes longer than one 60 Hz frame,
// 16.7 ms (the UI never waits for the worker or a decoder).
//
// Counters: `bare_s` and `window_s` (wall seconds of each export), `ratio` (window ÷ bare), `bare_cpu_s`,
// `window_cpu_s` and `cpu_ratio` (processor seconds of the whole process during each export: the extra work the
// window adds, apart from the machine's load), `longest_frame_ms` and `median_frame_ms` (wall time of the UI
// thread's frames), `longest_frame_cpu_ms` (the most processor time one frame used: a long wall time with little
// processor time is the thread waiting to be scheduled), `start_ms` (the call that starts the export) and
// `finish_frame_ms` (the frame that takes the outcome and opens the player). The five longest frames are printed
// with what happened in each. Three repetitions: on a machine shared with other work one run's ratio swung from 1.0
// to 1.45, so read the median.
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <sys/resource.h>

#include <ctime>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "drive.h"
#include "kavro_core/store.h"
#include "kavro_core/utc.h"
#include "kavro_editor/app/app.h"
#include "kavro_editor/editor/export_window.h"
#include "kavro_editor/editor/state.h"
#include "kavro_export/job.h"
#include "kavro_os/folders.h"
#include "kavro_os/headless.h"
#include "kavro_os/process.h"
#include "kavro_os/temp_folder.h"
#include "kavro_test/ffmpeg.h"
#include "stats.h"

namespace fs = std::filesystem;
using namespace kavro_editor;
using Clock = std::chrono::steady_clock;
using Ms = std::chrono::duration<double, std::milli>;

namespace {

using bench_editor::Drive;

constexpr double SECONDS = 10;

// Processor time of the whole process (every thread), in seconds.
double process_cpu_s() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

using bench_editor::thread_cpu_ms;

bool make_project(const fs::path& root) {
    const fs::path folder = root / "b1";
    fs::create_directories(folder / "media");
    const auto done = kavro_os::process::run_output(
        kavro_test::ffmpeg::reproducible(
            {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
             fmt::format("testsrc2=size=1920x1080:rate=30:duration={}", SECONDS), "-c:v", "libx264", "-preset",
             "veryfast", "-pix_fmt", "yuv420p", (folder / "media" / "clip.mp4").string()}),
        1 << 16);
    if (!done || done->exit_code != 0) return false;
    const std::string project = fmt::format(
        R"({{"schemaVersion":5,"kind":"own","id":"b1","name":"Bench","createdAt":"2026-01-01T10:00:00.000Z",)"
        R"("updatedAt":"2026-01-02T10:00:00.000Z","script":"","options":{{"orientation":"landscape",)"
        R"("quality":"1080p","mix":"videos","voice":null,"cutLengthMode":"free","frameRate":30}},)"
        R"("phrases":[],"keywords":[],"words":[],"candidatesByPhrase":[],"seed":1,"items":[)"
        R"({{"index":0,"start":0,"end":{},"phraseIndex":0,"visual":{{"id":"c","kind":"video","pexelsId":0,)"
        R"("sourceUrl":"media/clip.mp4","localPath":"media/clip.mp4","width":1920,"height":1080}},)"
        R"("videoOffset":0,"motion":{{"zoomFrom":1,"zoomTo":1,"panX":0,"panY":0}},"keyword":""}}],)"
        R"("duration":{}}})",
        SECONDS, SECONDS);
    std::ofstream(folder / "project.json", std::ios::binary) << project;
    return true;
}

std::pair<double, double> bare_export(const fs::path& root, const fs::path& out) {
    kavro_core::store::Store store(root, kavro_core::utc::system_clock());
    auto opened = store.open("b1");
    if (!opened) return {-1, -1};
    kavro_export::job::ExportJob job;
    job.doc = kavro_core::editor_doc::EditorDoc::make(opened->take_project(), root / "b1");
    job.folder = out;
    job.name = "bare";
    job.settings = kavro_export::settings::ExportSettings::defaults("1080p", 30);
    const std::atomic<bool> cancel{false};
    const auto started = Clock::now();
    const double cpu = process_cpu_s();
    auto result = kavro_export::job::run_with(
        job, std::nullopt, job.name, [](const kavro_export::job::Progress&) {}, cancel);
    if (!result) return {-1, -1};
    return {std::chrono::duration<double>(Clock::now() - started).count(), process_cpu_s() - cpu};
}

void BM_ExportThroughTheWindow(benchmark::State& st) {
    const kavro_os::folders::TempFolder data_folder("kavro-export-window-bench");
    const std::filesystem::path& data = data_folder.path();
    const fs::path root = data / "projects";
    if (!make_project(root)) {
        st.SkipWithError("ffmpeg could not make the clip");
        return;
    }
    for (auto _ : st) {
        const auto [bare, bare_cpu] = bare_export(root, data / "bare");

        kavro_os::window::Headless window{1600, 1000};
        auto app = std::make_unique<app::KavroApp>(app::Folders{data / "data", root}, window, app::JobMode::Inline);
        Drive drive;
        drive.app = app.get();
        window.frame(drive);
        app->open("b1");
        window.frame(drive);
        window.frame(drive);
        editor::export_window::open(app->editor_services());
        auto& win = *app->editor()->export_win;
        win.folder = data / "window";
        // A user exports some time after the project opened: the editor's own opening work (thumbnails, sound,
        // the card's cover preview) is over by then, so it is let finish here rather than counted against the
        // export.
        const auto settle = Clock::now();
        while ((!win.cover_tex || Clock::now() - settle < std::chrono::seconds(3)) &&
               Clock::now() - settle < std::chrono::seconds(30)) {
            window.frame(drive);
            std::this_thread::sleep_for(std::chrono::milliseconds(16));
        }

        // Every UI frame from the start until a second after the export ended (the finished view opens its
        // player then), paced at about 60 a second.
        std::vector<double> frames;
        std::vector<double> frames_cpu;
        // What happened in each frame, for finding out which kind of frame is the longest.
        std::vector<std::pair<double, std::string>> marked;
        double start_ms = 0;
        double finish_ms = 0;
        std::optional<Clock::time_point> ended;
        const auto started = Clock::now();
        const double cpu_started = process_cpu_s();
        double window_cpu = 0;
        {
            const auto t0 = Clock::now();
            editor::export_window::start(app->editor_services());
            start_ms = Ms(Clock::now() - t0).count();
        }
        double through = 0;
        while ((!ended || Clock::now() - *ended < std::chrono::seconds(1)) &&
               Clock::now() - started < std::chrono::minutes(10)) {
            auto& w = *app->editor()->export_win;
            const bool was = w.running.has_value();
            const auto live_before = w.live_tex ? w.live_tex->first : 0;
            const bool had_player_frame = w.player && w.player->frame().has_value();
            const auto t0 = Clock::now();
            const double c0 = thread_cpu_ms();
            window.frame(drive);
            const auto took = Clock::now() - t0;
            frames.push_back(Ms(took).count());
            frames_cpu.push_back(thread_cpu_ms() - c0);
            std::string what = fmt::format("frame {}", frames.size());
            if (frames.size() == 1) what += " first after start";
            if (w.live_tex && w.live_tex->first != live_before) {
                what += live_before == 0 ? " first live picture" : " live picture";
            }
            if (was && !w.running) what += " finish";
            if (w.player && w.player->frame().has_value() && !had_player_frame) what += " first player picture";
            what += fmt::format(" (processor {:.1f} ms)", frames_cpu.back());
            marked.emplace_back(Ms(took).count(), std::move(what));
            if (was && !app->editor()->export_win->running) {
                ended = Clock::now();
                through = std::chrono::duration<double>(*ended - started).count();
                window_cpu = process_cpu_s() - cpu_started;
                finish_ms = Ms(took).count();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(16) -
                                        std::min<Clock::duration>(took, std::chrono::milliseconds(16)));
        }
        const bool ok = app->editor()->export_win->result && app->editor()->export_win->result->has_value();
        if (bare < 0 || !ok || !ended || frames.empty()) {
            st.SkipWithError("an export failed");
            break;
        }
        std::sort(frames.begin(), frames.end());
        std::sort(frames_cpu.begin(), frames_cpu.end());
        std::sort(marked.begin(), marked.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        for (std::size_t i = 0; i < std::min<std::size_t>(5, marked.size()); ++i) {
            fmt::print(stderr, "longest frames: {:.1f} ms {}\n", marked[i].first, marked[i].second);
        }
        st.counters["bare_s"] = bare;
        st.counters["window_s"] = through;
        st.counters["ratio"] = through / bare;
        st.counters["bare_cpu_s"] = bare_cpu;
        st.counters["window_cpu_s"] = window_cpu;
        st.counters["cpu_ratio"] = window_cpu / bare_cpu;
        st.counters["longest_frame_cpu_ms"] = frames_cpu.back();
        st.counters["longest_frame_ms"] = frames.back();
        st.counters["median_frame_ms"] = frames[frames.size() / 2];
        st.counters["start_ms"] = start_ms;          // `start` itself, on the UI thread
        st.counters["finish_frame_ms"] = finish_ms;  // the frame that took the outcome
        app.reset();
    }
}

}  // namespace

BENCHMARK(BM_ExportThroughTheWindow)->Iterations(1)->Repetitions(3)->Unit(benchmark::kSecond)->UseRealTime();
