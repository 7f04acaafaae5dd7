#pragma once
// Chart layers: a new bar, bar race, pie or donut chart filled with sample data, a change of a chart (its type,
// looks or data table) as one undo step, and the edits of its data table (renaming, typed values, rows and columns
// added or removed), including a table pasted from a spreadsheet.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "kavro_core/json.h"
#include "kavro_editor/editor/session.h"
#include "kavro_text/charts.h"

namespace kavro_editor::editor::charts {

/// The display name of a chart type ("Bar chart", "Bar race", "Pie chart", "Donut chart"; "Bar chart" otherwise).
[[nodiscard]] std::string type_name(std::string_view type);

/// A chart of `type` holding sample data.
[[nodiscard]] kavro_text::charts::ChartGraphic sample_chart(std::string_view type);

/// Adds a chart of `type` with sample data at the playhead as one step "Added {name} on Overlay {n}". The new
/// layer's id; none when refused (said).
std::optional<std::string> add_chart(Session& s, std::string_view type);

/// The chart of layer `id`; none when the layer is no chart.
[[nodiscard]] std::optional<kavro_text::charts::ChartGraphic> chart_of_layer(const Session& s, std::string_view id);

/// A change of some of a chart's keys ("type", "title", "columns" and "rows" …), in order.
using Patch = kavro_core::json::Object;

/// The chart with `patch` set on it and read back within the chart's limits; none when it no longer reads as a
/// chart or nothing changed.
[[nodiscard]] std::optional<kavro_text::charts::ChartGraphic> with_patch(const kavro_text::charts::ChartGraphic& c,
                                                                         const Patch& patch);

/// Changes chart layer `id` by `patch` as one step "Changed {type name}"; a repeat of the gesture `merge_key`
/// within 1.5 s folds into it. False when the layer is no chart or nothing changed.
bool change_chart(Session& s, std::string_view id, const Patch& patch,
                  std::optional<std::string_view> merge_key = std::nullopt);

/// Shows chart layer `id` changed by `patch` in the player without changing the project (`Session::layer_preview`);
/// with no patch, or one that gives no changed chart, the preview is cleared. Every `change_chart` clears it too.
void preview_chart(Session& s, std::string_view id, const std::optional<Patch>& patch);

struct RowLabel {
    std::size_t row = 0;
    std::string text;
};
struct CellValue {
    std::size_t row = 0, column = 0;
    std::string text;
};
struct ColumnLabel {
    std::size_t column = 0;
    std::string text;
};
struct AddRow {
    std::string text;
};
struct RemoveRow {
    std::size_t row = 0;
};
struct AddColumn {
    std::string text;
};
struct RemoveColumn {
    std::size_t column = 0;
};
/// One edit of a chart's data table; rows and columns count from 0.
using TableEdit = std::variant<RowLabel, CellValue, ColumnLabel, AddRow, RemoveRow, AddColumn, RemoveColumn>;

using Table = std::pair<std::vector<std::string>, std::vector<kavro_text::charts::ChartRow>>;

/// The columns and rows after `edit`; edits past the limits (20 rows, 30 columns, at least one of each), out of
/// range, or giving a cell a text that is no number change nothing.
[[nodiscard]] Table chart_rows(std::vector<std::string> columns, std::vector<kavro_text::charts::ChartRow> rows,
                               const TableEdit& edit);
/// The patch that gives a chart these columns and rows.
[[nodiscard]] Patch rows_patch(const std::vector<std::string>& columns,
                               const std::vector<kavro_text::charts::ChartRow>& rows);
/// `chart_rows` on the chart's table, as a patch.
[[nodiscard]] Patch table_patch(const kavro_text::charts::ChartGraphic& c, const TableEdit& edit);

/// A typed value: white space and commas dropped ("1,250" is 1250), an empty text 0; none for a text that is no
/// finite number (the cell keeps its value).
[[nodiscard]] std::optional<double> typed_number(std::string_view text);

/// The sentence when a cell is given a text that is no number.
[[nodiscard]] std::string not_a_number(std::string_view text);

/// A table value as the table shows it: a whole number when it is whole and below 9e15 in size, otherwise the
/// shortest decimal that reads back to it.
[[nodiscard]] std::string number_text(double v);

/// The name of a column added after `columns`: the last name plus 1 when it reads as a number (a blank name counts
/// as 0) and that is not 0, so 2026 follows 2025; otherwise "Column {n}" with n the new column count.
[[nodiscard]] std::string next_column_name(const std::vector<std::string>& columns);

/// How many of the chart's columns its table shows: every column of a bar race, only the first of other charts.
[[nodiscard]] std::size_t shown_columns(const kavro_text::charts::ChartGraphic& c);

/// The sentence when a paste holds no table.
inline constexpr std::string_view NO_TABLE = "No rows with numbers found in that text.";

/// Gives chart layer `id` the table pasted as `text` as one step. False when the text is blank (nothing said),
/// holds no rows with numbers (said: `NO_TABLE`), or changes nothing.
bool paste_table(Session& s, std::string_view id, std::string_view text);

}  // namespace kavro_editor::editor::charts
