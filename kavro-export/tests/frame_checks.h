// The checks of exported pictures the export tests share: a frame of a video file read back, and the likeness of
// two pictures as a peak signal-to-noise ratio.
#pragma once

#include "kavro_media/decode.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace export_test {

/// The PSNR of two RGBA pictures of one size over their colour channels, in dB: 99 for equal pictures, 0 when the
/// sizes differ or they are empty.
inline double psnr(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    if (a.size() != b.size() || a.empty()) return 0;
    double se = 0;
    std::size_t n = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (i % 4 == 3) continue;
        const double d = static_cast<double>(a[i]) - b[i];
        se += d * d;
        ++n;
    }
    return se == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / (se / static_cast<double>(n)));
}

/// The RGBA frame of `file` at `t` seconds, decoded in software; empty when it cannot be read.
inline std::vector<std::uint8_t> frame_of(const std::filesystem::path& file, double t) {
    auto reader = kavro_media::decode::VideoReader::open(file, 4096, 4096, kavro_media::decode::Decoding::SoftwareOnly);
    if (!reader) return {};
    const auto* f = reader->frame_at(t);
    return f ? f->rgba : std::vector<std::uint8_t>{};
}

}  // namespace export_test
