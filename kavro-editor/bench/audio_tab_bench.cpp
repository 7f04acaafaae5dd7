// The Audio tab of the whole editor, headless, scrolling its Music shelf over a content library of 1,000 music rows
// (a tenth of them on this computer, each with a short sound whose waveform strip is made while the list scrolls;
// the others needing a download) by the mouse wheel from top to bottom and back.
// Goal: no UI frame over 16.7 ms. Reported: the longest frame, the 99th percentile and the median, in wall time
// and in the UI thread's own processor time (which a loaded machine does not stretch).
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "drive.h"
#include "kavro_editor/app/app.h"
#include "kavro_editor/editor/audio/waves.h"
#include "kavro_editor/editor/state.h"
#include "kavro_os/folders.h"
#include "kavro_os/headless.h"
#include "stats.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Ms = std::chrono::duration<double, std::milli>;

namespace {

constexpr int ROWS = 1000;
constexpr const char* GROUPS[] = {"lofi", "rock", "piano", "ambient", "cinematic"};

bool write_text(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::FILE* f = std::fopen(p.c_str(), "wb");
    if (f == nullptr) return false;
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fclose(f) == 0 && ok;
}

// Two seconds of a tone at 8 kHz as a 16-bit mono WAV whose loudness rises and falls `beats` times, so that each
// row on this computer has a sound of its own to draw a waveform strip from while the list scrolls.
std::string tone_wav(int beats) {
    constexpr std::uint32_t RATE = 8000, N = 2 * RATE;
    std::string out;
    const auto put = [&out](std::uint32_t v, int bytes) {
        for (int b = 0; b < bytes; ++b) out.push_back(static_cast<char>((v >> (8 * b)) & 0xFF));
    };
    out += "RIFF";
    put(36 + N * 2, 4);
    out += "WAVEfmt ";
    put(16, 4), put(1, 2), put(1, 2), put(RATE, 4), put(RATE * 2, 4), put(2, 2), put(16, 2);
    out += "data";
    put(N * 2, 4);
    for (std::uint32_t i = 0; i < N; ++i) {
        const double t = static_cast<double>(i) / RATE;
        const double level = 0.5 + 0.5 * std::sin(3.14159265 * beats * t);
        put(static_cast<std::uint16_t>(static_cast<std::int16_t>(12000 * level * std::sin(2 * 3.14159265 * 440 * t))),
            2);
    }
    return out;
}

bool write_library(const fs::path& library) {
    for (int i = 0; i < ROWS; ++i) {
        const std::string file = fmt::format("files/m{}.wav", i);
        if (i % 10 == 0 && !write_text(library / file, tone_wav(1 + i % 7))) return false;
        const std::string item = fmt::format(
            R"({{"kind":"music","name":"Track {} of the library","group":"{}","appId":"mu:m{}",)"
            R"("data":{{"engine":"data","id":"m{}","file":"{}","meta":{{"author":"Author {}","duration":{},)"
            R"("license":{{"code":"cc0","name":"CC0"}}}}}}}})",
            i, GROUPS[i % 5], i, i, file, i % 37, 60 + i % 300);
        if (!write_text(library / fmt::format("m{:04}.json", i), item)) return false;
    }
    return true;
}

std::string bench_project() {
    return R"({"schemaVersion":5,"kind":"own","id":"b1","name":"Audio","createdAt":"2026-01-01T10:00:00.000Z",)"
           R"("updatedAt":"2026-01-02T10:00:00.000Z","script":"","options":{"orientation":"landscape",)"
           R"("quality":"1080p","mix":"videos","voice":null,"cutLengthMode":"free","frameRate":30},)"
           R"("phrases":[],"keywords":[],"words":[],"candidatesByPhrase":[],"seed":1,"items":[],"duration":10})";
}

void BM_AudioTabScrollThousandRows(benchmark::State& bench) {
    const fs::path data = kavro_os::folders::fresh_temp_dir("kavro-audio-bench");
    if (!write_text(data / "projects" / "b1" / "project.json", bench_project()) ||
        !write_library(data / "data" / "library")) {
        bench.SkipWithError("the library could not be written");
        return;
    }
    std::vector<double> wall, cpu;
    double first_show = 0;
    int deepest = -1;
    std::size_t strips = 0;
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
        for (int i = 0; i < 5; ++i) window.frame(drive);
        state->left_tab = 1;
        // The first show reads the library's folder; it is reported apart from the scrolling.
        const auto s0 = Clock::now();
        window.frame(drive);
        first_show = Ms(Clock::now() - s0).count();
        window.move_pointer(300, 500);
        window.frame(drive);
        for (int pass = 0; pass < 2; ++pass) {
            if (pass == 1) {
                // How far down the wheel went: the highest row number shown at the bottom.
                for (const auto& n : app->a11y().nodes()) {
                    int k = -1;
                    if (std::sscanf(n.label.c_str(), "Listen to Track %d", &k) == 1) deepest = std::max(deepest, k);
                }
            }
            for (int step = 0; step < 240; ++step) {
                window.scroll_wheel(0, pass == 0 ? -2.0f : 2.0f);
                const auto t0 = Clock::now();
                const double c0 = bench_editor::thread_cpu_ms();
                window.frame(drive);
                cpu.push_back(bench_editor::thread_cpu_ms() - c0);
                wall.push_back(Ms(Clock::now() - t0).count());
            }
        }
        strips = state->audio_ui.waves ? state->audio_ui.waves->made() : 0;
        app.reset();
    }
    std::error_code ec;
    fs::remove_all(data, ec);
    if (wall.empty()) return;
    bench.counters["longest_frame_ms"] = *std::max_element(wall.begin(), wall.end());
    bench.counters["p99_frame_ms"] = bench_editor::percentile(wall, 0.99);
    bench.counters["median_frame_ms"] = bench_editor::median(wall);
    bench.counters["longest_cpu_ms"] = *std::max_element(cpu.begin(), cpu.end());
    bench.counters["median_cpu_ms"] = bench_editor::median(cpu);
    bench.counters["first_show_ms"] = first_show;
    bench.counters["frames"] = static_cast<double>(wall.size());
    bench.counters["deepest_row"] = deepest;
    bench.counters["strips_made"] = static_cast<double>(strips);
}
BENCHMARK(BM_AudioTabScrollThousandRows)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
