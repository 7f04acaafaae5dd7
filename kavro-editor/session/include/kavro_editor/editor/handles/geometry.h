#pragma once
// The geometry of the on-picture handles, with no GUI in it: where the selected layer's box, corner dots and turn
// handle lie on the preview picture, which handle a press grabs, what a drag makes of the box (moved with
// snapping, scaled, turned) and which layer lies under a point. Picture points throughout: origin at the
// picture's top-left corner, y down, the picture `w` × `h` points. The box is placed by the same rule the
// renderer draws it with (`kavro_render::placement::frame_box` over the layer's shown size), so the outline
// lies exactly on the drawn layer.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "kavro_core/looks.h"
#include "kavro_editor/editor/edit/editing.h"
#include "kavro_editor/editor/handles/caption.h"
#include "kavro_editor/editor/target.h"
#include "kavro_render/placement.h"

namespace kavro_editor::editor {
class Session;
}

namespace kavro_editor::editor::handles {

using Point = kavro_render::placement::Point;
using Corners = std::array<Point, 4>;
using kavro_core::looks::Transform;

/// How near (points) the pointer must be to a corner dot or the turn handle to grab it.
inline constexpr double GRAB_PT = 9;
/// How far (points) the turn handle sits below the middle of the box's bottom edge, along the box's down.
inline constexpr double TURN_ARM_PT = 26;
/// How near (points) an edge or the centre of a moved box must come to a line to snap to it.
inline constexpr double SNAP_PT = 8;
/// The band (points) around the picture in which a press can still grab a handle that sticks out.
inline constexpr double REACH_PT = 30;
/// The merge key of the handles' box writes: repeated writes of one gesture fold into one undo step.
inline constexpr const char* MERGE_KEY = "player-box";

/// What a handle gesture does to the box.
enum class Kind : std::uint8_t { Move = 0, Scale = 1, Rotate = 2 };

/// What a layer showed of its box at scale 1: the part's size and where its centre lies from the box's centre
/// before the box turns (a crop cuts it off-centre), as fractions of the frame's width and height.
struct Shown {
    Point size;
    Point offset{0, 0};
    bool operator==(const Shown&) const = default;
};

/// What the layers of the last drawn preview frames show (fractions, so they hold at any preview size): by layer
/// id and by main-track cut index.
struct DrawnSizes {
    std::map<std::string, Shown, std::less<>> layers;
    std::map<std::uint64_t, Shown> cuts;
    bool operator==(const DrawnSizes&) const = default;
};

/// The box of the selection: its transform at the shown time, its edit target and the size (points) it scales;
/// without a base size the box scales the whole picture. `offset` (points, at scale 1, before the turn) is where
/// the shown part's centre lies from the box's centre: the outline goes around what shows.
struct ActiveBox {
    Transform box;
    details::Target target;
    std::optional<Point> base;
    Point offset{0, 0};
    bool operator==(const ActiveBox&) const = default;
};

/// A running move, scale or turn gesture.
struct BoxDrag {
    Transform start_box;  ///< the box when the press happened
    details::Target target;
    std::optional<Point> base;
    Point start;         ///< the press point
    bool moved = false;  ///< a box was written during this gesture
    Kind kind = Kind::Move;
    Point offset{0, 0};  ///< the shown part's centre from the box's, as `ActiveBox` has it: a move snaps what shows
};

/// The handles' state between frames: the gesture running (none otherwise) and the lines the last move snapped to.
struct HandlesUi {
    std::optional<BoxDrag> drag;
    CaptionHandleUi captions;
    std::vector<double> snap_x;  ///< vertical lines, x in picture points
    std::vector<double> snap_y;  ///< horizontal lines, y in picture points
};

/// The four turned corners of what the box shows (top-left, top-right, bottom-right, bottom-left).
[[nodiscard]] Corners corners(const ActiveBox& box, double w, double h);
/// The turn handle: the middle of the bottom edge moved `TURN_ARM_PT` along the box's down (`rotation` degrees).
[[nodiscard]] Point turn_handle(const Corners& corners, double rotation);
/// Whether `p` lies inside the quadrilateral (even-odd crossing test; a box of no area holds no point).
[[nodiscard]] bool inside(const Corners& corners, Point p);
/// The handle a press at `p` grabs: the turn handle, else a corner, else the inside of the box (move); none
/// outside all three. Nearness is measured on the picture, ties going to the turn handle, then the first corner.
[[nodiscard]] std::optional<Kind> grab(const ActiveBox& box, Point p, double w, double h);

/// The box a drag to `q` makes, and the lines a move snapped to (at most one each way).
struct Dragged {
    Transform box;
    std::vector<double> x_lines;
    std::vector<double> y_lines;
};
/// The gesture's box with the pointer at `q`: a move snaps the box's edges and centre to the picture's edges and
/// centre lines and to the guides (`x_guides`, `y_guides`, points) within `SNAP_PT`; a scale keeps the aspect
/// unless the box has a separate vertical scale, and snaps near 100 %; a turn snaps within 3° of a quarter turn.
[[nodiscard]] Dragged drag_to(const BoxDrag& drag, Point q, double w, double h, const std::vector<double>& x_guides,
                              const std::vector<double>& y_guides);
/// Whether a gesture that has not written yet leaves `box` as it began (then nothing is written: a click without
/// movement makes no undo step).
[[nodiscard]] bool unchanged(const BoxDrag& drag, const Transform& box);

/// The undo label of a box edit: "Move cut 3", "Resize picture on track 2", "Rotate the effect".
[[nodiscard]] std::string label(const kavro_core::editor_doc::EditorDoc& doc, Kind kind, const details::Target& target);

/// The box of the selection at frame `frame` of the preview: the picked layer when it shows at that frame and was
/// drawn, else the picked cut when it is the one shown and was drawn; none otherwise.
[[nodiscard]] std::optional<ActiveBox> active(const Session& s, const DrawnSizes& drawn, std::int64_t frame, double w,
                                              double h);
/// The selection of the topmost clickable item under `p` at frame `frame`: layers from the top lane down (hidden
/// lanes and drawn graphics other than text and shapes skipped), else the main-track cut with a picture.
[[nodiscard]] std::optional<edit::Pick> under(const Session& s, const DrawnSizes& drawn, std::int64_t frame, Point p,
                                              double w, double h);

/// Writes the gesture's box through the keyed box writer (a key at the playhead when the box is keyed), folding
/// the writes of one gesture into one undo step. Marks the gesture moved when written.
bool write(Session& s, BoxDrag& drag, const Transform& box);
/// Ends a gesture: the next one starts a new undo step even with the same label.
void end_gesture(Session& s, HandlesUi& ui);

}  // namespace kavro_editor::editor::handles
