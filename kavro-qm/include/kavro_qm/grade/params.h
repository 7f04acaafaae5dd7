#pragma once
// The engine colour grade of a filter preset: its JSON form read and cleaned into typed values.

#include "kavro_core/json.h"

#include <array>
#include <optional>
#include <utility>
#include <vector>

namespace kavro_qm::grade::params {

using Curve = std::vector<std::pair<double, double>>;

struct Wheel {
    double hue = 0, amount = 0, lum = 0;
    bool operator==(const Wheel&) const = default;
};

struct Grade {
    std::optional<std::array<std::array<double, 3>, 3>> mixer;
    std::array<Curve, 4> curves;  ///< master, red, green, blue
    double exposure = 0, brightness = 0, contrast = 0, highlights = 0, shadows = 0, whites = 0, blacks = 0;
    double temperature = 0, tint = 0, saturation = 0, vibrance = 0;
    std::array<std::array<double, 3>, 8> hsl{};  ///< red … magenta × (hue, sat, lum)
    std::array<Wheel, 3> wheels{};               ///< shadows, midtones, highlights
    double split_shadow_hue = 220, split_shadow_amount = 0, split_highlight_hue = 40, split_highlight_amount = 0;
    double split_balance = 0;
    double mono_amount = 0;
    std::array<double, 3> mono_weights{0.2126, 0.7152, 0.0722};
    double fade = 0;
    double grain_amount = 0, grain_size = 1.2, grain_roughness = 0.4, grain_seed = 1;
    double vignette_amount = 0, vignette_midpoint = 0.45, vignette_feather = 0.6, vignette_roundness = 0.4;
    bool operator==(const Grade&) const = default;

    /// True when the grade changes no picture.
    [[nodiscard]] bool is_neutral() const;
};

/// The band keys in block order.
inline constexpr std::array<const char*, 8> BANDS = {"red",  "orange", "yellow", "green",
                                                     "cyan", "blue",   "purple", "magenta"};

[[nodiscard]] Grade neutral();
/// Reads a grade; anything that is not an object is the neutral grade. Never fails.
[[nodiscard]] Grade resolve_grade(const kavro_core::json::Value& value);
/// A curve of at least two points sorted by x; the identity when unusable.
[[nodiscard]] Curve clean_curve(const kavro_core::json::Value* value);

}  // namespace kavro_qm::grade::params
