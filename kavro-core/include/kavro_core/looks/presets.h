// The user's saved Adjust presets, kept in the preferences under "adjustPresets" as a list newest first: each an
// object {"id", "name", "adjust"} (or an array of the three in that order). Reading skips malformed entries;
// every change returns the new list and leaves the old one as it was.
#pragma once

#include "kavro_core/json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavro_core::looks::presets {

/// At most this many presets are kept; saving one more drops the oldest.
inline constexpr std::size_t MOST = 50;
/// A preset's name is cut to this many characters.
inline constexpr std::size_t NAME_CHARS = 40;

struct AdjustPreset {
    std::string id;       ///< "adj-{ms}-{n}", both in lowercase hexadecimal
    std::string name;     ///< trimmed, at most `NAME_CHARS` characters, never empty
    json::Object adjust;  ///< the Adjust values in their stored form
    bool operator==(const AdjustPreset&) const = default;
};

/// The well-formed presets of a stored list, in its order; anything but an array reads as none.
[[nodiscard]] std::vector<AdjustPreset> presets_of(const json::Value& list);
/// The stored form of a list of presets.
[[nodiscard]] json::Value presets_json(const std::vector<AdjustPreset>& presets);

/// A name as it is kept: white space trimmed, cut to `NAME_CHARS` characters; "Preset {count + 1}" when nothing is
/// left.
[[nodiscard]] std::string clean_name(std::string_view name, std::size_t count);

/// The list with a new preset of `adjust` (its stored form, zeros dropped) in front, at most `MOST` long; its id
/// is made of `now_ms` and `counter`.
[[nodiscard]] std::vector<AdjustPreset> saved(std::vector<AdjustPreset> list, std::string_view name,
                                              const json::Object& adjust, std::int64_t now_ms, std::uint64_t counter);
/// The list with the preset `id` renamed (trimmed and cut as `clean_name`); none when no preset has that id or
/// nothing but white space was typed.
[[nodiscard]] std::optional<std::vector<AdjustPreset>> renamed(std::vector<AdjustPreset> list, std::string_view id,
                                                               std::string_view name);
/// The list without the presets `id`; none when no preset has that id.
[[nodiscard]] std::optional<std::vector<AdjustPreset>> removed(std::vector<AdjustPreset> list, std::string_view id);

}  // namespace kavro_core::looks::presets
