// The ten sound treatments of a sound chain (bass, treble, room, cathedral, stadium, vinyl, whisper, pitch,
// normalize, enhance) and the blocks only they use.
#pragma once

#include "kavro_core/sound/dsp.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace kavro_core::sound::treatments {

/// One treatment. The order of the values is the kind's index.
struct TreatmentKind {
    enum Value : std::uint8_t { Bass, Treble, Room, Cathedral, Stadium, Vinyl, Whisper, Pitch, Normalize, Enhance };
    Value value;

    /// The kind whose key is exactly `key`; none for any other text.
    [[nodiscard]] static std::optional<TreatmentKind> of(std::string_view key);
    [[nodiscard]] std::string_view key() const;

    bool operator==(const TreatmentKind&) const = default;
};

inline constexpr std::size_t TREATMENT_KIND_COUNT = 10;

/// The value range, grid and default of a treatment step.
struct ValueRange {
    double low, high, grid, default_value;
};
[[nodiscard]] ValueRange value_range(TreatmentKind kind);

/// Applies a treatment to new channels; `value` means what the kind says (dB, %, semitones; unused by normalize).
[[nodiscard]] Channels apply_treatment(const Channels& channels, TreatmentKind kind, double rate, double value);

/// Cookbook low or high shelf with slope 1, one pass from zero state.
[[nodiscard]] Channel shelved(const Channel& samples, bool low_shelf, double frequency_hz, double gain_db, double rate);
/// High pass, presence shelf and gentle compression, then the peak limit.
[[nodiscard]] Channel enhanced(const Channel& samples, double rate, double amount);
/// A twelve-band noise vocoder: the noise shaped by the voice's band envelopes.
[[nodiscard]] Channel whispered(const Channel& x, const Channel& noise, double rate);
/// Hiss and clicks of an old record, from a generator seeded the same on every call.
[[nodiscard]] Channel crackle(std::size_t n, double rate, double amount);

/// The Mulberry32 generator: numbers in [0, 1).
struct Mulberry32 {
    std::uint32_t state;
    double next();
};

}  // namespace kavro_core::sound::treatments
