// Chart layers through the session alone: sample charts placed as one step, changes and table edits as one step
// each (nothing for a change that changes nothing), the table limits, typed numbers and pasted tables.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "../../../kavro-core/tests/support/temp_dir.h"
#include "kavro_core/editor_doc.h"
#include "kavro_core/json.h"
#include "kavro_editor/editor/charts/edits.h"
#include "kavro_editor/editor/session.h"
#include "support/own_session.h"

namespace charts_test {
namespace {

namespace json = kavro_core::json;
namespace ch = kavro_editor::editor::charts;
using kavro_editor::editor::Session;
using kavro_test::TempDir;

class Charts : public session_support::OwnSession {
  protected:
    void SetUp() override { start(20, dir.path()); }
};

TEST_F(Charts, SampleChartsArePlacedAsOneStep) {
    struct Case {
        const char* type;
        const char* label;
        std::size_t columns, rows;
        double first;
    };
    const Case cases[] = {{"bar", "Added Bar chart on Overlay 1", 1, 4, 42},
                          {"race", "Added Bar race on Overlay 2", 5, 5, 20},
                          {"pie", "Added Pie chart on Overlay 3", 1, 4, 35},
                          {"donut", "Added Donut chart on Overlay 4", 1, 4, 35}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const auto id = ch::add_chart(*s, c.type);
        ASSERT_TRUE(id);
        EXPECT_EQ(last_label(), c.label);
        const auto chart = ch::chart_of_layer(*s, *id);
        ASSERT_TRUE(chart);
        EXPECT_EQ(chart->chart_type, c.type);
        EXPECT_EQ(chart->columns.size(), c.columns);
        EXPECT_EQ(chart->rows.size(), c.rows);
        EXPECT_EQ(chart->rows[0].values[0], c.first);
        EXPECT_EQ(json::to_text(s->doc.overlays.back().extra->at("transform")),
                  R"({"scale":0.6,"x":0,"y":0,"rotation":0})");
    }
    const auto a = s->doc.overlays[0].visual.id, b = s->doc.overlays[1].visual.id;
    EXPECT_NE(a, b);
    EXPECT_TRUE(a.starts_with("chart-"));
}

TEST_F(Charts, ChangesAndTableEditsAreOneStepEach) {
    const auto id = ch::add_chart(*s, "bar");
    ASSERT_TRUE(id);
    const std::size_t base = steps();
    auto chart = [&] { return *ch::chart_of_layer(*s, *id); };

    EXPECT_TRUE(ch::change_chart(*s, *id, ch::table_patch(chart(), ch::CellValue{1, 0, " 1,234.5 "})));
    EXPECT_EQ(last_label(), "Changed Bar chart");
    EXPECT_EQ(chart().rows[1].values[0], 1234.5);
    EXPECT_TRUE(ch::change_chart(*s, *id, ch::table_patch(chart(), ch::RowLabel{0, "North"})));
    EXPECT_EQ(chart().rows[0].label, "North");
    EXPECT_EQ(steps(), base + 2);
    EXPECT_FALSE(ch::change_chart(*s, *id, ch::Patch{{"theme", "kavro"}})) << "the same theme makes no step";
    // A text in a number cell leaves the cell as it was.
    EXPECT_FALSE(ch::change_chart(*s, *id, ch::table_patch(chart(), ch::CellValue{2, 0, "lots"})));
    EXPECT_EQ(chart().rows[2].values[0], 35);
    EXPECT_EQ(steps(), base + 2);
    EXPECT_TRUE(ch::change_chart(*s, *id, ch::Patch{{"type", "pie"}}));
    EXPECT_EQ(last_label(), "Changed Pie chart");
    EXPECT_EQ(kavro_core::model::creator_name(s->doc.overlays[0].visual), std::optional<std::string_view>("Pie chart"));
    EXPECT_FALSE(ch::change_chart(*s, "nothing", ch::Patch{{"type", "bar"}}));
}

TEST(ChartTables, EditsKeepToTheLimits) {
    const auto race = ch::sample_chart("race");
    struct Case {
        const char* name;
        std::vector<std::string> columns;
        std::vector<kavro_text::charts::ChartRow> rows;
        ch::TableEdit edit;
        std::size_t want_columns, want_rows;
    };
    const std::vector<kavro_text::charts::ChartRow> one_row = {{"a", {1}}};
    const std::vector<kavro_text::charts::ChartRow> twenty(20, {"r", {1}});
    const std::vector<std::string> thirty(30, "c");
    const Case cases[] = {
        {"add a row", {"x"}, one_row, ch::AddRow{"b"}, 1, 2},
        {"twenty rows are the most", {"x"}, twenty, ch::AddRow{"b"}, 1, 20},
        {"one row stays", {"x"}, one_row, ch::RemoveRow{0}, 1, 1},
        {"a row out of range", {"x"}, twenty, ch::RemoveRow{20}, 1, 20},
        {"thirty columns are the most", thirty, one_row, ch::AddColumn{"d"}, 30, 1},
        {"one column stays", {"x"}, one_row, ch::RemoveColumn{0}, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [cols, rows] = ch::chart_rows(c.columns, c.rows, c.edit);
        EXPECT_EQ(cols.size(), c.want_columns);
        EXPECT_EQ(rows.size(), c.want_rows);
    }
    const auto [cols, rows] = ch::chart_rows(race.columns, race.rows, ch::AddColumn{"2026"});
    EXPECT_EQ(cols.back(), "2026");
    EXPECT_EQ(rows[2].values.back(), 78) << "a new column copies the last value";
    const auto [c2, r2] = ch::chart_rows({"a", "b", "c"}, one_row, ch::CellValue{0, 2, "9"});
    EXPECT_EQ(r2[0].values, (std::vector<double>{1, 0, 9}));
    const auto [c3, r3] = ch::chart_rows({"a"}, one_row, ch::RowLabel{0, std::string(50, 'z')});
    EXPECT_EQ(r3[0].label, std::string(40, 'z'));
    EXPECT_EQ(ch::typed_number(""), std::optional<double>(0));
    EXPECT_EQ(ch::typed_number("1e999"), std::nullopt);
    EXPECT_EQ(ch::typed_number("+7"), std::optional<double>(7));
}

TEST(ChartTables, ANewColumnIsNamedAfterTheLastAndOnlyABarRaceShowsEveryColumn) {
    const std::pair<std::vector<std::string>, const char*> names[] = {
        {{"2021", "2025"}, "2026"}, {{"Q1", " 7 "}, "8"},    {{"a", ""}, "1"},
        {{"x", "-1"}, "Column 3"},  {{"Sales"}, "Column 2"}, {{}, "Column 1"},
        {{"2.5"}, "3.5"},           {{"1e999"}, "Column 2"}, {{"0.1"}, "1.1"},
    };
    for (const auto& [columns, next] : names) {
        SCOPED_TRACE(columns.empty() ? std::string("none") : columns.back());
        EXPECT_EQ(ch::next_column_name(columns), next);
    }
    EXPECT_EQ(ch::number_text(1e16), "1e+16") << "too large to be shown whole";
    for (const auto& [type, shown] : {std::pair{"race", 5U}, std::pair{"bar", 1U}, std::pair{"pie", 1U}}) {
        auto chart = ch::sample_chart("race");
        chart.chart_type = type;
        EXPECT_EQ(ch::shown_columns(chart), shown) << type;
    }
}

TEST_F(Charts, PastedTablesReplaceTheDataOrAreRefusedWithOneSentence) {
    const auto id = ch::add_chart(*s, "race");
    ASSERT_TRUE(id);
    const std::size_t base = steps();
    const auto said = last_message();
    for (const char* blank : {"", " \n\t "}) {
        EXPECT_FALSE(ch::paste_table(*s, *id, blank));
        EXPECT_EQ(last_message(), said) << "a blank paste box does nothing";
    }
    EXPECT_FALSE(ch::paste_table(*s, *id, "just,words\nand,more"));
    EXPECT_EQ(last_message(), ch::NO_TABLE);
    EXPECT_EQ(steps(), base);
    // 100,000 cells: the first 20 rows and 30 columns are taken, as one step.
    std::string big;
    for (int r = 0; r < 1000; ++r) {
        big += fmt::format("Row {}", r);
        for (int c = 0; c < 100; ++c) big += fmt::format(",{}", r + c);
        big += "\n";
    }
    EXPECT_TRUE(ch::paste_table(*s, *id, big));
    EXPECT_EQ(steps(), base + 1);
    const auto chart = ch::chart_of_layer(*s, *id);
    EXPECT_EQ(chart->rows.size(), 20U);
    EXPECT_EQ(chart->columns.size(), 30U);
}

}  // namespace
}  // namespace charts_test
