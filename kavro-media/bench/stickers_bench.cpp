// Reading sticker files, ordinary and hostile, all written byte by byte at bench time. A GIF's logical screen may
// be far larger than anything its frames draw, so reading costs what the frames hold, never the screen's size
// times the number of frames.
// Goals: the 40 single-pixel frames of a 65520 × 1012 screen (940 bytes) read in under 50 ms; the same frames
// strewn over that screen are refused in under 5 ms; an ordinary 256 × 256 GIF of 120 frames, each redrawing a
// 64 × 64 patch, reads in under 150 ms; 50 full frames of 1280 × 720 in under 2.5 s (what the refusal bound
// allows). Peak memory is the process's maximum resident size, measured per
// benchmark with `/usr/bin/time -v kavro_media_bench --benchmark_filter=<name>`.
#include "kavro_media/stickers.h"
#include "support/gif.h"

#include <benchmark/benchmark.h>

#include <span>

namespace {

namespace gif = media_test::gif_file;

std::span<const std::uint8_t> span_of(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// 40 frames of one pixel on a 65520 × 1012 screen, at one spot or alternating between two far corners.
std::string wide_screen(bool strewn) {
    gif::File file{65520, 1012, {{0, 0, 0}, {255, 255, 255}}, {}};
    for (int i = 0; i < 40; ++i) {
        gif::Frame f;
        if (strewn && i % 2 == 1) f.x = 65519, f.y = 1011;
        f.indices = {static_cast<std::uint8_t>(i % 2)};
        file.frames.push_back(f);
    }
    return gif::bytes(file);
}

void BM_StickerOfWideScreenGif(benchmark::State& state) {
    const std::string bytes = wide_screen(state.range(0) != 0);
    for (auto _ : state) benchmark::DoNotOptimize(kavro_media::stickers::sheet_of(span_of(bytes)));
}
BENCHMARK(BM_StickerOfWideScreenGif)->ArgName("strewn")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_StickerOfOrdinaryGif(benchmark::State& state) {
    std::vector<gif::Colour> palette;
    for (int i = 0; i < 256; ++i) {
        palette.push_back(
            {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i), static_cast<std::uint8_t>(i * 7)});
    }
    gif::File file{256, 256, palette, {}};
    gif::Frame first;
    first.width = first.height = 256;
    first.indices.resize(256 * 256);
    for (std::size_t i = 0; i < first.indices.size(); ++i) first.indices[i] = static_cast<std::uint8_t>(i % 251);
    file.frames.push_back(first);
    for (int k = 1; k < 120; ++k) {
        gif::Frame f;
        f.x = static_cast<std::uint16_t>((k * 13) % 192);
        f.y = static_cast<std::uint16_t>((k * 29) % 192);
        f.width = f.height = 64;
        f.delay_cs = 4;
        f.transparent = 0;
        f.indices.resize(64 * 64);
        for (std::size_t i = 0; i < f.indices.size(); ++i) f.indices[i] = static_cast<std::uint8_t>((i + k) % 256);
        file.frames.push_back(f);
    }
    const std::string bytes = gif::bytes(file);
    for (auto _ : state) benchmark::DoNotOptimize(kavro_media::stickers::sheet_of(span_of(bytes)));
}
BENCHMARK(BM_StickerOfOrdinaryGif)->Unit(benchmark::kMillisecond);

// Full frames, each decoded whole: 180 of 384 × 384 (the sheet's size: copied, not fitted), and 50 of
// 1280 × 720 fitted to 384 × 216, near the bound past which an animation is refused.
void BM_StickerOfFullFramesGif(benchmark::State& state) {
    const auto width = static_cast<std::uint16_t>(state.range(0)), height = static_cast<std::uint16_t>(state.range(1));
    std::vector<gif::Colour> palette;
    for (int i = 0; i < 256; ++i)
        palette.push_back({static_cast<std::uint8_t>(i), 0, static_cast<std::uint8_t>(255 - i)});
    gif::File file{width, height, palette, {}};
    for (int k = 0; k < state.range(2); ++k) {
        gif::Frame f;
        f.width = width;
        f.height = height;
        f.indices.resize(std::size_t{width} * height);
        for (std::size_t i = 0; i < f.indices.size(); ++i)
            f.indices[i] = static_cast<std::uint8_t>((i / width + k) % 256);
        file.frames.push_back(std::move(f));
    }
    const std::string bytes = gif::bytes(file);
    file.frames.clear();
    for (auto _ : state) {
        const auto sheet = kavro_media::stickers::sheet_of(span_of(bytes));
        if (!sheet) state.SkipWithError(sheet.error().text.c_str());
        benchmark::DoNotOptimize(sheet);
    }
}
BENCHMARK(BM_StickerOfFullFramesGif)->Args({384, 384, 180})->Args({1280, 720, 50})->Unit(benchmark::kMillisecond);

}  // namespace
