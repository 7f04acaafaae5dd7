/*
 * Draws the details of a chart layer and turns what the user did in a frame into at most one
 * change of the chart. chart_panel chooses between the Chart and Motion tabs; on the first,
 * chart_section reads the chart once and hands it to the type chips, the table and the looks rows.
 * These don't touch the layer's data themselves but note their wish in a shared ChartAsked, which
 * chart_section carries out once all is drawn. Text being typed lives in the ChartDraft, which
 * outlasts the frame, while the table object is built anew each time.
 */
#include "kavro_editor/editor/details/chart_panel.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "kavro_core/format.h"
#include "kavro_editor/editor/charts/edits.h"
#include "kavro_editor/editor/details/font_list.h"
#include "kavro_editor/editor/details/kit.h"
#include "kavro_editor/editor/details/motion_page.h"
#include "kavro_editor/editor/details/shape_panel.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/stickers/ui.h"
#include "kavro_editor/editor/text/colour.h"
#include "kavro_editor/editor/text/font_import.h"
#include "kavro_editor/editor/text/panel.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/inspector/cards.h"
#include "kavro_editor/inspector/fields.h"
#include "kavro_editor/inspector/slider.h"
#include "kavro_editor/inspector/tabs.h"
#include "kavro_editor/widgets.h"
#include "kavro_text/charts/themes.h"

namespace kavro_editor::editor::details {
namespace {

// The panel's steps marked [[gnu::noinline]] stay functions of their own: called from one place each, the compiler
// would fold them all into their caller, and one huge function costs clang's optimiser and the sanitizer
// instrumentation more than its parts apart (this file under the sanitizers: 24.6 G
// instructions to compile before, 23.3 G after). They run once a frame, so the call costs nothing.

namespace ch = charts;
using kavro_text::charts::ChartGraphic;

constexpr float CHART_ROW = 34;
constexpr float TABLE_ROW = 28;  // a table row's pitch; its boxes are 24 high

// What the user asked for in this frame; carried out after the page is drawn.
struct ChartAsked {
    // One slot for the whole card: if two controls ask in the same frame, the one drawn later
    // replaces the earlier one.
    std::optional<ch::Patch> patch;
    // Set by the duration slider alone. That slider is the last control drawn in the card, so its
    // key cannot end up beside another control's patch.
    std::optional<std::string_view> merge;
    // A message about typed text that is not a number. It is said whether or not a patch was made.
    std::optional<std::string> say;
};

// Lives for one frame on chart_section's stack and holds references to the draft, the chart and
// the wishes, which must outlive it. Its box method also serves the chart's title, which is why it
// is made before the table is drawn.
class ChartTable {
  public:
    ChartTable(const ui::Ui& ui, const tokens::Ed& ed, stickers::ChartDraft& draft, std::string_view id,
               const ChartGraphic& chart, ChartAsked& asked)
        : ui_(&ui), ed_(ed), draft_(draft), id_(id), chart_(chart), asked_(asked) {}

    // A box of the chart: shows `shown` until typed in; the typed text when it gives up the focus.
    std::optional<std::string> box(const ui::Rect& r, const std::string& key, const std::string& shown,
                                   std::string_view label) {
        // try_emplace puts `shown` in only when the key has no text yet, so text being typed
        // survives from frame to frame. Keys look like "cell-0-1", "label-2", "col-0" or "title".
        std::string& text = draft_.boxes.try_emplace(key, shown).first->second;
        ui::fill_rect(*ui_, r, ed_.field, 5);
        const auto e =
            widgets::text_edit(*ui_, {r.min_x + 5, r.min_y, r.max_x - 5, r.max_y}, ui_->id_of("ed-chart-cell", key),
                               text, fonts::sf(400, 12), ed_.text, label, false);
        // A box that is not in use follows the chart, so a change made elsewhere shows up. The
        // frame in which focus is lost is left out, as the typed text is still needed for the
        // comparison below.
        if (!e.focused && !e.lost_focus) text = shown;
        if (!e.lost_focus || text == shown) return std::nullopt;
        // Returned as a copy, which matters: callers go on to clear or erase draft_.boxes, and
        // `text` refers into that map.
        return text;
    }

