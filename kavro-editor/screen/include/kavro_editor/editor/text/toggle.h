#pragma once
// The toggle button of the text, caption and mask panels: an icon or a short label, lit while on, reporting a
// click only while enabled. The caller changes the state; the toggle only reports the click.

#include <optional>
#include <string_view>

#include "kavro_editor/editor/tokens.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::editor::text::basic {

/// A toggle in `rect` showing `icon` (14 points, centred) or, without one, `label`; announced and keyed by `hover`,
/// which its tooltip shows. Filled while `on`; greyed and deaf to clicks unless `enabled`. True when clicked.
bool toggle(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& rect, std::optional<std::string_view> icon,
            std::string_view label, std::string_view hover, bool on, bool enabled);

}  // namespace kavro_editor::editor::text::basic
