// The clean steps of a sound chain (equalisers, filters, restoration and dynamics), named by their key texts.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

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

    bool operator==(const CleanKind&) const = default;
};

}  // namespace kavro_core::sound::clean
