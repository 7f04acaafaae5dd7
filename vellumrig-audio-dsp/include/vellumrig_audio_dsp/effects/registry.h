// The registry of effects the program builds by id.
#pragma once

#include "vellumrig_audio_dsp/lib.h"

#include <memory>
#include <span>
#include <string_view>

namespace vellumrig_audio_dsp::effects {

/// One row of the registry.
struct EffectEntry {
    std::string_view id;
    std::string_view name;
    ParamTable (*params)();
    /// Builds the effect for a sample rate (Hz) and channel count; never empty for the rows listed.
    std::unique_ptr<AudioEffect> (*make)(float sample_rate, std::size_t channels);
    Category category;
};

/// The 49 effects that can be built by id, in registry order.
[[nodiscard]] std::span<const EffectEntry> registry();

/// The row with this id; none when the id is unknown.
[[nodiscard]] const EffectEntry* find_effect(std::string_view id);

}  // namespace vellumrig_audio_dsp::effects
