// The preview player in the whole editor, headless: playback of a 1080p30 project (one clip under one picture
// layer) at the Full preview quality, seeks to random times of a 60 s clip with 2 s GOPs, and the UI thread's work
// per frame while playing, alone and with a scope and the sound meters shown. Goals: no frame dropped in 10 s of
// playback at 8 cores (report 2 cores: run under `taskset -c 0,1`), with or without the scopes and meters; seek
// median under 80 ms at 8 cores; UI work per frame under 4 ms median.
//
// The window is the headless one: its texture upload copies the picture into memory, as a GL upload would copy it
// to the driver. Sound is off (the clock of play is the wall clock), so the picture is measured alone.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <memory>
#include <numbers>
#include <optional>
#include <random>
#include <thread>
#include <vector>

#include "drive.h"
#include "kavro_editor/app/app.h"
#include "kavro_editor/editor/player_tools.h"
#include "kavro_editor/editor/state.h"
#include "kavro_os/folders.h"
#include "kavro_os/headless.h"
#include "kavro_os/process.h"
#include "preview_editor.h"
#include "stats.h"

using namespace kavro_editor;
using Clock = std::chrono::steady_clock;
using Ms = std::chrono::duration<double, std::milli>;

namespace {

using bench_editor::percentile;
using bench_editor::process_cpu_ms;

using Editor = bench_editor::PreviewEditor;

// Ten seconds of playback (`play_ten_seconds`).
void BM_Playback(benchmark::State& bench) {
    Editor ed(12);
    if (ed.state == nullptr || !ed.settle()) {
        bench.SkipWithError("the project did not open");
        return;
    }
    for (auto _ : bench) {
        bench_editor::play_ten_seconds(ed, bench);
    }
    bench.counters["cores"] = static_cast<double>(std::thread::hardware_concurrency());
}
BENCHMARK(BM_Playback)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// Ten seconds of playback with a scope (arg: 0 waveform, 1 vectorscope, 2 histogram) and the sound meters shown,
// over a -12 dBFS sine as the soundtrack. The player makes the scope sample of every picture on its render thread;
// the UI thread turns each new sample into the scope's picture, steps the meters and reads the loudness. Counters
// as `BM_Playback`, and the scope samples made meanwhile.
void BM_PlaybackWithScopesAndMeters(benchmark::State& bench) {
    Editor ed(12);
    if (ed.state == nullptr || !ed.settle()) {
        bench.SkipWithError("the project did not open");
        return;
    }
    editor::EditorState& state = *ed.state;
    constexpr std::size_t RATE = 48000;
    kavro_core::sound::Channels sine(2, std::vector<float>(12 * RATE));
    const auto amplitude = static_cast<float>(std::pow(10.0, -12.0 / 20));
    for (std::size_t i = 0; i < sine[0].size(); ++i) {
        sine[0][i] = sine[1][i] = amplitude * static_cast<float>(std::sin(2 * std::numbers::pi * 1000 * i / RATE));
    }
    const auto give_up = Clock::now() + std::chrono::seconds(60);
    while (state.sound.mixing() && Clock::now() < give_up) ed.frame();
    state.sound.set_mixdown([sine](const kavro_core::editor_doc::EditorDoc&, std::uint32_t,
                                   const editor::sound::TrackSet&) { return sine; });
    state.sound.remix(state.doc, state.editing.muted);
    while (state.sound.installed_mix() != state.sound.remixes() && Clock::now() < give_up) ed.frame();
    state.tools_ui.scope = static_cast<editor::player_tools::ScopeKind>(bench.range(0));
    state.tools_ui.meters_on = true;
    ed.settle();
    const auto serial0 = state.player.scope_serial();
    for (auto _ : bench) {
        bench_editor::play_ten_seconds(ed, bench);
    }
    bench.counters["scope_samples"] = static_cast<double>(state.player.scope_serial() - serial0);
    bench.counters["meter_db"] = state.tools_ui.meter.levels.empty() ? -999 : state.tools_ui.meter.levels[0];
    bench.counters["cores"] = bench_editor::usable_cores();
}
BENCHMARK(BM_PlaybackWithScopesAndMeters)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();

// The UI thread's share of a scope: the 256 x 150 picture of one scope worked out from the sample of a 1080p
// frame, as the scopes panel does once per new sample (arg: the scope kind).
void BM_ScopePicture(benchmark::State& bench) {
    constexpr std::uint32_t W = 1920;
    constexpr std::uint32_t H = 1080;
    std::vector<std::uint8_t> frame(std::size_t{W} * H * 4);
    for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 24);
    const auto sample = editor::player_tools::sample(frame, W, H);
    const auto kind = static_cast<editor::player_tools::ScopeKind>(bench.range(0));
    for (auto _ : bench) {
        benchmark::DoNotOptimize(editor::player_tools::scope_picture(kind, sample));
    }
}
BENCHMARK(BM_ScopePicture)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// The render thread's share: the scope sample of a 1080p frame.
void BM_ScopeSample(benchmark::State& bench) {
    constexpr std::uint32_t W = 1920;
    constexpr std::uint32_t H = 1080;
    std::vector<std::uint8_t> frame(std::size_t{W} * H * 4, 128);
    for (auto _ : bench) {
        benchmark::DoNotOptimize(editor::player_tools::sample(frame, W, H));
    }
}
BENCHMARK(BM_ScopeSample)->Unit(benchmark::kMicrosecond);

