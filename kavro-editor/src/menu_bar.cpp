/*
 * Draws a menu bar inside the window from the tables `mac_menu` holds, and gives the system items
 * it supports an id and a key. `take_keys` runs those items' commands straight from the keyboard,
 * while a row picked in `draw` goes through `mac_menu::choose` and waits for `mac_menu::run`. Both
 * work on the `MenuBar` state: which menu is open, and which title's press has just closed one.
 */
#include "kavro_editor/menu_bar.h"

#include <algorithm>
#include <array>

#include "kavro_editor/app/page_services.h"
#include "kavro_editor/editor/commands.h"
#include "kavro_editor/editor/keymap.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/menu_panel.h"
#include "kavro_editor/widgets.h"
#include "kavro_os/window.h"

namespace kavro_editor::menu_bar {
namespace {

// Ties a system item's label to its command id and key combination. The label is compared with the
// menu tables and the combination with the window's pressed keys, both as exact text.
struct StandardRow {
    std::string_view label;
    Standard standard;
};
// Hiding the one window of the program is minimising it here; the services menu and hiding or showing other
// programs belong to a desktop this one is not.
constexpr std::array STANDARD = {
    StandardRow{"Quit", {"quit", "Mod+KeyQ"}},
    StandardRow{"Hide", {"hide", "Mod+KeyH"}},
    StandardRow{"Minimize", {"minimize", "Mod+KeyM"}},
    StandardRow{"Enter Full Screen", {"fullScreen", "F11"}},
};

constexpr float TITLE_PAD = 10;

}  // namespace

std::optional<Standard> standard_item(std::string_view label) {
    const auto it =
        std::find_if(STANDARD.begin(), STANDARD.end(), [&](const StandardRow& r) { return r.label == label; });
    if (it == STANDARD.end()) {
        return std::nullopt;
    }
    return it->standard;
}

// A separator is only remembered and becomes the rule above the next row that is kept, so a
// leading, doubled or trailing one adds nothing. The "Kavro" menu gives About, Settings, Hide and
// Quit: Services falls out between two separators, and Hide still gets a single rule.
std::vector<Row> rows_of(const mac_menu::Menu& menu, bool full) {
    std::vector<Row> rows;
    bool rule = false;
    for (const mac_menu::Item& item : menu.items) {
        if (item.kind == mac_menu::Item::Kind::Separator) {
            rule = !rows.empty();
            continue;
        }
        Row row;
        if (item.kind == mac_menu::Item::Kind::Own) {
            row.label = std::string(item.label);
            row.id = std::string(item.id);
            const auto keys = editor::commands::key_labels(item.id);
            if (!keys.empty()) {
                row.key = keys.front();
            }
        } else if (const auto standard = standard_item(item.label)) {
            // Only the label follows the window's state; the id and the key are the same either
            // way.
            row.label = standard->id == "fullScreen" && full ? "Leave Full Screen" : std::string(item.label);
            row.id = std::string(standard->id);
            row.key = editor::keymap::combo_label(standard->combo);
        } else {
            continue;
        }
        row.rule_above = rule;
        rule = false;
        rows.push_back(std::move(row));
    }
    return rows;
}

void take_keys(MenuBar& bar, app::PageServices& app, kavro_os::window::Context& ctx) {
    // Escape closes an open menu before anything under it sees the key.
    if (bar.open && menu_panel::take_escape(app.gui())) {
        bar.open.reset();
    }
    const std::vector<std::string> pressed = ctx.pressed_keys();
    // `pressed` is a snapshot, while `take_key` is given an index into the window's own keys.
    // Going from the last to the first keeps the lower indexes right even when taking a key moves
    // those behind it.
    for (std::size_t i = pressed.size(); i-- > 0;) {
        const auto it = std::find_if(STANDARD.begin(), STANDARD.end(),
                                     [&](const StandardRow& r) { return r.standard.combo == pressed[i]; });
        if (it == STANDARD.end()) {
            continue;
        }
        ctx.take_key(i);
        (void)app.run_command(it->standard.id, 0);
    }
}

void draw(MenuBar& bar, app::PageServices& app, const ui::Ui& root, const ui::Rect& strip) {
    const theme::Palette p = app.palette();
    ui::fill_rect(root, strip, p.bg_soft);
    ui::line(root, strip.min_x, strip.max_y - 0.5f, strip.max_x, strip.max_y - 0.5f, p.line, 1);
    const auto menus = mac_menu::menus();
    const fonts::FontId font = fonts::sf(510, 13);
    // An open menu's panel lies over the strip's titles, so where the pointer is decides over them, not their hits.
    const auto at = ui::pointer();
    const bool pressed = ui::pointer_pressed();
    // Read before the loop, which changes `bar.open`. Without it, a press on a title while no menu
    // is open would also set `closed_by_press`, and the click that follows would be swallowed
    // instead of opening the menu.
    const bool was_open = bar.open.has_value();
    float x = strip.min_x + 6;
    bool on_title = false;
    std::vector<float> lefts;
    for (std::size_t i = 0; i < menus.size(); ++i) {
        const std::string_view title = menus[i].title;
        const float w = widgets::text_width(root, title, font) + 2 * TITLE_PAD;
        const ui::Rect r{x, strip.min_y + 2, x + w, strip.max_y - 2};
        const auto hit = widgets::hit(root, r, root.id_of("menu-bar", title), title, widgets::Sense::Click);
        const bool over = at && r.contains(at->first, at->second);
        if (over && bar.open && bar.open != i) {
            // With a menu open, pointing at another title opens that one instead.
            bar.open = i;
        }
        if (over && pressed && was_open) {
            // A press on the open menu's title closes it; its release must not open it again.
            on_title = true;
            bar.open.reset();
            bar.closed_by_press = i;
        } else if (hit.clicked) {
            if (bar.closed_by_press == i) {
                bar.closed_by_press.reset();
            } else {
                bar.open = bar.open == i ? std::nullopt : std::optional<std::size_t>(i);
            }
        }
        const bool open = bar.open == i;
        if (open || hit.hovered || over) {
            ui::fill_rect(root, r, open ? p.control : p.card, 6);
        }
        widgets::text(root, widgets::CENTER, title, font, open ? p.text : p.muted, r.center_x(), r.center_y(), 0);
        lefts.push_back(x);
        x += w;
    }
    // Covers both no open menu and an index past the table, so `menus[shown]` and `lefts[shown]`
    // below stay in range.
    if (!bar.open || *bar.open >= menus.size()) {
        bar.open.reset();
        return;
    }
    const std::size_t shown = *bar.open;
    const std::vector<Row> rows = rows_of(menus[shown], root.gui().window().full_screen().value_or(false));
    std::vector<menu_panel::Item> items;
    items.reserve(rows.size());
    // One item for each row in the same order, so the index picked in the panel is also the index
    // into `rows`.
    for (const Row& row : rows) {
        items.push_back({row.label, "", row.key, false, row.rule_above, false});
    }
    const auto choice =
        menu_panel::draw(app.night(), root.gui(), "menu-bar-panel", std::nullopt, items, lefts[shown], strip.max_y + 2);
    if (choice.picked && *choice.picked < rows.size()) {
        bar.open.reset();
        mac_menu::choose(rows[*choice.picked].id);
        // The choice is only queued so far; asking for a repaint at once keeps it from waiting for
        // the next input.
        root.gui().window().repaint_after(std::chrono::milliseconds(0));
    } else if (choice.close && !on_title) {
        bar.open.reset();
    }
}

}  // namespace kavro_editor::menu_bar
