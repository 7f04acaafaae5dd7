#pragma once
// Corner-pin editing on the picture, with no GUI in it: where the four pinned corners of a layer lie on the
// preview picture, which corner a press grabs, what a drag makes of the pin, and the write that keeps it in the
// item. The renderer applies the pin inside the layer's box before turning, scaling and flipping the picture, so a
// corner's place is its rest corner of the box plus its move, placed like the box; the corners are not mirrored
// by a flip, which is what keeps a dragged dot on the corner the renderer moves.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "kavro_core/json.h"
#include "kavro_core/style.h"
#include "kavro_editor/editor/handles/geometry.h"
#include "kavro_editor/editor/target.h"

namespace kavro_editor::editor {
class Session;
}

namespace kavro_editor::editor::pin_edit {

using handles::Corners;
using handles::Point;
using kavro_core::style::CornerPin;

/// How near (points) a press must be to a corner dot to grab it.
inline constexpr double GRAB_PT = 14;
/// The farthest a corner moves from its rest place, in box widths and heights.
inline constexpr double MOST_MOVE = 2;
/// The undo label of every pin write.
inline constexpr const char* LABEL = "Corner pin";

/// A running corner drag: the pin when the press happened, the corner grabbed (0 top-left … 3 bottom-left) and the
/// merge key of this gesture.
struct PinDrag {
    CornerPin start;
    std::uint8_t corner = 0;
    std::string key;
};

/// Corner-pin editing: the item being edited (none: off), the corner drag running and the count of grabs, which
/// makes every gesture's merge key new.
struct PinEditUi {
    std::optional<details::Target> pin_editing;
    std::optional<PinDrag> pin_drag;
    std::uint64_t pin_gestures = 0;
};

/// Where a box lies on the picture: its centre, its drawn size (scaled, before turning) and its turn in degrees.
struct Placed {
    Point centre;
    Point size;
    double rotation = 0;
    bool operator==(const Placed&) const = default;
};

/// The placement of a handles box on a picture of `w` × `h` points.
[[nodiscard]] Placed placed(const handles::ActiveBox& box, double w, double h);
/// The pinned corners on the picture (top-left, top-right, bottom-right, bottom-left).
[[nodiscard]] Corners pin_corners(const Placed& p, const CornerPin& pin);
/// The corner nearest `q` within `GRAB_PT`, the first of equally near ones winning; none farther away.
[[nodiscard]] std::optional<std::uint8_t> nearest(const Corners& corners, Point q);
/// The pin with corner `corner` dragged to `q`: its move is where `q` lies in the box (fractions) less its rest
/// place, each way within ±`MOST_MOVE`; the other corners keep their moves. A box of no size moves nothing.
[[nodiscard]] CornerPin dragged(const CornerPin& start, std::uint8_t corner, Point q, const Placed& p);
/// The pin write applied to an item's values (`kavro_core::style::put_pin`): a pin with every move below 1e-9 (or
/// none) removes the pin; any other is stored.
void write_pin(kavro_core::json::Object& values, const std::optional<CornerPin>& pin);
/// The target's pin now; the unpinned state when it has none.
[[nodiscard]] CornerPin pin_now(const Session& s, const details::Target& target);
/// Stores the pin as one undoable step per gesture (`key`), never keyed.
bool write(Session& s, const details::Target& target, const CornerPin& pin, const std::string& key);
/// Whether the item being edited is still the selection (a layer: the picked layer; an effect: the picked effect
/// clip; a cut: the picked cut with no layer picked).
[[nodiscard]] bool still_picked(const Session& s, const details::Target& target);
/// Starts a corner drag: a new gesture with its own merge key.
void grab(PinEditUi& ui, const CornerPin& now, std::uint8_t corner);

}  // namespace kavro_editor::editor::pin_edit
