#pragma once
// The floating "Keyboard shortcuts" window over the editor: every action of the key table by group, with the keys
// it has now. It only shows keys; its "Change shortcuts" button hands over to the place where keys are changed.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "kavro_editor/editor/keymap.h"
#include "kavro_editor/editor/tokens.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::editor::shortcuts {

/// The text of an action's keys in a keymap: every combination's label, two spaces apart; "No key" for none.
[[nodiscard]] std::string key_text(const keymap::Keymap& keymap, std::string_view id);

/// Where a group goes in the two columns: the column (0 left, 1 right) and its top, relative to the content top.
struct Placed {
    int column = 0;
    float top = 0;
};
/// The masonry of the groups: each group, in order, goes into the column whose bottom is higher (the left one on
/// a tie); a group of n rows takes 24 + 21 n + 10 points. Also the lower of the two bottoms.
struct Masonry {
    std::array<Placed, keymap::GROUP_TITLES.size()> groups{};
    float bottom = 0;
};
[[nodiscard]] Masonry masonry(const std::array<std::size_t, keymap::GROUP_TITLES.size()>& rows);

/// The card's rectangle on a screen: at most 720 × 600, and 40 less than the screen on each axis, centred.
[[nodiscard]] ui::Rect card_rect(const ui::Rect& screen);

/// Draws the window while `open` is on; closes it on the close button, a click beside the card,
/// Escape, or "Change shortcuts". True in the frame "Change shortcuts" was pressed (the caller opens the place
/// where keys are changed).
bool window(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& screen, bool& open);

}  // namespace kavro_editor::editor::shortcuts
