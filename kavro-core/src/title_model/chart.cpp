// Reading chart items and writing them back in their key order.
#include "kavro_core/title_model/chart.h"

#include "kavro_core/text.h"
#include "kavro_core/title_model/values.h"
#include "kavro_core/utf8.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>

namespace kavro_core::title_model::charts {

using detail::field;

namespace {

// Bound for a chart value on either side of zero.
constexpr double CHART_VALUE_LIMIT = 1e12;

// Reads one cell and falls back to 0 for a missing list, an index past its end, a value that isn't
// a number or one that isn't finite. An empty cell and a stored 0 therefore look the same
// afterwards.
double chart_cell(const json::Array* values, std::size_t i) {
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
    if (!std::isfinite(x)) return 0;
    return std::clamp(x, -CHART_VALUE_LIMIT, CHART_VALUE_LIMIT);
}

// The keys a chart owns, in the order to_value writes them. A key added there must be added here
// too, or written_over won't carry it into the stored object.
constexpr std::string_view CHART_KEYS[] = {"kind",   "type",       "title", "columns", "rows",      "theme",
                                           "labels", "background", "font",  "anim",    "animLength"};

/// The row's other keys with its own two as null placeholders; empty when it holds only its own keys.
json::Object row_kept(const json::Object& row) {
    const bool other =
        std::ranges::any_of(row, [](const auto& kv) { return kv.key() != "label" && kv.key() != "values"; });
    if (!other) return {};
    // The placeholders hold the places of "label" and "values" among the other keys, so rows_value
    // can fill them in where they stood. They are never the row's real data.
    json::Object kept = row;
    json::set(kept, "label", nullptr);
    json::set(kept, "values", nullptr);
    return kept;
}

/// `o` without `key`, the other keys in their order.
void remove_in_order(json::Object& o, std::string_view key) {
    if (!o.contains(key)) return;
    json::Object out;
    // The early return above makes sure there is at least one key, so the subtraction can't wrap.
    out.reserve(o.size() - 1);
    for (const auto& kv : o)
        if (kv.key() != key) out.emplace(kv.key(), kv.value());
    o = std::move(out);
}

}  // namespace

// Matches exactly, case included. An absent, non-string or unlisted value gives the fallback, so a
// misspelt theme doesn't reject the chart.
std::string pick(const json::Value* value, std::initializer_list<std::string_view> words, std::string_view fallback) {
    if (value != nullptr && value->is_string()) {
        const std::string_view s = value->get_string();
        for (const auto w : words)
            if (s == w) return std::string(w);
    }
    return std::string(fallback);
}

// Turns each run of tabs and line breaks into one space, so "a\r\n\tb" becomes "a b". Ordinary
// spaces are neither merged nor trimmed. The limit counts UTF-16 units and is applied after the
// merging, so a long run uses up one unit.
std::string text(const json::Value* value, std::size_t limit) {
    if (value == nullptr || !value->is_string()) return {};
    const std::string_view s = value->get_string();
    std::string out;
    out.reserve(s.size());
    bool in_run = false;
    // Going byte by byte is fine for UTF-8, where these ASCII values don't occur inside a longer
    // character.
    for (const char c : s) {
        if (c == '\t' || c == '\n' || c == '\r') {
            if (!in_run) out += ' ';
            in_run = true;
            continue;
        }
        in_run = false;
        out += c;
    }
    return kavro_core::text::utf16_prefix(out, limit);
}

// Accepts 1 to 60 code points of letters and numbers of any script plus space, hyphen, apostrophe,
// ampersand and full stop. Commas, quotes and semicolons fail, so a list of families isn't a
// family.
bool is_family(std::string_view s) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size();) {
        const auto d = utf8::decode(s, i);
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

// Kind, type, columns and rows must be usable or there is no chart; the remaining fields fall back
// one by one.
std::optional<ChartGraphic> chart_of(const json::Value& value) {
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
        // A column that isn't a string becomes an empty heading instead of being skipped, which
        // keeps the later columns lined up with their values.
        c.columns.push_back(text(&col, 40));
    }
    if (c.columns.empty()) return std::nullopt;
    const auto* rows = field(o, "rows");
    if (rows == nullptr || !rows->is_array()) return std::nullopt;
    for (const auto& r : rows->get_array()) {
        if (c.rows.size() == MAX_ROWS) break;
        // Skipped rows don't count towards MAX_ROWS, since the limit looks at the rows accepted so
        // far.
        if (!r.is_object()) continue;
        ChartRow row;
        row.kept = row_kept(r.get_object());
        row.label = text(field(r.get_object(), "label"), 40);
        const auto* values = field(r.get_object(), "values");
        const json::Array* list = values != nullptr && values->is_array() ? &values->get_array() : nullptr;
        row.values.reserve(c.columns.size());
        // Every row gets exactly one value per column: with three columns, a stored [5, "x"]
        // becomes 5, 0, 0, and values beyond the last column are dropped.
        for (std::size_t i = 0; i < c.columns.size(); ++i) row.values.push_back(chart_cell(list, i));
        c.rows.push_back(std::move(row));
    }
    if (c.rows.empty()) return std::nullopt;
    // An empty title is left unset, so to_value writes no "title" key for it.
    if (auto title = text(field(o, "title"), 80); !title.empty()) c.title = std::move(title);
    c.theme = pick(field(o, "theme"), {"kavro", "ocean", "sunset", "forest", "mono"}, "kavro");
    c.labels = detail::boolean(field(o, "labels")).value_or(true);
    c.background = pick(field(o, "background"), {"none", "dark", "light"}, "none");
    if (const auto* f = field(o, "font"); f != nullptr && f->is_string() && is_family(f->get_string()))
        c.font = std::string(f->get_string());
    c.anim = pick(field(o, "anim"), {"grow", "fade", "none"}, "grow");
    // Limited to 0.2 to 5, so 9 becomes 5; without a readable number the default of ChartGraphic
    // stands.
    if (const auto len = detail::number(field(o, "animLength"))) c.anim_length = std::clamp(*len, 0.2, 5.0);
    return c;
}

json::Value ChartGraphic::to_value() const {
    using kavro_core::json::num;
    json::Object o;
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

// Writes the chart into a copy of the stored object, so keys outside CHART_KEYS survive an edit.
// An own key that to_value left out, which can be "title" or "font", is removed so that a cleared
// one doesn't come back.
json::Value ChartGraphic::written_over(const json::Value& stored) const {
    json::Value fresh = to_value();
    if (!stored.is_object()) return fresh;
    json::Object out = stored.get_object();
    const json::Object& own = fresh.get_object();
    for (const std::string_view key : CHART_KEYS) {
        if (const auto* v = own.if_contains(key))
            json::set(out, key, *v);
        else
            remove_in_order(out, key);
    }
    return out;
}

json::Value ChartGraphic::columns_value() const {
    json::Array cols;
    for (const auto& c : columns) cols.emplace_back(c);
    return cols;
}

json::Value ChartGraphic::rows_value() const {
    using kavro_core::json::num;
    json::Array rs;
    for (const auto& r : rows) {
        // Starts from the row's foreign keys, which travel with the row when rows are reordered.
        // For a row without them this is empty, and "label" and "values" are written in that
        // order.
        json::Object ro = r.kept;
        json::Array vs;
        for (const double v : r.values) vs.push_back(num(v));
        json::set(ro, "label", json::Value(r.label));
        json::set(ro, "values", std::move(vs));
        rs.emplace_back(std::move(ro));
    }
    return rs;
}

}  // namespace kavro_core::title_model::charts
