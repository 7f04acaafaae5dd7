// Drawing the open context menu: a floating panel of rows with at most one submenu beside it, rebuilt from its
// target every frame; a choice closes it and runs the row, Escape or a press outside closes it.
#include <imgui.h>

#include <algorithm>

#include "kavro_editor/editor/menus.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/icons.h"
#include "kavro_editor/widgets.h"

namespace kavro_editor::editor::menus {
namespace {

using ui::Rect;

float entry_height(const Entry& e) { return e.is_separator() ? SEPARATOR_HEIGHT : ROW_HEIGHT; }

// Adds up the same heights by which panel() moves down its rows, plus the pad above and below. The
// two must stay in step, or the card would end short of its last row or run past it. An empty list
// gives just the two pads.
float panel_height(const std::vector<Entry>& entries) {
    float h = 2 * PANEL_PAD;
    for (const Entry& e : entries) {
        h += entry_height(e);
    }
    return h;
}

// What one panel saw this frame. A disabled row can be reported as hovered, but `clicked` is
// filled only for a row that reacts, so the caller can run it without checking again.
struct PanelResult {
    std::optional<std::string> clicked;
    std::optional<std::string> hovered;
    Rect hovered_rect;
    Rect rect;
};

// Paints the rows and tests them against the pointer in one pass from top to bottom. `open_sub`
// names the row whose submenu is showing; it stays filled while the pointer is over in that
// submenu.
PanelResult panel(const ui::Ui& parent, const tokens::Ed& ed, std::string_view name, const std::vector<Entry>& entries,
                  const std::optional<std::string>& open_sub, float x, float y) {
    PanelResult out;
    out.rect = Rect::xywh(x, y, PANEL_WIDTH, panel_height(entries));
    const ui::Ui ui = ui::begin_floating(parent.gui(), name, out.rect);
    // The shadow goes first so that the card covers its middle. It sticks out 2 at the sides and 6
    // below, and starts 2 lower than the card.
    ui::fill_rect(ui, Rect{out.rect.min_x - 2, out.rect.min_y + 2, out.rect.max_x + 2, out.rect.max_y + 6},
                  ui::Color{0, 0, 0, 60}, 12);
    ui::fill_rect(ui, out.rect, ed.card, 10);
    ui::stroke_rect(ui, out.rect, ed.line, 10, 1);
    float top = y + PANEL_PAD;
    for (const Entry& e : entries) {
        if (!e.row) {
            ui::line(ui, x + 8, top + 4.5f, x + PANEL_WIDTH - 8, top + 4.5f, ed.line, 1);
            top += SEPARATOR_HEIGHT;
            continue;
        }
        const Row& row = *e.row;
        const Rect box{x + 5, top, x + PANEL_WIDTH - 5, top + ROW_HEIGHT};
        // A row that does not react still senses hovering, because the tooltip with its reason
        // depends on `r.hovered`.
        const auto sense = row.reacts() ? widgets::Sense::Click : widgets::Sense::Hover;
        const ui::Response r = widgets::hit(ui, box, ui.id_of(name, row.id), row.label, sense);
        // A row that does nothing takes no hover fill: its dimmed words would fade into it.
        if ((r.hovered && row.reacts()) || (open_sub && *open_sub == row.id)) {
            ui::fill_rect(ui, box, ed.control, 7);
        }
        const float mid = box.center_y();
        widgets::text(ui, widgets::LEFT_CENTER, row.label, fonts::sf(400, 12.5f),
                      row.enabled() ? ed.text : ed.text_disabled, x + 15, mid, PANEL_WIDTH - 80);
        if (!row.sub.empty()) {
            // The arrow and the key label share the right edge, so a row with a submenu shows no
            // keys.
            icons::paint(ui, Rect{box.max_x - 18, mid - 6, box.max_x - 6, mid + 6}, "chevron-right", ed.text_muted, 12);
        } else if (!row.keys.empty()) {
            widgets::text(ui, widgets::Anchor{widgets::HAlign::Right, widgets::VAlign::Center}, row.keys,
                          fonts::sf(400, 11), ed.text_muted, x + PANEL_WIDTH - 15, mid, 0);
        }
        if (row.why) {
            // The reason a row is disabled is part of what it says, for readers of the interface too.
            ui.gui().a11y().add({ui.id_of(name, row.id, "why"), ui::a11y::Role::Label, *row.why, box, false, {}});
        }
        if (r.hovered) {
            out.hovered = row.id;
            out.hovered_rect = box;
            if (row.why) {
                ui::tooltip(ui, *row.why);
            }
        }
        if (r.clicked && row.reacts()) {
            out.clicked = row.id;
        }
        top += ROW_HEIGHT;
    }
    ui::end_floating();
    return out;
}

// An id counts as a submenu only when its row has children; an unknown id or a row with an empty
// `sub` is an ordinary choice.
bool is_submenu(const std::vector<Entry>& entries, std::string_view id) {
    return std::any_of(entries.begin(), entries.end(),
                       [&](const Entry& e) { return e.row && e.row->id == id && !e.row->sub.empty(); });
}

// The submenu of row `sub_id` beside the menu, level with its row and kept on the screen; its rectangle joins
// `rects`. The row clicked in it, if any.
std::optional<std::string> open_submenu(const ui::Ui& ui, const tokens::Ed& ed, const std::vector<Entry>& entries,
                                        const std::string& sub_id, float x, float y, std::vector<Rect>& rects) {
    const Rect screen = ui::content_rect();
    float above = 0;
    const Row* parent = nullptr;
    for (const Entry& e : entries) {
        if (e.row && e.row->id == sub_id) {
            parent = &*e.row;
            break;
        }
        // Sums the entries before the parent row, without the top pad. The side panel adds the
        // same pad itself, so its first row lands level with the parent.
        above += entry_height(e);
    }
    // The entries are rebuilt each frame, so the remembered row may be gone; then no side panel is
    // drawn.
    if (parent == nullptr) {
        return std::nullopt;
    }
    const float hs = panel_height(parent->sub);
    // With y 700, `above` 60, a screen ending at 800 and a submenu 120 high, the top is min(760,
    // 676) = 676. The outer max wins for a panel taller than the screen, which keeps its first
    // rows visible.
    const float ys = std::max(std::min(y + above, screen.max_y - hs - 4), 4.0f);
    float xs = x + PANEL_WIDTH - 2;
    // Without room on the right the submenu flips to the left. Either way it overlaps the menu by
    // 2, leaving no gap for the pointer to cross.
    if (xs + PANEL_WIDTH > screen.max_x - 4) {
        xs = x - PANEL_WIDTH + 2;
    }
    const PanelResult side = panel(ui, ed, "ed-tl-submenu", parent->sub, std::nullopt, xs, ys);
    rects.push_back(side.rect);
    return side.clicked;
}

// A press of any button away from the menu and its submenu.
bool pressed_away(const std::vector<Rect>& rects) {
    const ImGuiIO& io = ImGui::GetIO();
    const bool pressed = io.MouseClicked[0] || io.MouseClicked[1] || io.MouseClicked[2];
    if (!pressed) {
        return false;
    }
    const auto at = ui::pointer();
    // With no pointer position the press is not counted as outside, so the menu stays open.
    return at &&
           std::none_of(rects.begin(), rects.end(), [&](const Rect& r) { return r.contains(at->first, at->second); });
}

}  // namespace

std::optional<MenuAsk> menu(const ui::Ui& ui, const tokens::Ed& ed, const Parts& parts, double time) {
    if (!parts.open) {
        return std::nullopt;
    }
    // A copy, because `parts.open` is reset before the chosen row runs and the target is still
    // needed then.
    const OpenMenu open = *parts.open;
    const std::vector<Entry> entries = menu_for(parts, open);
    const Rect screen = ui::content_rect();
    const float h = panel_height(entries);
    const float x = std::max(std::min(open.pos.first, screen.max_x - PANEL_WIDTH - 4), 4.0f);
    const float y = std::max(std::min(open.pos.second, screen.max_y - h - 4), 4.0f);

    std::vector<Rect> rects;
    const PanelResult main = panel(ui, ed, "ed-tl-menu", entries, open.sub, x, y);
    rects.push_back(main.rect);
    std::optional<std::string> sub_id = open.sub;
    if (main.hovered) {
        // Hovering another row switches or closes the submenu. With no main row hovered, as when
        // the pointer is inside the submenu, the open one is kept.
        sub_id = is_submenu(entries, *main.hovered) ? main.hovered : std::nullopt;
    }
    std::optional<std::string> chosen;
    if (main.clicked) {
        // Clicking a row with children opens them and leaves the menu up; it is not a choice to
        // run.
        if (is_submenu(entries, *main.clicked)) {
            sub_id = main.clicked;
        } else {
            chosen = main.clicked;
        }
    }
    if (sub_id) {
        if (auto clicked = open_submenu(ui, ed, entries, *sub_id, x, y, rects)) {
            chosen = std::move(clicked);
        }
    }
    if (chosen) {
        parts.open.reset();
        return run(parts, open.target, *chosen);
    }
    // Kept for the next frame, when panel() fills the parent row from it.
    parts.open->sub = sub_id;
    const bool escape = ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false);
    // The strict comparison keeps the press that opened the menu from closing it in the same
    // frame.
    const bool outside = time > open.opened_at && pressed_away(rects);
    if (escape || outside) {
        parts.open.reset();
    }
    return std::nullopt;
}

}  // namespace kavro_editor::editor::menus
