// Pasted tables read into chart columns and rows: separators, headers, number cells and the limits.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>

#include "kavro_text/charts/table.h"

namespace chart_table_test {
namespace {

namespace t = kavro_text::charts::table;

// Flattens a parsed table into one line so that a case can be compared at a glance. Each column
// name ends with a bar, and each row is a space, its label, a colon and its values, each followed
// by a comma. "Year,2019,2020" over "A,1,2" gives "2019|2020| A:1,2,", and a refused table gives
// "none".
std::string shown(std::string_view text) {
    const auto got = t::parse_table(text);
    if (!got) return "none";
    std::string out;
    for (const auto& c : got->first) out += c + "|";
    for (const auto& r : got->second) {
        out += " " + r.label + ":";
        for (const double v : r.values) out += fmt::format("{},", v);
    }
    return out;
}

TEST(ChartTable, GuessesSeparatorsHeadersAndLines) {
    struct Case {
        const char* name;
        std::string text;
        const char* want;
    };
    // A comma separates cells even when semicolons are present, but inside tabbed cells it groups
    // thousands. "Year,2019" is a header although 2019 is a number, while "x,10,20" is data and
    // gets made-up column names. A row with no number at all is dropped; in a kept row, a text
    // cell reads 0.
    const Case cases[] = {
        {"empty", "", "none"},
        {"blank lines", " \n\t\r\n", "none"},
        {"no numbers", "a,b\nc,d", "none"},
        {"byte order mark", "\xef\xbb\xbfYear,2019,2020\nA,1,2", "2019|2020| A:1,2,"},
        {"mixed line ends", "Year,2019\rA,1\r\nB,2\nC,3", "2019| A:1, B:2, C:3,"},
        {"tab thousands", "Name\tSales\nA\t1,234.5", "Sales| A:1234.5,"},
        {"comma splits thousands", "Name,Sales\nA,1,234.5", "Sales| A:1,"},
        {"semicolons", "Name;Sales\nA;5", "Sales| A:5,"},
        {"semicolons with a comma", "Name;Sales,x\nA;5,6", "x| A;5:6,"},
        {"numbers first line is data", "x,10,20\nA,1,2", "Value|Column 2| x:10,20, A:1,2,"},
        {"empty header cell", "Name,,Sales\nA,1,2", "Value|Sales| A:1,2,"},
        {"one-cell first line", "Total\nA,1", "Value| A:1,"},
        {"text cells read 0", "N,a,b\nA,x,y\nB,x,3", "a|b| B:0,3,"},
        {"quoted cells", "\"N\",\"\"\n\"A\",\"5\"", "Value| A:5,"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shown(c.text), c.want);
    }
}

TEST(ChartTable, KeepsToTheChartLimits) {
    std::string text;
    for (int r = 0; r < 25; ++r) {
        text += fmt::format("Row {}", r);
        for (int c = 0; c < 40; ++c) text += fmt::format(",{}", r * 100 + c);
        text += "\n";
    }
    const auto got = t::parse_table(text);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->first.size(), kavro_text::charts::MAX_COLUMNS);
    EXPECT_EQ(got->second.size(), kavro_text::charts::MAX_ROWS);
    // 1929 is 19 × 100 + 29, the last cell of row 19 and column 29. It proves that the first rows
    // and columns are the ones kept, and that the first line was read as data: as a header it
    // would shift this to 2029.
    EXPECT_EQ(got->second.back().values.back(), 1929);
    // A pasted sheet of 100,000 cells reads its first 20 rows and 30 columns.
    std::string big;
    for (int r = 0; r < 1000; ++r) {
        big += "L";
        for (int c = 0; c < 100; ++c) big += ",7";
        big += "\n";
    }
    const auto huge = t::parse_table(big);
    ASSERT_TRUE(huge);
    EXPECT_EQ(huge->second.size(), 20U);
    EXPECT_EQ(huge->first.size(), 30U);
    // One line with one number is enough for a table. Its label of 45 letters is cut to 40.
    const auto label = t::parse_table(std::string(45, 'a') + ",1");
    ASSERT_TRUE(label);
    EXPECT_EQ(label->second[0].label, std::string(40, 'a'));
}

TEST(ChartTable, ReadsNumberCells) {
    struct Case {
        const char* cell;
        bool thousands;
        // Empty means that the cell is not a number, which differs from a cell that reads 0.
        std::optional<double> want;
    };
    // Suffixes are dropped without scaling, so "2.5M" is 2.5. A sign may follow the dollar but not
    // precede it. With thousands allowed, commas must split groups of three digits, which refuses
    // "1,5" and "12,34".
    const Case cases[] = {
        {"$5", false, 5},
        {"5%", false, 5},
        {"2.5M", false, 2.5},
        {".5", false, 0.5},
        {"5.", false, 5},
        {"+7", false, 7},
        {"1e3", false, 1000},
        {"1E3", false, 1000},
        {"$-5", false, -5},
        {"3 k", false, 3},
        {"1,234,567", true, 1234567},
        {"1,5", true, std::nullopt},
        {"12,34", true, std::nullopt},
        {"-$5", false, std::nullopt},
        {"$ 5", false, std::nullopt},
        {"5kb", false, std::nullopt},
        {"1.2.3", false, std::nullopt},
        {"n/a", false, std::nullopt},
        {"", false, std::nullopt},
        {"%", false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cell);
        EXPECT_EQ(t::number_of(c.cell, c.thousands), c.want);
    }
}

}  // namespace
}  // namespace chart_table_test
