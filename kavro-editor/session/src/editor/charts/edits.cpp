/*
 * Builds, previews and changes charts that live as a graphic inside an overlay's visual. A change
 * is a patch of JSON keys laid over the current chart and read back by `chart_of`, so typed,
 * pasted and stored charts go through one reader. Table edits are worked out on copies of the
 * columns and rows and then become such a patch. A preview shows a changed copy of the layer,
 * while `change_chart` drops the preview and writes through the session's edit.
 */
#include "kavro_editor/editor/charts/edits.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>

#include "kavro_core/text.h"
#include "kavro_editor/editor/layer_preview.h"
#include "kavro_editor/editor/stickers/actions.h"
#include "kavro_text/charts/table.h"

namespace kavro_editor::editor::charts {
namespace {

namespace json = kavro_core::json;
namespace model = kavro_core::model;
using kavro_core::overlays::Overlay;
using kavro_text::charts::ChartGraphic;
using kavro_text::charts::ChartRow;

// Counted in UTF-16 units, not bytes; it caps edited labels and the text quoted by `not_a_number`.
constexpr std::size_t LABEL_UNITS = 40;

// Tells apart ids made within the same millisecond of this run.
std::atomic<std::uint64_t> chart_counter{0};

// Milliseconds and counter in hex, one after the other: 255 and 16 give "chart-ff10". A clock
// before 1970 counts as 0.
std::string visual_id() {
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    return fmt::format("chart-{:x}{:x}", ms > 0 ? static_cast<std::uint64_t>(ms) : 0, chart_counter.fetch_add(1));
}

// Points into the document's overlays, so it must not be kept across an edit.
const Overlay* layer_of(const Session& s, std::string_view id) {
    for (const Overlay& o : s.doc.overlays) {
        if (o.id == id) return &o;
    }
    return nullptr;
}

/// The chart written over the layer's stored graphic, so keys the chart does not define stay as they are.
json::Value written_over(const ChartGraphic& chart, const Overlay& o) {
    const json::Value* g = model::graphic(o.visual);
    return g != nullptr ? chart.written_over(*g) : chart.to_value();
}

}  // namespace

std::string type_name(std::string_view type) {
    if (type == "race") return "Bar race";
    if (type == "pie") return "Pie chart";
    if (type == "donut") return "Donut chart";
    return "Bar chart";
}

// The type is stored as given. Each row needs one value per column: a race has five columns, the
// others one.
ChartGraphic sample_chart(std::string_view type) {
    ChartGraphic c;
    c.chart_type = std::string(type);
    c.title = "Your title";
    c.theme = "kavro";
    c.labels = true;
    c.background = "dark";
    c.anim = "grow";
    c.anim_length = 1;
    const auto rows = [&](std::vector<std::vector<double>> values) {
        for (std::size_t i = 0; i < values.size(); ++i) {
            c.rows.push_back(ChartRow{fmt::format("Item {}", i + 1), std::move(values[i])});
        }
    };
    if (type == "race") {
        c.columns = {"2021", "2022", "2023", "2024", "2025"};
        rows({{20, 34, 41, 52, 60},
              {35, 38, 40, 44, 47},
              {10, 22, 37, 55, 78},
              {28, 30, 33, 31, 36},
              {15, 18, 26, 39, 50}});
    } else if (type == "bar") {
        c.columns = {"2025"};
        rows({{42}, {68}, {35}, {80}});
    } else {
        // Shares that add up to 100, which suits a pie or donut.
        c.columns = {"2025"};
        rows({{35}, {25}, {22}, {18}});
    }
    return c;
}

// The chart travels as a local image visual with the drawing under "graphic"; the fields for an
// online source stay empty. Returns none if the visual can't be read back, and otherwise what
// `place_layer` returns.
std::optional<std::string> add_chart(Session& s, std::string_view type) {
    const ChartGraphic chart = sample_chart(type);
    const std::string name = type_name(type);
    json::Object v{{"id", visual_id()}, {"kind", "image"},     {"pexelsId", 0},     {"query", ""},
                   {"sourceUrl", ""},   {"creatorName", name}, {"creatorUrl", ""},  {"thumbnailUrl", ""},
                   {"width", 1200},     {"height", 675},       {"source", "local"}, {"graphic", chart.to_value()}};
    auto visual = model::read_visual(std::move(v));
    if (!visual) return std::nullopt;
    const json::Value transform = json::Object{{"scale", 0.6}, {"x", 0}, {"y", 0}, {"rotation", 0}};
    return stickers::place_layer(s, std::move(*visual), name, transform);
}

// None for an unknown id, for a layer without a graphic object, and for a graphic that `chart_of`
// does not accept.
std::optional<ChartGraphic> chart_of_layer(const Session& s, std::string_view id) {
    const Overlay* o = layer_of(s, id);
    const json::Value* g = o != nullptr ? model::graphic(o->visual) : nullptr;
    if (g == nullptr || !g->is_object()) return std::nullopt;
    return kavro_text::charts::chart_of(*g);
}

// The chart with the patch laid over it, or none if the result is no valid chart or equals the old
// one. Callers rely on that to avoid an edit that changes nothing.
std::optional<ChartGraphic> with_patch(const ChartGraphic& c, const Patch& patch) {
    json::Value v = c.to_value();
    for (const auto& kv : patch) json::set(v.as_object(), kv.key(), kv.value());
    auto next = kavro_text::charts::chart_of(v);
    if (!next || *next == c) return std::nullopt;
    return next;
}

// Without a patch, or when the patch leads to no new chart, `shown` stays empty and an earlier
// preview is taken away. The document itself is not touched.
void preview_chart(Session& s, std::string_view id, const std::optional<Patch>& patch) {
    std::optional<Overlay> shown;
    if (const auto chart = patch ? chart_of_layer(s, id) : std::nullopt) {
        if (const auto next = with_patch(*chart, *patch)) {
            for (const Overlay& o : s.doc.overlays) {
                if (o.id != id) continue;
                shown = o;
                json::set(shown->visual.extra, "graphic", written_over(*next, o));
                break;
            }
        }
    }
    show_layer_preview(s, std::move(shown));
}

bool change_chart(Session& s, std::string_view id, const Patch& patch, std::optional<std::string_view> merge_key) {
    // Comes first so that the preview is gone even when the change below is refused.
    preview_chart(s, id, std::nullopt);
    const auto chart = chart_of_layer(s, id);
    if (!chart) return false;
    const auto next = with_patch(*chart, patch);
    if (!next) return false;
    const std::string name = type_name(next->chart_type);
    return s.edit({.label = fmt::format("Changed {}", name), .merge = merge_key},
                  [id = std::string(id), chart = *next, name](Snapshot snap) {
                      bool first = true;
                      // `first` goes false at the first match, so a second layer with the same id
                      // stays as it is, just as the preview stops at the first.
                      snap.overlays.edit_if([&](const Overlay& o) { return first && o.id == id; },
                                            [&](Overlay& o) {
                                                first = false;
                                                json::set(o.visual.extra, "graphic", written_over(chart, o));
                                                // The name was set from the type in `add_chart`, so
                                                // it has to follow when the type changes.
                                                json::set(o.visual.extra, "creatorName", json::Value(name));
                                            });
                      return snap;
                  });
}

// Applies one edit to its own copies and returns them. An edit aimed at a missing row, or one that
// would break a limit, returns the table unchanged.
Table chart_rows(std::vector<std::string> columns, std::vector<ChartRow> rows, const TableEdit& edit) {
    namespace kc = kavro_text::charts;
    std::visit(
        [&](const auto& e) {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, RowLabel>) {
                if (e.row < rows.size()) rows[e.row].label = kavro_core::text::utf16_prefix(e.text, LABEL_UNITS);
            } else if constexpr (std::is_same_v<E, ColumnLabel>) {
                if (e.column < columns.size()) columns[e.column] = kavro_core::text::utf16_prefix(e.text, LABEL_UNITS);
            } else if constexpr (std::is_same_v<E, CellValue>) {
                // Text that is no number leaves the cell alone, while blank text is read as 0.
                const auto value = typed_number(e.text);
                if (e.row < rows.size() && value) {
                    auto& values = rows[e.row].values;
                    // A row may hold fewer values than there are columns. Writing column 3 of a
                    // row with one value first fills it with zeros to four.
                    if (values.size() <= e.column) values.resize(e.column + 1, 0);
                    values[e.column] = *value;
                }
            } else if constexpr (std::is_same_v<E, AddRow>) {
                if (rows.size() < kc::MAX_ROWS)
                    rows.push_back(ChartRow{e.text, std::vector<double>(columns.size(), 0)});
            } else if constexpr (std::is_same_v<E, RemoveRow>) {
                // The last row stays, so a chart is not emptied this way; the last column is kept
                // likewise.
                if (rows.size() >= 2 && e.row < rows.size())
                    rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(e.row));
            } else if constexpr (std::is_same_v<E, AddColumn>) {
                if (columns.size() < kc::MAX_COLUMNS) {
                    columns.push_back(e.text);
                    // The new column repeats each row's latest value: {20, 34} becomes {20, 34,
                    // 34}.
                    for (auto& r : rows) r.values.push_back(r.values.empty() ? 0 : r.values.back());
                }
            } else if constexpr (std::is_same_v<E, RemoveColumn>) {
                if (columns.size() >= 2 && e.column < columns.size()) {
                    columns.erase(columns.begin() + static_cast<std::ptrdiff_t>(e.column));
                    for (auto& r : rows) {
                        // Checked for each row, as a short row may have no value in this column.
                        if (e.column < r.values.size())
                            r.values.erase(r.values.begin() + static_cast<std::ptrdiff_t>(e.column));
                    }
                }
            }
        },
        edit);
    return {std::move(columns), std::move(rows)};
}

