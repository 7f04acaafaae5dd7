// Sound chains of clips, music clips and the voiceover: the step type, its JSON form, the step-by-step edits
// of the sound pages, and running a chain over channel buffers (with a small cache of recent results).
#pragma once

#include "kavro_core/json.h"
#include "kavro_core/sound/clean.h"
#include "kavro_core/sound/dsp.h"
#include "kavro_core/sound/treatments.h"
#include "kavro_core/sound/voice_fx.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace kavro_core::sound::chain {

/// The kind of a step: a voice effect, a treatment or a clean step.
struct Kind {
    std::variant<voice_fx::VoiceKind, treatments::TreatmentKind, clean::CleanKind> sub;

    enum class Tag : std::uint8_t { Voice, Treatment, Clean };
    [[nodiscard]] Tag tag() const { return static_cast<Tag>(sub.index()); }
    [[nodiscard]] std::uint8_t index() const;
    [[nodiscard]] std::string_view key() const;
    /// The kind of this tag and sub-kind index; none when the index is out of range.
    [[nodiscard]] static std::optional<Kind> make(Tag tag, std::uint8_t index);

    bool operator==(const Kind&) const = default;
};

/// Settings of a step: (key, value) pairs.
using Params = std::vector<std::pair<std::string, double>>;

/// One step of a sound chain.
struct SoundFx {
    Kind kind;
    double value = 0;  ///< strength or amount, inside the kind's range and on its grid
    bool off = false;
    std::optional<Params> params;

    /// The step's JSON form: "kind", "value", "off" when off, "params" when present.
    [[nodiscard]] json::Object to_value() const;

    bool operator==(const SoundFx&) const = default;
};

using Chain = std::vector<SoundFx>;

inline constexpr std::size_t MAX_STEPS = 12;

/// The kind whose key is `text` (voice effects, then clean steps, then treatments); none for any other text.
[[nodiscard]] std::optional<Kind> kind_of(std::string_view text);
/// The kind's value clamped to its range and snapped to its grid.
[[nodiscard]] double clean_value(const Kind& kind, double value);
/// The range, grid and starting value of a kind's value.
[[nodiscard]] treatments::ValueRange value_range(const Kind& kind);
/// The value a new step of this kind starts with.
[[nodiscard]] double default_value(const Kind& kind);

[[nodiscard]] std::optional<SoundFx> sound_fx_of(const json::Value& value);
/// A chain read from an "fx" array (unreadable steps, repeated kinds and steps past twelve are skipped).
[[nodiscard]] std::optional<Chain> fx_list_of(const json::Value& value);
/// The older single voice effect {"kind", "strength"}.
[[nodiscard]] std::optional<std::pair<voice_fx::VoiceKind, double>> voice_fx_of(const json::Value& value);
/// The chain a sound settings object holds ("fx", else the older "voice"); empty when none.
[[nodiscard]] Chain chain_of(const json::Object& object);
/// How many readable steps of the "fx" list of `object` `chain_of` leaves out: those past the twelfth and
/// repeats of a kind already in the chain; 0 without such a list.
[[nodiscard]] std::size_t left_out(const json::Object& object);
/// A copy of the object holding `chain` (as "voice" for a lone plain voice step, else as "fx").
[[nodiscard]] json::Object with_chain(const json::Object& object, const Chain& chain);

[[nodiscard]] Chain add_step(const Chain& chain, Kind::Tag tag, std::uint8_t index);
[[nodiscard]] Chain remove_step(const Chain& chain, std::size_t index);
/// The step at `from` moved to position `to`, the steps between shifting by one; unchanged for a bad index.
[[nodiscard]] Chain move_step(const Chain& chain, std::size_t from, std::size_t to);
[[nodiscard]] Chain toggle_step(const Chain& chain, std::size_t index);
[[nodiscard]] Chain set_step_value(const Chain& chain, std::size_t index, double value);
[[nodiscard]] Chain set_step_param(const Chain& chain, std::size_t index, std::string_view key, double value);

/// True when at least one step is switched on.
[[nodiscard]] bool any_on(const Chain& chain);

/// Runs the chain's switched-on steps in order over new channels.
[[nodiscard]] Channels run_chain(const Channels& channels, std::uint32_t rate, const Chain& chain);
/// `run_chain`, reusing one of the last eight results of chains with a switched-on clean step.
[[nodiscard]] Channels apply_chain(const Channels& channels, std::uint32_t rate, const Chain& chain);
/// A text naming every step of the chain (kind, value, off switch, settings); equal chains give equal texts.
[[nodiscard]] std::string chain_text(const Chain& chain);
/// Empties the cache of recent chain results (for tests and low memory).
void forget_kept_chains();
/// The number of results the cache holds.
[[nodiscard]] std::size_t kept_chain_count();

}  // namespace kavro_core::sound::chain
