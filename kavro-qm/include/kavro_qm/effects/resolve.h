#pragma once
// Resolving an effect clip's stored control values against its preset into layers of complete primitive values,
// and the controls' own definitions for the effects panel.

#include "kavro_qm/effects/types.h"
#include "kavro_qm/error.h"
#include "kavro_qm/library.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <tl/expected.hpp>

namespace kavro_qm::effects::resolve {

/// The most layers an effect may stack. A preset of more is left out whole: each layer is at least one pass over
/// the frame, and a thousand of them would take seconds for every frame.
inline constexpr std::size_t MAX_LAYERS = 64;

/// The item to draw; the error names a layer's primitive that is not registered, or says the preset has more than
/// `MAX_LAYERS` layers.
[[nodiscard]] tl::expected<ResolvedItem, QmError> resolve_item(const library::VideoEffectPreset& preset,
                                                               const Values& stored, std::string blend, double seed,
                                                               double speed, double opacity);
/// Stored values cleaned against the preset (or, without one, kept when well formed); none when nothing is left.
[[nodiscard]] std::optional<Values> clean_qm_values(const library::VideoEffectPreset* preset,
                                                    const json::Value* values);
[[nodiscard]] std::optional<ParamDef> control_param(const library::VideoEffectPreset& preset,
                                                    const library::PresetControl& control);
[[nodiscard]] std::vector<std::pair<std::string, ParamDef>> controls(const library::VideoEffectPreset& preset);
[[nodiscard]] Values preset_defaults(const library::VideoEffectPreset& preset);
[[nodiscard]] Values param_defaults(const std::vector<ParamDef>& params);
/// A value limited by its definition; the default for a value of the wrong kind or none.
[[nodiscard]] Value clamp_param(const ParamDef& def, const std::optional<Value>& value);

}  // namespace kavro_qm::effects::resolve
