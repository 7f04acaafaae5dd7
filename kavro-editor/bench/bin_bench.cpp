// A media bin of 2,000 items (1,400 pictures, each its own small file, and 600 sounds) in an open editor: the
// first paint of the bin panel (filter All) and a scroll through it from top to bottom, with the thumbnails
// arriving from the media cache meanwhile. Goal: the longest UI frame under 16.7 ms.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "drive.h"
#include "kavro_core/json.h"
#include "kavro_editor/app/app.h"
#include "kavro_editor/editor/state.h"
#include "kavro_os/headless.h"
#include "kavro_os/process.h"
#include "kavro_os/temp_folder.h"
#include "kavro_test/ffmpeg.h"
#include "stats.h"

namespace {

namespace fs = std::filesystem;
namespace json = kavro_core::json;
using namespace kavro_editor;
using Clock = std::chrono::steady_clock;

constexpr int PICTURES = 1400;
constexpr int SOUNDS = 600;

// The bin's entries as the import writes them, pointing at `count` picture files in the project's media folder.
json::Array pictures(const fs::path& project, const fs::path& first) {
    json::Array out;
    // The folder has to exist before the loop, because copy_file does not create missing parents.
    // It is no error if it is already there.
    fs::create_directories(project / "media");
    for (int k = 0; k < PICTURES; ++k) {
        const std::string name = fmt::format("media/pic-{:04}.png", k);
        // Each entry gets its own file, though the content is the same picture, so the 1,400 paths
        // all differ. The copy replaces a file already at that name instead of throwing.
        fs::copy_file(first, project / name, fs::copy_options::overwrite_existing);
        json::Object o;
        o["id"] = fmt::format("pic-{:04}", k);
        o["kind"] = "image";
        o["creatorName"] = fmt::format("Holiday {}.png", k);
        o["thumbnailUrl"] = name;
        o["localPath"] = name;
        o["source"] = "local";
        json::Object bin;
        // addedAt and bytes both grow by one per picture, so no two pictures tie on either value.
        // The sums are far below 2^53, so the double holds each of them exactly.
        bin["addedAt"] = 1700000000000.0 + k;
        bin["bytes"] = 1000 + k;
        o["bin"] = std::move(bin);
        out.push_back(std::move(o));
    }
    return out;
}

json::Array sounds() {
    json::Array out;
    for (int k = 0; k < SOUNDS; ++k) {
        // Twelve hex digits with leading zeros, used in both the url and the id of a sound: k =
        // 599 gives 000000000257, so the entry aud-000000000257 points at
        // media/music-000000000257.wav. Only the entry is made here; no sound file is written.
        const std::string hex = fmt::format("{:012x}", k);
        json::Object track;
        track["source"] = "file";
        track["url"] = "media/music-" + hex + ".wav";
        track["title"] = fmt::format("Song {}", k);
        track["author"] = "";
        track["page"] = nullptr;
        track["license"] = nullptr;
        track["duration"] = 30;
        json::Object o;
        o["id"] = "aud-" + hex;
        o["track"] = std::move(track);
        out.push_back(std::move(o));
    }
    return out;
}

void BM_BinOfTwoThousandItems(benchmark::State& state) {
    // Declared before the loop so that it outlives each application, whose data and projects
    // folders lie inside it.
    const kavro_os::folders::TempFolder root_folder("kavro-bin-bench");
    const fs::path& root = root_folder.path();
    const fs::path first = root / "p.png";
    // One frame of ffmpeg's generated test pattern, 160 by 90, is the source that pictures()
    // copies for each entry. With -nostdin ffmpeg does not wait for input.
    const auto made = kavro_os::process::run_output(
        kavro_test::ffmpeg::reproducible({"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f",
                                          "lavfi", "-i", "testsrc=size=160x90", "-frames:v", "1", first.string()}),
        1 << 16);
    if (!made || made->exit_code != 0) {
        state.SkipWithError("ffmpeg could not make the picture");
        return;
    }
    // These lists live outside the loop, so the figures at the end cover both iterations together:
    // 2 first paints and 2 x 2,000 = 4,000 scroll frames.
    std::vector<double> first_paint;
    std::vector<double> first_paint_cpu;
    std::vector<double> scroll;
    std::vector<double> scroll_cpu;
    int run = 0;
    for (auto _ : state) {
        kavro_os::window::Headless window{1600, 1000};
        // The counter gives each iteration a projects folder of its own (projects-0, then
        // projects-1), while the data folder is shared between them.
        app::KavroApp application(app::Folders{root / "data", root / ("projects-" + std::to_string(run++))}, window,
                                  app::JobMode::Threads);
        application.use_onboarding({}, {});  // no first-start downloads: the editor is what is timed
        bench_editor::Drive drive;
        drive.app = &application;
        window.frame(drive);
        application.create_empty();
        // The editor may appear some frames after create_empty, so frames are drawn until it
        // exists, at most 600 of them. The null check below catches running out.
        for (int k = 0; k < 600 && application.editor() == nullptr; ++k) {
            window.frame(drive);
        }
        auto* editor = application.editor();
        if (editor == nullptr) {
            state.SkipWithError("the editor did not open");
            break;
        }
        editor->media_view = 3;  // another view while the bin is filled
        // The document is filled directly, without the import. pictures() copies into this
        // project's own folder, which is what the relative media/ paths in the entries refer to.
        editor->doc.project.extra["bin"] = pictures(editor->doc.folder, first);
        editor->doc.project.extra["binAudio"] = sounds();
        for (int k = 0; k < 5; ++k) {
            window.frame(drive);
        }

        // The view changes right before the clocks start, so the next frame is the first one drawn
        // with it and carries the whole cost of the first paint.
        editor->media_view = 6;
        const double paint_cpu = bench_editor::thread_cpu_ms();
        auto start = Clock::now();
        window.frame(drive);
        first_paint.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        first_paint_cpu.push_back(bench_editor::thread_cpu_ms() - paint_cpu);

        // Scroll down the whole list, a wheel step a frame, pointer over the bin.
        const auto panel = *application.left_panel_rect;
        window.move_pointer(panel.center_x() + 40, panel.center_y());
        for (int k = 0; k < 2000; ++k) {
            // The wheel step is given before the clocks start; the timed part is the frame that
            // follows it.
            window.scroll_wheel(0, -10);
            const double cpu = bench_editor::thread_cpu_ms();
            start = Clock::now();
            window.frame(drive);
            scroll.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            scroll_cpu.push_back(bench_editor::thread_cpu_ms() - cpu);
        }
        // What the last frame showed: the bin's tiles drawn, and the first of them.
        std::size_t tiles = 0;
        std::string top;
        for (const auto& n : application.a11y().nodes()) {
            if (n.label.starts_with("Holiday ") || n.label.starts_with("Song ")) {
                // The post-increment makes only the first match set top; later ones just count.
                // Labels "Holiday 7.png" then "Holiday 8.png" leave top at "Holiday 7.png" and
                // tiles at 2.
                top = tiles++ == 0 ? n.label : top;
            }
        }
        // Set anew in each iteration, so the report shows the view at the end of the last one.
        state.counters["tiles_in_view"] = static_cast<double>(tiles);
        state.SetLabel("last frame starts at " + top);
        // Called while the application and its window still exist; both are destroyed when this
        // iteration ends.
        application.finish_writes(std::chrono::seconds(10));
    }
    // Nothing was timed if the editor did not open in the first iteration, and max_element on an
    // empty list gives an end iterator that must not be read. One full iteration fills all four
    // lists.
    if (scroll.empty()) {
        return;
    }
    state.counters["first_paint_ms"] = *std::max_element(first_paint.begin(), first_paint.end());
    state.counters["first_paint_cpu_ms"] = *std::max_element(first_paint_cpu.begin(), first_paint_cpu.end());
    state.counters["scroll_longest_frame_ms"] = *std::max_element(scroll.begin(), scroll.end());
    state.counters["scroll_longest_frame_cpu_ms"] = *std::max_element(scroll_cpu.begin(), scroll_cpu.end());
    state.counters["scroll_p99_frame_ms"] = bench_editor::percentile(scroll, 0.99);
    state.counters["scroll_median_frame_ms"] = bench_editor::median(scroll);
}
// The time the library itself reports spans the whole loop body, with filling the bin and 2,000
// scroll frames; the counters hold the figures per frame.
BENCHMARK(BM_BinOfTwoThousandItems)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
