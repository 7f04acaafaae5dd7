// The trim window's thumbnails strip over a 60 s 1080p clip with 60 thumbnails, headless: every frame from the one
// that opens the window until each thumbnail has been read (off the UI thread) and uploaded. Goal: the longest UI
// frame under 16.7 ms.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "drive.h"
#include "kavro_editor/app/app.h"
#include "kavro_editor/editor/details/trim_window.h"
#include "kavro_editor/editor/state.h"
#include "kavro_os/folders.h"
#include "kavro_os/headless.h"
#include "kavro_os/process.h"
#include "kavro_test/ffmpeg.h"
#include "stats.h"

using namespace kavro_editor;

namespace {

using TrimClock = std::chrono::steady_clock;
using TrimMs = std::chrono::duration<double, std::milli>;

// The frame loop below waits for this many textures: one per second of the clip on average.
constexpr std::size_t BENCH_THUMBS = 60;

// An own project of one cut playing the whole of a 60 s 1080p clip, written under `data`; whether it was made.
bool make_trim_project(const std::filesystem::path& data) {
    // The folder name repeats the project's id and the name passed to `open`, and its parent is
    // the projects folder given to the app, so these must change together.
    const auto folder = data / "projects" / "t1";
    std::filesystem::create_directories(folder / "media");
    // The clip is generated by ffmpeg's own test source, so no input file is needed. At 30 frames
    // a second, `-g 60` allows at most 2 s between keyframes; a thumbnail taken between two may
    // need the frames since the earlier one decoded first.
    const auto made = kavro_os::process::run_output(
        kavro_test::ffmpeg::reproducible({"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f",
                                          "lavfi", "-i", "testsrc2=size=1920x1080:rate=30:duration=60", "-c:v",
                                          "libx264", "-preset", "veryfast", "-g", "60", "-pix_fmt", "yuv420p",
                                          (folder / "media" / "clip.mp4").string()}),
        1 << 16);
    if (!made || made->exit_code != 0) return false;
    // Doubled braces in the template come out single; the item is passed in as an argument, so its
    // braces are written once.
    const std::string text = fmt::format(
        R"({{"schemaVersion":5,"kind":"own","id":"t1","name":"Trim bench","createdAt":"2026-01-01T10:00:00.000Z",)"
        R"("updatedAt":"2026-01-02T10:00:00.000Z","script":"","options":{{"orientation":"landscape",)"
        R"("quality":"1080p","mix":"videos","voice":null,"cutLengthMode":"free","frameRate":30}},)"
        R"("phrases":[],"keywords":[],"words":[],"candidatesByPhrase":[],"seed":1,"items":[{}],"duration":60}})",
        R"({"index":0,"start":0,"end":60,"phraseIndex":0,"visual":{"id":"v0","kind":"video","pexelsId":0,)"
        R"("sourceUrl":"","thumbnailUrl":"","source":"local","localPath":"media/clip.mp4","creatorName":"clip.mp4",)"
        R"("durationSeconds":60,"width":1920,"height":1080},"videoOffset":0,)"
        R"("motion":{"zoomFrom":1,"zoomTo":1,"panX":0,"panY":0},"keyword":""})");
    std::FILE* f = std::fopen((folder / "project.json").c_str(), "wb");
    if (f == nullptr) return false;
    std::fwrite(text.data(), 1, text.size(), f);
    // Closing flushes the buffered text, so the project file is on disk before the app opens it.
    std::fclose(f);
    return true;
}

void BM_TrimStripThumbnails(benchmark::State& bench) {
    const auto data = kavro_os::folders::fresh_temp_dir("kavro-trim-bench");
    if (!make_trim_project(data)) {
        bench.SkipWithError("ffmpeg could not make the clip");
        return;
    }
    std::vector<double> longest, all_ready;
    double frames = 0;
    for (auto _ : bench) {
        // Declared before the app that is given it, so it is destroyed after the app on each way
        // out of the iteration.
        kavro_os::window::Headless window{1440, 940};
        auto app = std::make_unique<app::KavroApp>(app::Folders{data / "data", data / "projects"}, window,
                                                   app::JobMode::Inline);
        bench_editor::Drive drive;
        drive.app = app.get();
        window.frame(drive);
        app->open("t1");
        // These frames run before `start` is taken, so opening the project counts in neither the
        // frame times nor the ready time.
        for (int i = 0; i < 3; ++i) window.frame(drive);
        editor::EditorState* state = app->editor();
        if (state == nullptr || !editor::details::open_trim(*state, state->details_ui.trim, editor::details::Cut{0})) {
            bench.SkipWithError("the project did not open for trimming");
            return;
        }
        // `all_of` is true for an empty vector, so without these empty slots the loop could stop
        // after its first frame.
        state->details_ui.trim.open->textures.resize(BENCH_THUMBS);
        std::vector<double> times;
        const auto start = TrimClock::now();
        const auto give_up = start + std::chrono::seconds(120);
        const auto all_shown = [&] {
            const auto& t = state->details_ui.trim.open->textures;
            return std::all_of(t.begin(), t.end(), [](const auto& x) { return x.has_value(); });
        };
        // The body runs at least once, so `times` has an element for `max_element`. The condition
        // tests that the trim window is open before `all_shown` reads through it.
        do {
            const auto t0 = TrimClock::now();
            window.frame(drive);
            times.push_back(TrimMs(TrimClock::now() - t0).count());
            // The pause falls outside the frame's time but inside the ready time: 50 frames add at
            // least 200 ms to the latter.
            std::this_thread::sleep_for(std::chrono::milliseconds(4));  // the window's pace between frames
        } while (state->details_ui.trim.open && !all_shown() && TrimClock::now() < give_up);
        all_ready.push_back(TrimMs(TrimClock::now() - start).count());
        longest.push_back(*std::max_element(times.begin(), times.end()));
        // Overwritten each time, so the counter reports the last iteration's frames.
        frames = static_cast<double>(times.size());
        app.reset();
    }
    std::error_code ec;
    std::filesystem::remove_all(data, ec);
    // The worst frame of all iterations is kept, but the ready time is a median: longest frames of
    // 9, 14 and 11 ms report 14, while ready times of 800, 900 and 1000 ms report 900.
    bench.counters["longest_frame_ms"] = *std::max_element(longest.begin(), longest.end());
    bench.counters["thumbs_ready_ms"] = bench_editor::median(all_ready);
    bench.counters["frames"] = frames;
    bench.counters["cores"] = bench_editor::usable_cores();
}
BENCHMARK(BM_TrimStripThumbnails)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