    // The header row ("Label", then the column names of a bar race with their remove buttons, or "Value"), then a
    // row of boxes per data row with its remove button at the table's end.
    [[gnu::noinline]] void rows(float x, float y, const TableSizes& sz) {
        const bool race = chart_.chart_type == "race";
        const std::size_t cols = ch::shown_columns(chart_);
        const auto cell_x = [&](std::size_t c) { return x + sz.label + sz.cell * static_cast<float>(c); };
        view::text(*ui_, widgets::LEFT_CENTER, "Label", 510, ed_.text_muted, x, y + 12, 11);
        if (race) {
            // A race keeps at least one column. With a single one there is no remove button, and
            // the name box takes back the 16 it would have given up for it.
            const bool removable = cols >= 2;
            for (std::size_t c = 0; c < cols; ++c) {
                const float right = cell_x(c) + sz.cell - 4;
                if (const auto t = box({cell_x(c), y, right - (removable ? 16 : 0), y + 24}, fmt::format("col-{}", c),
                                       chart_.columns[c], fmt::format("Column {}", c + 1))) {
                    // The edit goes into the wishes, not into chart_, so the remaining columns and
                    // rows of this frame are still drawn from the unchanged chart and the loop
                    // bounds hold.
                    edit(ch::ColumnLabel{c, *t});
                }
                if (removable) {
                    const float cx = cell_x(c) + sz.cell - 12;
                    if (view::icon_btn(*ui_, ed_, {cx - 7, y + 5, cx + 7, y + 19}, "x",
                                       fmt::format("Remove column {}", chart_.columns[c]), ed_.text_muted, 10, true)
                            .clicked) {
                        edit(ch::RemoveColumn{c});
                    }
                }
            }
        } else if (cols == 1) {
            view::text(*ui_, widgets::RIGHT_CENTER, "Value", 510, ed_.text_muted, cell_x(0) + sz.cell - 10, y + 12, 11);
        }
        y += TABLE_ROW;
        // The last remaining row cannot be removed. Its button is still drawn, with the flag off,
        // and the click is tested against the flag as well.
        const bool removable = chart_.rows.size() >= 2;
        for (std::size_t r = 0; r < chart_.rows.size(); ++r) {
            const auto& row = chart_.rows[r];
            if (const auto t = box({x, y, x + sz.label - 4, y + 24}, fmt::format("label-{}", r), row.label,
                                   fmt::format("Label {}", r + 1))) {
                edit(ch::RowLabel{r, *t});
            }
            for (std::size_t c = 0; c < cols; ++c) {
                // A row may hold fewer values than there are columns; the rest show as 0. With
                // three columns and a row of two values, the third box reads as zero until
                // something is typed.
                const double v = c < row.values.size() ? row.values[c] : 0;
                const std::string key = fmt::format("cell-{}-{}", r, c);
                const std::string label =
                    race ? fmt::format("{} {}", row.label, chart_.columns[c]) : fmt::format("Value {}", r + 1);
                if (const auto t =
                        box({cell_x(c), y, cell_x(c) + sz.cell - 4, y + 24}, key, ch::number_text(v), label)) {
                    // Only text that reads as a number becomes an edit, and it is handed on as
                    // typed; table_patch receives the text and not a parsed value.
                    if (ch::typed_number(*t)) {
                        edit(ch::CellValue{r, c, *t});
                    } else {
                        asked_.say = ch::not_a_number(*t);
                        // Drops the rejected text, so the box starts again from the chart's own
                        // value in the next frame.
                        draft_.boxes.erase(key);
                    }
                }
            }
            const float cx = x + sz.table - 14;
            // A row without a label goes by its number, counted from 1, so that its remove button
            // still has a name of its own.
            const std::string name = row.label.empty() ? fmt::format("{}", r + 1) : row.label;
            if (view::icon_btn(*ui_, ed_, {cx - 8, y + 4, cx + 8, y + 20}, "x", fmt::format("Remove {}", name),
                               ed_.text_muted, 11, removable)
                    .clicked &&
                removable) {
                edit(ch::RemoveRow{r});
            }
            y += TABLE_ROW;
        }
    }

