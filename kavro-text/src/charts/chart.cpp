/*
 * Reads loose JSON into a bounded chart record and writes such a record back as JSON. chart_of
 * gives up only when the kind, type, columns or rows cannot be used; the remaining fields fall
 * back to a default or are cut to their limits. Each row it reads ends up with exactly one finite
 * number per column, so later code can index values by column. Writing starts from the settled
 * record, so the output shows the limits already applied and not the raw input.
 */
#include "kavro_text/charts.h"

#include "detail/unicode.h"
#include "model/read.h"

#include <kavro_core/json.h>
#include <kavro_core/text.h>

#include <unicode/uchar.h>
#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <algorithm>
#include <cmath>

namespace kavro_text::charts {

using model::detail::field;

namespace {

// Bounds values on both sides of zero.
constexpr double VALUE_LIMIT = 1e12;

// A missing place, a value that is not a number and a number that is not finite all count as 0.
// For three columns, a row of 1 and "x" reads as 1, 0, 0.
double cell(const boost::json::array* values, std::size_t i) {
    if (values == nullptr || i >= values->size()) return 0;
    const auto& v = (*values)[i];
    double x = 0;
    if (v.is_double())
        x = v.get_double();
    else if (v.is_int64())
        x = static_cast<double>(v.get_int64());
    else if (v.is_uint64())
        x = static_cast<double>(v.get_uint64());
    else
        return 0;
    // Must come before the clamp, which would let a value that is not a number through unchanged
    // and would turn infinity into the limit instead of 0.
    if (!std::isfinite(x)) return 0;
    return std::clamp(x, -VALUE_LIMIT, VALUE_LIMIT);
}

}  // namespace

// Only an exact match with a listed word is taken, so the result is one of the words or the
// fallback, never free text from the input.
std::string pick(const boost::json::value* value, std::initializer_list<std::string_view> words,
                 std::string_view fallback) {
    if (value != nullptr && value->is_string()) {
        const std::string_view s = value->get_string();
        for (const auto w : words)
            if (s == w) return std::string(w);
    }
    return std::string(fallback);
}

// A run of tabs and line breaks becomes a single space, so "a\r\n\tb" reads as "a b". Ordinary
// spaces are kept as they are. Working byte by byte is fine in UTF-8, as these three bytes never
// occur inside a longer character.
std::string text(const boost::json::value* value, std::size_t limit) {
    if (value == nullptr || !value->is_string()) return {};
    const std::string_view s = value->get_string();
    std::string out;
    out.reserve(s.size());
    bool in_run = false;
    for (const char c : s) {
        if (c == '\t' || c == '\n' || c == '\r') {
            if (!in_run) out += ' ';
            in_run = true;
            continue;
        }
        in_run = false;
        out += c;
    }
    // The limit counts UTF-16 units and applies after the runs have shrunk.
    return kavro_core::text::utf16_prefix(out, limit);
}

// Accepts 1 to 60 code points made of letters, numbers, spaces and a few marks. Double quotes,
// commas and backslashes are refused, which matters because font_of sets the name between double
// quotes in a font string.
bool is_family(std::string_view s) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size();) {
        const auto d = kavro_text::detail::decode(s, i);
        i = d.next;
        if (++n > 60) return false;
        const auto c = static_cast<UChar32>(d.c);
        const auto mask = U_GET_GC_MASK(c);
        const bool ok =
            (mask & (U_GC_L_MASK | U_GC_N_MASK)) != 0 || c == ' ' || c == '-' || c == '\'' || c == '&' || c == '.';
        if (!ok || d.c == U'\uFFFD') return false;
    }
    return n >= 1;
}

