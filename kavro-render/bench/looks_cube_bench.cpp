// Reading .cube files, ordinary and hostile. LUT files arrive from outside (inside project packages too), so a
// file of nothing but line feeds or comments must cost no more memory than the table it declares.
// Goals: a 65-point table parses in under 150 ms; 64 MiB of line feeds parses with a peak heap of a few kilobytes
// (the text itself aside) and in under 1 s; `lut_at` refuses a 255 MiB file without reading it (under 1 ms).
// Peak memory is the process's maximum resident size, measured per benchmark with
// `/usr/bin/time -v kavro_render_bench --benchmark_filter=<name>`.
#include "kavro_os/temp_folder.h"
#include "kavro_render/colour/cube.h"
#include "kavro_render/colour/filter.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <fstream>
#include <string>

namespace {

using namespace kavro_render::colour;

std::string cube_text(std::uint32_t n) {
    std::string out = fmt::format("LUT_3D_SIZE {}\n", n);
    for (std::uint32_t b = 0; b < n; ++b)
        for (std::uint32_t g = 0; g < n; ++g)
            for (std::uint32_t r = 0; r < n; ++r)
                out += fmt::format("{:.6f} {:.6f} {:.6f}\n", double(r) / (n - 1), double(g) / (n - 1),
                                   double(b) / (n - 1));
    return out;
}

void BM_CubeTable65(benchmark::State& state) {
    const std::string text = cube_text(65);
    for (auto _ : state) benchmark::DoNotOptimize(cube::parse_cube(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_CubeTable65)->Unit(benchmark::kMillisecond);

// A file of nothing but line breaks (the argument in MiB), or of comment lines.
void BM_CubeOfLineFeeds(benchmark::State& state) {
    const std::string text(static_cast<std::size_t>(state.range(0)) << 20, '\n');
    for (auto _ : state) benchmark::DoNotOptimize(cube::parse_cube(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_CubeOfLineFeeds)->Arg(64)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CubeOfComments(benchmark::State& state) {
    constexpr std::string_view REMARK = "# a remark\n";
    std::string text;
    text.reserve(std::size_t{64} << 20);
    while (text.size() + REMARK.size() <= std::size_t{64} << 20) text += REMARK;
    for (auto _ : state) benchmark::DoNotOptimize(cube::parse_cube(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_CubeOfComments)->Unit(benchmark::kMillisecond)->Iterations(3);

// The renderer's cached read of a project's LUT file: 255 MiB of line feeds.
void BM_LutAtOfLineFeeds(benchmark::State& state) {
    const kavro_os::folders::TempFolder folder("kavro-cube-bench");
    const auto path = folder.path() / "huge.cube";
    {
        // Written a block at a time, so that the process's peak is what reading costs.
        std::ofstream out(path, std::ios::binary);
        const std::string block(std::size_t{1} << 20, '\n');
        for (int i = 0; i < 255; ++i) out.write(block.data(), static_cast<std::streamsize>(block.size()));
        if (!out) {
            state.SkipWithError("the file could not be written");
            return;
        }
    }
    for (auto _ : state) benchmark::DoNotOptimize(filter::lut_at(path));
}
BENCHMARK(BM_LutAtOfLineFeeds)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
