#pragma once
// The preview player's painting from its parts: the picture at the playhead, the frames asked of the player's
// render thread, the snapshot saved when asked. The player itself ("kavro_editor/editor/player.h") knows nothing of
// the editor around it.

#include <cstdint>
#include <functional>
#include <string>

#include "kavro_editor/editor/playback.h"
#include "kavro_editor/editor/screen_layout.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::editor {
struct ToolsUi;
namespace player_row {
struct PlayerUi;
}
}  // namespace kavro_editor::editor

namespace kavro_render::frames {
struct Project;
}

namespace kavro_editor::editor::player {

class Player;

/// What the player's painting works with: the session it shows, the play state, the player and its view state, the
/// player's tools (the scope, the speed), the screen settings of the preview, and the time and library preview the
/// editor around it shows. The references outlive it.
struct Parts {
    Session& session;
    const Playback& playback;
    Player& player;
    player_row::PlayerUi& ui;
    const ToolsUi& tools;
    const double& shuttle;  ///< the shuttle's speed; negative while it plays backwards
    const PreviewQuality& preview_quality;
    const std::uint32_t& render_cache_mb;  ///< MiB of drawn frames kept; 0: none
    std::function<double()> preview_time;  ///< the time whose frame the player shows
    /// What a library preview changes in a drawn frame, for the frame key; empty without one.
    std::function<std::string()> demo_words;
    /// Adds the library preview to a project the player draws.
    std::function<void(kavro_render::frames::Project& project)> add_demo;
};

/// Paints the preview picture into `rect` (already fitted to the frame shape) and does the player's upkeep: asks
/// for the frame at the playhead, takes a drawn frame, saves a snapshot when asked. Without a picture yet, an
/// opaque black rectangle; when the frame misses media files, a line saying so over the picture.
void paint(const ui::Ui& ui, const ui::Rect& rect, const Parts& parts);

/// Asks for the frame at the playhead when it changed after this UI frame's `paint` (a click in the timeline, which
/// is drawn after the player), so that drawing it starts now rather than a UI frame later; a frame at hand is put
/// into the texture at once. Nothing before the first `paint`.
void follow(const ui::Ui& ui, const Parts& parts);

}  // namespace kavro_editor::editor::player