// Goes through a ChartGraphic so that both lists get the same JSON form as a stored chart. Its
// other fields don't enter the patch.
Patch rows_patch(const std::vector<std::string>& columns, const std::vector<ChartRow>& rows) {
    ChartGraphic c;
    c.columns = columns;
    c.rows = rows;
    return Patch{{"columns", c.columns_value()}, {"rows", c.rows_value()}};
}

Patch table_patch(const ChartGraphic& c, const TableEdit& edit) {
    const auto [columns, rows] = chart_rows(c.columns, c.rows, edit);
    return rows_patch(columns, rows);
}

// Commas are dropped as thousands separators, so "1,234.5" gives 1234.5. Blank text gives 0;
// "12abc", infinity and NaN give none.
std::optional<double> typed_number(std::string_view text) {
    std::string s(kavro_core::text::trim(text));
    std::erase(s, ',');
    if (s.empty()) return 0.0;
    // `from_chars` does not take a leading plus, so it is stepped over.
    const char* begin = s.data() + (s.front() == '+' ? 1 : 0);
    double v = 0;
    const auto [end, ec] = std::from_chars(begin, s.data() + s.size(), v);
    if (ec != std::errc{} || end != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

std::string not_a_number(std::string_view text) {
    return fmt::format("\u201c{}\u201d isn\u2019t a number, so the cell keeps its value.",
                       kavro_core::text::utf16_prefix(text, LABEL_UNITS));
}

// Whole numbers print without a decimal part. Below 9e15 a double holds them exactly and they fit
// the integer type; larger ones are left to fmt.
std::string number_text(double v) {
    return std::floor(v) == v && std::abs(v) < 9e15 ? fmt::format("{}", static_cast<std::int64_t>(v))
                                                    : fmt::format("{}", v);
}

// Counts on from the last column: after "2025" comes "2026". A blank name counts as 0 and gives
// "1"; a name such as "Q1" gives "Column 2" when it is the only column.
std::string next_column_name(const std::vector<std::string>& columns) {
    if (!columns.empty()) {
        const std::string_view last = kavro_core::text::trim(columns.back());
        double v = 0;
        bool number = last.empty();
        if (!number) {
            const char* begin = last.data() + (last.front() == '+' ? 1 : 0);
            const auto [end, ec] = std::from_chars(begin, last.data() + last.size(), v);
            number = ec == std::errc{} && end == last.data() + last.size() && std::isfinite(v);
        }
        // A last name of "-1" would lead to 0 and takes the "Column" form instead.
        if (number && std::isfinite(v + 1) && v + 1 != 0) return number_text(v + 1);
    }
    return fmt::format("Column {}", columns.size() + 1);
}

// Only a race steps through its columns; the other types use the first, or none if there is none.
std::size_t shown_columns(const ChartGraphic& c) {
    return c.chart_type == "race" ? c.columns.size() : std::min<std::size_t>(c.columns.size(), 1);
}

// Blank text is ignored silently, but text that can't be read as a table gets a message. Only
// columns and rows are replaced, so title, theme and type stay.
bool paste_table(Session& s, std::string_view id, std::string_view text) {
    if (kavro_core::text::trim(text).empty()) return false;
    const auto table = kavro_text::charts::table::parse_table(text);
    if (!table) {
        s.say(NO_TABLE);
        return false;
    }
    return change_chart(s, id, rows_patch(table->first, table->second));
}

}  // namespace kavro_editor::editor::charts
