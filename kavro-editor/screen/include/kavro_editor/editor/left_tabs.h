#pragma once
// The places of the left panel's tabs that other parts of the screen look for (a demonstration ends when its tab
// is left; the screen draws the tab's panel), kept apart from the tabs themselves so that a reader of the number
// needs none of the tab's drawing.

#include <cstdint>

namespace kavro_editor::editor::effects {

/// The Effects tab's place among the left panel's tabs.
inline constexpr std::uint8_t EFFECTS_TAB = 4;

}  // namespace kavro_editor::editor::effects

namespace kavro_editor::editor {

/// The Transitions tab's place among the left panel's tabs.
inline constexpr std::uint8_t TRANSITIONS_TAB = 5;

}  // namespace kavro_editor::editor

namespace kavro_editor::editor::captions::tab {

/// The left panel's tab number of the Captions tab.
inline constexpr std::uint8_t CAPTIONS_TAB = 6;

}  // namespace kavro_editor::editor::captions::tab
