// A library shelf of 500 tiles scrolled from top to bottom in the whole editor, headless, while the tiles' preview
// pictures arrive: the Stickers tab over a library of 500 stickers, each with its own WebP preview in the library's
// "previews" folder (the form the library service keeps them in), decoded on the shelf's job as each tile comes
// into sight. One wheel step a frame until the last tile is on screen and every picture in sight is drawn.
// Goal: no UI frame over 16.7 ms.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "drive.h"
#include "kavro_editor/app/app.h"
#include "kavro_editor/editor/state.h"
#include "kavro_os/folders.h"
#include "kavro_os/process.h"
#include "kavro_test/ffmpeg.h"
#include "kavro_text/live.h"
#include "stats.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Ms = std::chrono::duration<double, std::milli>;

namespace {

constexpr int TILES = 500;
constexpr float HEIGHT = 940;  // the window's
// Distinct pictures made by the encoder; the tiles share them in turn, each under its own file and key.
constexpr int PICTURES = 10;

bool write_text(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    out << text;
    return static_cast<bool>(out.flush());
}

// Ten 256 × 256 WebP pictures of their own colours (with a test pattern), made by the ffmpeg program.
bool make_pictures(const fs::path& dir) {
    fs::create_directories(dir);
    for (int i = 0; i < PICTURES; ++i) {
        const auto made = kavro_os::process::run_output(
            kavro_test::ffmpeg::reproducible({"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f",
                                              "lavfi", "-i", "testsrc2=size=256x256:rate=1", "-vf",
                                              fmt::format("hue=h={}", i * 36), "-frames:v", "1", "-c:v", "libwebp",
                                              "-quality", "80", (dir / fmt::format("p{}.webp", i)).string()}),
            1 << 16);
        if (!made || made->exit_code != 0) return false;
    }
    return true;
}

// The library of 500 stickers: each item file and its payload picture, and its preview picture.
bool write_library(const fs::path& library, const fs::path& pictures) {
    for (int i = 0; i < TILES; ++i) {
        const fs::path picture = pictures / fmt::format("p{}.webp", i % PICTURES);
        std::error_code ec;
        const std::string file = fmt::format("files/s{}.webp", i);
        fs::create_directories(library / "files", ec);
        fs::create_directories(library / "previews", ec);
        fs::copy_file(picture, library / file, fs::copy_options::overwrite_existing, ec);
        if (ec) return false;
        fs::copy_file(picture, library / "previews" / fmt::format("s{}@1.webp", i),
                      fs::copy_options::overwrite_existing, ec);
        if (ec) return false;
        const std::string item =
            fmt::format(R"({{"kind":"sticker","name":"Sticker {}","group":"travel","appId":"st:s{}",)"
                        R"("data":{{"engine":"data","id":"s{}","file":"{}","position":{}}}}})",
                        i, i, i, file, i);
        if (!write_text(library / fmt::format("s{:03}.json", i), item)) return false;
    }
    return true;
}

std::string bench_project() {
    return R"({"schemaVersion":5,"kind":"own","id":"b1","name":"Shelf","createdAt":"2026-01-01T10:00:00.000Z",)"
           R"("updatedAt":"2026-01-02T10:00:00.000Z","script":"","options":{"orientation":"landscape",)"
           R"("quality":"1080p","mix":"videos","voice":null,"cutLengthMode":"free","frameRate":30},)"
           R"("phrases":[],"keywords":[],"words":[],"candidatesByPhrase":[],"seed":1,"items":[],"duration":10})";
}

// The bounds of the tile labelled `label`, if it is in the accessibility tree this frame.
const kavro_editor::ui::a11y::Node* tile(kavro_editor::app::KavroApp& app, const std::string& label) {
    for (const auto& n : app.a11y().nodes()) {
        if (n.label == label) return &n;
    }
    return nullptr;
}

void BM_LibraryShelfOf500TilesScrolls(benchmark::State& bench) {
    kavro_text::live::install_graphic_reader();
    const fs::path data = kavro_os::folders::fresh_temp_dir("kavro-shelf-bench");
    const fs::path folder = data / "projects" / "b1";
    if (!write_text(folder / "project.json", bench_project()) || !make_pictures(data / "made") ||
        !write_library(data / "data" / "library", data / "made")) {
        bench.SkipWithError("the library could not be written");
        return;
    }
    std::vector<double> longest, p99, over;
    double frames = 0, made = 0, scrolled = 0;
    for (auto _ : bench) {
        bench_editor::OpenEditor open(data, "b1", 1440, HEIGHT);
        auto* state = open.state;
        if (state == nullptr) {
            bench.SkipWithError("the project did not open");
            break;
        }
        for (int i = 0; i < 5; ++i) open.frame();
        state->left_tab = 3;
        state->stickers_ui.view = "all";
        for (int i = 0; i < 3; ++i) open.frame();
        const auto* first = tile(*open.app, "Add Sticker 0");
        if (first == nullptr) {
            bench.SkipWithError("the shelf shows no tile");
            break;
        }
        const float top = first->bounds.min_y;
        open.window.move_pointer(first->bounds.center_x(), first->bounds.center_y() + 120);
        // One wheel step a frame while the last tile is not in sight; then the frames until its pictures are drawn.
        std::vector<double> times;
        const auto give_up = Clock::now() + std::chrono::seconds(120);
        bool last_seen = false;
        while (Clock::now() < give_up) {
            if (!last_seen) open.window.scroll_wheel(0, -1);
            const auto t0 = Clock::now();
            open.frame();
            times.push_back(Ms(Clock::now() - t0).count());
            // Every tile is in the tree; the last is in sight once its box is inside the window.
            const auto* last = tile(*open.app, fmt::format("Add Sticker {}", TILES - 1));
            last_seen = last_seen || (last != nullptr && last->bounds.max_y <= HEIGHT && last->bounds.min_y >= 0);
            if (last_seen && state->stickers_ui.pictures->pending() == 0) break;
        }
        if (!last_seen) {
            bench.SkipWithError("the last tile never came into sight");
            break;
        }
        if (const auto* now = tile(*open.app, "Add Sticker 0")) scrolled = top - now->bounds.min_y;
        std::vector<double> sorted = times;
        std::sort(sorted.begin(), sorted.end());
        longest.push_back(sorted.back());
        p99.push_back(sorted[std::min(sorted.size() - 1, sorted.size() * 99 / 100)]);
        over.push_back(
            static_cast<double>(std::count_if(times.begin(), times.end(), [](double t) { return t > 16.7; })));
        frames = static_cast<double>(times.size());
        made = static_cast<double>(state->stickers_ui.pictures->made());
        open.app.reset();
    }
    std::error_code ec;
    fs::remove_all(data, ec);
    if (longest.empty()) return;
    bench.counters["longest_frame_ms"] = *std::max_element(longest.begin(), longest.end());
    bench.counters["p99_frame_ms"] = bench_editor::median(p99);
    bench.counters["frames_over_16_7ms"] = bench_editor::median(over);
    bench.counters["frames"] = frames;
    bench.counters["pictures_made"] = made;
    bench.counters["scrolled_px"] = scrolled;
}
BENCHMARK(BM_LibraryShelfOf500TilesScrolls)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
