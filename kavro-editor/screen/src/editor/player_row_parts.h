#pragma once
// What the player's row (player_row.cpp), its header (player_head.cpp) and its menus (player_menus.cpp) share.

#include <array>
#include <string_view>

#include "kavro_editor/editor/player_row.h"
#include "kavro_editor/editor/tokens.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::editor::player_row {

// The preview qualities in menu order, with the detail the menu shows beside each.
struct Quality {
    std::string_view name;
    std::string_view detail;
};
inline constexpr std::array<Quality, 4> QUALITIES = {{
    {"Full", "The export\u2019s own size"},
    {"High", "Smooth playback"},
    {"Medium", "Smoother playback"},
    {"Low", "Smoothest playback"},
}};

// The framing guides' choices, in the Player menu's order.
inline constexpr std::array<std::string_view, 4> GUIDE_NAMES = {"Safe margins", "TikTok", "YouTube Shorts",
                                                                "Instagram Reels"};

// A square toggle: filled with the soft accent while on.
ui::Response toggle_btn(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& rect, std::string_view icon,
                        std::string_view tip, float icon_size, bool on);

}  // namespace kavro_editor::editor::player_row
