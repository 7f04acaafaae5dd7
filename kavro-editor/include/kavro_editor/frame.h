#pragma once
// The rail and the top bar around every page outside the editor.

#include <optional>

#include "kavro_editor/ui.h"

namespace kavro_editor::app {
class PageServices;
}

namespace kavro_editor::frame {

/// The left rail: page buttons, the Trash button and the storage meter.
void rail(app::PageServices& app, const ui::Ui& ui, const ui::Rect& rect);
/// The top bar: mark, title, search field, and the account, settings, guide and night buttons. It moves the window.
void top_bar(app::PageServices& app, const ui::Ui& ui, const ui::Rect& rect);

/// Width of the search field for a bar of `bar_width` points.
[[nodiscard]] float search_width(float bar_width);
/// Width of the storage meter's bar out of 56 points; none without disk figures.
[[nodiscard]] std::optional<float> meter_width(std::optional<std::uint64_t> free, std::optional<std::uint64_t> total);

}  // namespace kavro_editor::frame
