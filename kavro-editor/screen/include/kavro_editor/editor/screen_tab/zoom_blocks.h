#pragma once
// The zooms of the screen recordings on the timeline: a strip of violet blocks near the bottom of each recording
// clip, one per zoom. A block's middle moves the zoom, its ends stretch it, a click picks it with its clip, and its
// right-click menu deletes it; each finished change is one undo step through the session.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kavro_core/timeline/geometry.h"
#include "kavro_editor/editor/target.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::editor {
class Session;
namespace tokens {
struct Ed;
}
}  // namespace kavro_editor::editor

namespace kavro_editor::editor::screen_tab {

/// A block drag under way.
struct ZoomDrag {
    details::Target target;
    std::string zoom_id;
    double start = 0;  ///< the zoom's span when the drag began, recording seconds
    double end = 0;
    double delta = 0;       ///< the drag's shift so far, recording seconds
    float press_x = 0;      ///< pointer x where the drag began, screen points
    std::uint8_t part = 0;  ///< 0 the middle (move), 1 the start edge, 2 the end edge

    bool operator==(const ZoomDrag&) const = default;
};

/// The open right-click menu of a block, anchored at a screen point.
struct ZoomMenu {
    details::Target target;
    std::string zoom_id;
    std::pair<float, float> at{0, 0};
    double opened_at = 0;  ///< the input time of the frame it opened in, seconds
};

/// What the timeline keeps of its zoom blocks between frames.
struct ZoomBlocksUi {
    std::optional<ZoomDrag> drag;
    std::optional<ZoomMenu> menu;
};

/// The span a block shows for a zoom stored as [start, end] while `part` is dragged by `delta`: the middle moves
/// both ends, an edge stops 0.3 s short of the other.
[[nodiscard]] std::pair<double, double> dragged_span(double start, double end, std::uint8_t part, double delta);
/// The block's label: the scale with one decimal and "×".
[[nodiscard]] std::string scale_text(double scale);

/// Draws and handles the zoom blocks of the recording clips in `band` (the tracks on screen); appends every block's
/// rectangle to `blocking`, the timeline areas its own presses leave alone. `zoom` the timeline's points per
/// second, `origin` the content origin.
void zoom_blocks(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& band, Session& session, ZoomBlocksUi& blocks,
                 double zoom, const kavro_core::timeline::geometry::LaneLayout& layout, std::pair<float, float> origin,
                 std::vector<ui::Rect>& blocking);
/// The open block menu, drawn in front; closes on a choice, Escape or a press outside it.
void zoom_menu(const ui::Ui& ui, const tokens::Ed& ed, Session& session, ZoomBlocksUi& blocks,
               std::vector<ui::Rect>& blocking);

}  // namespace kavro_editor::editor::screen_tab
