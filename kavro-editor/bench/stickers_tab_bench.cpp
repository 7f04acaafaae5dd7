// The Stickers tab of the whole editor, headless, as it is first opened: every frame from the click on the tab until
// its first screen of tiles is on screen, over a library of 40 stickers (30 still pictures of 512 × 512 and 10
// animated ones of 256 × 256 × 24 frames) read from the library folder on that first show, and likewise the Emoji
// and Shapes views. Goal: the longest UI frame under 16.7 ms.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "drive.h"
#include "kavro_editor/app/app.h"
#include "kavro_editor/editor/state.h"
#include "kavro_media/picture.h"
#include "kavro_media/stickers.h"
#include "kavro_os/folders.h"
#include "kavro_os/headless.h"
#include "kavro_text/live.h"
#include "stats.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Ms = std::chrono::duration<double, std::milli>;

namespace {

constexpr const char* STICKER_GROUPS[] = {"people", "travel", "food", "animals"};

bool write_bytes(const fs::path& p, const std::vector<std::uint8_t>& bytes) {
    fs::create_directories(p.parent_path());
    std::FILE* f = std::fopen(p.c_str(), "wb");
    if (f == nullptr) {
        return false;
    }
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

// A picture of `side` × `side` in a colour of its own, with a lighter disc in the middle.
std::vector<std::uint8_t> sticker_pixels(std::uint32_t side, int seed) {
    std::vector<std::uint8_t> px(static_cast<std::size_t>(side) * side * 4, 255);
    const int c = static_cast<int>(side / 2);
    for (int y = 0; y < static_cast<int>(side); ++y) {
        for (int x = 0; x < static_cast<int>(side); ++x) {
            const bool disc = (x - c) * (x - c) + (y - c) * (y - c) < c * c / 2;
            auto* p = &px[(static_cast<std::size_t>(y) * side + static_cast<std::size_t>(x)) * 4];
            p[0] = static_cast<std::uint8_t>(disc ? 240 : 40 + seed * 37 % 200);
            p[1] = static_cast<std::uint8_t>(disc ? 240 : 90 + seed * 53 % 160);
            p[2] = static_cast<std::uint8_t>(disc ? 240 : 20 + (x + y) % 200);
        }
    }
    return px;
}

// Writes the library's 40 sticker files and their items into `library`; false when one could not be made.
bool write_library(const fs::path& library) {
    for (int i = 0; i < 40; ++i) {
        const bool animated = i % 4 == 3;
        std::optional<std::vector<std::uint8_t>> bytes;
        if (animated) {
            auto made = kavro_media::stickers::encode(256, 256, 12, 24, [i](std::uint32_t k) {
                return std::optional(sticker_pixels(256, i + static_cast<int>(k)));
            });
            if (made) {
                bytes = std::move(*made);
            }
        } else {
            kavro_media::picture::Picture p;
            p.width = 512;
            p.height = 512;
            p.rgba = sticker_pixels(512, i);
            bytes = kavro_media::picture::png(p);
        }
        const std::string file = fmt::format("files/s{}.png", i);
        if (!bytes || !write_bytes(library / file, *bytes)) {
            return false;
        }
        const std::string item = fmt::format(R"({{"kind":"sticker","name":"Sticker {}","group":"{}","appId":"st:s{}",)"
                                             R"("data":{{"engine":"data","id":"s{}","file":"{}","words":"bench"}}}})",
                                             i, STICKER_GROUPS[i % 4], i, i, file);
        if (!write_bytes(library / fmt::format("s{}.json", i), std::vector<std::uint8_t>(item.begin(), item.end()))) {
            return false;
        }
    }
    return true;
}

std::string bench_project() {
    return R"({"schemaVersion":5,"kind":"own","id":"b1","name":"Stickers","createdAt":"2026-01-01T10:00:00.000Z",)"
           R"("updatedAt":"2026-01-02T10:00:00.000Z","script":"","options":{"orientation":"landscape",)"
           R"("quality":"1080p","mix":"videos","voice":null,"cutLengthMode":"free","frameRate":30},)"
           R"("phrases":[],"keywords":[],"words":[],"candidatesByPhrase":[],"seed":1,"items":[],"duration":10})";
}

// Args: 0 the library's view (All), 1 Emoji, 2 Shapes.
void BM_StickersTabFirstScreen(benchmark::State& bench) {
    static constexpr const char* VIEWS[] = {"all", "emoji", "shapes"};
    const char* view = VIEWS[bench.range(0)];
    kavro_text::live::install_graphic_reader();
    const fs::path data = kavro_os::folders::fresh_temp_dir("kavro-stickers-bench");
    const fs::path folder = data / "projects" / "b1";
    fs::create_directories(folder);
    const std::string text = bench_project();
    if (!write_bytes(folder / "project.json", std::vector<std::uint8_t>(text.begin(), text.end())) ||
        !write_library(data / "data" / "library")) {
        bench.SkipWithError("the library could not be written");
        return;
    }
    std::vector<double> longest, first, layout;
    double frames = 0, made = 0;
    for (auto _ : bench) {
        bench_editor::OpenEditor open(data, "b1");
        auto& window = open.window;
        auto& drive = open.drive;
        auto& app = open.app;
        auto* state = open.state;
        if (state == nullptr) {
            bench.SkipWithError("the project did not open");
            break;
        }
        // The editor's own first frames lay out its text; what a new window costs is reported apart.
        const auto w0 = Clock::now();
        for (int i = 0; i < 5; ++i) {
            window.frame(drive);
        }
        layout.push_back(Ms(Clock::now() - w0).count());
        state->stickers_ui.view = view;
        state->left_tab = 3;
        // The tiles' pictures are drawn on a job as they are first shown; the frames until none is left to draw.
        std::vector<double> times;
        const auto give_up = Clock::now() + std::chrono::seconds(30);
        do {
            const auto t0 = Clock::now();
            window.frame(drive);
            times.push_back(Ms(Clock::now() - t0).count());
        } while ((times.size() < 3 || state->stickers_ui.pictures->pending() > 0) && Clock::now() < give_up);
        longest.push_back(*std::max_element(times.begin(), times.end()));
        first.push_back(times.front());
        frames = static_cast<double>(times.size());
        made = static_cast<double>(state->stickers_ui.pictures->made());
        app.reset();
    }
    std::error_code ec;
    fs::remove_all(data, ec);
    if (longest.empty()) {
        return;
    }
    bench.counters["longest_frame_ms"] = *std::max_element(longest.begin(), longest.end());
    bench.counters["first_frame_ms"] = bench_editor::median(first);
    bench.counters["frames"] = frames;
    bench.counters["tiles_made"] = made;
    bench.counters["window_first_frames_ms"] = bench_editor::median(layout);
}
BENCHMARK(BM_StickersTabFirstScreen)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

}  // namespace
