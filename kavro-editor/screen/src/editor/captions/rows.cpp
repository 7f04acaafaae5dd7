// The rows list of the shown caption track: one row per caption page, drawn only while in view, and the picked
// row's edits (words, times, split, merge, delete, colour), each one undo step through the session.
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "kavro_editor/editor/captions/heard.h"
#include "kavro_editor/editor/captions/panel.h"
#include "kavro_editor/editor/captions/tab.h"
#include "kavro_editor/editor/details/kit.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/inspector/fields.h"
#include "kavro_editor/widgets.h"

namespace kavro_editor::editor::captions::tab {
namespace {

using view::btn;
using view::text;

constexpr float LIST_PAD = 10;
constexpr float ROW_HEIGHT = 36;

// The caption colours a row can take, and the template's own (none).
constexpr std::array<std::string_view, 5> SWATCHES = {"#ffffff", "#ffd400", "#ff5a5f", "#3ddc97", "#4da3ff"};

std::string clock_of(double t) {
    const auto tenths = static_cast<long long>(std::floor(std::max(t, 0.0) * 10 + 0.5));
    return fmt::format("{}:{:02}.{}", tenths / 600, (tenths / 10) % 60, tenths % 10);
}

ui::Color colour_of(std::string_view hex) {
    const auto byte = [&](std::size_t at) {
        return static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(at, 2)), nullptr, 16));
    };
    return ui::Color{byte(1), byte(3), byte(5), 255};
}

void pick_row(Session& state, std::size_t row, double start) {
    Pick pick;
    pick.caption_row = row;
    state.editing.pick = std::move(pick);
    state.seek(start);
}

// The bar's action buttons, wrapped onto more lines when the bar is narrow; the y below them.
float row_actions(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& bar, Session& state, CaptionsUi& cui,
                  std::size_t row, const CaptionPage& page, float x, float y) {
    float bx = x;
    const std::array<std::pair<std::string_view, std::string_view>, 4> actions = {{
        {"Edit words", "ed-cap-row-edit"},
        {"Split caption", "ed-cap-row-split"},
        {"Merge with next", "ed-cap-row-merge"},
        {"Delete caption", "ed-cap-row-delete"},
    }};
    for (const auto& [label, id] : actions) {
        const float w = widgets::text_width(ui, label, fonts::FontId{11.5F, "sf510"}) + 20;
        if (bx + w > bar.max_x - 8 && bx > x) {
            bx = x;
            y += 28;
        }
        if (btn(ui, ed, {bx, y, bx + w, y + 24}, label, std::nullopt, id).clicked) {
            if (id == "ed-cap-row-edit") {
                cui.editing = {row, page.text};
            } else if (id == "ed-cap-row-split") {
                (void)split_row(state, cui.track, row);
            } else if (id == "ed-cap-row-merge") {
                (void)merge_row(state, cui.track, row);
            } else if (delete_rows(state, cui.track, {row})) {
                state.editing.pick.caption_row.reset();
            }
        }
        bx += w + 6;
    }
    return y + 30;
}

// The row's colour swatches and the style's own colour.
void row_colours(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& bar, Session& state, CaptionsUi& cui,
                 std::size_t row, const std::optional<std::string>& now, float x, float y) {
    text(ui, widgets::LEFT_CENTER, "Colour", 400, ed.text_muted, x, y + 10, 11.5F);
    float sx = x + 52;
    for (const std::string_view hex : SWATCHES) {
        const ui::Rect sw{sx, y, sx + 20, y + 20};
        const auto r = widgets::hit(ui, sw, ui.id_of("ed-cap-row-colour", hex), hex, widgets::Sense::Click);
        ui::fill_rect(ui, sw, colour_of(hex), 10);
        if (now == hex) {
            ui::stroke_rect(ui, sw, ed.accent, 10, 2);
        }
        if (r.clicked) {
            (void)recolour_row(state, cui.track, row, std::string(hex));
        }
        sx += 26;
    }
    if (btn(ui, ed, {sx + 4, y - 2, std::min(sx + 84, bar.max_x - 8), y + 22}, "Style's", std::nullopt,
            "ed-cap-row-colour-none")
            .clicked) {
        (void)recolour_row(state, cui.track, row, std::nullopt);
    }
}

// The picked row's edits, in the bar under the list.
void edit_bar(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& bar, Session& state, CaptionsUi& cui,
              std::size_t row) {
    const TrackView& view = rows_of(state, cui);
    const CaptionPage& page = view.rows[row];
    ui::fill_rect(ui, bar, ed.field, 8);
    const float x = bar.min_x + 8;
    float y = row_actions(ui, ed, bar, state, cui, row, page, x, bar.min_y + 6);
    // The row's times.
    const inspector::Colours c = editor::details::kit_colours(ed);
    const double start = view.words.words[page.first].start;
    const double end = view.words.words[page.last - 1].end;
    const float half = (bar.width() - 24) / 2;
    if (auto s = inspector::number(ui, c, {x, y, x + half, y + 22}, "Start", "s", start, 0.01F)) {
        (void)retime_row(state, cui.track, row, *s, end);
    }
    if (auto e = inspector::number(ui, c, {x + half + 8, y, x + 2 * half + 8, y + 22}, "End", "s", end, 0.01F)) {
        (void)retime_row(state, cui.track, row, start, *e);
    }
    y += 28;
    const auto& look = view.words.looks[page.first];
    row_colours(ui, ed, bar, state, cui, row, look ? look->color : std::nullopt, x, y);
}

