/*
 * Turns delimited text into column names and labelled rows of numbers. parse_table picks one
 * separator for the whole text, splits the lines into cells, decides whether the first line is a
 * header, keeps the lines that hold a number, and brings them to one column count. number_of
 * judges the cells at each of these steps, with the same `thousands` setting, so header detection,
 * row filtering and the final values agree on what a number is.
 */
#include "kavro_text/charts/table.h"

#include "kavro_core/text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace kavro_text::charts::table {
namespace {

// Longest column name or row label, in UTF-16 units.
constexpr std::size_t LABEL_UNITS = 40;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The number syntax: an optional sign; digits with an optional point and decimals, or a point and digits; an
// optional exponent.
bool is_number_syntax(std::string_view s) {
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
    const std::size_t int_start = i;
    while (i < s.size() && is_digit(s[i])) ++i;
    const bool int_digits = i > int_start;
    if (int_digits) {
        if (i < s.size() && s[i] == '.') {
            ++i;
            while (i < s.size() && is_digit(s[i])) ++i;
        }
    } else {
        // Without digits before the point there must be some after it: "5." and ".5" pass, "."
        // does not.
        if (i >= s.size() || s[i] != '.') return false;
        ++i;
        const std::size_t frac = i;
        while (i < s.size() && is_digit(s[i])) ++i;
        if (i == frac) return false;
    }
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
        const std::size_t exp = i;
        while (i < s.size() && is_digit(s[i])) ++i;
        if (i == exp) return false;
    }
    // Anything left over fails the whole text, as in "12abc".
    return i == s.size();
}

// Accepts 1000 to 2999, which lets parse_table take a row of years as headings although they are
// numbers too.
bool is_year(std::string_view s) {
    return s.size() == 4 && (s[0] == '1' || s[0] == '2') && std::all_of(s.begin(), s.end(), is_digit);
}

// Drops the first comma followed by exactly three digits and then a non-digit or the end, until none is left.
std::string without_thousands(std::string s) {
    for (bool changed = true; changed;) {
        changed = false;
        // Each removal restarts the scan, as the positions have shifted: "1,234,567" becomes
        // "1234,567" and then "1234567". "12,34" keeps its comma and later fails the syntax check.
        for (std::size_t i = 0; i + 3 < s.size(); ++i) {
            if (s[i] == ',' && is_digit(s[i + 1]) && is_digit(s[i + 2]) && is_digit(s[i + 3]) &&
                (i + 4 == s.size() || !is_digit(s[i + 4]))) {
                s.erase(i, 1);
                changed = true;
                break;
            }
        }
    }
    return s;
}

std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    // Runs one step past the last character so that a final line without a line break is stored
    // too.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '\r' || text[i] == '\n') {
            const std::string_view line = text.substr(start, i - start);
            // Blank lines are dropped, but a kept line is stored untrimmed: a leading tab still
            // marks an empty first cell. The views point into `text`, which must outlive them.
            if (!kavro_core::text::trim(line).empty()) out.push_back(line);
            if (i + 1 < text.size() && text[i] == '\r' && text[i + 1] == '\n') ++i;
            start = i + 1;
        }
    }
    return out;
}

std::vector<std::string> cells_of(std::string_view line, char sep) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= line.size(); ++i) {
        if (i == line.size() || line[i] == sep) {
            std::string_view cell = kavro_core::text::trim(line.substr(start, i - start));
            // The size check keeps a lone quote from counting as both the opening and the closing
            // one.
            if (cell.size() >= 2 && cell.front() == '"' && cell.back() == '"') cell = cell.substr(1, cell.size() - 2);
            out.emplace_back(cell);
            start = i + 1;
        }
    }
    return out;
}

}  // namespace

