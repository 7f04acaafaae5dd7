#pragma once
// Clip tools that work on every picked layer and music clip at once.

#include <cstddef>
#include <optional>

#include "kavro_core/edits/trim_together.h"
#include "kavro_editor/editor/state.h"
#include "kavro_editor/editor/tokens.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::editor::clip_tools {

/// The picked clips trimmed together, and how many of them changed.
struct Together {
    kavro_core::edits::trim_together::Trimmed lists;
    std::size_t changed = 0;
};

/// With more than one layer or music clip picked, the layers and music clips with `edge` of each picked clip whose
/// edge lies at `old_time` (within half a frame) moved to `new_time`. None when fewer than two clips would change
/// (the one clip is then trimmed alone). A drag's live preview shows it; `trim_picked_together` makes it.
[[nodiscard]] std::optional<Together> picked_trim(const Session& session, double old_time, double new_time,
                                                  kavro_core::edits::trim_together::Edge edge);

/// `picked_trim` as one undo step, "Trimmed {} clips together", and true; false when it gives none (nothing
/// changes, and the caller then trims the one clip alone).
bool trim_picked_together(Session& session, double old_time, double new_time,
                          kavro_core::edits::trim_together::Edge edge);

/// Takes the clip jobs that have ended (the reverse, the clip tool) and makes their steps. UI thread, at the start
/// of every frame; true when one ended.
bool poll(EditorState& state);

/// The progress cards of the clip jobs at work, centred on the preview picture `picture`.
void cards(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& picture, EditorState& state);

/// Keeps `item`'s look for reuse ("Save preset"): a title's style among the text styles, or the adjustments of a
/// cut, a layer or an adjustment layer as the newest Adjust preset; said when kept. False, and nothing said, when
/// the item has no look (`clip_windows::preset_why`). Not an undo step: the project does not change.
bool save_preset_of(EditorState& state, const details::Target& item);

/// Adds the clip tools' rows to the command table: "reverse" and the tools that run as clip jobs. Each acts on the
/// menu's clip, else on the picked one.
void add_commands(commands::Table& table, EditorState& state);

}  // namespace kavro_editor::editor::clip_tools