    // The table at (x, y) in a card `w` wide, scrolling sideways when wider, with its buttons below; the y after.
    [[gnu::noinline]] float draw(float x, float y, float w) {
        const TableSizes sz = table_sizes(w, ch::shown_columns(chart_));
        // One line more than the data has, for the header: three rows give 4 * 28 + 4 = 116.
        const float height = static_cast<float>(chart_.rows.size() + 1) * TABLE_ROW + 4;
        const bool wide = sz.table > w;
        const ui::Ui* page = ui_;
        const auto scroll = ui::begin_hscroll(*page, fmt::format("ed-chart-table-{}", id_),
                                              {x, y, x + w, y + height + (wide ? 12 : 0)});
        // The rows are drawn through the scroll area's Ui so that they move with it. The pointer
        // has to go back to the page before the buttons below, which stay put, and before `scroll`
        // goes out of scope.
        ui_ = &scroll.ui;
        rows(scroll.left, scroll.top, sz);
        ui::end_hscroll(sz.table, height);
        ui_ = page;
        y += height + (wide ? 12 : 0) + 6;
        if (view::btn(*ui_, ed_, {x, y, x + 96, y + 28}, "Add row", "plus", "ed-chart-add-row").clicked) {
            edit(ch::AddRow{fmt::format("Item {}", chart_.rows.size() + 1)});
        }
        // The type is tested first, so for the other chart types the button is not even drawn.
        if (chart_.chart_type == "race" &&
            view::btn(*ui_, ed_, {x + 104, y, x + 214, y + 28}, "Add column", "plus", "ed-chart-add-col").clicked) {
            edit(ch::AddColumn{ch::next_column_name(chart_.columns)});
        }
        return y + CHART_ROW;
    }

