// The clean steps of a sound chain (equalisers, filters, restoration and dynamics), named by their key texts,
// with their settings and their running over channel buffers through the effects library.
#pragma once

#include "kavro_core/json.h"
#include "kavro_core/sound/dsp.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kavro_core::sound::clean {

/// One clean step of a sound chain. The order of the values is the step's index.
struct CleanKind {
    enum Value : std::uint8_t {
        Eq,
        GraphicEq,
        LowCut,
        HighCut,
        DeNoise,
        DeHum,
        DeEsser,
        DeReverb,
        DeClick,
        Compressor,
        Gate,
        Limiter,
    };
    Value value;

    /// The step whose key text is exactly `key` ("eq", "graphicEq", "lowCut", "highCut", "denoise", "dehum",
    /// "deess", "dereverb", "declick", "compressor", "gate", "limiter"; case-sensitive); none for any other.
    [[nodiscard]] static std::optional<CleanKind> of(std::string_view key);
    [[nodiscard]] std::string_view key() const;
    /// The id of the effect the step runs ("simple_eq", "graphic_eq_10", "scientific_filter", ...).
    [[nodiscard]] std::string_view effect_id() const;

    bool operator==(const CleanKind&) const = default;
};

inline constexpr std::size_t CLEAN_KIND_COUNT = 12;

/// One adjustable setting of a clean step.
struct CleanSetting {
    std::string key;  ///< the effect parameter's id
    std::string label;
    std::string unit;  ///< shown after the value
    std::vector<std::string> options;
    double min = 0, max = 0;
    double step = 1;  ///< grid of the value
    double default_value = 0;
    bool toggle = false;
};

/// Settings of a step: (key, value) pairs.
using Params = std::vector<std::pair<std::string, double>>;

/// The program's own default of one setting, where it differs from the effect's.
[[nodiscard]] std::optional<double> kavro_default(CleanKind kind, std::string_view key);

/// The settings a step offers, in the effect's parameter order; empty while the step's effect is not built.
[[nodiscard]] std::vector<CleanSetting> clean_settings(CleanKind kind);

/// The value a step uses for `key`: the settings' own, else the setting's default, else 0.
[[nodiscard]] double clean_setting_of(CleanKind kind, const Params& params, std::string_view key);

/// A step's "params" read and cleaned (clamped, snapped to the grid); none when nothing usable is left. For a
/// step whose effect is not built yet the finite numbers are kept as they are, so nothing stored is lost.
[[nodiscard]] std::optional<Params> clean_params(CleanKind kind, const json::Value& value);

/// Runs one clean step over new channels: the effect's latency is compensated, the result blended with the
/// input by `strength` (0 to 100), non-finite samples made 0 and all clamped to [-1, 1]. A step whose effect is
/// not built passes the sound through.
[[nodiscard]] Channels apply_clean(const Channels& channels, CleanKind kind, const std::optional<Params>& params,
                                   double rate, double strength);

}  // namespace kavro_core::sound::clean
