#pragma once
// The scopes panel over the player. It reads the player's scope samples, so it lives beside the player rather than
// with the scope pictures ("kavro_editor/editor/player_tools.h"), which the player itself uses.

#include "kavro_editor/editor/player_tools.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::editor::player {
class Player;
}

namespace kavro_editor::editor::player_tools {

/// The scopes panel in the top right corner of the player: tabs, close button and the plot of the shown kind, from
/// the picture `preview` shows (repainted while `playing`).
void scope_panel(const ui::Ui& ui, const ui::Rect& player, ToolsUi& tools, player::Player& preview, bool playing);

}  // namespace kavro_editor::editor::player_tools