  private:
    void edit(const ch::TableEdit& e) {
        // The patch is worked out from the chart as it was when the frame began, so a second edit
        // in the same frame replaces the first and does not build on it.
        asked_.patch = ch::table_patch(chart_, e);
        // Box keys carry row and column numbers. After row 0 is removed, text kept under "label-1"
        // would turn up beside a different row, so all of it is dropped.
        draft_.boxes.clear();
    }
    const ui::Ui* ui_;  // the page's, or the table's sideways scroll area while its rows are drawn
    const tokens::Ed& ed_;
    stickers::ChartDraft& draft_;
    std::string_view id_;
    const ChartGraphic& chart_;
    ChartAsked& asked_;
};

// The colour themes as swatches of their first four colours; a click asks for that theme.
void theme_swatches(const ui::Ui& ui, const tokens::Ed& ed, const ChartGraphic& chart, ChartAsked& asked, float x,
                    float y, float w) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 5> THEMES = {
        {{"kavro", "Kavro"}, {"ocean", "Ocean"}, {"sunset", "Sunset"}, {"forest", "Forest"}, {"mono", "Mono"}}};
    // Five swatches with four gaps of 8: a width of 300 gives 53.6 each, and from 352 up they stay
    // at 64 and leave room on the right.
    const float sw = std::min((w - 32) / 5, 64.0f);
    for (std::size_t i = 0; i < THEMES.size(); ++i) {
        const auto& [theme, word] = THEMES[i];
        const float sx = x + static_cast<float>(i) * (sw + 8);
        const ui::Rect r{sx, y, sx + sw, y + 26};
        const auto hit = widgets::hit(ui, r, ui.id_of("ed-chart-theme", theme), fmt::format("Colour theme: {}", word),
                                      widgets::Sense::Click);
        ui::fill_rect(ui, r, hit.hovered ? ed.control_hover : ed.field, 6);
        const auto& colours = kavro_text::charts::themes::theme_colours(theme);
        const float bar = (sw - 14) / 4;
        // Reads four colours without looking at the count, so each theme listed above needs at
        // least that many. One that does not parse is drawn as mid grey.
        for (std::size_t k = 0; k < 4; ++k) {
            const auto rgb = text::colour::parse_hex(colours[k]).value_or(text::colour::Rgb{0x80, 0x80, 0x80});
            const float bx = r.min_x + 7 + bar * static_cast<float>(k);
            ui::fill_rect(ui, {bx, r.min_y + 7, bx + bar, r.max_y - 7}, ui::Color{rgb[0], rgb[1], rgb[2], 255}, 0);
        }
        if (chart.theme == theme) ui::stroke_rect(ui, r, ed.accent, 6, 1.5f);
        if (hit.clicked && chart.theme != theme) asked.patch = ch::Patch{{"theme", theme}};
    }
}

// The chart's looks: title, colour theme, data labels, background, font and how it comes in. Sets the patch of
// the control used; a font hovered in the list is previewed in the player.
[[gnu::noinline]] float looks_rows(const ui::Ui& ui, const tokens::Ed& ed, Session& state, TextUi& text_ui,
                                   stickers::ChartDraft& draft, std::uint32_t shift_step, std::string_view id,
                                   const ChartGraphic& chart, ChartAsked& asked, float x, float y, float w) {
    const float top = y;
    const inspector::Colours c = kit_colours(ed);
    view::text(ui, widgets::LEFT_CENTER, "Colour theme", 590, ed.text_strong, x, y + 17, 12);
    y += CHART_ROW;
    theme_swatches(ui, ed, chart, asked, x, y, w);
    y += CHART_ROW;
    if (inspector::switch_busy(ui, c, {x, y, x + w, y + CHART_ROW}, "Data labels", chart.labels, std::nullopt, false)) {
        // The switch reports a press and not a new value, so the patch is the opposite of what the
        // chart holds now.
        asked.patch = ch::Patch{{"labels", !chart.labels}};
    }
    y += CHART_ROW;
    static constexpr std::array<SegOption, 3> BACKGROUNDS = {{{"none", "None"}, {"dark", "Dark"}, {"light", "Light"}}};
    view::text(ui, widgets::LEFT_CENTER, "Background", 400, ed.text_muted, x, y + 17, 12);
    if (const auto b =
            seg(ui, ed, {x + 96, y + 4, x + w, y + 30}, "ed-chart-seg", "Background", BACKGROUNDS, chart.background)) {
        asked.patch = ch::Patch{{"background", *b}};
    }
    y += CHART_ROW;
    // A chart without a font of its own shows this name in the picker; nothing is written to the
    // chart until a font is chosen.
    const std::string font = chart.font.value_or("Montserrat");
    view::text(ui, widgets::LEFT_CENTER, "Font", 400, ed.text_muted, x, y + 17, 12);
    FontPick pick;
    // font_picker's return value is the extra height below the row, added to the row's own. The
    // rectangle passed in still uses the old y, because the right side is worked out before y
    // changes.
    y += CHART_ROW + font_picker(ui, ed, state, text_ui, fmt::format("chart-font-{}", id), font, draft.fonts_open,
                                 {x + 96, y + 3, x + w, y + 31}, x, w, pick);
    std::optional<ch::Patch> hovered;
    if (pick.hovered) hovered = ch::Patch{{"font", *pick.hovered}};
    if (pick.chosen) asked.patch = ch::Patch{{"font", *pick.chosen}};
    // The player shows the hovered family until the pointer leaves the list.
    ch::preview_chart(state, id, hovered);
    static constexpr std::array<SegOption, 3> ANIMS = {{{"grow", "Grow"}, {"fade", "Fade"}, {"none", "None"}}};
    if (const auto a = seg(ui, ed, {x, y + 4, x + w, y + 30}, "ed-chart-seg", "Animation", ANIMS, chart.anim)) {
        asked.patch = ch::Patch{{"anim", *a}};
    }
    y += CHART_ROW;
    // Without an animation a duration has no use, so the slider and its row are left out and the
    // card gets shorter.
    if (chart.anim != "none") {
        const auto spec = slider_spec(shift_step, "Duration", " s", 1, 0.2, 5, 0.1);
        if (const auto v = inspector::slider_with(ui, c, spec, x, y, w, chart.anim_length)) {
            // Rounded to tenths to match the slider's step: 1.2345 becomes 12.345, then 12, then
            // 1.2.
            asked.patch = ch::Patch{{"animLength", std::round(*v * 10) / 10}};
            asked.merge = "chart-anim-length";
        }
        y += CHART_ROW;
    }
    return y - top;
}

// The chart types as chips; a click on another asks for it.
void chart_type_chips(const ui::Ui& inner, const tokens::Ed& ed, const ChartGraphic& chart, ChartAsked& asked, float x,
                      float y, float w) {
    static constexpr std::array<SegOption, 4> TYPES = {
        {{"bar", "Bar chart"}, {"race", "Bar race"}, {"pie", "Pie chart"}, {"donut", "Donut chart"}}};
    // Must list the same types in the same order as TYPES: the key and spoken name come from
    // there, the drawn word from here, both by the same index.
    static constexpr std::array<SegOption, 4> SHORT = {
        {{"bar", "Bar"}, {"race", "Race"}, {"pie", "Pie"}, {"donut", "Donut"}}};
    const float cell = w / 4;
    for (std::size_t i = 0; i < TYPES.size(); ++i) {
        const auto type = TYPES[i].first;
        // Each chip gives up 2 at its right as the gap: a width of 280 makes cells of 70 and chips
        // of 68.
        const ui::Rect r{x + cell * static_cast<float>(i), y + 4, x + cell * static_cast<float>(i + 1) - 2, y + 30};
        const bool on = chart.chart_type == type;
        const auto hit =
            widgets::hit(inner, r, inner.id_of("ed-chart-type", type), TYPES[i].second, widgets::Sense::Click);
        ui::fill_rect(inner, r, on ? ed.accent_soft : hit.hovered ? ed.control_hover : ed.field, 6);
        view::text(inner, widgets::CENTER, SHORT[i].second, 510, on ? ed.accent_text : ed.text, r.center_x(),
                   r.center_y(), 12);
        if (hit.clicked && !on) asked.patch = ch::Patch{{"type", type}};
    }
}

// The open paste box: a table copied from a spreadsheet or a CSV file replaces the data. Whether "Use this data" was
// clicked.
bool paste_box(const ui::Ui& inner, const tokens::Ed& ed, stickers::ChartDraft& draft, float x, float y, float w) {
    const ui::Rect area{x, y, x + w, y + 96};
    ui::fill_rect(inner, area, ed.field, 6);
    (void)widgets::text_area(inner, {area.min_x + 6, area.min_y + 6, area.max_x - 6, area.max_y - 6},
                             inner.id_of("ed-chart-paste-text"), draft.paste_text, fonts::sf(400, 12), ed.text,
                             ed.text_muted, "Paste data",
                             "Paste rows from a spreadsheet or a CSV \u2014 a first row of names is the header.");
    // The button ends 132 below y; chart_section moves on by 140 for the open box, which leaves 8
    // free.
    return view::btn(inner, ed, {x, y + 104, x + 120, y + 132}, "Use this data", std::nullopt, "ed-chart-paste-use")
        .clicked;
}

// The chart's own card; the height used.
[[gnu::noinline]] float chart_section(const ui::Ui& ui, const tokens::Ed& ed, Session& state, TextUi& text_ui,
                                      stickers::ChartDraft& draft, std::uint32_t shift_step, std::string_view id,
                                      float x, float y, float w) {
    const auto chart = ch::chart_of_layer(state, id);
    // A layer that is gone or is no chart takes no height and leaves the draft untouched.
    if (!chart) return 0;
    // The paste box stays as it is when another chart is picked.
    if (draft.id != id) draft = stickers::ChartDraft{std::string(id), {}, false, draft.paste_open, draft.paste_text};
    const ui::Ui inner = ui.child(fmt::format("ed-chart-panel-{}", id));
    const float top = y;
    ChartAsked asked;

    chart_type_chips(inner, ed, *chart, asked, x, y, w);
    y += CHART_ROW + 2;
    ChartTable table(inner, ed, draft, id, *chart, asked);
    view::text(inner, widgets::LEFT_CENTER, "Title", 400, ed.text_muted, x, y + 17, 12);
    if (const auto t = table.box({x + 96, y + 4, x + w, y + 30}, "title", chart->title.value_or(""), "Title")) {
        asked.patch = ch::Patch{{"title", *t}};
    }
    y += CHART_ROW + 6;
    view::text(inner, widgets::LEFT_CENTER, "Data", 590, ed.text_strong, x, y + 14, 12);
    const ui::Rect paste_r{x + w - 96, y, x + w, y + 28};
    if (view::btn(inner, ed, paste_r, "Paste data", "clipboard", "ed-chart-paste").clicked) {
        draft.paste_open = !draft.paste_open;
    }
    if (draft.paste_open) ui::stroke_rect(inner, paste_r, ed.accent, 6, 1);
    y += CHART_ROW;
    bool use = false;
    // Tested after the click above, so the box opens or closes in the same frame.
    if (draft.paste_open) {
        use = paste_box(inner, ed, draft, x, y, w);
        y += 140;
    }
    // draw returns the y below the table, while looks_rows returns a height; hence the assignment
    // here and the addition two lines on.
    y = table.draw(x, y, w);
    y += 6;
    y += looks_rows(inner, ed, state, text_ui, draft, shift_step, id, *chart, asked, x, y, w);

    // Pasted data goes before any patch: the press on "Use this data" can also take the focus from
    // a cell, whose patch was made from the old table. If the paste is refused, neither is
    // applied, and the box stays open with its text.
    if (use && ch::paste_table(state, id, draft.paste_text)) {
        draft.paste_open = false;
        draft.paste_text.clear();
        draft.boxes.clear();
    } else if (asked.patch && !use) {
        (void)ch::change_chart(state, id, *asked.patch, asked.merge);
    }
    if (asked.say) state.say(*asked.say);
    return y - top;
}

}  // namespace

