// The typed model of chart items ("kind": "chart"): bar, race, pie and donut charts of a small table, read
// tolerantly from a layer's visual JSON and written back in a fixed key order.
#pragma once

#include "kavro_core/json.h"

#include <initializer_list>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavro_core::title_model::charts {

struct ChartRow {
    std::string label;           ///< at most 40 UTF-16 code units
    std::vector<double> values;  ///< one per column, finite, within ±1e12
    /// A stored row's keys the chart does not define, in their stored order, with "label" and "values" standing in
    /// it as null to hold their places; empty for a row that holds no other keys.
    json::Object kept{};
    bool operator==(const ChartRow&) const = default;
};

struct ChartGraphic {
    std::string chart_type;  ///< "bar", "race", "pie" or "donut"
    std::optional<std::string> title;
    std::vector<std::string> columns;  ///< 1 to 30
    std::vector<ChartRow> rows;        ///< 1 to 20
    std::string theme = "kavro";
    bool labels = true;
    std::string background = "none";
    std::optional<std::string> font;
    std::string anim = "grow";
    double anim_length = 1;  ///< seconds, 0.2 to 5
    bool operator==(const ChartGraphic&) const = default;

    /// The chart as a JSON object in the stored key order.
    [[nodiscard]] json::Value to_value() const;
    /// The chart written over `stored` (the graphic it was read from): the chart's keys take their values in place
    /// (one the chart now writes and `stored` lacks is appended, one it no longer writes is removed), every other
    /// key keeps its value and place. Over a non-object it is `to_value()`.
    [[nodiscard]] json::Value written_over(const json::Value& stored) const;
    /// The stored forms of the table alone: "columns" (the column names) and "rows" ([{"label", "values"}, …]).
    [[nodiscard]] json::Value columns_value() const;
    [[nodiscard]] json::Value rows_value() const;
};

inline constexpr std::size_t MAX_COLUMNS = 30;
inline constexpr std::size_t MAX_ROWS = 20;

/// A chart visual; none when it is not a usable chart.
[[nodiscard]] std::optional<ChartGraphic> chart_of(const json::Value& value);
/// The value when it is one of `words` (exact), else `fallback`.
[[nodiscard]] std::string pick(const json::Value* value, std::initializer_list<std::string_view> words,
                               std::string_view fallback);
/// A string with runs of tabs and line breaks made one space, cut to `limit` UTF-16 code units; "" for a non-string.
[[nodiscard]] std::string text(const json::Value* value, std::size_t limit);
/// 1 to 60 letters, digits, spaces and the marks - ' & .
[[nodiscard]] bool is_family(std::string_view s);

}  // namespace kavro_core::title_model::charts
