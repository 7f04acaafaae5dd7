// The editor's popup menu: a floating panel of items, separators, headers, grids of choice cells and chip rows,
// hung from the control that opened it.
#include <algorithm>
#include <array>
#include <string_view>

#include "kavro_core/frames.h"
#include "kavro_editor/editor/player_row.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/icons.h"
#include "kavro_editor/menu_panel.h"
#include "kavro_editor/widgets.h"

namespace kavro_editor::editor::player_row {
namespace {

// Measures, places, draws and hit-tests one popup menu per call, keeping no state of its own
// between calls. The Entry factories build the rows, menu_rect() adds up their heights and fits
// the panel to the screen, and menu() walks the same rows downwards, handing them to a drawing
// helper by kind. The helpers share one Choice, which a click fills with the row and the cell or
// chip index. entry_height() serves both the measuring and the walk, so the panel and its rows
// agree. When nothing was chosen, menu() works out whether the menu should close.
constexpr float ITEM_H = 32;
constexpr float SEPARATOR_H = 9;
constexpr float HEADER_H = 22;
// The pitch of grid lines, not the height of a cell: draw_grid() makes cells 32 high, which leaves
// 4 between lines, the same gap it puts between columns.
constexpr float GRID_LINE_H = 36;
constexpr float PAD = 6;
constexpr float MARGIN = 4;

// Grid labels that name a frame shape get its outline before the text.
constexpr std::array<std::string_view, 10> RATIO_LABELS = {"16:9", "9:16", "1:1",    "4:5",    "4:3",
                                                           "3:4",  "2:1",  "2.35:1", "1.85:1", "5.8-inch"};

// The whole text must match, so a label that merely contains "16:9" counts as plain text.
// cell_label() passes a match on to kavro_core::frames::ratio(), so a name added to the list has
// to be one that function knows.
bool is_ratio(std::string_view label) {
    return std::find(RATIO_LABELS.begin(), RATIO_LABELS.end(), label) != RATIO_LABELS.end();
}

// Rounds up, so a part-filled last line counts as a full one: 10 cells in 4 columns give 13 / 4 =
// 3 lines. A column count of 0 is read as 1 to avoid dividing by zero, and a grid without cells
// has no lines and so no height.
std::size_t grid_lines(const Entry& e) {
    const std::size_t columns = std::max<std::size_t>(e.columns, 1);
    return (e.cells.size() + columns - 1) / columns;
}

// Entries are stacked without gaps, with PAD above the first and below the last: two items make 12
// + 64 = 76.
float menu_height(std::span<const Entry> entries) {
    float h = 2 * PAD;
    for (const auto& e : entries) h += entry_height(e);
    return h;
}

// A disabled row is still hit-tested, but for hover alone; it gets no highlight and can't fill the
// choice. The text starts at x0 + 32 with or without a tick, so labels in a menu line up.
void draw_item(const ui::Ui& ui, const tokens::Ed& ed, std::string_view id, std::size_t row, const Entry& e, float x0,
               float x1, float top, Choice& out) {
    const ui::Rect box{x0, top, x1, top + ITEM_H};
    const auto r =
        widgets::hit(ui, box, ui.id_of(id, row), e.text, e.enabled ? widgets::Sense::Click : widgets::Sense::Hover);
    if (e.enabled && r.hovered) ui::fill_rect(ui, box, ed.control, 8);
    const ui::Color colour = e.enabled ? ed.text : ed.text_disabled;
    const float m = box.center_y();
    if (e.ticked) icons::paint(ui, ui::Rect{x0 + 10, m - 7, x0 + 24, m + 7}, "check", colour, 14);
    view::text(ui, widgets::LEFT_CENTER, e.text, 400, colour, x0 + 32, m, 12);
    if (!e.shortcut.empty()) view::text(ui, widgets::RIGHT_CENTER, e.shortcut, 400, ed.text_muted, x1 - 10, m, 12);
    if (e.enabled && r.clicked) out = Choice{true, row, 0, false};
}

// A cell's label, with the shape's outline before it when the label names a frame shape.
void cell_label(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& cell, const Entry::Cell& c) {
    const std::uint16_t weight = c.selected ? 510 : 400;
    if (!is_ratio(c.label)) {
        view::text(ui, widgets::CENTER, c.label, weight, ed.text, cell.center_x(), cell.center_y(), 12);
        return;
    }
    // Outline and text are centred as one group: 12 for the outline's box, 6 for the gap, then the
    // text. A text 30 wide makes a group of 48, which starts 24 left of the cell's centre.
    const float tw = widgets::text_width(ui, c.label, fonts::sf(weight, 12));
    const float left = cell.center_x() - (18 + tw) / 2;
    const auto ratio = kavro_core::frames::ratio(c.label);
    // The longer side becomes 12 and the other follows the shape: 16:9 is drawn 12 by 6.75, and
    // 9:16 is drawn 6.75 by 12.
    const double longer = std::max(ratio.width, ratio.height);
    const auto iw = static_cast<float>(12 * ratio.width / longer);
    const auto ih = static_cast<float>(12 * ratio.height / longer);
    const float cx = left + 6;
    const float cy = cell.center_y();
    ui::stroke_rect(ui, ui::Rect{cx - iw / 2, cy - ih / 2, cx + iw / 2, cy + ih / 2}, ed.text, 2, 1.5f);
    view::text(ui, widgets::LEFT_CENTER, c.label, weight, ed.text, left + 18, cy, 12);
}

void draw_grid(const ui::Ui& ui, const tokens::Ed& ed, std::string_view id, std::size_t row, const Entry& e, float x0,
               float x1, float top, Choice& out) {
    const std::size_t columns = std::max<std::size_t>(e.columns, 1);
    // The gaps of 4 come off before the width is shared out: 200 across 3 columns gives (200 - 8)
    // / 3 = 64 a cell. Cells fill line by line, so index 4 lands in the second column of the
    // second line.
    const float w = (x1 - x0 - 4 * static_cast<float>(columns - 1)) / static_cast<float>(columns);
    for (std::size_t i = 0; i < e.cells.size(); ++i) {
        const float x = x0 + static_cast<float>(i % columns) * (w + 4);
        const float y = top + static_cast<float>(i / columns) * GRID_LINE_H;
        const ui::Rect cell{x, y, x + w, y + 32};
        const auto r = widgets::hit(ui, cell, ui.id_of(id, row, i), e.cells[i].label, widgets::Sense::Click);
        if (e.cells[i].selected || r.hovered) ui::fill_rect(ui, cell, ed.control, 8);
        cell_label(ui, ed, cell, e.cells[i]);
        if (r.clicked) out = Choice{true, row, i, false};
    }
}

void draw_chips(const ui::Ui& ui, const tokens::Ed& ed, std::string_view id, std::size_t row, const Entry& e, float x0,
                float x1, float top, Choice& out) {
    view::text(ui, widgets::LEFT_CENTER, e.text, 400, ed.text_muted, x0 + 10, top + 16, 12);
    widgets::readable(ui, ui::Rect{x0, top, x0 + 80, top + ITEM_H}, e.text);
    // Laid from the right edge leftwards, the last chip first; the middle one is wider for its reading.
    float right = x1;
    // The index is unsigned, so it is tested before it is lowered; an empty list skips the loop.
    // With three chips and x1 at 300 they span 268 to 300, 208 to 264 and 172 to 204, while k
    // still counts from the left for the choice.
    for (std::size_t k = e.chips.size(); k-- > 0;) {
        const float w = k == 1 ? 56.0f : 32.0f;
        const ui::Rect chip{right - w, top, right, top + ITEM_H};
        right -= w + 4;
        const auto r = widgets::hit(ui, chip, ui.id_of(id, row, k), e.chips[k].accessible, widgets::Sense::Click);
        if (r.hovered) {
            ui::fill_rect(ui, chip, ed.control, 8);
            ui::tooltip(ui, e.chips[k].accessible);
        }
        view::text(ui, widgets::CENTER, e.chips[k].text, 400, ed.text, chip.center_x(), chip.center_y(), 12);
        if (r.clicked) out = Choice{true, row, k, false};
    }
}

}  // namespace

// The kind is not set here, so this relies on Entry's default being an item.
Entry Entry::item(std::string label, std::string shortcut, bool ticked, bool enabled) {
    Entry e;
    e.text = std::move(label);
    e.shortcut = std::move(shortcut);
    e.ticked = ticked;
    e.enabled = enabled;
    return e;
}

Entry Entry::separator() {
    Entry e;
    e.kind = Kind::Separator;
    return e;
}

Entry Entry::header(std::string title) {
    Entry e;
    e.kind = Kind::Header;
    e.text = std::move(title);
    return e;
}

Entry Entry::grid(std::vector<Cell> cells, std::size_t columns) {
    Entry e;
    e.kind = Kind::Grid;
    e.cells = std::move(cells);
    e.columns = columns;
    return e;
}

Entry Entry::chip_row(std::string label, std::vector<Chip> chips) {
    Entry e;
    e.kind = Kind::Chips;
    e.text = std::move(label);
    e.chips = std::move(chips);
    return e;
}

// menu() moves down by this height after drawing a row, so a change to what a helper draws has to
// be matched here, or rows overlap and the panel no longer fits them.
float entry_height(const Entry& entry) {
    switch (entry.kind) {
        case Entry::Kind::Separator:
            return SEPARATOR_H;
        case Entry::Kind::Header:
            return HEADER_H;
        case Entry::Kind::Grid:
            return GRID_LINE_H * static_cast<float>(grid_lines(entry));
        case Entry::Kind::Item:
        case Entry::Kind::Chips:
            break;
    }
    return ITEM_H;
}

// Hangs the panel 6 away from the anchor, then shifts it to stay MARGIN inside the screen. Opening
// upwards from an anchor whose top is 500, a panel 76 high starts at 418. A shifted panel may
// cover its anchor.
ui::Rect menu_rect(const ui::Rect& screen, const ui::Rect& anchor, bool upwards, bool align_left,
                   std::span<const Entry> entries) {
    const float h = menu_height(entries);
    float top = upwards ? anchor.min_y - 6 - h : anchor.max_y + 6;
    float left = align_left ? anchor.min_x : anchor.max_x - MENU_WIDTH;
    if (top < screen.min_y + MARGIN) top = screen.min_y + MARGIN;
    if (top + h > screen.max_y - MARGIN) top = screen.max_y - MARGIN - h;
    // The left edge is checked last, so it wins when the screen is too narrow for both margins.
    if (left + MENU_WIDTH > screen.max_x - MARGIN) left = screen.max_x - MARGIN - MENU_WIDTH;
    if (left < screen.min_x + MARGIN) left = screen.min_x + MARGIN;
    return ui::Rect::xywh(left, top, MENU_WIDTH, h);
}

Choice menu(const ui::Ui& ui, const tokens::Ed& ed, std::string_view id, const ui::Rect& anchor, bool upwards,
            bool align_left, std::span<const Entry> entries) {
    const ui::Rect P = menu_rect(ui::content_rect(), anchor, upwards, align_left, entries);
    Choice out;
    // Everything below is drawn and hit-tested through this layer rather than the caller's ui, and
    // end_floating() has to be reached to match it.
    const ui::Ui layer = ui::begin_floating(ui.gui(), id, P);
    ui::fill_rect(layer, P, ed.card, 12);
    ui::stroke_rect(layer, P, ed.line, 12, 1);
    const float x0 = P.min_x + PAD;
    const float x1 = P.max_x - PAD;
    float top = P.min_y + PAD;
    for (std::size_t row = 0; row < entries.size(); ++row) {
        const Entry& e = entries[row];
        switch (e.kind) {
            case Entry::Kind::Item:
                draw_item(layer, ed, id, row, e, x0, x1, top, out);
                break;
            case Entry::Kind::Separator:
                ui::line(layer, x0, top + 4.5f, x1, top + 4.5f, ed.line, 1);
                break;
            case Entry::Kind::Header:
                view::text(layer, widgets::LEFT_CENTER, e.text, 400, ed.text_muted, x0 + 10, top + 12, 11);
                widgets::readable(layer, ui::Rect{x0, top, x1, top + HEADER_H}, e.text);
                break;
            case Entry::Kind::Grid:
                draw_grid(layer, ed, id, row, e, x0, x1, top, out);
                break;
            case Entry::Kind::Chips:
                draw_chips(layer, ed, id, row, e, x0, x1, top, out);
                break;
        }
        top += entry_height(e);
    }
    ui::end_floating();
    // A click on an entry skips the closing test, so a caller has to look at chosen as well as
    // close.
    if (!out.chosen) {
        // A press on the anchor is the opening button's own: it toggles the menu itself.
        const auto at = ui::pointer();
        const bool outside = at && !P.contains(at->first, at->second) && !anchor.contains(at->first, at->second);
        // Escape is asked for second, so a press outside closes the menu without taking the key.
        out.close = (ui::pointer_pressed() && outside) || menu_panel::take_escape(ui.gui());
    }
    return out;
}

}  // namespace kavro_editor::editor::player_row
