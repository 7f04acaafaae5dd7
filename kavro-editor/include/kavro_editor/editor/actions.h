#pragma once
// Helpers of the editor's timeline actions (the actions themselves are methods of `EditorState`).

#include <cstdint>
#include <string>
#include <string_view>

namespace kavro_editor::editor::actions {

/// `one` with "{count}" replaced by 1 when `count` is 1, else `many` with "{count}" replaced by the count's
/// digits: plural(3, "Deleted {count} clip", "Deleted {count} clips") is "Deleted 3 clips".
[[nodiscard]] std::string plural(std::uint64_t count, std::string_view one, std::string_view many);

}  // namespace kavro_editor::editor::actions
