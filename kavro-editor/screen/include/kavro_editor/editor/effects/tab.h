#pragma once
// The Effects tab of the left panel: the effects by library group and engine section, favourites and recent ones,
// a search, and tiles showing each effect drawn over a demo picture. A click on a tile tries the effect in the
// player without changing the project (a second click stops it); its "+" uses the effect (on the picked effect
// clip, else at the playhead); its star keeps it among the favourites; a drag takes it to the Effects track.

#include <cstdint>
#include <string>
#include <vector>

#include "kavro_editor/editor/effect_tiles.h"
#include "kavro_editor/editor/tokens.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::editor {
class EditorState;
}

namespace kavro_editor::editor::effects {

/// The Effects tab's place among the left panel's tabs.
inline constexpr std::uint8_t EFFECTS_TAB = 4;

/// The tiles of the side list's choice `group` ("all", "favourites", "recent", a library group key, or "qm-" and
/// an engine section key) that match `search`, each once, in the order the tab shows them.
[[nodiscard]] std::vector<EffectTile> shown_tiles(const std::vector<Section>& sections,
                                                  const std::vector<EffectTile>& library, std::string_view group,
                                                  std::string_view search, const std::vector<std::string>& favourites,
                                                  const std::vector<std::string>& recent);

/// What the screen does once a clip of `effect` was added: its details page opens on Mask for an effect over part of
/// the picture ("part-blur", "part-mosaic"), else on Basic.
void added(EditorState& state, const std::string& effect);

/// Uses an effect from the tab: replaces the effect of the picked plain effect clip, else adds it at the playhead;
/// a use that changed the project puts the effect first among the recent ones. Nothing in a lyric project.
void use_tile(EditorState& state, const EffectTile& tile);

/// Draws the tab over `rect` and carries out what it was asked this frame (UI thread).
void effects_tab(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& rect, EditorState& state);

}  // namespace kavro_editor::editor::effects
