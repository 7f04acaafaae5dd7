// A table pasted from a spreadsheet or a CSV file read into chart columns and rows: the separator (tab, semicolon
// or comma), whether the first line is a header and which cells are numbers are guessed; currency signs, percent
// and k/m/b suffixes, thousands separators in tab-separated text, quoted cells, blank lines, any line ending and a
// byte order mark are accepted.
#pragma once

#include "kavro_text/charts.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kavro_text::charts::table {

/// The columns (1 to 30 names of at most 40 UTF-16 units) and rows (1 to 20, one value per column) of a pasted
/// table; none when no line holds a number after its first cell.
[[nodiscard]] std::optional<std::pair<std::vector<std::string>, std::vector<ChartRow>>> parse_table(
    std::string_view text);

/// One cell read as a number ("$5", "5%", "2.5M", ".5", "1e3"); `thousands` (tab-separated tables) also drops
/// commas before groups of three digits ("1,234,567"). None when the cell is no number.
[[nodiscard]] std::optional<double> number_of(std::string_view cell, bool thousands);

}  // namespace kavro_text::charts::table