// One row: its times and words, or the words being typed.
void row_view(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& r, Session& state, CaptionsUi& cui, std::size_t k,
              const CaptionPage& page, double start, double end) {
    const bool picked = state.editing.pick.caption_row == k;
    if (cui.editing && cui.editing->first == k) {
        ui::fill_rect(ui, r, ed.field, 6);
        ui::stroke_rect(ui, r, ed.accent, 6, 1);
        const auto edit =
            widgets::text_edit(ui, {r.min_x + 8, r.min_y, r.max_x - 8, r.max_y}, ui.id_of("ed-cap-row-words"),
                               cui.editing->second, fonts::FontId{12, "sf400"}, ed.text, "Caption words", true);
        if (edit.lost_focus) {
            const auto [row, words] = std::move(*cui.editing);
            cui.editing.reset();
            if (!edit.escaped && words != page.text) {
                (void)edit_row_text(state, cui.track, row, words);
            }
        }
        return;
    }
    const auto hit = widgets::hit(ui, r, ui.id_of("ed-cap-row", k), page.text, widgets::Sense::Click);
    ui::fill_rect(ui, r, picked ? ed.accent_soft : (hit.hovered ? ed.control_hover : ed.card), 6);
    text(ui, widgets::LEFT_CENTER, fmt::format("{} \u2013 {}", clock_of(start), clock_of(end)), 400, ed.text_muted,
         r.min_x + 8, r.min_y + 10, 10.5F);
    text(ui, widgets::LEFT_CENTER, view::short_text(page.text, 60), 400, picked ? ed.accent_text : ed.text, r.min_x + 8,
         r.min_y + 25, 12);
    if (hit.double_clicked) {
        cui.editing = {k, page.text};
    } else if (hit.clicked) {
        pick_row(state, k, start);
    }
}

}  // namespace

void rows_list(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& area, Session& state, CaptionsUi& cui) {
    const TrackView& view = rows_of(state, cui);
    const float x = area.min_x + LIST_PAD;
    if (view.rows.empty()) {
        text(ui, widgets::CENTER, "No captions yet.", 400, ed.text_muted, area.center_x(), area.min_y + 30, 12);
        return;
    }
    auto& pick = state.editing.pick.caption_row;
    if (pick && *pick >= view.rows.size()) {
        pick.reset();
    }
    const std::size_t count = view.rows.size();
    ui::Rect body{area.min_x, area.min_y + ROWS_HEAD, area.max_x, area.max_y};
    if (pick) {
        body.max_y -= EDIT_BAR + EDIT_GAP;
    }
    // The forms above may take the whole panel: the list then waits for room rather than run over what is below.
    if (body.height() >= ROW_HEIGHT) {
        text(ui, widgets::LEFT_CENTER, count == 1 ? std::string("1 caption") : fmt::format("{} captions", count), 510,
             ed.text, x, area.min_y + 10, 12);
        const auto scroll = ui::begin_scroll(ui, "ed-cap-rows", body);
        // Only the rows in view are drawn, found by their place: the list costs what shows, not its length.
        const float offset = scroll.visible.min_y - scroll.top;
        const auto first = static_cast<std::size_t>(std::max(0.0F, std::floor(offset / ROW_STEP)));
        const auto shown = static_cast<std::size_t>(std::ceil(scroll.visible.height() / ROW_STEP)) + 1;
        for (std::size_t k = first; k < std::min(count, first + shown); ++k) {
            const CaptionPage& page = view.rows[k];
            const float top = scroll.top + static_cast<float>(k) * ROW_STEP;
            // The page's own times, as it is laid out: it stays up past its last word by the template's hold
            // (or until the next page when the silence is short), and the list says so.
            row_view(scroll.ui, ed, {x, top, area.max_x - LIST_PAD, top + ROW_HEIGHT}, state, cui, k, page, page.start,
                     page.end);
        }
        ui::end_scroll(static_cast<float>(count) * ROW_STEP);
    }
    // The auto page's question keeps its Cancel and Listen buttons in sight: the bar waits for the answer when there
    // is no room for it under them.
    const bool asking = cui.page == AUTO && std::holds_alternative<heard::Asking>(cui.heard.state);
    if (pick && *pick < rows_of(state, cui).rows.size() && (!asking || area.height() >= EDIT_BAR)) {
        edit_bar(ui, ed, {x, area.max_y - EDIT_BAR, area.max_x - LIST_PAD, area.max_y - 4}, state, cui, *pick);
    }
}

}  // namespace kavro_editor::editor::captions::tab
