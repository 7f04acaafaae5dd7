#pragma once
// What the Speed page (speed_page.h) keeps between frames, apart from its drawing: the details panel's state holds
// it without reaching the page and the editor state behind it.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace kavro_editor::editor::details {

/// The page's mode.
enum class SpeedMode : std::uint8_t { Standard = 0, Curve = 1 };

/// What the Speed page keeps between frames: the mode last chosen, for one clip (its speed key).
struct SpeedUi {
    std::optional<std::pair<std::string, SpeedMode>> mode_choice;
};

}  // namespace kavro_editor::editor::details