// Playhead set to a random time of a 60 s clip → the new frame in the texture.
void BM_SeekLatency(benchmark::State& bench) {
    Editor ed(60);
    if (ed.state == nullptr || !ed.settle()) {
        bench.SkipWithError("the project did not open");
        return;
    }
    std::mt19937 random(7);
    std::uniform_real_distribution<double> at(0, 59.9);
    std::vector<double> ms;
    std::vector<double> cpu_ms;
    for (auto _ : bench) {
        ed.state->seek(at(random));
        const auto t0 = Clock::now();
        const double c0 = process_cpu_ms();
        ed.settle();
        ms.push_back(Ms(Clock::now() - t0).count());
        cpu_ms.push_back(process_cpu_ms() - c0);
    }
    bench.counters["seek_ms_median"] = percentile(ms, 0.5);
    bench.counters["seek_ms_p90"] = percentile(ms, 0.9);
    // The work of a seek on all threads (decoding, drawing, the UI): unlike the wall time it barely depends on what
    // else the machine runs.
    bench.counters["seek_cpu_ms_median"] = percentile(cpu_ms, 0.5);
}
BENCHMARK(BM_SeekLatency)->Unit(benchmark::kMillisecond)->Iterations(40)->UseRealTime();

// Clicks on the ruler at 100 random times of a 60 s clip with 2 s GOPs, as a user makes them: the pointer moves
// there, presses and lets go, and the window draws 60 frames a second. From the start of the frame the press lands in
// to the end of the frame that first shows a new picture (one near the time clicked, or the exact frame), and to the
// end of the frame that shows the exact frame; the picture's size is reported (the player's size on screen, which
// is below what the preview quality allows). Goals at 8 cores (`taskset -c 0-7`): a picture within 50 ms, the exact
// frame median under 150 ms.
void BM_RulerClick(benchmark::State& bench) {
    Editor ed(60);
    if (ed.state == nullptr || !ed.settle()) {
        bench.SkipWithError("the project did not open");
        return;
    }
    editor::EditorState& state = *ed.state;
    state.fit();
    ed.frame();
    const auto& last = state.timeline_view.last;
    if (!last || last->origin.first + 16 + 60 * state.zoom > last->lanes.max_x) {
        bench.SkipWithError("the clip does not fit the ruler");
        return;
    }
    const std::chrono::microseconds frame_time(16'667);
    auto next = Clock::now();
    const auto paced_frame = [&] {
        ed.frame();
        next += frame_time;
        std::this_thread::sleep_until(next);
    };
    std::mt19937 random(7);
    std::uniform_real_distribution<double> at(0, 59.9);
    std::vector<double> first_ms;
    std::vector<double> exact_ms;
    for (auto _ : bench) {
        const double t = at(random);
        ed.window.move_pointer(static_cast<float>(last->origin.first + 16 + t * state.zoom), last->lanes.min_y + 12);
        next = Clock::now();
        paced_frame();
        const auto shown0 = state.player.shown_count();
        ed.window.set_button(0, true);
        const auto t0 = Clock::now();
        paced_frame();
        ed.window.set_button(0, false);
        if (std::abs(state.playhead - t) > 0.1) {
            bench.SkipWithError("the click missed the ruler");
            return;
        }
        std::optional<double> first;
        const auto give_up = t0 + std::chrono::seconds(10);
        for (;;) {
            ed.frame();
            const double ms = Ms(Clock::now() - t0).count();
            if (!first && state.player.shown_count() != shown0) {
                first = ms;
            }
            if (state.player.settled() || Clock::now() > give_up) {
                first_ms.push_back(first.value_or(ms));
                exact_ms.push_back(ms);
                break;
            }
            next += frame_time;
            std::this_thread::sleep_until(next);
        }
    }
    bench.counters["first_ms_median"] = percentile(first_ms, 0.5);
    bench.counters["first_ms_p95"] = percentile(first_ms, 0.95);
    bench.counters["exact_ms_median"] = percentile(exact_ms, 0.5);
    bench.counters["exact_ms_p95"] = percentile(exact_ms, 0.95);
    bench.counters["cores"] = bench_editor::usable_cores();
    bench.counters["width"] = state.player.shown_size().first;
    bench.counters["height"] = state.player.shown_size().second;
}
BENCHMARK(BM_RulerClick)->Unit(benchmark::kMillisecond)->Iterations(100)->UseRealTime();

// Seeks near the last one, as when looking for a cut by clicking about in a stretch of the clip: each seek lands
// within a second before or after the last (a random walk over the 60 s clip). Times already decoded are answered
// from the decoded pictures kept per clip; the rest decode from the key frame or on from the last picture.
void BM_SeekNear(benchmark::State& bench) {
    Editor ed(60);
    if (ed.state == nullptr || !ed.settle()) {
        bench.SkipWithError("the project did not open");
        return;
    }
    std::mt19937 random(11);
    std::uniform_real_distribution<double> step(-1.0, 1.0);
    double at = 30;
    ed.state->seek(at);
    ed.settle();
    std::vector<double> ms;
    std::vector<double> cpu_ms;
    for (auto _ : bench) {
        at = std::clamp(at + step(random), 0.0, 59.9);
        ed.state->seek(at);
        const auto t0 = Clock::now();
        const double c0 = process_cpu_ms();
        ed.settle();
        ms.push_back(Ms(Clock::now() - t0).count());
        cpu_ms.push_back(process_cpu_ms() - c0);
    }
    bench.counters["seek_ms_median"] = percentile(ms, 0.5);
    bench.counters["seek_ms_p90"] = percentile(ms, 0.9);
    bench.counters["seek_cpu_ms_median"] = percentile(cpu_ms, 0.5);
}
BENCHMARK(BM_SeekNear)->Unit(benchmark::kMillisecond)->Iterations(40)->UseRealTime();

}  // namespace
