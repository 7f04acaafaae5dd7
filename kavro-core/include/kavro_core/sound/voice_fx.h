// The ten voice effects of a sound chain: their kinds and key texts, their settings with ranges and grids,
// the cleaning and writing of those settings, and the processing.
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

namespace kavro_core::sound::voice_fx {

/// One voice effect. The order of the values is the kind's index.
struct VoiceKind {
    enum Value : std::uint8_t { Chipmunk, Deep, Robot, Echo, Megaphone, Telephone, Radio, Hall, Underwater, Tremble };
    Value value;

    /// The kind whose key is exactly `key` ("chipmunk" ... "tremble", case-sensitive); none for any other text.
    [[nodiscard]] static std::optional<VoiceKind> of(std::string_view key);
    [[nodiscard]] std::string_view key() const;

    bool operator==(const VoiceKind&) const = default;
};

inline constexpr std::size_t VOICE_KIND_COUNT = 10;

/// One adjustable setting of a voice effect.
struct VoiceSetting {
    std::string_view key;
    std::string_view unit;  ///< shown beside the value; may be empty
    double min, max, step, default_value;
};

/// The settings of one kind, in their order.
[[nodiscard]] std::span<const VoiceSetting> voice_settings(VoiceKind kind);

/// Settings of a step: (key, value) pairs in the kind's order.
using Params = std::vector<std::pair<std::string, double>>;

/// The kind's settings found as numbers in `object`, clamped, snapped to their grid and kept to six decimals,
/// in the kind's order; other keys and non-numbers are dropped.
[[nodiscard]] Params clean_voice_params(VoiceKind kind, const json::Object& object);

/// The settings as a JSON object in list order (a repeated key keeps its first place and takes the later value).
[[nodiscard]] json::Object params_value(const Params& params);

/// Applies a voice effect at `strength` (0 to 100) to new channels of the same count; a result that would
/// exceed a peak of 0.99 is scaled down to it. Absent settings use the strength-driven defaults.
[[nodiscard]] Channels apply_voice_fx(const Channels& channels, VoiceKind kind, const std::optional<Params>& params,
                                      double sample_rate, double strength);

/// Every channel a copy of channel `side` (0 first, 1 second); side 2 or fewer than two channels copies.
[[nodiscard]] Channels filled(const Channels& channels, std::uint8_t side);

}  // namespace kavro_core::sound::voice_fx
