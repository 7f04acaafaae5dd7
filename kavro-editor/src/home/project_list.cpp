// The home's projects as a list: the selection bar over it, the "All" tick and the column titles, and a row for
// each project.
#include "kavro_core/format.h"
#include "kavro_editor/home/projects.h"

#include <fmt/format.h>
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>

#include "detail/interact.h"
#include "home/project_cards.h"
#include "kavro_core/frames.h"
#include "kavro_editor/app/page_services.h"
#include "kavro_editor/home/cards.h"
#include "kavro_editor/icons.h"
#include "kavro_editor/widgets.h"

namespace kavro_editor::home::projects {
namespace {

using detail::open_card_menu;
using detail::renaming;

// Draws the bar that floats at the bottom of the visible area and carries out its buttons. The
// count and the actions use the picked ids, not the shown projects, so a pick hidden by the shape
// filter still counts.
void selection_bar(app::PageServices& app, const ui::Ui& ui, const std::vector<HomeProject>&) {
    const theme::Palette p = app.palette();
    const Rect visible = ui::visible_rect();
    const std::string label = fmt::format("{} selected", app.home_ui().picked.size());
    const fonts::FontId button_font = fonts::jk(700, 13.5f);
    struct Button {
        std::string_view label;
        std::optional<std::string_view> icon;
        widgets::ButtonKind kind;
        float width = 0;
    };
    Button buttons[] = {{"Export", "upload", widgets::ButtonKind::Plain},
                        {"Delete", "trash-2", widgets::ButtonKind::DangerSoft},
                        {"Done", std::nullopt, widgets::ButtonKind::Plain}};
    const float label_w = widgets::text_width(ui, label, fonts::jk(700, 13));
    // Of these 60, 18 go before the label and 10 after it; the other 32 end up after the last
    // button.
    float width = label_w + 20 + 24 + 16;
    // Button widths are measured in a pass of their own because the bar is centred, so its full
    // width must be known before its left edge.
    for (auto& b : buttons) {
        b.width = widgets::text_width(ui, b.label, button_font) + 32 + (b.icon ? 24.0f : 0.0f);
        width += b.width;
    }
    // Three buttons have two gaps of 8, so this adds 16.
    width += 8.0f * (std::size(buttons) - 1);
    const Rect bar{visible.center_x() - width / 2, visible.max_y - 24 - 52, visible.center_x() + width / 2,
                   visible.max_y - 24};
    // The floating area reaches 40 past the bar on each side to leave room for the shadow around
    // it.
    const ui::Ui area = ui::begin_floating(ui.gui(), "selection-bar",
                                           Rect{bar.min_x - 40, bar.min_y - 40, bar.max_x + 40, bar.max_y + 40});
    ui::shadow(area, bar, p.shadow, 12, 0, 12, 32);
    ui::fill_rect(area, bar, p.card, 12);
    ui::stroke_rect(area, bar, p.line, 12, 1);
    widgets::text(area, LEFT_CENTER, label, fonts::jk(700, 13), p.text, bar.min_x + 18, bar.center_y(), 0);
    float bx = bar.min_x + 18 + label_w + 10;
    // Holds the index of the clicked button, or -1 for none. The branches below rely on the order
    // of `buttons`: 0 exports, 1 deletes, 2 ends the selection.
    int clicked = -1;
    for (int i = 0; i < 3; ++i) {
        const Rect box = Rect::xywh(bx, bar.min_y + 8, buttons[i].width, 36);
        if (widgets::button(area, p, box, buttons[i].label, buttons[i].icon, buttons[i].kind, false, true).clicked) {
            clicked = i;
        }
        bx += buttons[i].width + 8;
    }
    ui::end_floating();
    // Actions wait until the floating area is closed, so the application's state does not change
    // halfway through drawing the bar.
    if (clicked == 0) {
        // Goes through a copy of the ids, so a change to the selection during an export cannot
        // invalidate the loop.
        for (const auto& id : std::vector<std::string>(app.home_ui().picked.begin(), app.home_ui().picked.end())) {
            app.export_project(id);
        }
    } else if (clicked == 1) {
        // Nothing is deleted here: this only puts up the confirmation with its own copy of the
        // ids, and the selection stays as it is.
        app.home_ui().confirm =
            app::confirm::Trash{std::vector<std::string>(app.home_ui().picked.begin(), app.home_ui().picked.end())};
    } else if (clicked == 2) {
        // An empty selection is also what hides the bar, as list() draws it only while something
        // is picked.
        app.home_ui().picked.clear();
    }
}

}  // namespace

// The "All" tick over the list: picks every shown project, or none when all are picked.
void all_tick(app::PageServices& app, const ui::Ui& ui, const std::vector<HomeProject>& shown, float left, float top) {
    // Counts only picks that are in the list now; a pick hidden by the filter does not affect the
    // tick.
    const std::size_t picked_shown = static_cast<std::size_t>(std::count_if(
        shown.begin(), shown.end(), [&](const HomeProject& pr) { return app.home_ui().picked.contains(pr.id); }));
    // Without the empty test, an empty list would give 0 == 0 and show a ticked box.
    const bool all = !shown.empty() && picked_shown == shown.size();
    if (tick(ui, app.night(), all, picked_shown > 0 && !all, "All", left + 21, top + 9)) {
        // Clearing first also drops picks that are not shown, so afterwards the selection is
        // exactly the shown projects or nothing. With 2 of 5 picked the box is mixed, and a click
        // picks all 5.
        app.home_ui().picked.clear();
        if (!all) {
            for (const auto& pr : shown) {
                app.home_ui().picked.insert(pr.id);
            }
        }
    }
}

// The column titles; a sortable title sorts by its column, a second click turns the order round.
void column_titles(app::PageServices& app, const ui::Ui& ui, const std::array<Column, 7>& cols, float top) {
    const theme::Palette p = app.palette();
    struct Title {
        std::string_view label;
        std::size_t column;
        // A title without a key is plain text: it gets no hit area and no arrow.
        std::optional<view::SortKey> key;
        bool right;
    };
    // The second value indexes the columns from list_columns(). Columns 0 and 1 hold the tick and
    // the cover and have no title, so the titles start at 2.
    const Title titles[] = {{"Name", 2, view::SortKey::Name, false},
                            {"Shape", 3, std::nullopt, false},
                            {"Length", 4, view::SortKey::Length, true},
                            {"Size", 5, view::SortKey::Size, true},
                            {"Last edited", 6, view::SortKey::Edited, true}};
    const fonts::FontId title_font = fonts::jk(600, 12);
    for (const auto& t : titles) {
        std::string text(t.label);
        if (t.key && *t.key == app.prefs().sort) {
            text += app.prefs().sort_asc ? " \xE2\x86\x91" : " \xE2\x86\x93";
        }
        // Measured with the arrow included, so a right-aligned title keeps its right edge and the
        // arrow is clickable too.
        const float tw = widgets::text_width(ui, text, title_font);
        const Column& c = cols[t.column];
        const float left = t.right ? c.left + c.width - 12 - tw : c.left + 12;
        const Rect box{left, top, left + tw, top + 18};
        Color ink = p.faint;
        if (t.key) {
            // The id comes from the bare label, not from `text`, so it stays the same when the
            // arrow appears or turns.
            const auto r = widgets::hit(ui, box, ui.id_of("th", t.label), t.label, widgets::Sense::Click);
            ink = r.hovered ? p.text : p.faint;
            if (r.clicked) {
                // A new column starts in its own default direction, and a click on the current one
                // flips it. The arrow above was built before this click, so it changes on the next
                // pass.
                if (app.prefs().sort == *t.key) {
                    app.prefs().sort_asc = !app.prefs().sort_asc;
                } else {
                    app.prefs().sort = *t.key;
                    app.prefs().sort_asc = view::starts_ascending(*t.key);
                }
                app.save_prefs();
            }
        }
        widgets::text(ui, LEFT_CENTER, text, title_font, ink, left, top + 9, 0);
    }
}

// One project's row at `rt`: its tick, cover, name (or the rename field) and facts; a click opens the project,
// a secondary click its menu. Returns whether the pointer is over the row.
bool list_row(app::PageServices& app, const ui::Ui& ui, const HomeProject& project, const std::array<Column, 7>& cols,
              const Rect& row, std::chrono::system_clock::time_point now) {
    const theme::Palette p = app.palette();
    const bool night = app.night();
    const fonts::FontId cell = fonts::jk(500, 13);
    // The middle of the 60-high row, which the tick, the name and the facts are centred on.
    const float c = row.min_y + 30;
    const auto r = widgets::hit_below(ui, row, ui.id_of("row", project.id), project.name);
    // Read before the tick is handled and used for both the fill and the toggle, so the row shows
    // its new state on the next pass.
    const bool selected = app.home_ui().picked.contains(project.id);
    ui::fill_rect(ui, row, selected ? selected_row(night) : r.hovered ? p.control : p.card, 12);
    // tick() builds its widget id from the label, so the label carries the project's name instead
    // of one word shared by all rows.
    const bool ticked_now =
        tick(ui, night, selected, false, fmt::format("Pick {}", project.name), cols[0].left + 21, c);
    if (ticked_now) {
        if (selected) {
            app.home_ui().picked.erase(project.id);
        } else {
            app.home_ui().picked.insert(project.id);
        }
    }
    cover(app, ui, Rect::xywh(cols[1].left + 12, row.min_y + 10, 56, 40), project, 8, true);
    if (renaming(app.home_ui(), project.id)) {
        rename_field(app, ui, Rect::xywh(cols[2].left + 8, c - 13, cols[2].width - 16, 26), project.id, 13);
    } else {
        // The limit is kept at 1 or more because the name column shrinks with the window: at a
        // list width of 620 it is 14 wide, and 14 - 24 would be negative.
        widgets::text(ui, LEFT_CENTER, project.name, fonts::jk(700, 13), p.text, cols[2].left + 12, c,
                      std::max(1.0f, cols[2].width - 24));
    }
    widgets::text(ui, LEFT_CENTER, cards::shape_text(project), cell, p.text, cols[3].left + 12, c, 0);
    widgets::text(ui, RIGHT_CENTER, kavro_core::format::length_text(project.duration), cell, p.text,
                  cols[4].left + cols[4].width - 12, c, 0);
    widgets::text(ui, RIGHT_CENTER, view::size_words(project.folder_size), cell, p.text,
                  cols[5].left + cols[5].width - 12, c, 0);
    widgets::text(ui, RIGHT_CENTER, view::when_words(project.updated_at, now), cell, p.text,
                  cols[6].left + cols[6].width - 12, c, 0);
    // The tick lies inside the row's hit area, so a click on it must not also open the project or
    // its menu.
    if (!ticked_now) {
        if (r.clicked) {
            app.open(project.id);
        } else if (r.secondary_clicked) {
            open_card_menu(app.home_ui(), project.id, (row.min_x + row.max_x) / 2, c);
        }
    }
    return r.hovered;
}

// Draws the ticks, titles and rows, then the selection bar, and returns the y below the last row.
// One set of columns serves titles and rows, which keeps them aligned.
float list(app::PageServices& app, const ui::Ui& ui, const std::vector<HomeProject>& shown, float x, float top,
           float width) {
    const auto cols = list_columns(x, width);
    const auto now = std::chrono::system_clock::now();
    const Rect visible = ui::visible_rect();

    all_tick(app, ui, shown, cols[0].left, top);
    column_titles(app, ui, cols, top);

    std::optional<std::string> hovered;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        // The titles take 24, and each row takes 60 plus a gap of 6, so row 3 starts at top + 222.
        const float rt = top + 24 + 66.0f * static_cast<float>(i);
        if (rt > visible.max_y || rt + 60 < visible.min_y) {
            continue;  // out of sight
        }
        if (list_row(app, ui, shown[i], cols, Rect{x, rt, x + width, rt + 60}, now)) {
            hovered = shown[i].id;
        }
    }
    // Set even when no row is hovered, which clears the id from the pass before.
    app.home_ui().hovered = hovered;
    // Comes after the rows so that it sees this pass's ticks: the first pick shows the bar at
    // once, and removing the last one hides it.
    if (!app.home_ui().picked.empty()) {
        selection_bar(app, ui, shown);
    }
    return top + 24 + 66.0f * static_cast<float>(shown.size());
}

}  // namespace kavro_editor::home::projects
