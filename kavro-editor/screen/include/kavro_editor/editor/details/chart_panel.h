#pragma once
// The details panel of a chart layer, with a Chart and a Motion tab. The Chart tab holds the chart's card — its
// type, title, data table (row and column names, values, rows and columns added or removed, a table pasted from a
// spreadsheet), colour theme, data labels, background, font (a family hovered in the list shows in the player) and
// how it comes in — then the Transform and Blend cards every layer has. Each change is one undo step; a drag of the
// duration folds into one.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "kavro_editor/editor/tokens.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::editor {
class Session;
struct TextUi;
}  // namespace kavro_editor::editor

namespace kavro_editor::editor::stickers {
struct ChartDraft;
}

namespace kavro_editor::editor::details {

struct MotionParts;

/// The widths of a chart's data table in a card `width` wide with `columns` value columns: the label column, each
/// value column and the whole table (wider than the card when it must scroll sideways).
struct TableSizes {
    float label = 0;
    float cell = 0;
    float table = 0;
};
[[nodiscard]] TableSizes table_sizes(float width, std::size_t columns);

/// Draws the panel of chart layer `id` in `rect`; `number` is the layer's track number, for the undo labels.
/// `layer_tab` is the tab shown, `text_ui` holds the font list's state, `draft` the table being pasted; the sliders
/// step by `motion.shift_step`.
void chart_panel(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& rect, Session& state,
                 const MotionParts& motion, std::size_t& layer_tab, TextUi& text_ui, stickers::ChartDraft& draft,
                 std::string_view id, std::uint64_t number);

}  // namespace kavro_editor::editor::details
