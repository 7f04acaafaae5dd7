// Chart layers through the session alone: sample charts placed as one step, changes and table edits as one step
// each (nothing for a change that changes nothing), keys the chart does not define kept through its edits, the
// table limits, typed numbers and pasted tables.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "../../../kavro-core/tests/support/temp_dir.h"
#include "kavro_core/editor_doc.h"
#include "kavro_core/json.h"
#include "kavro_core/model/visual.h"
#include "kavro_editor/editor/charts/edits.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/stickers/actions.h"
#include "support/own_session.h"

namespace charts_test {
namespace {

namespace json = kavro_core::json;
namespace ch = kavro_editor::editor::charts;
using kavro_editor::editor::Session;
using kavro_test::TempDir;

// Gives every test that names it a session started in SetUp. GoogleTest builds a new fixture
// object per test, so overlay numbers and step counts in one test do not depend on another. The
// table tests further down use plain TEST because they work on values and need no session.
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
    // The order of the cases matters: all four charts go into the same session, so the overlay
    // number in each label grows with every chart placed before it. A new case belongs at the end,
    // or the later labels must be renumbered.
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
        // The comparison is on text, so the order of the keys and the way the numbers are written
        // are checked too. The layer just placed is the last overlay.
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
    // Reads the chart anew on every call. Each table patch must start from the table as the edit
    // before left it; a copy taken once would be stale after the first change.
    auto chart = [&] { return *ch::chart_of_layer(*s, *id); };

    // Typed text may have spaces around it and commas between thousands: " 1,234.5 " becomes
    // 1234.5 in row 1, column 0.
    EXPECT_TRUE(ch::change_chart(*s, *id, ch::table_patch(chart(), ch::CellValue{1, 0, " 1,234.5 "})));
    EXPECT_EQ(last_label(), "Changed Bar chart");
    EXPECT_EQ(chart().rows[1].values[0], 1234.5);
    EXPECT_TRUE(ch::change_chart(*s, *id, ch::table_patch(chart(), ch::RowLabel{0, "North"})));
    EXPECT_EQ(chart().rows[0].label, "North");
    EXPECT_EQ(steps(), base + 2);
    EXPECT_FALSE(ch::change_chart(*s, *id, ch::Patch{{"theme", "kavro"}})) << "the same theme makes no step";
    // A text in a number cell leaves the cell as it was.
    EXPECT_FALSE(ch::change_chart(*s, *id, ch::table_patch(chart(), ch::CellValue{2, 0, "lots"})));
    // 35 is the value the sample chart came with, so the refused text has not turned the cell into
    // 0.
    EXPECT_EQ(chart().rows[2].values[0], 35);
    EXPECT_EQ(steps(), base + 2);
    // A change of type also changes the name shown for the layer: the step label and the stored
    // creator name both follow the new type, not the one the chart was placed with.
    EXPECT_TRUE(ch::change_chart(*s, *id, ch::Patch{{"type", "pie"}}));
    EXPECT_EQ(last_label(), "Changed Pie chart");
    EXPECT_EQ(kavro_core::model::creator_name(s->doc.overlays[0].visual), std::optional<std::string_view>("Pie chart"));
    // An id that no layer has gives false.
    EXPECT_FALSE(ch::change_chart(*s, "nothing", ch::Patch{{"type", "bar"}}));
}

TEST_F(Charts, KeysTheChartDoesNotDefineKeepTheirPlacesAndValuesThroughEdits) {
    // Unknown keys before, between and after the chart's own, one holding a fraction, and in two of the rows.
    const std::string stored =
        R"({"note":{"by":"me","v":1.5},"kind":"chart","type":"bar","title":"T","columns":["2025"],)"
        R"("rows":[{"label":"A","values":[1],"colour":"#ff0000"},{"id":7,"label":"B","values":[2]},)"
        R"({"label":"C","values":[3]}],"theme":"kavro","x-extra":[1,2.5],"labels":true,"background":"none",)"
        R"("anim":"grow","animLength":1,"tail":null})";
    auto graphic = json::parse(stored);
    ASSERT_TRUE(graphic);
    // The graphic is wrapped in a visual by hand and placed as a ready layer, since a sample chart
    // would not carry the unknown keys this test follows.
    json::Object v{{"id", "chart-test"}, {"kind", "image"},      {"pexelsId", 0},     {"query", ""},
                   {"sourceUrl", ""},    {"creatorName", "Bar"}, {"creatorUrl", ""},  {"thumbnailUrl", ""},
                   {"width", 1200},      {"height", 675},        {"source", "local"}, {"graphic", *graphic}};
    auto visual = kavro_core::model::read_visual(std::move(v));
    ASSERT_TRUE(visual);
    const auto id = kavro_editor::editor::stickers::place_layer(*s, std::move(*visual), "Bar chart");
    ASSERT_TRUE(id);
    auto now = [&] { return json::to_text(*kavro_core::model::graphic(s->doc.overlays[0].visual)); };
    // Placing must keep the text exactly, key order and number spelling included. The cases below
    // compare against this text, so the test stops here if it already differs.
    ASSERT_EQ(now(), stored);
    auto chart = [&] { return *ch::chart_of_layer(*s, *id); };
    // Replaces the first match only, so a search text has to be long enough to hit the right
    // place: "values":[1] is given together with "colour" to name its row. A search text that is
    // not found fails the test and leaves the text as it was.
    const auto replaced = [](std::string text, std::string_view from, std::string_view to) {
        const auto at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) text.replace(at, from.size(), to);
        return text;
    };