// Splits the width into a label column, value cells and 30 for the remove button. At width 300,
// one column gives a label of 102, a cell of 168 and a table of 300. Five columns push the label
// down to 84 and the cells to 64, so the table is 434 and draw lets it scroll.
TableSizes table_sizes(float width, std::size_t columns) {
    const float n = static_cast<float>(std::max<std::size_t>(columns, 1));
    TableSizes out;
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
    // not allow: at width 200, 0.34 of it is just 68.
    out.label = std::clamp(width - 30 - 64 * n, 84.0f, std::max(0.34f * width, 84.0f));
    out.cell = std::max((width - out.label - 30) / n, 64.0f);
    out.table = out.label + out.cell * static_cast<float>(columns) + 30;
    return out;
}

void chart_panel(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& rect, Session& state,
                 const MotionParts& motion, std::size_t& layer_tab, TextUi& text_ui, stickers::ChartDraft& draft,
                 std::string_view id, std::uint64_t number) {
    const std::array<std::string_view, 2> tabs = {"Chart", "Motion"};
    // layer_tab is shared with the panels of other layers, so it may hold a higher number; that
    // opens Motion here. The stored value changes only on a click, and the new page is drawn from
    // the next frame.
    const std::size_t tab = std::min<std::size_t>(layer_tab, 1);
    if (const auto picked = inspector::tabs(ui, kit_colours(ed), rect, tabs, tab)) layer_tab = *picked;
    const ui::Rect area{rect.min_x, rect.min_y + 40, rect.max_x, rect.max_y};
    // The key holds both the layer and the tab, so each page of each chart has a scroll area of
    // its own.
    const auto scroll = ui::begin_scroll(ui, fmt::format("ed-chart-page-{}-{}", id, tab), area);
    const float x = scroll.left + 14, w = area.width() - 36;
    float y = scroll.top + 8;
    if (tab == 0) {
        y += inspector::cards::wrap(
            scroll.ui, kit_colours(ed), x, y, w, [&](const ui::Ui& in, float cx, float cy, float cw) {
                return chart_section(in, ed, state, text_ui, draft, motion.shift_step, id, cx, cy, cw);
            });
        y += layer_sections(scroll.ui, ed, state, motion.shift_step, id, number, x, y, w);
    } else {
        // looks_rows does not run on this tab, so a font preview left from the last frame of the
        // Chart tab is taken back here.
        ch::preview_chart(state, id, std::nullopt);
        y += motion_card(scroll.ui, ed, state, motion, Layer{std::string(id)}, x, y, w);
    }
    ui::end_scroll(y - scroll.top + 24);
}

}  // namespace kavro_editor::editor::details
