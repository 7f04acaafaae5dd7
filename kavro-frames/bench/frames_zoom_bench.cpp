// A 1080p recording's picture zoomed 1.8 times scaled into a 1080p frame, as every frame of a zoomed recording's
// export (argument 0, its 4:2:0 planes) and of the player (1, RGBA) scales it; the second argument 1 for the 32-byte
// loops where the processor has AVX2, 0 for the 16-byte ones every x86-64 processor has. Processor time of the whole
// process: the rows are scaled on a few threads. Goal: well under the encoder's own time for a frame.

#include <benchmark/benchmark.h>

#include "frames/zoom_lanes.h"
#include "kavro_media/yuv.h"
#include "kavro_render/frames/cpu_draw.h"

#include <memory>
#include <vector>

namespace {

using kavro_render::sources::Pixels;

constexpr std::uint32_t W = 1920, H = 1080;

// A 1080p picture of busy bytes, in RGBA or in 4:2:0 planes.
Pixels busy_picture(bool rgba) {
    const std::size_t size = rgba ? std::size_t{W} * H * 4 : kavro_render::sources::yuv420_bytes(W, H);
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + (i >> 11));
    return Pixels{rgba ? Pixels::Format::Rgba : Pixels::Format::Yuv420,
                  std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes)), W, H, std::nullopt};
}

void BM_ZoomIntoFrame1080p(benchmark::State& state) {
    const Pixels picture = busy_picture(state.range(0) == 1);
    kavro_render::plan::Layer layer;
    layer.picture = {-700.3, -410.7, 1.8 * W, 1.8 * H};
    kavro_render::frames::zoom_lanes_wide(state.range(1) == 1);
    for (auto _ : state) {
        auto zoomed = kavro_render::frames::zoom_into_frame(picture, layer, W, H);
        benchmark::DoNotOptimize(zoomed->bytes->data());
    }
    kavro_render::frames::zoom_lanes_wide(true);
}
BENCHMARK(BM_ZoomIntoFrame1080p)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// A 1080p recording framed in a 1080p frame with a wide padding, drawn at `range(1)` percent of its size: from its
// first halved level alone at 50, mixed from its full size and that level at 60 (the levels made at every frame).
void BM_ShrunkIntoFrame1080p(benchmark::State& state) {
    const Pixels picture = busy_picture(state.range(0) == 1);
    const double shrink = static_cast<double>(state.range(1)) / 100;
    kavro_render::plan::Layer layer;
    layer.picture = {(1 - shrink) * W / 2, (1 - shrink) * H / 2, shrink * W, shrink * H};
    for (auto _ : state) {
        auto shrunk = kavro_render::frames::zoom_into_frame(picture, layer, W, H);
        benchmark::DoNotOptimize(shrunk->bytes->data());
    }
}
BENCHMARK(BM_ShrunkIntoFrame1080p)
    ->ArgsProduct({{0, 1}, {50, 60}})
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// Pictures of another size than the frame scaled into a 1080p frame as the export scales them on the software GPU: a
// 720p stock clip's 4:2:0 planes filling the frame (argument 0), and a 1920 × 1280 photo in RGBA with the script
// video's slow zoom and pan, 1.0 to 1.15 over its shot, made into planes after (1; the second argument the percent of
// the shot). Goal: a 720p clip exported to 1080p within 1.1 × the time of ffmpeg scaling it with the export's x264
// settings, which leaves the scaling a few milliseconds of a frame's ~9.
Pixels busy(std::uint32_t w, std::uint32_t h, bool rgba) {
    const std::size_t size = rgba ? std::size_t{w} * h * 4 : kavro_render::sources::yuv420_bytes(w, h);
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + (i >> 11));
    if (rgba)
        for (std::size_t i = 3; i < bytes.size(); i += 4) bytes[i] = 255;
    return Pixels{rgba ? Pixels::Format::Rgba : Pixels::Format::Yuv420,
                  std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes)), w, h, std::nullopt};
}

void BM_ScaledInto1080p(benchmark::State& state) {
    const bool photo = state.range(0) == 1;
    const Pixels picture = photo ? busy(1920, 1280, true) : busy(1280, 720, false);
    kavro_render::plan::Layer layer;
    const double zoom = 1 + 0.15 * static_cast<double>(state.range(1)) / 100;
    const double pw = 1920 * zoom, ph = (photo ? 1280 : 1080) * zoom;
    layer.picture = {(W - pw) * 0.7, (H - ph) * 0.35, pw, ph};
    const kavro_media::yuv::Space space{kavro_media::yuv::usual_matrix(W, H), kavro_media::yuv::Range::Limited};
    for (auto _ : state) {
        auto scaled = kavro_render::frames::zoom_into_frame(picture, layer, W, H);
        if (photo) {
            auto planes = kavro_render::frames::planes_of_frame(*scaled->bytes, W, H, space);
            benchmark::DoNotOptimize(planes.data());
        }
        benchmark::DoNotOptimize(scaled->bytes->data());
    }
}
BENCHMARK(BM_ScaledInto1080p)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({1, 50})
    ->Args({1, 100})
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
