// Drawing a screen recording asks its pointer track and its zooms a handful of questions per frame. A minute of
// recording sampled at 60 Hz, clicked every 2 s, played back at 60 fps: every frame's pointer (pinned on clicks),
// opacity, bounce, shape and zoom view. Goal: the 3600 frames of the minute in under 36 ms (10 µs a frame, a
// small share of the player's 8 ms), the smoothed path and the followed views included when the track is fresh.
#include "kavro_core/recording/track.h"
#include "kavro_core/recording/zoom.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace kavro_core::recording;

track::PointerTrack minute_track() {
    track::PointerTrack t;
    t.width = 1920;
    t.height = 1080;
    for (int i = 0; i <= 60 * 60; ++i) {
        const double time = i / 60.0;
        t.samples.push_back({time, 0.5 + 0.4 * std::sin(time * 0.7), 0.5 + 0.3 * std::cos(time * 1.3)});
        if (i % 120 == 60) {
            t.click_times.push_back(time);
            t.click_points.push_back({t.samples.back().x, t.samples.back().y});
        }
    }
    t.shapes = {{0, "arrow"}, {20, "text"}, {40, "pointer"}};
    t.follow_path = track::smooth_follow(t.samples);
    return t;
}

std::vector<zoom::Zoom> zooms_for(const track::PointerTrack& t) {
    auto zooms = zoom::plan_zooms(t, {}, 60);
    zoom::Zoom follow;
    follow.id = "f";
    follow.start = 30;
    follow.end = 40;
    follow.scale = 2;
    follow.follow = true;
    zooms.push_back(follow);
    return zooms;
}

double play_minute(const track::PointerTrack& t, const std::vector<zoom::Zoom>& zooms) {
    double sum = 0;
    for (int frame = 0; frame < 3600; ++frame) {
        const double time = frame / 60.0;
        const auto p = t.pinned_at(0.5, time);
        const auto s = zoom::state_at(zooms, &t, time);
        sum += p->x + t.idle_alpha(time) + t.bounce(time) + static_cast<double>(t.shape_at(time).size()) + s.x;
    }
    return sum;
}

void BM_MinuteAt60FpsWarm(benchmark::State& state) {
    const auto t = minute_track();
    const auto zooms = zooms_for(t);
    play_minute(t, zooms);
    for (auto _ : state) benchmark::DoNotOptimize(play_minute(t, zooms));
}
BENCHMARK(BM_MinuteAt60FpsWarm)->Unit(benchmark::kMillisecond);

void BM_MinuteAt60FpsFresh(benchmark::State& state) {
    const auto zooms = zooms_for(minute_track());
    for (auto _ : state) {
        state.PauseTiming();
        const auto t = minute_track();  // empty caches
        state.ResumeTiming();
        benchmark::DoNotOptimize(play_minute(t, zooms));
    }
}
BENCHMARK(BM_MinuteAt60FpsFresh)->Unit(benchmark::kMillisecond);

void BM_PlanMinute(benchmark::State& state) {
    const auto t = minute_track();
    for (auto _ : state) benchmark::DoNotOptimize(zoom::plan_zooms(t, {}, 60));
}
BENCHMARK(BM_PlanMinute)->Unit(benchmark::kMicrosecond);

// A long look: a five-hour recording zoomed every 2 s, asked for the view at frames spread over it, as a look holds
// its zooms (`held`: 1) and as a plain list in start order (0, the view judging every zoom from the first that
// reaches the time); `spanning`: 1 adds a zoom over the whole recording, which reaches every time. Goal: a frame's
// view as a look holds it costs a few microseconds whatever the look's length.
void BM_ViewInALongLook(benchmark::State& state) {
    std::vector<zoom::Zoom> list;
    const auto n = static_cast<std::size_t>(state.range(0));
    for (std::size_t i = 0; i < n; ++i) {
        zoom::Zoom z;
        z.id = "z" + std::to_string(i);
        z.start = 2.0 * static_cast<double>(i);
        z.end = z.start + 1.2;
        z.scale = 1.5 + 0.1 * static_cast<double>(i % 10);
        list.push_back(z);
    }
    const double span = 2.0 * static_cast<double>(n);
    if (state.range(2) == 1) {
        zoom::Zoom all;
        all.id = "all";
        all.start = 0.5;
        all.end = span;
        all.scale = 1.2;
        list.insert(list.begin(), all);
    }
    const zoom::Zooms held(list);
    int frame = 0;
    for (auto _ : state) {
        const double t = std::fmod(frame++ * 7.31, span);
        benchmark::DoNotOptimize(state.range(1) == 1 ? zoom::state_at(held, nullptr, t)
                                                     : zoom::state_at(list, nullptr, t));
    }
}
BENCHMARK(BM_ViewInALongLook)
    ->ArgNames({"zooms", "held", "spanning"})
    ->ArgsProduct({{1000, 9000, 20000}, {0, 1}, {0}})
    ->Args({20000, 0, 1})
    ->Args({20000, 1, 1})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
