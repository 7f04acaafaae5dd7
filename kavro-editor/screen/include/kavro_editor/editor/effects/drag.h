#pragma once
// An effect dragged from the Effects tab: a pill with its name follows the pointer above every panel; released over
// the timeline's lanes it lands at the time under the pointer, on the effects lane there when the pointer is on
// one; released elsewhere it lands nowhere.

#include <cstdint>
#include <optional>
#include <string>

#include "kavro_editor/editor/effects/tab.h"
#include "kavro_editor/editor/panels.h"
#include "kavro_editor/editor/tokens.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::editor {
class Session;
namespace timeline {
struct View;
}
}  // namespace kavro_editor::editor

namespace kavro_editor::editor::effects {

/// Where a drop at screen point (x, y) lands: the timeline time and, over an effects lane, that lane; none off the
/// timeline's lanes as last drawn.
struct DropPlace {
    double time = 0;
    std::optional<std::uint64_t> lane;
};
/// `lanes` is the timeline's view as last drawn, `zoom` its points per second.
[[nodiscard]] std::optional<DropPlace> drop_place(const timeline::View& lanes, double zoom, float x, float y);

/// The name a drag shows: an effect's shown name, a filter layer's own name, "Adjustment" for an adjustment layer.
[[nodiscard]] std::string drag_name(const LayerDrag& drag);

/// What an effect drag reads and writes beside the session.
struct DragParts {
    std::optional<LayerDrag>& drag;  ///< the drag under way; none while nothing is dragged
    const timeline::View& lanes;     ///< the timeline's view as last drawn
    double zoom = 0;                 ///< the timeline's points per second
    LibraryHub& library;             ///< where a used effect is recorded
    AddedParts added;                ///< what a landed effect opens
};

/// Follows `parts.drag` for one frame (UI thread); true while an effect is dragged or landed now.
bool effect_drag(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& screen, Session& session,
                 const DragParts& parts);

}  // namespace kavro_editor::editor::effects
