#pragma once
// Transitions as people see them: the shown name and the default length of any transition id, from the kept
// library when it holds the id, else from the built-in catalogue.

#include <string>
#include <string_view>

namespace kavro_editor::editor::transitions {

/// The shown name: the kept library transition's, else the built-in name, else the id with every leading "lab:"
/// removed.
[[nodiscard]] std::string name_of(std::string_view id);

/// The default length in seconds: the kept library transition's, else the built-in one, else 0.5.
[[nodiscard]] double own_length(std::string_view id);

/// The transition a "+" at a cut point adds.
inline constexpr std::string_view DEFAULT_TRANSITION = "dissolve";

/// How undo labels name the cut point before cut `index`: "cut point {index} → {index + 1}".
[[nodiscard]] std::string cut_label(std::size_t index);

}  // namespace kavro_editor::editor::transitions
