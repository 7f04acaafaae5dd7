#pragma once
// The inspector's number field and switch rows. Both keep no value: they are given it every frame and report a
// change or a click; the caller commits it.

#include <optional>
#include <string_view>

#include "kavro_editor/inspector/kit.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::inspector {

/// What a busy switch says over itself.
inline constexpr std::string_view BUSY_TIP = "Working \u2014 wait till it's done";

/// A labelled number field in `row`: the label at the left, the field from 72 pt in to the right edge, 22 high.
/// Dragging changes the value by `speed` per point, a click lets the user type one; unbounded. The new value when
/// it changed by more than 1e-9 this frame.
[[nodiscard]] std::optional<double> number(const ui::Ui& ui, const Colours& c, const ui::Rect& row,
                                           std::string_view label, std::string_view suffix, double value, float speed);

/// A labelled switch at the right end of `row` (34 × 20). While `busy` it is painted disabled, says `BUSY_TIP`
/// and never reports a click. True when it was clicked this frame; the caller turns the option over.
[[nodiscard]] bool switch_busy(const ui::Ui& ui, const Colours& c, const ui::Rect& row, std::string_view label, bool on,
                               std::optional<std::string_view> tip, bool busy);

/// Paints a switch's track and knob in `rect`, the knob sliding over 0.15 s under the response's id.
void knob(const ui::Ui& ui, const Colours& c, const ui::Rect& rect, const ui::Response& response, bool on,
          bool enabled);

}  // namespace kavro_editor::inspector
