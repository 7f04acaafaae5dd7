// The whole editor, headless, over a 1080p30 project of clips made at run time under one picture layer: the
// preview benchmarks and the soak.
#pragma once

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "drive.h"
#include "kavro_core/frame_grid.h"
#include "kavro_editor/app/app.h"
#include "kavro_editor/editor/state.h"
#include "kavro_os/folders.h"
#include "kavro_os/headless.h"
#include "kavro_os/process.h"
#include "kavro_test/ffmpeg.h"
#include "stats.h"

namespace bench_editor {

/// Runs ffmpeg with `args` writing `file`; false when it failed.
inline bool ffmpeg(const std::filesystem::path& file, std::vector<std::string> args) {
    std::vector<std::string> cmd = {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y"};
    cmd.insert(cmd.end(), args.begin(), args.end());
    cmd.push_back(file.string());
    const auto done = kavro_os::process::run_output(kavro_test::ffmpeg::reproducible(std::move(cmd)), 1 << 16);
    return done && done->exit_code == 0;
}

/// The editor over a project of `clips` 1080p30 clips of `seconds` each (GOP of 60 frames, each a test pattern of
/// its own), one cut after the other, under a picture layer over the whole project. `state` is null when the
/// project did not open with its picture layer.
struct PreviewEditor {
    std::filesystem::path data = kavro_os::folders::fresh_temp_dir("kavro-player-bench");
    kavro_os::window::Headless window{1920, 1200};
    std::unique_ptr<kavro_editor::app::KavroApp> app;
    Drive drive;
    kavro_editor::editor::EditorState* state = nullptr;

    explicit PreviewEditor(double seconds, int clips = 1) {
        namespace fs = std::filesystem;
        const fs::path folder = data / "projects" / "b1";
        fs::create_directories(folder / "media");
        static constexpr const char* PATTERNS[] = {"testsrc2", "smptehdbars", "rgbtestsrc", "testsrc"};
        const std::string motion = R"("motion":{"zoomFrom":1,"zoomTo":1,"panX":0,"panY":0},"keyword":"")";
        std::string items;
        for (int i = 0; i < clips; ++i) {
            const std::string file = i == 0 ? "clip.mp4" : fmt::format("clip{}.mp4", i);
            if (!ffmpeg(folder / "media" / file,
                        {"-f", "lavfi", "-i",
                         fmt::format("{}=size=1920x1080:rate=30:duration={}", PATTERNS[i % 4], seconds), "-c:v",
                         "libx264", "-preset", "veryfast", "-g", "60", "-pix_fmt", "yuv420p"})) {
                return;
            }
            items += fmt::format(
                R"({}{{"index":{},"start":{},"end":{},"phraseIndex":0,"visual":{{"id":"v{}","kind":"video","pexelsId":0,)"
                R"("sourceUrl":"media/{}","localPath":"media/{}","width":1920,"height":1080}},"videoOffset":0,{}}})",
                i == 0 ? "" : ",", i, i * seconds, (i + 1) * seconds, i, file, file, motion);
        }
        if (!ffmpeg(folder / "media" / "logo.png",
                    {"-f", "lavfi", "-i", "color=c=0xffcc00:size=400x200", "-frames:v", "1"})) {
            return;
        }
        const double length = seconds * clips;
        const std::string text = fmt::format(
            R"({{"schemaVersion":5,"kind":"own","id":"b1","name":"Bench","createdAt":"2026-01-01T10:00:00.000Z",)"
            R"("updatedAt":"2026-01-02T10:00:00.000Z","script":"","options":{{"orientation":"landscape",)"
            R"("quality":"1080p","mix":"videos","voice":null,"cutLengthMode":"free","frameRate":30}},)"
            R"("phrases":[],"keywords":[],"words":[],"candidatesByPhrase":[],"seed":1,"items":[{}],)"
            R"("overlays":[{{"id":"o1","lane":0,"start":0,"end":{},"visual":{{"id":"p1","kind":"image","pexelsId":0,"sourceUrl":"media/logo.png","thumbnailUrl":"",)"
            R"("localPath":"media/logo.png","width":400,"height":200}},"videoOffset":0}}],"duration":{}}})",
            items, length, length);
        std::FILE* f = std::fopen((folder / "project.json").c_str(), "wb");
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
        app = std::make_unique<kavro_editor::app::KavroApp>(
            kavro_editor::app::Folders{data / "data", data / "projects"}, window, kavro_editor::app::JobMode::Inline);
        drive.app = app.get();
        frame();
        app->open("b1");
        frame();
        state = app->editor();
        if (state != nullptr && state->doc.overlays.size() != 1) {
            state = nullptr;  // the picture layer did not load: the bench would measure the clips alone
        }
        if (state != nullptr) {
            state->preview_quality = kavro_editor::editor::PreviewQuality::Full;
        }
    }
    PreviewEditor(const PreviewEditor&) = delete;
    PreviewEditor& operator=(const PreviewEditor&) = delete;
    ~PreviewEditor() {
        app.reset();
        std::error_code ec;
        std::filesystem::remove_all(data, ec);
    }
    void frame() { window.frame(drive); }
    /// Draws frames until the player shows the frame it last asked for (at most a minute); whether it did.
    bool settle() {
        using Clock = std::chrono::steady_clock;
        const auto give_up = Clock::now() + std::chrono::seconds(60);
        frame();
        while (!state->player.settled() && Clock::now() < give_up) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            frame();
        }
        return state->player.settled();
    }
};

/// CPU time of the whole process so far (every thread), in milliseconds.
inline double process_cpu_ms() { return 1e3 * static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

/// Ten seconds of playback from 0 at 60 UI frames per second, as counters of `bench`: frames shown against those
/// due in that time (about 300: the first frame is on screen before play starts; those asked for before the end and
/// still being drawn then count once they arrive), the UI thread's time per frame, and the process's CPU time per
/// frame shown.
inline void play_ten_seconds(PreviewEditor& ed, benchmark::State& bench) {
    using Clock = std::chrono::steady_clock;
    using Ms = std::chrono::duration<double, std::milli>;
    ed.state->seek(0);
    ed.settle();
    const auto shown0 = ed.state->player.shown_count();
    std::vector<double> ui_ms;
    const double cpu0 = process_cpu_ms();
    ed.state->play();
    const auto start = Clock::now();
    auto next = start;
    while (Clock::now() - start < std::chrono::seconds(10)) {
        const auto t0 = Clock::now();
        ed.frame();
        ui_ms.push_back(Ms(Clock::now() - t0).count());
        next += std::chrono::microseconds(16'667);
        std::this_thread::sleep_until(next);
    }
    ed.state->stop();
    // The last frames of the ten seconds were asked for a drawing's time before the end: they are shown, not
    // dropped, once the frames on their way arrive (the playhead stands at the end now, so no later frame is
    // asked for).
    const auto give_up = Clock::now() + std::chrono::milliseconds(500);
    while (!ed.state->player.settled() && Clock::now() < give_up) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ed.frame();
    }
    const double cpu_ms = process_cpu_ms() - cpu0;
    // Every frame from the one after the first (on screen before play started) to the one at the playhead where
    // play stopped is due once.
    const double rate = ed.state->doc.frame_rate();
    const auto due =
        static_cast<double>(kavro_core::frame_grid::player_frame(ed.state->playhead, rate, ed.state->length()) -
                            kavro_core::frame_grid::player_frame(0, rate, ed.state->length()));
    const double shown = std::min(static_cast<double>(ed.state->player.shown_count() - shown0), due);
    // The work of playback on all threads per frame shown (decoding, drawing, reading back, the UI): unlike
    // the frames shown it barely depends on what else the machine runs.
    bench.counters["cpu_ms_per_frame"] = shown > 0 ? cpu_ms / shown : 0;
    bench.counters["frames_due"] = due;
    bench.counters["frames_shown"] = shown;
    bench.counters["frames_dropped"] = std::max(due - shown, 0.0);
    bench.counters["ui_ms_median"] = percentile(ui_ms, 0.5);
    bench.counters["ui_ms_p90"] = percentile(ui_ms, 0.9);
    bench.counters["ui_ms_p99"] = percentile(ui_ms, 0.99);
    // The size the player draws its picture at (the drawn-frame size, not the project's).
    const auto [pw, ph] = ed.state->player.shown_size();
    bench.counters["picture_w"] = pw;
    bench.counters["picture_h"] = ph;
}

}  // namespace bench_editor
