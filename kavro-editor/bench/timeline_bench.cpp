// The timeline panel on the large fixture (5,000 cuts, 100 layers, 50 music clips), headless. Goals (median, 8
// cores): a whole timeline frame (scene, layout, pointer, painting) under 2 ms at each of three zoom levels; a
// frame during a drag (live preview rebuilt from the project, then painted) under 4 ms; the commit of a drag
// through the edit transaction reported against the 4 ms edit goal.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "../../kavro-core/tests/fixtures.h"
#include "../tests/support/editor_panel.h"
#include "kavro_core/validate.h"
#include "kavro_editor/editor/state.h"
#include "kavro_editor/editor/timeline/widget.h"
#include "kavro_os/headless.h"
#include "stats.h"

using namespace kavro_editor;

namespace {

using bench_editor::median;

using Ms = std::chrono::duration<double, std::milli>;

// The timeline panel at the foot of a 1440 x 940 window.
const ui::Rect PANEL_AREA{0, 600, 1440, 940};

std::unique_ptr<editor::EditorState> large(benchmark::State& bench) {
    kavro_core::fixtures::LargeSizes sizes;
    sizes.overlays = 100;
    sizes.music = 50;
    auto text = kavro_core::json::parse(kavro_core::fixtures::large_project_text(sizes));
    auto valid = kavro_core::validate::validate(*text);
    if (!valid) {
        bench.SkipWithError("the fixture project did not validate");
        return nullptr;
    }
    auto state = std::make_unique<editor::EditorState>(
        "large-1", kavro_core::editor_doc::EditorDoc::make(valid->take_project(), "/nonexistent/large-1"), true);
    state->playhead = state->doc.project.items[2500].start + 1.01;
    return state;
}

/// Zoom 0 keeps the automatic fit (the whole 10,000 s video); others are points per second around the playhead.
void BM_TimelineFrame(benchmark::State& bench) {
    auto state = large(bench);
    if (!state) {
        return;
    }
    kavro_os::window::Headless window{1440, 940};
    support::TimelinePanel panel(window, PANEL_AREA);
    panel.state = state.get();
    window.frame(panel);
    if (bench.range(0) > 0) {
        state->zoom = static_cast<double>(bench.range(0));
        state->scroll = std::max(state->playhead * state->zoom - 600, 0.0);
    }
    window.move_pointer(700, 800);
    window.frame(panel);
    const std::vector<double> times = bench_editor::timed_frames(bench, [&] { window.frame(panel); });
    bench.counters["median_ms"] = median(times);
    bench.counters["zoom"] = state->zoom;
}

/// A frame at fit zoom with the key lanes open under a picked cut keyed on ten properties, fifty keys each: the
/// diamonds on its row and the lanes under it are drawn every frame.
void BM_TimelineKeyLanesFrame(benchmark::State& bench) {
    auto state = large(bench);
    if (!state) {
        return;
    }
    constexpr std::size_t CUT = 2500;
    const editor::details::Target target{editor::details::Cut{CUT}};
    auto item = state->key_item(target);
    if (!item) {
        bench.SkipWithError("the cut has no keyed values");
        return;
    }
    const double length = item->end - item->start;
    kavro_core::json::Object keys;
    for (const char* prop : {"x", "y", "scale", "rotation", "opacity", "adjust.temp", "adjust.tint",
                             "adjust.saturation", "adjust.exposure", "adjust.contrast"}) {
        kavro_core::json::Array list;
        for (int k = 0; k < 50; ++k) {
            list.push_back(kavro_core::json::Object{{"t", length * k / 50}, {"v", k % 2 == 0 ? 0.2 : 0.8}});
        }
        keys[prop] = std::move(list);
    }
    item->values["keys"] = std::move(keys);
    if (!state->edit({.label = "Keys"}, editor::EditorState::key_put(target, std::move(item->values)))) {
        bench.SkipWithError("the keys were not written");
        return;
    }
    state->editing.pick = {};
    state->editing.pick.cut = CUT;
    state->key_lanes = true;
    kavro_os::window::Headless window{1440, 940};
    support::TimelinePanel panel(window, PANEL_AREA);
    panel.state = state.get();
    window.frame(panel);
    // The main track lies under the hundred layer lanes: scrolled to just above it, the lanes under it show.
    state->timeline_view.scroll_y = std::max(state->timeline_view.last->layout.main.top - 60, 0.0);
    window.move_pointer(700, 800);
    window.frame(panel);
    std::size_t lane_keys = 0;
    for (const auto& n : panel.gui.a11y().nodes()) {
        lane_keys += n.label.starts_with("Opacity at ") ? 1 : 0;
    }
    if (lane_keys != 50) {
        bench.SkipWithError("the key lanes are not drawn");
        return;
    }
    const std::vector<double> times = bench_editor::timed_frames(bench, [&] { window.frame(panel); });
    bench.counters["median_ms"] = median(times);
    bench.counters["zoom"] = state->zoom;
}

/// A frame while a layer is dragged: the preview snapshot is rebuilt and the scene drawn from it.
void BM_TimelineDragFrame(benchmark::State& bench) {
    auto state = large(bench);
    if (!state) {
        return;
    }
    kavro_os::window::Headless window{1440, 940};
    support::TimelinePanel panel(window, PANEL_AREA);
    panel.state = state.get();
    window.frame(panel);
    state->zoom = 40;
    const auto& layer = state->doc.overlays[50];
    state->scroll = std::max(layer.start * state->zoom - 400, 0.0);
    window.frame(panel);
    const auto& layout = state->timeline_view.last->layout;
    editor::timeline::drag::TlDrag d;
    d.target = {editor::timeline::drag::Target::Kind::Layer, 0, layer.id, {}};
    d.start = layer.start;
    d.shown = layer.start;
    std::vector<double> times;
    double t = layer.start;
    for (auto _ : bench) {
        t += 0.05;
        const auto t0 = std::chrono::steady_clock::now();
        editor::timeline::drag::update(state->timeline_parts(), d,
                                       {kavro_core::timeline::geometry::LaneHit::Kind::Layer, layer.lane}, layout,
                                       false, false, t);
        state->timeline_drag = d;
        window.frame(panel);
        const double ms = Ms(std::chrono::steady_clock::now() - t0).count();
        bench.SetIterationTime(ms / 1000);
        times.push_back(ms);
    }
    state->timeline_drag.reset();
    bench.counters["median_ms"] = median(times);
}

/// The drop of a drag of a layer's end edge: one action through the edit transaction; the undo runs untimed.
void BM_TimelineDragCommit(benchmark::State& bench) {
    auto state = large(bench);
    if (!state) {
        return;
    }
    state->zoom = 40;
    const std::string id = state->doc.overlays[50].id;
    std::vector<double> times;
    for (auto _ : bench) {
        bench.PauseTiming();
        editor::timeline::drag::TlDrag d;
        d.target = {editor::timeline::drag::Target::Kind::Layer, 0, id, editor::timeline::drag::Edge::End};
        const auto [start, end] = editor::timeline::drag::start_of(*state, d.target);
        d.start = start;
        d.shown = end - 0.25;
        d.moved = true;
        bench.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        editor::timeline::drag::finish(state->timeline_parts(), std::move(d));
        const double ms = Ms(std::chrono::steady_clock::now() - t0).count();
        bench.SetIterationTime(ms / 1000);
        times.push_back(ms);
        bench.PauseTiming();
        if (state->editing.history.undo_steps().empty()) {
            bench.SkipWithError("the drop made no step");
            break;
        }
        (void)state->undo();
        (void)state->tidy();
        bench.ResumeTiming();
        (void)end;
    }
    bench.counters["median_ms"] = median(times);
}

/// A clip from the media bin lasting `seconds`.
kavro_core::model::Visual bin_clip(double seconds) {
    kavro_core::model::Visual v{"bin-clip", "video", {}};
    v.extra["pexelsId"] = 0;
    v.extra["sourceUrl"] = "media/bin-clip.mp4";
    v.extra["durationSeconds"] = seconds;
    return v;
}

/// The fixture holds the most layers a project takes; its last layer goes so that a drop fits where it was.
kavro_core::overlays::Overlay room_for_one(editor::EditorState& state) {
    auto s = state.snapshot();
    const kavro_core::overlays::Overlay freed = s.overlays[s.overlays.size() - 1];
    s.overlays.pop_back();
    state.apply(s);
    return freed;
}

/// A frame while a clip from the media bin hovers a layer lane: where it lands (a ghost layer placed into a
/// copy of the 100 layers) is worked out and drawn as the drop mark.
void BM_TimelineMediaDragFrame(benchmark::State& bench) {
    auto state = large(bench);
    if (!state) {
        return;
    }
    const auto freed = room_for_one(*state);
    kavro_os::window::Headless window{1440, 940};
    support::TimelinePanel panel(window, PANEL_AREA);
    panel.state = state.get();
    window.frame(panel);
    state->zoom = 40;
    state->scroll = std::max(freed.start * state->zoom - 400, 0.0);
    window.frame(panel);
    const auto& last = *state->timeline_view.last;
    if (last.layout.overlays.size() <= freed.lane) {
        bench.SkipWithError("the fixture's layer lanes are not laid out");
        return;
    }
    const auto& lane = last.layout.overlays[freed.lane];
    const float y = static_cast<float>(last.origin.second + lane.top + lane.height / 2);
    const float x0 = static_cast<float>(last.origin.first + 16 + freed.start * state->zoom);
    state->media_drag = editor::MediaDrag{bin_clip(freed.end - freed.start), {}, {}};
    std::vector<double> times;
    int landed = 0;
    int step = 0;
    for (auto _ : bench) {
        window.move_pointer(x0 + static_cast<float>(step++ % 20), y);
        const auto t0 = std::chrono::steady_clock::now();
        window.frame(panel);
        const double ms = Ms(std::chrono::steady_clock::now() - t0).count();
        bench.SetIterationTime(ms / 1000);
        times.push_back(ms);
        landed += state->media_drag && state->media_drag->target ? 1 : 0;
    }
    state->media_drag.reset();
    bench.counters["median_ms"] = median(times);
    bench.counters["frames_with_a_landing"] = landed;
}

/// The drop of a clip from the media bin as a layer: one step through the edit transaction; the undo runs
/// untimed.
void BM_TimelineMediaDrop(benchmark::State& bench) {
    auto state = large(bench);
    if (!state) {
        return;
    }
    const auto freed = room_for_one(*state);
    std::vector<double> times;
    for (auto _ : bench) {
        const auto t0 = std::chrono::steady_clock::now();
        const bool done = state->drop_media(bin_clip(freed.end - freed.start),
                                            editor::media_actions::OnTrack{freed.lane, freed.start}, 3);
        const double ms = Ms(std::chrono::steady_clock::now() - t0).count();
        bench.SetIterationTime(ms / 1000);
        times.push_back(ms);
        bench.PauseTiming();
        if (!done) {
            bench.SkipWithError("the drop made no step");
            break;
        }
        (void)state->undo();
        (void)state->tidy();
        bench.ResumeTiming();
    }
    bench.counters["median_ms"] = median(times);
}

}  // namespace

BENCHMARK(BM_TimelineFrame)->Arg(0)->Arg(40)->Arg(400)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(60);
BENCHMARK(BM_TimelineKeyLanesFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(60);
BENCHMARK(BM_TimelineDragFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(60);
BENCHMARK(BM_TimelineDragCommit)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK(BM_TimelineMediaDragFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(60);
BENCHMARK(BM_TimelineMediaDrop)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);
