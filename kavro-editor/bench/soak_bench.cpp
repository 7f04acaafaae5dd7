// A long session of the whole editor, headless, over two 8 s 1080p clips under a picture layer: playing in a loop,
// a seek to a random time every second and an edit every five (a split at the playhead, undone at the next edit; a
// clip turned off, undone at the next). Goal: the resident memory at the end within 1.5× of the largest in the
// first minute (the caches have filled by then and keep their budgets after it). `bench/soak` runs it for as long
// as asked (KAVRO_SOAK_SECONDS, default 60 here) and prints the curve of the process's resident memory; this prints
// the same samples every KAVRO_SOAK_EVERY seconds (default 10) on standard error.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>

#include "kavro_editor/editor/state.h"
#include "kavro_os/process.h"
#include "preview_editor.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_of(const char* name, double fallback) {
    const char* text = std::getenv(name);
    if (text == nullptr) return fallback;
    const double v = std::strtod(text, nullptr);
    return v > 0 ? v : fallback;
}

double resident_mib() {
    const auto bytes = kavro_os::process::resident_bytes();
    return bytes ? static_cast<double>(*bytes) / (1 << 20) : 0;
}

// One edit of the session, undoing the one before it every other time.
struct Edits {
    int made = 0;
    int undone = 0;
    bool pending = false;

    void next(kavro_editor::editor::EditorState& state, std::mt19937& random) {
        if (pending) {
            undone += state.undo().has_value() ? 1 : 0;
            pending = false;
            return;
        }
        state.editing.pick = {};
        bool done = false;
        if (made % 2 == 0) {
            done = state.split_at_playhead();
        } else {
            state.editing.pick.cut = std::uniform_int_distribution<std::size_t>(0, 1)(random);
            done = state.toggle_off();
        }
        made += done ? 1 : 0;
        pending = done;
    }
};

void BM_SoakPlaySeekEdit(benchmark::State& bench) {
    const double length_s = seconds_of("KAVRO_SOAK_SECONDS", 60);
    const double every_s = seconds_of("KAVRO_SOAK_EVERY", 10);
    bench_editor::PreviewEditor ed(8, 2);
    if (ed.state == nullptr || !ed.settle()) {
        bench.SkipWithError("the project did not open");
        return;
    }
    auto& state = *ed.state;
    std::mt19937 random(5);
    std::uniform_real_distribution<double> at(0, 15.9);
    for (auto _ : bench) {
        Edits edits;
        double first_minute_mib = 0;
        double last_mib = 0;
        const auto start = Clock::now();
        auto next_frame = start;
        auto next_seek = start + std::chrono::seconds(1);
        auto next_edit = start + std::chrono::seconds(5);
        auto next_sample = start;
        const auto shown0 = state.player.shown_count();
        state.play();
        for (;;) {
            const auto now = Clock::now();
            const double t = std::chrono::duration<double>(now - start).count();
            if (now >= next_sample) {
                last_mib = resident_mib();
                if (t <= 60) first_minute_mib = std::max(first_minute_mib, last_mib);
                std::fprintf(stderr, "soak %8.0f s %9.1f MiB\n", t, last_mib);
                next_sample += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(every_s));
            }
            if (t >= length_s) break;
            if (now >= next_seek) {
                state.seek(at(random));
                next_seek += std::chrono::seconds(1);
            }
            if (now >= next_edit) {
                edits.next(state, random);
                next_edit += std::chrono::seconds(5);
            }
            // Playing in a loop: from the start again at the end.
            if (!state.playing || state.playhead >= state.length() - 0.05) {
                state.seek(0);
                state.play();
            }
            ed.frame();
            next_frame += std::chrono::microseconds(16'667);
            std::this_thread::sleep_until(next_frame);
        }
        state.stop();
        bench.counters["rss_first_minute_MiB"] = first_minute_mib;
        bench.counters["rss_end_MiB"] = last_mib;
        bench.counters["rss_end_per_first_minute"] = first_minute_mib > 0 ? last_mib / first_minute_mib : 0;
        bench.counters["frames_shown"] = static_cast<double>(state.player.shown_count() - shown0);
        bench.counters["frames_drawn"] = static_cast<double>(state.player.drawn_count());
        bench.counters["edits"] = edits.made;
        bench.counters["undos"] = edits.undone;
    }
}
BENCHMARK(BM_SoakPlaySeekEdit)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace
