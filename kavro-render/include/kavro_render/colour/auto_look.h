// One-click colour correction: a few decoded pictures of a clip measured into `LookStats`, the seven Adjust
// corrections that set the clip right on its own (`auto_values`) or bring it towards a reference clip
// (`match_values`), and their write into the clip's adjustments. Levels are sRGB-encoded 0..1 unless called linear;
// corrections are on the -50..50 scale of the Adjust sliders.
#pragma once

#include "kavro_core/adjust.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace kavro_render::colour::auto_look {

/// A picture to measure: RGBA, 8 bits a channel, rows packed.
struct Rgba {
    std::span<const std::uint8_t> pixels;
    std::uint32_t width = 0, height = 0;
};

/// What `measure_look` finds in a clip's pictures.
struct LookStats {
    double p2 = 0, p50 = 0, p98 = 0;       ///< luma levels below which 2 %, 50 % and 98 % of the samples lie
    double clipped = 0;                    ///< share of samples with luma >= 0.97
    double crushed = 0;                    ///< share of samples with luma <= 0.04
    std::array<double, 3> grey{1, 1, 1};   ///< mean linear RGB of the near-neutral mid-tones
    double grey_share = 0;                 ///< near-neutral mid-tones / mid-tones
    std::array<double, 3> muted{1, 1, 1};  ///< mean linear RGB of the muted mid-tones
    double muted_share = 0;                ///< muted mid-tones / mid-tones
    double chroma = 0;                     ///< mean chroma (largest less smallest channel) of the mid-tones
    bool operator==(const LookStats&) const = default;
};

/// The corrections' adjust keys, in the order of `Corrections`.
inline constexpr std::array<std::string_view, 7> AUTO_KEYS = {"exposure", "contrast", "highlight", "shadow",
                                                              "temp",     "tint",     "saturation"};
/// Seven whole slider values in the order of `AUTO_KEYS`.
using Corrections = std::array<double, 7>;

/// Samples about 40,000 pixels of each picture (pixels less than half opaque skipped); none without a sample.
[[nodiscard]] std::optional<LookStats> measure_look(std::span<const Rgba> pictures);
/// The corrections that set a clip right by its own statistics; all zero for a flat picture.
[[nodiscard]] Corrections auto_values(const LookStats& stats);
/// The corrections that bring a clip (`own`) towards `reference`; highlight and shadow stay 0.
[[nodiscard]] Corrections match_values(const LookStats& own, const LookStats& reference);
/// The adjustments with the seven corrections in place of their old values; every other adjustment kept.
[[nodiscard]] kavro_core::adjust::Adjust with_auto_values(const kavro_core::adjust::Adjust& adjust,
                                                          const Corrections& corrections);

}  // namespace kavro_render::colour::auto_look