std::optional<double> number_of(std::string_view cell, bool thousands) {
    std::string_view t = kavro_core::text::trim(cell);
    for (const std::string_view sign : {"$", "\u00a3", "\u00a5", "\u20ac", "\u20b9"}) {
        // At most one currency sign goes, and only from the front: "$-5" reads as -5, while "-$5"
        // is no number.
        if (t.starts_with(sign)) {
            t.remove_prefix(sign.size());
            break;
        }
    }
    // A final percent sign or unit letter goes with the white space before it; the figure is not scaled.
    if (!t.empty()) {
        const char last = static_cast<char>(std::tolower(static_cast<unsigned char>(t.back())));
        if (last == '%' || last == 'k' || last == 'm' || last == 'b')
            t = kavro_core::text::trim_end(t.substr(0, t.size() - 1));
    }
    std::string s(t);
    if (thousands) s = without_thousands(std::move(s));
    // from_chars also reads "inf" and "nan"; the syntax check keeps them out.
    if (s.empty() || !is_number_syntax(s)) return std::nullopt;
    double v = 0;
    // from_chars takes no leading plus, so it is skipped here.
    const char* begin = s.data() + (s.front() == '+' ? 1 : 0);
    const auto [end, ec] = std::from_chars(begin, s.data() + s.size(), v);
    if (ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
    return v;
}

std::optional<std::pair<std::vector<std::string>, std::vector<ChartRow>>> parse_table(std::string_view text) {
    // A UTF-8 byte order mark would otherwise become part of the first cell.
    if (text.size() >= 3 && std::memcmp(text.data(), "\xef\xbb\xbf", 3) == 0) text.remove_prefix(3);
    const auto lines = lines_of(text);
    if (lines.empty()) return std::nullopt;
    const auto any = [&](char c) {
        return std::any_of(lines.begin(), lines.end(), [c](std::string_view l) { return l.find(c) != l.npos; });
    };
    // A tab anywhere wins. A semicolon counts only when the text holds no comma at all, so "a;1,5"
    // is split at the comma.
    const char sep = any('\t') ? '\t' : any(';') && !any(',') ? ';' : ',';
    // Only tab-separated cells can still contain commas: they are the separator in one other case
    // and absent in the other.
    const bool thousands = sep == '\t';
    std::vector<std::vector<std::string>> cells;
    cells.reserve(lines.size());
    for (const auto line : lines) cells.push_back(cells_of(line, sep));

    const auto& first = cells.front();
    // The first line is a header when a cell after its label is no number, an empty one included,
    // or when all of them look like years, as in "Country,2019,2020".
    const bool header =
        first.size() >= 2 &&
        (std::any_of(first.begin() + 1, first.end(), [&](const std::string& c) { return !number_of(c, thousands); }) ||
         std::all_of(first.begin() + 1, first.end(), [](const std::string& c) { return is_year(c); }));
    std::vector<const std::vector<std::string>*> data;
    for (std::size_t i = header ? 1 : 0; i < cells.size(); ++i) {
        const auto& line = cells[i];
        // The first cell is the label, so a number there does not make the line a data row.
        if (line.size() >= 2 && std::any_of(line.begin() + 1, line.end(), [&](const std::string& c) {
                return number_of(c, thousands).has_value();
            })) {
            data.push_back(&line);
        }
    }
    if (data.empty()) return std::nullopt;
    std::size_t count = 0;
    if (header) {
        // A header fixes the width: further cells of longer rows are ignored. Without one, the
        // longest data row decides.
        count = first.size() - 1;
    } else {
        for (const auto* line : data) count = std::max(count, line->size() - 1);
    }
    count = std::clamp<std::size_t>(count, 1, MAX_COLUMNS);
    std::vector<std::string> columns;
    for (std::size_t i = 0; i < count; ++i) {
        std::string name =
            header && i + 1 < first.size() ? kavro_core::text::utf16_prefix(first[i + 1], LABEL_UNITS) : "";
        if (name.empty()) name = i == 0 ? "Value" : "Column " + std::to_string(i + 1);
        columns.push_back(std::move(name));
    }
    std::vector<ChartRow> rows;
    for (std::size_t r = 0; r < data.size() && r < MAX_ROWS; ++r) {
        const auto& line = *data[r];
        ChartRow row;
        row.label = kavro_core::text::utf16_prefix(line.front(), LABEL_UNITS);
        for (std::size_t i = 0; i < count; ++i) {
            // Missing and unreadable cells become 0, so every row has exactly `count` values.
            row.values.push_back(i + 1 < line.size() ? number_of(line[i + 1], thousands).value_or(0) : 0);
        }
        rows.push_back(std::move(row));
    }
    return std::pair{std::move(columns), std::move(rows)};
}

}  // namespace kavro_text::charts::table
