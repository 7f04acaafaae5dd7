#pragma once
// Mask editing on the preview picture, with no GUI in it: which item's mask is edited and the gesture running, the
// placement of that item on the picture, what a press starts and a drag changes (moving, sizing, turning and
// softening a shaped mask; painting a brush mask; adding, bending, moving and removing pen points), and the one
// write of a mask through the session, one undo step per gesture.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "kavro_core/looks/mask.h"
#include "kavro_editor/editor/handles/geometry.h"
#include "kavro_editor/editor/masks/geometry.h"
#include "kavro_editor/editor/target.h"

namespace kavro_editor::editor {
class Session;
}

namespace kavro_editor::editor::mask_edit {

using kavro_core::looks::Mask;
using mask_geometry::DragKind;
using mask_geometry::LayerPlace;
using mask_geometry::Point;

/// How near (picture points) a press must be to a handle or a pen point to take it.
inline constexpr double GRAB_PT = 12;
/// How far (layer fractions) a new pen point must be dragged before it gets curve handles.
inline constexpr double CURVE_FROM = 0.004;

/// A gesture on the picture: the mask shown at the press, the gesture's merge key ("mask-edit-{n}"), the pen point
/// it works on, the press point (layer box for shaped masks, layer fractions for brush and pen) and its kind.
struct Drag {
    Mask mask;
    std::string key;
    std::size_t index = 0;
    Point start;
    DragKind kind = DragKind::Move;
    bool operator==(const Drag&) const = default;
};

/// The words of a text mask being typed in the mask card: whose, the mask's words when last seen, the text typed
/// and whether the box held the keyboard in the last frame. Never saved.
struct PendingWords {
    details::Target target;
    std::string seen;
    std::string typed;
    bool focused = false;
};

/// The state of mask editing: the item edited (none: off), the gesture running, the brush size (1..100) and the
/// erase switch of brush masks, and the count of presses that makes every gesture's merge key new.
struct MaskEditUi {
    std::optional<details::Target> target;
    std::optional<Drag> drag;
    double brush_size = 30;
    std::uint64_t gesture = 0;
    bool erase = false;
    std::optional<PendingWords> words;

    /// Edits `t`'s mask from now on, with no gesture running.
    void start(details::Target t);
    /// Ends the editing.
    void end();
};

/// "Mask of {the target}", the undo label of every mask write.
[[nodiscard]] std::string mask_label(const Session& s, const details::Target& target);
/// The stored mask of the target; none when it has none or it does not read.
[[nodiscard]] std::optional<Mask> stored_mask(const Session& s, const details::Target& target);
/// The mask as shown at the playhead (keyed values evaluated); the stored one when that reads none.
[[nodiscard]] std::optional<Mask> shown_mask(const Session& s, const details::Target& target);
/// Stores the target's mask (none removes it) as one undo step; writes with the same `key` fold into one.
bool write(Session& s, const details::Target& target, std::string_view key, const std::optional<Mask>& mask);
/// The mask with `change` applied, stored with `write`; nothing happens when the target has no mask.
bool change_mask(Session& s, const details::Target& target, std::string_view key,
                 const std::function<Mask(const Mask&)>& change);

/// Where the target lies on a picture of `w` × `h` points: an effect covers the whole picture; a cut or layer lies
/// where the player drew it (`box`, the player's box of the selection), none when that box is not the target's.
[[nodiscard]] std::optional<LayerPlace> place(const Session& s, const details::Target& target,
                                              const std::optional<handles::ActiveBox>& box, double w, double h);
/// The brush diameter a stroke takes from the brush size: clamp(size, 1, 100) / 100 × 0.3 at 4 decimals.
[[nodiscard]] double stroke_size(double brush_size);

/// A press at `p` (picture points) on the picture while `ui.target` is edited: takes a handle, a pen point or the
/// mask itself, paints or adds a point (written at once), and begins the gesture.
void press(Session& s, MaskEditUi& ui, const Mask& shown, const LayerPlace& place, Point p, bool alt);
/// The pointer of a running gesture at `p` (picture points): the gesture's change written under its key.
void drag_to(Session& s, MaskEditUi& ui, const LayerPlace& place, Point p, bool shift);

}  // namespace kavro_editor::editor::mask_edit
