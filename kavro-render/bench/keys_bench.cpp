// Resolving keyed clips at a time, as the frame planner does for every keyed layer of every frame.
// Goals: one clip with 10 keyed properties of 50 keys each under 20 us (median); the 100 layers of a large
// project at one frame under 1 ms.
#include "kavro_render/keys/values.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

namespace {

namespace json = kavro_core::json;

json::Object keyed_clip(int props, int keys_each) {
    const char* names[] = {
        "x",      "y",      "scale",        "rotation",    "opacity", "adjust.exposure", "adjust.contrast",
        "mask.x", "mask.w", "mask.feather", "param.speed", "volume"};
    std::string text = R"({"id": "c", "mask": {"shape": "circle", "x": 0, "y": 0, "w": 0.5, "h": 0.5, "rotation": 0,)"
                       R"( "feather": 10}, "sound": {"volumeDb": -3}, "keys": {)";
    for (int p = 0; p < props; ++p) {
        if (p) text += ",";
        text += fmt::format(R"("{}": [)", names[p % 12]);
        for (int k = 0; k < keys_each; ++k) {
            if (k) text += ",";
            text +=
                fmt::format(R"({{"t": {}, "v": {}{}}})", k * 0.2, (k % 7) * 0.1, k % 3 == 0 ? R"(, "e": "inOut")" : "");
        }
        text += "]";
    }
    text += "}}";
    return json::parse(text)->get_object();
}

void BM_AtTimeOneClip(benchmark::State& state) {
    const json::Object clip = keyed_clip(10, 50);
    double t = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(kavro_render::keys::at_time(clip, t));
        t = t > 9.9 ? 0 : t + 0.0333;
    }
}
BENCHMARK(BM_AtTimeOneClip)->Unit(benchmark::kMicrosecond);

// As the frame planner calls it: the resolved copy leaves the key lists out.
void BM_AtTimeOneClipForPlanning(benchmark::State& state) {
    const json::Object clip = keyed_clip(10, 50);
    double t = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(kavro_render::keys::at_time(clip, t, kavro_render::keys::KeepKeys::No));
        t = t > 9.9 ? 0 : t + 0.0333;
    }
}
BENCHMARK(BM_AtTimeOneClipForPlanning)->Unit(benchmark::kMicrosecond);

// As the frame planner calls it on a clip's kept keys: the keyframes are read on the first call only.
void BM_AtTimeOneClipKept(benchmark::State& state) {
    const json::Kept clip = keyed_clip(10, 50);
    double t = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(kavro_render::keys::at_time(clip, t, kavro_render::keys::KeepKeys::No));
        t = t > 9.9 ? 0 : t + 0.0333;
    }
}
BENCHMARK(BM_AtTimeOneClipKept)->Unit(benchmark::kMicrosecond);

void BM_AtTimeHundredLayers(benchmark::State& state) {
    std::vector<json::Object> layers;
    for (int i = 0; i < 100; ++i) layers.push_back(keyed_clip(1 + i % 5, 4 + i % 8));
    for (auto _ : state) {
        for (const json::Object& l : layers) {
            benchmark::DoNotOptimize(kavro_render::keys::at_time(l, 1.3, kavro_render::keys::KeepKeys::No));
        }
    }
}
BENCHMARK(BM_AtTimeHundredLayers)->Unit(benchmark::kMicrosecond);

}  // namespace
