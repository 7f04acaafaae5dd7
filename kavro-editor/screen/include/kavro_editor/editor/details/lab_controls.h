#pragma once
// The rows that set a library program's parameters (a shader transition's settings): a slider for a number, a
// whole-number slider, a switch, a colour box or a drop-down of choices, one 34-point row each, each change reported to
// the caller's write function with the row's id, so that a drag over one row makes one undo step.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "kavro_core/json.h"
#include "kavro_core/programs.h"
#include "kavro_editor/editor/target.h"
#include "kavro_editor/editor/tokens.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::editor {
class Session;
struct TextUi;
}  // namespace kavro_editor::editor

namespace kavro_editor::editor::details {

/// Writes one parameter: the session, the parameter's key, its new value and the row's id (the merge key).
using WriteParam =
    std::function<void(Session& session, std::string_view key, kavro_core::json::Value value, std::string_view id)>;

/// The value a row writes for a number: a whole number as an integer, else the number.
[[nodiscard]] kavro_core::json::Value param_number(double value);
/// The value a colour row writes for "#rrggbb": three numbers 0 … 1 rounded to three decimals; none for text that is
/// not a colour.
[[nodiscard]] std::optional<kavro_core::json::Value> param_colour(std::string_view hex);
/// The decimals a number slider shows for its step: none from 1, one from 0.1, else two.
[[nodiscard]] std::uint16_t param_decimals(double step);

/// The rows of `params` from (x, y), `w` wide, shown from `values` (a key's default where it has none or one of
/// the wrong kind); rows are keyed "{prefix}-{key}". With `keys`, the number rows end in the keyframe controls of
/// "param.{key}" of that clip. Sliders step by `shift_step` with Shift held; colour rows open their picker in the Text
/// tab's state `text`. The height used: 34 a row.
float lab_controls(const ui::Ui& ui, const tokens::Ed& ed, Session& state, TextUi& text, std::uint32_t shift_step,
                   std::span<const kavro_core::programs::Param> params, const kavro_core::json::Object& values,
                   std::string_view prefix, float x, float y, float w, const WriteParam& write,
                   const std::optional<Target>& keys = std::nullopt);

}  // namespace kavro_editor::editor::details
