// Transitions into main-track cuts: reading a cut's "transitionIn" and setting, changing or clearing it on one
// cut, on several, or at every start of a script line.
//
// Every operation reads the list it is given and returns a new one, or none when no cut changed (the caller
// then records no undo step). The first cut never gets a transition from here, and a transition is set only
// where neither the cut nor the one before it is a gap. A type of unknown form clears instead of being stored.
#pragma once

#include "kavro_core/json.h"
#include "kavro_core/model.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavro_core::edits::transitions {

/// Shortest and longest stored transition, in seconds, and the length of one with an unusable length.
inline constexpr double MIN_LENGTH = 0.2;
inline constexpr double MAX_LENGTH = 5;
inline constexpr double FALLBACK_LENGTH = 0.5;

/// The transition into a cut, as kept in its "transitionIn": {"type", "duration", "params" when any}.
struct CutTransition {
    std::string type;
    double length = 0;  ///< seconds
    std::optional<json::Object> params;

    /// The cut's transition; none when "transitionIn" is absent, not an object, or lacks a text "type" or a
    /// numeric "duration". "params" is taken only when it is an object.
    [[nodiscard]] static std::optional<CutTransition> of(const model::Item& cut);
    /// A transition without parameters.
    [[nodiscard]] static CutTransition make(std::string type, double length);

    bool operator==(const CutTransition&) const = default;
};

/// A length as stored: 0.5 when not finite, else the nearest tenth within 0.2 … 5.
[[nodiscard]] double stored_length(double length);

/// The cut with its transition set to `t` (none clears; a type of unknown form clears too), the length fitted
/// and empty params dropped. None when the cut would not change.
[[nodiscard]] std::optional<model::Item> with_transition(const model::Item& cut, std::optional<CutTransition> t);

/// The cut at `index` with its transition set or cleared. None for index 0 or out of range, for setting next to
/// a gap, or when nothing changes.
[[nodiscard]] std::optional<lists::List<model::Item>> set_transition(const lists::List<model::Item>& cuts,
                                                                     std::size_t index, std::optional<CutTransition> t);

/// The transition of the cut at `index` with another length, params or type (a new type drops the params and
/// keeps the length, or takes `default_length` on a cut without one). None when the cut has no transition (for
/// length and params) or nothing changes.
[[nodiscard]] std::optional<lists::List<model::Item>> set_length(const lists::List<model::Item>& cuts,
                                                                 std::size_t index, double length);
[[nodiscard]] std::optional<lists::List<model::Item>> set_params(const lists::List<model::Item>& cuts,
                                                                 std::size_t index, std::optional<json::Object> params);
[[nodiscard]] std::optional<lists::List<model::Item>> set_transition_type(const lists::List<model::Item>& cuts,
                                                                          std::size_t index, std::string_view type,
                                                                          double default_length);

/// Every listed cut set or cleared, skipping index 0, indexes out of range and (when setting) gap pairs.
[[nodiscard]] std::optional<lists::List<model::Item>> set_transitions_at(const lists::List<model::Item>& cuts,
                                                                         const std::vector<std::size_t>& indexes,
                                                                         const std::optional<CutTransition>& t);

/// Every cut from `first` up to (not including) `last` set or cleared, as `set_transitions_at`.
[[nodiscard]] std::optional<lists::List<model::Item>> apply_at(const lists::List<model::Item>& cuts, std::size_t first,
                                                               std::size_t last, const std::optional<CutTransition>& t);

/// The indexes, in order, of the cuts from index 1 on whose "phraseIndex" differs from the previous cut's.
[[nodiscard]] std::vector<std::size_t> line_start_cuts(const lists::List<model::Item>& cuts);

/// Every cut that begins a script line set or cleared; gap pairs are always skipped.
[[nodiscard]] std::optional<lists::List<model::Item>> apply_between_lines(const lists::List<model::Item>& cuts,
                                                                          const std::optional<CutTransition>& t);

}  // namespace kavro_core::edits::transitions
