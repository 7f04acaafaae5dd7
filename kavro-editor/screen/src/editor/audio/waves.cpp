#include "kavro_editor/editor/audio/waves.h"

#include <algorithm>
#include <cmath>

#include "kavro_media/audio.h"
#include "kavro_media/picture.h"

namespace kavro_editor::editor::audio::waves {
namespace {

// A low rate is plenty for a strip a few hundred pixels wide and keeps a long song's samples small.
constexpr std::uint32_t RATE = 4000;
// Many buckets to each column of a strip of a sound of seconds or more.
constexpr double BUCKET_SECONDS = 0.01;

}  // namespace

tile_shelf::Picture strip_of(const kavro_media::peaks::Peaks& peaks, std::uint32_t width, std::uint32_t height) {
    const std::size_t n = std::min(peaks.mins.size(), peaks.maxs.size());
    if (n == 0 || width == 0 || height == 0) return {};
    // The loudness under each column: the largest swing of the buckets it covers, or of the one it lies in when
    // the sound has fewer buckets than the strip has columns.
    std::vector<float> column(width, 0.0f);
    for (std::size_t x = 0; x < width; ++x) {
        const std::size_t first = x * n / width;
        const std::size_t last = std::max(first + 1, (x + 1) * n / width);
        for (std::size_t j = first; j < last && j < n; ++j)
            column[x] = std::max({column[x], peaks.maxs[j], -peaks.mins[j]});
    }
    const float loudest = *std::max_element(column.begin(), column.end());
    tile_shelf::Picture out{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4, 0)};
    if (!(loudest > 0)) return out;
    for (std::uint32_t x = 0; x < width; ++x) {
        if (!(column[x] > 0)) continue;
        const float share = std::min(column[x] / loudest, 1.0f);
        const auto bar = std::clamp<std::uint32_t>(static_cast<std::uint32_t>(std::lround(share * height)), 1, height);
        const std::uint32_t top = (height - bar) / 2;
        for (std::uint32_t y = top; y < top + bar; ++y) {
            std::uint8_t* p = out.rgba.data() + (std::size_t{y} * width + x) * 4;
            p[0] = p[1] = p[2] = p[3] = 255;
        }
    }
    return out;
}

tile_shelf::Picture strip(const WaveOf& of) {
    if (of.from == WaveOf::From::Picture) {
        auto picture = kavro_media::picture::read_picture(of.path);
        if (!picture) return {};
        return {picture->width, picture->height, std::move(picture->rgba)};
    }
    // Fine peaks read block by block, folded into the strip's columns: a long sound costs its peaks, not its
    // samples, whose count is known only at its end.
    const auto peaks = kavro_media::audio::file_peaks(of.path, RATE, BUCKET_SECONDS);
    if (!peaks || !*peaks || (*peaks)->mins.empty()) return {};
    return strip_of(**peaks, STRIP_W, STRIP_H);
}

Waves::Waves()
    : Shelf([] { return Draw([](std::string_view, const WaveOf& of) { return strip(of); }); }, "ed-wave-",
            tile_shelf::Pace{2, 4}) {}

}  // namespace kavro_editor::editor::audio::waves
