#pragma once
// The inspector's drop-down: a closed face showing the current choice, and a list of every choice that opens under
// it on a click. It stores no choice: the caller passes the current one every frame and applies the one it reports.
// Whether the list is open is kept in the GUI's memory under the drop-down's key, so one drop-down per key is open.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "kavro_editor/inspector/kit.h"
#include "kavro_editor/inspector/tabs.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::inspector {

/// Height of one entry of the open list, points.
inline constexpr float DROP_ROW = 26;

/// The face shows the label of the first choice whose key is `current`, else `current` itself.
[[nodiscard]] std::string_view drop_down_face(std::span<const Pill> choices, std::string_view current);

/// A drop-down over `rect` with `choices` (a pill's key is the value a choice stands for), keyed by ("drop-down",
/// `id_key`) and announced as `label`. A click on the face opens or closes the list, which lies under the face (over
/// it when the window has no room below), each entry `DROP_ROW` tall and the current one marked; a choice with an
/// empty key is a heading over the entries after it. With `max_height` above 0 the list is at most that tall and
/// scrolls. A click on an entry closes the list and, when its key differs from `current`, is returned; a press
/// anywhere else closes it.
[[nodiscard]] std::optional<std::string> drop_down(const ui::Ui& ui, const Colours& c, const ui::Rect& rect,
                                                   std::span<const Pill> choices, std::string_view current,
                                                   std::string_view label, std::string_view id_key,
                                                   float max_height = 0);

}  // namespace kavro_editor::inspector
