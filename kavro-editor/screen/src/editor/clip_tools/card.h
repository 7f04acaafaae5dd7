// The progress card a clip job shows over the preview picture while it works.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "kavro_editor/editor/tokens.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::editor::clip_tools::detail {

/// What one card shows.
struct Card {
    float width = 280;
    std::string_view status;          ///< the status line, also the card's accessible text
    std::optional<unsigned> percent;  ///< the bar's fill; none: an empty bar
    std::string_view stop_id;         ///< the Cancel button's name
    std::string_view stop_label = "Cancel";
};

/// Draws `card` centred on `area` and asks for another frame within 100 ms; true when Cancel was clicked.
bool draw(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& area, const Card& card);

}  // namespace kavro_editor::editor::clip_tools::detail
