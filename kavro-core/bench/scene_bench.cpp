// Building the timeline scene of the large project for a 1,400-pixel view, as the timeline does every frame.
// Goal: under 1.7 ms per scene at each zoom.
#include "fixtures.h"
#include "kavro_core/editor_doc.h"
#include "kavro_core/own_track.h"
#include "kavro_core/timeline/scene.h"
#include "kavro_core/timeline/track_marks.h"

#include <benchmark/benchmark.h>

namespace {

using namespace kavro_core;
using timeline::scene::SceneInput;

const editor_doc::EditorDoc& doc() {
    static const editor_doc::EditorDoc d = editor_doc::EditorDoc::make(
        model::read_project(json::parse(fixtures::large_project_text()).value()).value(), "/tmp/large");
    return d;
}

// The lists the timeline widget hands the scene from an open document.
SceneInput lists_of(const editor_doc::EditorDoc& d) {
    SceneInput in(d.project.items, d.project.duration, d.frame_rate());
    in.words = d.words;
    in.line_starts = d.line_starts;
    in.lines = d.spans;
    in.windows = d.windows;
    in.overlays = d.overlays;
    in.music = d.music;
    return in;
}

// The input the timeline widget fills from the open document.
SceneInput input() {
    SceneInput in = lists_of(doc());
    in.badges = false;
    in.row_hiding = timeline::scene::RowHiding{true, true};
    in.visual_label = [](const model::Visual& v) {
        auto name = json::str_of(v.extra, "creatorName");
        return name ? std::string(*name) : std::string();
    };
    in.overlay_label = [](const overlays::Overlay& o) {
        auto name = json::str_of(o.visual.extra, "creatorName");
        return name ? std::string(*name) : std::string();
    };
    return in;
}

// Scale in tenths of a pixel per second (0.2 px/s is the widest zoom the editor allows: 7,000 s in view),
// scrolled into the middle; the second argument switches the cut badges on (the timeline leaves them off).
void BM_BuildScene(benchmark::State& state) {
    const double scale = static_cast<double>(state.range(0)) / 10;
    SceneInput in = input();
    in.badges = state.range(1) != 0;
    const double scroll = 16 + 3000 * scale;
    std::size_t records = 0;
    for (auto _ : state) {
        auto scene = timeline::scene::build_scene(in, scale, scroll, 1400);
        records = scene.clips.size() + scene.overlays.size() + scene.music.size() + scene.words.size();
        benchmark::DoNotOptimize(scene);
    }
    state.counters["records"] = static_cast<double>(records);
}
BENCHMARK(BM_BuildScene)->Args({2, 0})->Args({50, 0})->Args({1000, 0})->Args({2, 1})->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// The whole project in a 1,400-pixel view, as the timeline first draws a project it opened (thin cuts merged),
// for a project of range(0) cuts (layers, music and words grown alike); range(1) hands in the marks read ahead.
// Goal: the scene of 50,000 cuts within a few milliseconds with the marks.
void BM_BuildSceneWhole(benchmark::State& state) {
    const auto cuts = static_cast<int>(state.range(0));
    auto project = model::read_project(
                       json::parse(fixtures::large_project_text({cuts, cuts * 2 / 5, cuts / 10, cuts * 2})).value())
                       .value();
    project.items = own_track::packed(project.items);
    const editor_doc::EditorDoc d = editor_doc::EditorDoc::make(std::move(project), "/tmp/large");
    SceneInput in = lists_of(d);
    in.thin_cuts = true;
    const timeline::scene::TrackMarks marks = timeline::scene::TrackMarks::of(d.project.items);
    if (state.range(1) != 0) in.marks = &marks;
    const double scale = 1400 * 0.38 / d.project.duration;
    for (auto _ : state) {
        auto scene = timeline::scene::build_scene(in, scale, 0, 1400);
        benchmark::DoNotOptimize(scene);
    }
}
BENCHMARK(BM_BuildSceneWhole)->ArgsProduct({{5000, 50000}, {0, 1}})->Unit(benchmark::kMillisecond);

}  // namespace
