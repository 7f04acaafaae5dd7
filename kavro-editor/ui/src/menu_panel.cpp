/*
 * Places and draws a floating popup menu and reports what the user did with it in this frame. A
 * height computed from the header and rows decides where the panel goes, and drawing then walks
 * down the same rows with the same spacing, so the two must change together. A picked row takes
 * precedence: only without one can a press outside the panel or Escape ask for closing.
 */
#include "kavro_editor/menu_panel.h"

#include <algorithm>

#include "detail/draw.h"
#include "detail/fonts.h"
#include "detail/interact.h"
#include "kavro_editor/icons.h"
#include "kavro_editor/theme.h"
#include "kavro_editor/widgets.h"

namespace kavro_editor::menu_panel {
namespace {

using ui::Rect;

using widgets::LEFT_CENTER;
using widgets::LEFT_TOP;
using widgets::RIGHT_CENTER;

float menu_height(bool header, std::span<const Item> rows) {
    // The 10 is 5 of padding above and 5 below the rows. A separator belongs to the row under it
    // and adds 9 to its 34: a header and three rows, one with a separator, give 48 + 10 + 34 + 34
    // + 43 = 169.
    float h = (header ? 48.0f : 0.0f) + 10;
    for (const auto& row : rows) {
        h += row.separator ? 43 : 34;
    }
    return h;
}

}  // namespace

Rect rect(const Rect& c, float x, float y, bool header, std::span<const Item> rows) {
    const float h = menu_height(header, rows);
    const float left = std::min(x, c.max_x - WIDTH - 8);
    float top = y;
    // A menu that would pass the bottom margin flips above its anchor. With y = 700, h = 112 and
    // max_y = 800, 812 exceeds 792, so top becomes 700 - 112 - 12 = 576; a tall menu stops at 8.
    if (y + h > c.max_y - 8) {
        top = std::max(y - h - 12, 8.0f);
    }
    return Rect::xywh(left, top, WIDTH, h);
}

MenuChoice draw(bool night, ui::Gui& gui, std::string_view id_word, const std::optional<Header>& header,
                std::span<const Item> rows, float ax, float ay) {
    const theme::Palette p = theme::Palette::of(night);
    const Rect P = rect(ui::content_rect(), ax, ay, header.has_value(), rows);
    MenuChoice out;
    const ui::Ui ui = ui::begin_floating(gui, id_word, Rect{P.min_x - 40, P.min_y - 40, P.max_x + 40, P.max_y + 40});
    ui::shadow(ui, P, p.shadow, 10, 0, 12, 32);
    ui::fill_rect(ui, P, p.card, 10);
    ui::stroke_rect(ui, P, p.line, 10, 1);
    // The panel itself takes the pointer: a press on its margins does nothing.
    widgets::detail::interact(ui, P, ui.id_of("menu-panel", id_word), widgets::Sense::Click,
                              widgets::detail::Overlap::Yes);
    const float x = P.min_x;
    const float y = P.min_y;
    float h = 0;
    if (header) {
        h = 48;
        widgets::text(ui, LEFT_TOP, header->title, fonts::jk(700, 13), p.text, x + 15, y + 13, WIDTH - 30);
        widgets::text(ui, LEFT_TOP, header->subtitle, fonts::jk(500, 12), p.muted, x + 15, y + 31, WIDTH - 30);
        ui::line(ui, x, y + 5 + 48 - 4, x + WIDTH, y + 5 + 48 - 4, p.line, 1);
    }
    float t = y + 5 + h;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Item& row = rows[i];
        if (row.separator) {
            ui::line(ui, x + 8, t + 4, x + WIDTH - 8, t + 4, p.line, 1);
            t += 9;
        }
        const Rect box{x + 5, t, x + WIDTH - 5, t + 34};
        const float m = t + 17;
        // The row index is part of the id, so rows with equal labels stay distinct.
        const auto r = widgets::hit(ui, box, ui.id_of("menu-item", id_word, i), row.label, widgets::Sense::Click);
        if (r.hovered) {
            ui::fill_rect(ui, box, p.control, 7);
        }
        if (!row.icon.empty()) {
            icons::paint(ui, Rect{x + 15, m - 8, x + 31, m + 8}, row.icon, row.danger ? p.danger : p.muted, 16);
        }
        widgets::text(ui, LEFT_CENTER, row.label, fonts::jk(600, 13), row.danger ? p.danger : p.text, x + 41, m,
                      WIDTH - 100);
        if (row.checked) {
            const float cx = x + WIDTH - 23;
            icons::paint(ui, Rect{cx - 7, m - 7, cx + 7, m + 7}, "check", p.accent, 14);
        } else if (!row.hint.empty()) {
            widgets::text(ui, RIGHT_CENTER, row.hint, fonts::jk(600, 11), p.muted, x + WIDTH - 15, m, 0);
        }
        if (r.clicked) {
            out.picked = i;
        }
        t += 34;
    }
    ui::end_floating();
    // A press on a row may come before its click, so only a press outside the panel closes.
    if (!out.picked && ui::pointer_pressed()) {
        const auto at = ui::pointer();
        out.close = at && !P.contains(at->first, at->second);
    }
    // Escape closes an open menu and goes no further, so it does not also leave the state behind the menu.
    if (!out.picked && take_escape(gui)) {
        out.close = true;
    }
    return out;
}

bool take_escape(ui::Gui& gui) {
    auto& window = gui.window();
    const auto keys = window.pressed_keys();
    const auto esc = std::find(keys.begin(), keys.end(), "Escape");
    if (esc == keys.end()) return false;
    // Removes just the Escape found; other keys pressed in this frame stay queued.
    window.take_key(static_cast<std::size_t>(esc - keys.begin()));
    return true;
}

}  // namespace kavro_editor::menu_panel
