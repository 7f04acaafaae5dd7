#pragma once
// The inspector kit as the editor's panels use it: its colours taken from the editor's tokens, and what a page
// that is not in this build says in its place.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include "kavro_editor/editor/tokens.h"
#include "kavro_editor/inspector/kit.h"
#include "kavro_editor/inspector/slider.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::editor::details {

/// The height of one control row in a details panel.
inline constexpr float PANEL_ROW = 34;

/// One option of a segmented choice: the value stored, the word shown.
using SegOption = std::pair<std::string_view, std::string_view>;

/// A segmented choice over `rect`, one equal cell per option, the one whose value is `current` marked. Each cell's
/// id is (`id`, `group`, value) and its accessible label "{group}: {word}". The value clicked when it is not the
/// current one.
[[nodiscard]] std::optional<std::string_view> seg(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& rect,
                                                  std::string_view id, std::string_view group,
                                                  std::span<const SegOption> options, std::string_view current);

/// The kit's colours for the editor's light or night look.
[[nodiscard]] inspector::Colours kit_colours(const tokens::Ed& ed);

/// A slider of a plain track whose Shift+arrow takes `shift_step` steps (the editor's "shiftStep" setting).
[[nodiscard]] inspector::SliderSpec slider_spec(std::uint32_t shift_step, std::string_view label, std::string_view unit,
                                                std::uint16_t decimals, double min, double max, double step);

/// One sentence in place of a page that a later build brings, wrapped at `width` from (x, y); the height used.
float later_page(const ui::Ui& ui, const tokens::Ed& ed, std::string_view sentence, float x, float y, float width);

}  // namespace kavro_editor::editor::details
