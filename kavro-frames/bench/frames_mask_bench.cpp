// A 1080p 4:2:0 picture kept by a soft circle mask over black, as every frame of a masked full-frame clip is drawn
// on the CPU (the dressed W6 export's mask). The cover is worked out once and kept, as the export keeps it; what is
// timed is laying it over the picture, which runs on the row pool's threads.

#include <benchmark/benchmark.h>

#include "kavro_core/looks/mask.h"

#include "frames/cpu_parts.h"

namespace {

void BM_KeepCovered1080p(benchmark::State& state) {
    constexpr std::uint32_t W = 1920, H = 1080;
    const kavro_media::yuv::Space space{kavro_media::yuv::Matrix::Bt709, kavro_media::yuv::Range::Limited};
    auto mask = kavro_core::looks::Mask::of_shape("circle", 0.74, 0.74);
    mask.feather = 40;
    const auto cover = kavro_render::frames::mask_cover(mask, W, H);
    std::vector<std::uint8_t> picture(kavro_render::sources::yuv420_bytes(W, H));
    for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<std::uint8_t>(16 + i * 7 % 220);
    std::vector<std::uint8_t> bytes;
    for (auto _ : state) {
        bytes = picture;
        kavro_render::frames::keep_covered(bytes, *cover, kavro_render::sources::Pixels::Format::Yuv420, W, H, space);
        benchmark::DoNotOptimize(bytes.data());
    }
}
BENCHMARK(BM_KeepCovered1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
