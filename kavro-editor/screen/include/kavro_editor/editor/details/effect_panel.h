#pragma once
// The details page of one effect clip, in two tabs. Basic: its name and span, its strength and speed, the controls of
// an engine effect with a new random look, what it draws over (everything under it or the main track only) and
// deleting it. Mask: masking the effect to part of the picture, and deleting it. Every change is one step; a
// dragged control folds into one.

#include <string_view>

#include "kavro_editor/editor/tokens.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::editor {
class Session;
struct EffectsUi;
}  // namespace kavro_editor::editor

namespace kavro_editor::editor::details {

struct MaskParts;

/// The page of effect clip `id` in `rect`; nothing when no effect clip has that id. The tab shown is `tab.page`;
/// `parts` serve the Mask tab's card, and its colour popups and Shift step serve the Basic tab's controls too.
void effect_panel(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& rect, Session& session, EffectsUi& tab,
                  const MaskParts& parts, std::string_view id);

}  // namespace kavro_editor::editor::details
