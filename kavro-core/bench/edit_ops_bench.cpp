// One edit of each kind on the large project (5,000 cuts, 100 layers, 50 music clips, 40 effect clips, 150
// markers), its result built whole as the editor receives it. Goal: a single-clip edit under 1 ms.
#include "fixtures.h"
#include "kavro_core/editor_doc.h"
#include "kavro_core/edits/clip_speed.h"
#include "kavro_core/edits/effects.h"
#include "kavro_core/edits/groups.h"
#include "kavro_core/edits/layers.h"
#include "kavro_core/edits/markers.h"
#include "kavro_core/edits/music.h"
#include "kavro_core/edits/span_cut.h"
#include "kavro_core/edits/transitions.h"
#include "kavro_core/own_track.h"
#include "kavro_core/validate.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

using namespace kavro_core;
namespace ed = kavro_core::edits;

const editor_doc::EditorDoc& large_doc() {
    static const editor_doc::EditorDoc doc = [] {
        auto value = json::parse(fixtures::large_project_text({5000, 100, 50, 1000}));
        if (!value) std::abort();
        auto valid = validate::validate(*value);
        if (!valid) std::abort();
        return editor_doc::EditorDoc::make(valid->take_project(), {});
    }();
    return doc;
}

double track_end() { return large_doc().project.items.back().end; }

void BM_TransitionSet(benchmark::State& state) {
    const auto& cuts = large_doc().project.items;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            ed::transitions::set_transition(cuts, 2500, ed::transitions::CutTransition::make("blur", 0.7)));
    }
}
BENCHMARK(BM_TransitionSet)->Unit(benchmark::kMicrosecond);

void BM_TransitionsBetweenLines(benchmark::State& state) {
    const auto& cuts = large_doc().project.items;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            ed::transitions::apply_between_lines(cuts, ed::transitions::CutTransition::make("blur", 0.7)));
    }
}
BENCHMARK(BM_TransitionsBetweenLines)->Unit(benchmark::kMicrosecond);

void BM_LayerMove(benchmark::State& state) {
    const auto& layers = large_doc().overlays;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ed::layers::move_overlay(layers, "ov-55", 3, 4321, track_end()));
    }
}
BENCHMARK(BM_LayerMove)->Unit(benchmark::kMicrosecond);

void BM_LayerArrange(benchmark::State& state) {
    const auto& layers = large_doc().overlays;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ed::layers::arrange_layer(layers, "ov-50", ed::layers::ArrangeStep::BringToFront));
    }
}
BENCHMARK(BM_LayerArrange)->Unit(benchmark::kMicrosecond);

void BM_MusicMove(benchmark::State& state) {
    const auto& music = large_doc().music;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ed::music::move_clip(music, "mu-20", std::nullopt, 333, track_end()));
    }
}
BENCHMARK(BM_MusicMove)->Unit(benchmark::kMicrosecond);

void BM_EffectTrim(benchmark::State& state) {
    const auto& effects = large_doc().effects;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ed::effects::trim_effect(effects, "fx-10", ed::effects::Edge::End, 209, track_end()));
    }
}
BENCHMARK(BM_EffectTrim)->Unit(benchmark::kMicrosecond);

void BM_MarkerAdd(benchmark::State& state) {
    const auto& markers = large_doc().markers;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ed::markers::add_marker(markers, "mk-new", "red", 1234.5, track_end()));
    }
}
BENCHMARK(BM_MarkerAdd)->Unit(benchmark::kMicrosecond);

void BM_SpanCut(benchmark::State& state) {
    const auto& doc = large_doc();
    const ed::span_cut::Tracks tracks{doc.project.items, doc.overlays, doc.music, doc.effects, doc.markers};
    int n = 0;
    const auto ids = [&n](std::string_view prefix) { return std::string(prefix) + "-b" + std::to_string(++n); };
    for (auto _ : state) {
        benchmark::DoNotOptimize(ed::span_cut::cut_span(tracks, ids, 5001, 5004, 30));
    }
}
BENCHMARK(BM_SpanCut)->Unit(benchmark::kMicrosecond);

void BM_OwnCutTrimEnd(benchmark::State& state) {
    const auto& cuts = large_doc().project.items;
    for (auto _ : state) {
        benchmark::DoNotOptimize(own_track::trim_own_end(cuts, 2500, cuts[2500].end - 0.5));
    }
}
BENCHMARK(BM_OwnCutTrimEnd)->Unit(benchmark::kMicrosecond);

void BM_OwnCutInsert(benchmark::State& state) {
    const auto& cuts = large_doc().project.items;
    const model::Visual v{"new", "video", json::Object{{"durationSeconds", 12}}};
    for (auto _ : state) {
        benchmark::DoNotOptimize(own_track::insert_own_cut(cuts, v, 10, 3));
    }
}
BENCHMARK(BM_OwnCutInsert)->Unit(benchmark::kMicrosecond);

void BM_CutSpeed(benchmark::State& state) {
    const auto& cuts = large_doc().project.items;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ed::clip_speed::set_speed(cuts, 2500, ed::clip_speed::Timing::OwnTrack, 2));
    }
}
BENCHMARK(BM_CutSpeed)->Unit(benchmark::kMicrosecond);

void BM_GroupMove(benchmark::State& state) {
    const auto& layers = large_doc().overlays;
    const auto members = ed::groups::group_members(layers, "ov-0");
    for (auto _ : state) {
        benchmark::DoNotOptimize(ed::groups::move_group(layers, members, 7, track_end()));
    }
}
BENCHMARK(BM_GroupMove)->Unit(benchmark::kMicrosecond);

}  // namespace
