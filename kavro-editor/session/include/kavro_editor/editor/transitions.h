#pragma once
// Transitions as people see them: the shown name and the default length of any transition id, from the kept
// library when it holds the id, else from the built-in catalogue.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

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

/// One transition the transitions tab offers: a built-in one or a library one kept on this computer.
struct TransitionTile {
    std::string id;
    std::string name;
    std::string group;   ///< a group key
    std::string search;  ///< lower-cased words searches match against
    double length = 0.5;
    bool trending = false;
    bool operator==(const TransitionTile&) const = default;
};

/// Every tile: the built-in transitions in catalogue order, then the library's in library order.
[[nodiscard]] std::vector<TransitionTile> tiles();

/// Whether a tile is in `group` ("all", "trending" or a group key) and matches every word of `search` (case
/// ignored; a word that names a family such as "zoom" or "wipe" also matches its kindred words).
[[nodiscard]] bool shows(const TransitionTile& tile, std::string_view group, std::string_view search);

}  // namespace kavro_editor::editor::transitions