    // Wraps an edit so that its patch is made only when the case runs. The edit is captured by
    // copy because the parameter is gone by then, while the chart is read through the reference at
    // that moment.
    const auto table = [&](ch::TableEdit edit) { return [&, edit] { return ch::table_patch(chart(), edit); }; };
    const auto patch = [](ch::Patch p) { return [p] { return p; }; };
    struct Case {
        const char* name;
        std::function<ch::Patch()> patch;  // made from the chart as the cases before left it
        std::string_view from, to;         // the one change to the stored text; none: nothing changes
    };
    // The cases build on each other in one session. The last one shows that an empty title takes
    // the key out instead of storing an empty text.
    const Case cases[] = {
        {"a cell given its own value", table(ch::CellValue{0, 0, "1"}), "", ""},
        {"the theme", patch({{"theme", "ocean"}}), R"("theme":"kavro")", R"("theme":"ocean")"},
        {"a cell of a row with its own key", table(ch::CellValue{0, 0, "5"}), R"("values":[1],"colour")",
         R"("values":[5],"colour")"},
        {"a row label", table(ch::RowLabel{1, "Bee"}), R"("label":"B")", R"("label":"Bee")"},
        {"a row removed", table(ch::RemoveRow{2}), R"(,{"label":"C","values":[3]})", ""},
        {"the title cleared", patch({{"title", ""}}), R"("title":"T",)", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string before = now();
        const bool changed = ch::change_chart(*s, *id, c.patch());
        EXPECT_EQ(changed, !c.from.empty());
        EXPECT_EQ(now(), c.from.empty() ? before : replaced(before, c.from, c.to));
        if (changed) {
            EXPECT_TRUE(s->undo());
            EXPECT_EQ(now(), before) << "undone whole";
            // Redo puts the change back, because the next case starts from it.
            EXPECT_TRUE(s->redo());
        }
    }
    // The title written again comes back after the keys it stood among, which keep their order.
    EXPECT_TRUE(ch::change_chart(*s, *id, ch::Patch{{"title", "New"}}));
    EXPECT_TRUE(now().ends_with(R"("tail":null,"title":"New"})")) << now();
    // With the title gone from its old place, "columns" follows "type" directly.
    EXPECT_TRUE(now().starts_with(R"({"note":{"by":"me","v":1.5},"kind":"chart","type":"bar","columns")")) << now();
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
    // Rows stay between 1 and 20 and columns between 1 and 30; an edit that would pass a limit
    // returns the table at its old size. Row indexes start at 0, so 20 is already one past the end
    // of twenty rows.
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
    // The row holds one value for three columns. Setting column 2 fills the gap at column 1 with
    // 0, giving 1, 0, 9.
    const auto [c2, r2] = ch::chart_rows({"a", "b", "c"}, one_row, ch::CellValue{0, 2, "9"});
    EXPECT_EQ(r2[0].values, (std::vector<double>{1, 0, 9}));
    // A label of 50 characters is cut to 40.
    const auto [c3, r3] = ch::chart_rows({"a"}, one_row, ch::RowLabel{0, std::string(50, 'z')});
    EXPECT_EQ(r3[0].label, std::string(40, 'z'));
    // Empty text counts as 0, whereas 1e999 is beyond what a double can hold and gives no number.
    EXPECT_EQ(ch::typed_number(""), std::optional<double>(0));
    EXPECT_EQ(ch::typed_number("1e999"), std::nullopt);
    EXPECT_EQ(ch::typed_number("+7"), std::optional<double>(7));
}

TEST(ChartTables, ANewColumnIsNamedAfterTheLastAndOnlyABarRaceShowsEveryColumn) {
    // A last name that reads as a number is raised by one, so " 7 " gives 8 and an empty name,
    // read as 0, gives 1. Text, a negative number or one too large falls back to "Column" and the
    // count plus one: two columns ending in "-1" give "Column 3".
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
    // The same five-column table is used for each type, so the shown count depends on the type
    // alone.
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
    // Kept to prove that a blank paste leaves the last message alone, unlike a table without
    // numbers, which sets one.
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
    // Each line is a label and 100 numbers, with no heading line: row 3 reads "Row 3,3,4,5" and so
    // on.
    for (int r = 0; r < 1000; ++r) {
        big += fmt::format("Row {}", r);
        for (int c = 0; c < 100; ++c) big += fmt::format(",{}", r + c);
        big += "\n";
    }
    EXPECT_TRUE(ch::paste_table(*s, *id, big));
    EXPECT_EQ(steps(), base + 1);
    const auto chart = ch::chart_of_layer(*s, *id);
    // The sample had five rows and five columns, so these sizes can only come from the pasted
    // table.
    EXPECT_EQ(chart->rows.size(), 20U);
    EXPECT_EQ(chart->columns.size(), 30U);
}

}  // namespace
}  // namespace charts_test
