#pragma once
// The colour box's open popup (colour_popup.cpp): the colour area, hue strip and hex field over the preset, brand
// and saved swatch grids. The box (colour.cpp) places it and closes it.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kavro_editor/editor/text/colour.h"
#include "kavro_editor/editor/tokens.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::editor::text::colour::popup_draw {

// The swatch grids' pitch and the cells a row.
inline constexpr float PITCH = 24;
inline constexpr std::size_t PER_ROW = 9;

inline ui::Color color_of(const Rgb& c) { return ui::Color{c[0], c[1], c[2], 255}; }

// Draws the open popup for its box and carries out what was clicked; the last value written this frame.
ColourPick popup(const ui::Ui& parent, const tokens::Ed& ed, ColourPop& pop, const ui::Rect& at,
                 const std::optional<std::vector<std::pair<std::string, std::string>>>& brand_list,
                 std::vector<std::string>& saved, bool& saved_changed);

}  // namespace kavro_editor::editor::text::colour::popup_draw
