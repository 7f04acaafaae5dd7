#pragma once
// A scrolling list of the font families the text world has, the current one marked: what a font row opens.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kavro_editor/editor/tokens.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::editor::details {

/// What the pointer did in the list this frame.
struct FontListUse {
    std::optional<std::string> chosen;   ///< the family clicked
    std::optional<std::string> hovered;  ///< the family under the pointer
    std::optional<std::string> removed;  ///< the own family whose remove button was clicked
};

/// The list at (x, y), `w` wide and at most 200 high, keyed `key`, with `current` marked (case ignored) and a
/// remove button on each of the user's `own` families; the height used.
float font_list(const ui::Ui& ui, const tokens::Ed& ed, std::string_view key, std::string_view current,
                const std::vector<std::string>& own, float x, float y, float w, FontListUse& use);

}  // namespace kavro_editor::editor::details
