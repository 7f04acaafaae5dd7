#pragma once
// Clip tools that work on every picked layer and music clip at once.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "kavro_core/edits/trim_together.h"
#include "kavro_editor/editor/target.h"
#include "kavro_editor/editor/tokens.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::editor {
class SessionClips;
class SessionCore;
struct LookLibrary;
struct TextUi;
namespace bake {
struct BakeJob;
}
namespace commands {
class Table;
}
namespace details {
struct StabJob;
}
namespace light_work {
class LightWork;
}
namespace look_work {
class LookWork;
}
namespace speed_tab {
struct ReverseJob;
}
namespace upscale {
struct Upscale;
}
}  // namespace kavro_editor::editor

namespace kavro_editor::editor::clip_tools {

struct ToolJob;

/// What the clip tools work with of an editor: the session's clip layer they read and edit through (the document,
/// the pick, the edit transaction, the messages, a clip's values through its target), the slot of each clip job
/// and the places a kept look goes. Built by `EditorState::clip_tool_parts`; it lives as long as the editor.
struct Parts {
    SessionClips& session;
    std::optional<speed_tab::ReverseJob>& reverse_job;
    upscale::Upscale& upscale;
    std::optional<ToolJob>& tool_job;
    std::optional<bake::BakeJob>& bake_job;
    std::optional<details::StabJob>& stab_job;
    std::optional<light_work::LightWork>& light_job;
    std::shared_ptr<look_work::LookWork>& colour_looks;  ///< the look readings of the Adjust card and clip menu
    LookLibrary& looks;                                  ///< the kept Adjust presets
    TextUi& text_ui;                                     ///< the text styles a title's style joins
    std::optional<std::string>& open_compound;           ///< the compound clip the timeline shows inside
};

/// The picked clips trimmed together, and how many of them changed.
struct Together {
    kavro_core::edits::trim_together::Trimmed lists;
    std::size_t changed = 0;
};

/// With more than one layer or music clip picked, the layers and music clips with `edge` of each picked clip whose
/// edge lies at `old_time` (within half a frame) moved to `new_time`. None when fewer than two clips would change
/// (the one clip is then trimmed alone). A drag's live preview shows it; `trim_picked_together` makes it.
[[nodiscard]] std::optional<Together> picked_trim(const SessionCore& session, double old_time, double new_time,
                                                  kavro_core::edits::trim_together::Edge edge);

/// `picked_trim` as one undo step, "Trimmed {} clips together", and true; false when it gives none (nothing
/// changes, and the caller then trims the one clip alone).
bool trim_picked_together(SessionCore& session, double old_time, double new_time,
                          kavro_core::edits::trim_together::Edge edge);

/// Takes the clip jobs that have ended (the reverse, the clip tool) and makes their steps. UI thread, at the start
/// of every frame; true when one ended.
bool poll(const Parts& parts);

/// The progress cards of the clip jobs at work, centred on the preview picture `picture`.
void cards(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& picture, const Parts& parts);

/// Keeps `item`'s look for reuse ("Save preset"): a title's style among the text styles, or the adjustments of a
/// cut, a layer or an adjustment layer as the newest Adjust preset; said when kept. False, and nothing said, when
/// the item has no look (`clip_windows::preset_why`). Not an undo step: the project does not change.
bool save_preset_of(const Parts& parts, const details::Target& item);

/// Adds the clip tools' rows to the command table: "reverse" and the tools that run as clip jobs. Each acts on the
/// menu's clip, else on the picked one. The rows keep `parts`.
void add_commands(commands::Table& table, const Parts& parts);

}  // namespace kavro_editor::editor::clip_tools
