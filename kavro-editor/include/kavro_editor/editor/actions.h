#pragma once
// Helpers of the editor's timeline actions (the actions themselves are methods of `EditorState`).

#include <cstdint>
#include <string>
#include <string_view>

#include "kavro_core/model.h"

namespace kavro_editor::editor::actions {

/// `one` with "{count}" replaced by 1 when `count` is 1, else `many` with "{count}" replaced by the count's
/// digits: plural(3, "Deleted {count} clip", "Deleted {count} clips") is "Deleted 3 clips".
[[nodiscard]] std::string plural(std::uint64_t count, std::string_view one, std::string_view many);

/// The key by which a main-track cut is found again after an edit renumbers the track: the visual's id (empty
/// without one), the video offset and the length, each number with four decimals, joined by "|"
/// ("k3x9|1.5000|2.2500").
[[nodiscard]] std::string clip_key(const kavro_core::model::Item& cut);

}  // namespace kavro_editor::editor::actions
