// Planning one frame of a large project, as the player does for every frame under the playhead and the export for
// every frame it encodes. Goal: the large fixture (5,000 cuts, 100 layers) under 0.2 ms (median), independent of
// the number of cuts: the cut and its transition are found by binary search, never by a walk of the track.
#include "kavro_render/plan/planner.h"
#include "plan_fixture.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

namespace {

using kavro_render::test::cut;
using kavro_render::test::FakeMedia;
using kavro_render::test::overlay;
using kavro_render::test::visual;

// `cuts` one-second cuts, pictures and videos in turn with a dissolve into every fourth, and `layers` overlays on
// ten lanes that are all shown over the middle of the project, with transforms, crops, a look and a mask.
struct Fixture {
    kavro_render::test::Project project;
    FakeMedia media;

    Fixture(int cuts, int layers) {
        media.add("pic", "/m/pic.jpg", kavro_render::plan::Pair{4032, 3024});
        media.add("vid", "/m/vid.mp4", kavro_render::plan::Pair{1920, 1080});
        media.add("ov", "/m/ov.png", kavro_render::plan::Pair{800, 600});
        for (int i = 0; i < cuts; ++i) {
            const bool video = i % 2 == 1;
            const std::string extra =
                i % 4 == 0 && i > 0 ? R"({"transitionIn": {"type": "dissolve", "duration": 0.5}})" : "{}";
            project.items.push_back(cut(i, i + 1, visual(video ? "vid" : "pic", video ? "video" : "image"), extra));
            project.items.edit_back().edit_shot().motion =
                kavro_core::json::parse(R"({"zoomFrom": 1, "zoomTo": 1.2})").value();
        }
        project.duration = cuts;
        const double mid = cuts / 2.0;
        for (int i = 0; i < layers; ++i) {
            project.overlays.push_back(overlay(
                fmt::format("o{}", i), static_cast<std::uint64_t>(i % 10), mid - 10, mid + 10, visual("ov", "image"),
                R"({"transform": {"scale": 0.4, "x": 0.1, "y": -0.1, "rotation": 12}, "opacity": 0.8,
                    "crop": {"l": 0.05, "t": 0, "r": 0.05, "b": 0}, "adjust": {"exposure": 10, "contrast": 5},
                    "mask": {"shape": "circle", "x": 0, "y": 0, "w": 0.5, "h": 0.5}})"));
        }
    }
};

void plan_middle(benchmark::State& state, std::int64_t shift) {
    Fixture f(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const kavro_render::plan::PlanDoc doc = f.project.doc();
    const std::int64_t frame = static_cast<std::int64_t>(f.project.duration / 2) * 30 + shift;
    std::size_t layers = 0;
    for (auto _ : state) {
        auto plan = kavro_render::plan::plan_frame(doc, f.media, frame, 1920, 1080, 30);
        layers = plan.layers.size();
        benchmark::DoNotOptimize(plan);
    }
    state.counters["layers"] = static_cast<double>(layers);
}

// A frame inside a cut (a picture, 15 frames in) and a frame inside a dissolve.
void BM_PlanFrameInCut(benchmark::State& state) { plan_middle(state, 15); }
void BM_PlanFrameInTransition(benchmark::State& state) { plan_middle(state, 0); }

}  // namespace

BENCHMARK(BM_PlanFrameInCut)->Args({1000, 100})->Args({5000, 100})->Args({20000, 100})->Args({5000, 0});
BENCHMARK(BM_PlanFrameInTransition)->Args({1000, 100})->Args({5000, 100})->Args({20000, 100});
