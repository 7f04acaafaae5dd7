#pragma once
// The Adjustment tab of the editor's library: a tile that adds an adjustment layer, the user's saved Adjust presets
// ("Yours") and the project's imported LUTs as filter layers, on the Effects track at the playhead or where a tile
// is dropped on the timeline; and the page of a picked adjustment or filter layer, which grades everything under it
// (or the main track only).

#include <optional>
#include <string>
#include <string_view>

#include "kavro_core/effects.h"
#include "kavro_core/json.h"
#include "kavro_editor/editor/colour/colour_tab.h"
#include "kavro_editor/editor/target.h"
#include "kavro_editor/editor/tokens.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::editor {
class Session;
struct LayerDrag;
struct LookLibrary;
}  // namespace kavro_editor::editor

namespace kavro_editor::editor::colour {

/// The tab in `rect`; `drag` is a tile dragged towards the Effects track.
void adjustment_tab(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& rect, Session& session, const Parts& parts,
                    std::optional<LayerDrag>& drag);

/// Adds an adjustment layer (`kind` Adjust) or a filter layer named `name` with the kept entry `key` = `value`
/// (none: no entry) at `time` as one step, and picks it: its id, or none when there was no room (said) or the
/// project takes no layers.
std::optional<std::string> add_layer_with(Session& session, kavro_core::effects::LayerKind kind,
                                          std::optional<std::pair<std::string, kavro_core::json::Value>> entry,
                                          std::string_view name, std::optional<std::uint64_t> lane, double time);

/// Puts a saved preset's Adjust values on the selection as one step: on the picked adjustment layer (replacing
/// its values whole), else the picked layer, else the picked main-track cut with a picture, else on a new
/// adjustment layer at the playhead.
void apply_preset(Session& session, const kavro_core::json::Object& adjust);

/// Saves the Adjust values `target` shows at the playhead as the newest preset of `looks`; said either way (a target
/// without Adjust values saves nothing).
void save_preset(Session& session, LookLibrary& looks, const details::Target& target);
/// Adds `adjust` (its stored form) as the newest preset of the look library under `name` (trimmed and cut; the
/// library's default name when nothing is left) and marks the library changed; the name it was given.
std::string save_look_preset(LookLibrary& looks, std::string_view name, const kavro_core::json::Object& adjust);

/// The details page of the adjustment or filter layer `id` in `rect`: what it applies to, its filter and its
/// adjust sliders. False when no such layer exists.
bool layer_page(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& rect, Session& session, const Parts& parts,
                std::string_view id);

}  // namespace kavro_editor::editor::colour