// Checks run from the outside in and stop at the first part that cannot be used. Columns must be
// read before rows, since their count sets how many values a row gets.
std::optional<ChartGraphic> chart_of(const boost::json::value& value) {
    if (!value.is_object()) return std::nullopt;
    const auto& o = value.get_object();
    const auto* kind = field(o, "kind");
    if (kind == nullptr || !kind->is_string() || kind->get_string() != "chart") return std::nullopt;
    const auto* type = field(o, "type");
    if (type == nullptr || !type->is_string()) return std::nullopt;
    const std::string_view t = type->get_string();
    if (t != "bar" && t != "race" && t != "pie" && t != "donut") return std::nullopt;
    ChartGraphic c;
    c.chart_type = std::string(t);
    const auto* columns = field(o, "columns");
    if (columns == nullptr || !columns->is_array()) return std::nullopt;
    for (const auto& col : columns->get_array()) {
        if (c.columns.size() == MAX_COLUMNS) break;
        // A column name that is not a string becomes empty text but keeps its place, so the values
        // after it still line up.
        c.columns.push_back(text(&col, 40));
    }
    if (c.columns.empty()) return std::nullopt;
    const auto* rows = field(o, "rows");
    if (rows == nullptr || !rows->is_array()) return std::nullopt;
    for (const auto& r : rows->get_array()) {
        if (c.rows.size() == MAX_ROWS) break;
        // Entries that are not objects are passed over and do not count towards the row limit.
        if (!r.is_object()) continue;
        ChartRow row;
        row.label = text(field(r.get_object(), "label"), 40);
        const auto* values = field(r.get_object(), "values");
        const boost::json::array* list = values != nullptr && values->is_array() ? &values->get_array() : nullptr;
        row.values.reserve(c.columns.size());
        // Runs over the columns and not over the row's own list: short rows are filled with 0 and
        // extra values are dropped.
        for (std::size_t i = 0; i < c.columns.size(); ++i) row.values.push_back(cell(list, i));
        c.rows.push_back(std::move(row));
    }
    if (c.rows.empty()) return std::nullopt;
    // The title is set only when some text is left, so an empty one is the same as none.
    if (auto title = text(field(o, "title"), 80); !title.empty()) c.title = std::move(title);
    c.theme = pick(field(o, "theme"), {"kavro", "ocean", "sunset", "forest", "mono"}, "kavro");
    c.labels = model::detail::boolean(field(o, "labels")).value_or(true);
    c.background = pick(field(o, "background"), {"none", "dark", "light"}, "none");
    // A name that fails the test leaves the font unset, and draw_chart then picks its own family.
    if (const auto* f = field(o, "font"); f != nullptr && f->is_string() && is_family(f->get_string()))
        c.font = std::string(f->get_string());
    c.anim = pick(field(o, "anim"), {"grow", "fade", "none"}, "grow");
    // Kept between 0.2 and 5, so 9 becomes 5. Without a number the record keeps its own default.
    if (const auto len = model::detail::number(field(o, "animLength"))) c.anim_length = std::clamp(*len, 0.2, 5.0);
    return c;
}

// Title and font are written only when set, while the other keys are always there. The key names
// must match those chart_of reads, or a chart would not survive being written and read again.
boost::json::value ChartGraphic::to_value() const {
    using kavro_core::json::num;
    boost::json::object o;
    o["kind"] = "chart";
    o["type"] = chart_type;
    if (title) o["title"] = *title;
    o["columns"] = columns_value();
    o["rows"] = rows_value();
    o["theme"] = theme;
    o["labels"] = labels;
    o["background"] = background;
    if (font) o["font"] = *font;
    o["anim"] = anim;
    o["animLength"] = num(anim_length);
    return o;
}

boost::json::value ChartGraphic::columns_value() const {
    boost::json::array cols;
    for (const auto& c : columns) cols.emplace_back(c);
    return cols;
}

// Values go out in column order without column names, so they have meaning only beside
// columns_value.
boost::json::value ChartGraphic::rows_value() const {
    using kavro_core::json::num;
    boost::json::array rs;
    for (const auto& r : rows) {
        boost::json::object ro;
        ro["label"] = r.label;
        boost::json::array vs;
        for (const double v : r.values) vs.push_back(num(v));
        ro["values"] = std::move(vs);
        rs.emplace_back(std::move(ro));
    }
    return rs;
}

}  // namespace kavro_text::charts
