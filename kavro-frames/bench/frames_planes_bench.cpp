// A 1080p frame the GPU drew (RGBA) made into the 4:2:0 planes the video writer takes, on the export's encoder
// thread for every such frame. Goal: well under the writer's own RGBA conversion of the same frame (9 ms on one
// core, measured with the same library flags outside the program).

#include <benchmark/benchmark.h>

#include "kavro_render/frames/cpu_draw.h"

namespace {

void BM_PlanesOfFrame1080p(benchmark::State& state) {
    constexpr std::uint32_t W = 1920, H = 1080;
    std::vector<std::uint8_t> rgba(std::size_t{W} * H * 4);
    for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = i % 4 == 3 ? 255 : static_cast<std::uint8_t>(i * 7);
    const kavro_media::yuv::Space space{kavro_media::yuv::Matrix::Bt709, kavro_media::yuv::Range::Limited};
    for (auto _ : state) {
        auto planes = kavro_render::frames::planes_of_frame(rgba, W, H, space);
        benchmark::DoNotOptimize(planes.data());
    }
}
BENCHMARK(BM_PlanesOfFrame1080p)->Unit(benchmark::kMillisecond);

}  // namespace
