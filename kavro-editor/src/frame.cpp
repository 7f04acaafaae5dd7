/*
 * Draws the left rail and the top bar and passes their clicks to the app as page changes,
 * commands, sheets or settings. Both read page, flavor, palette and account state afresh on each
 * call and keep nothing themselves, so a highlight follows the app's state and not the last click.
 * Flavor value 1 swaps the rail's entries and the bar's title and search hint. The small functions
 * for widths and words only compute, and the drawing code uses their results as they are.
 */
#include "kavro_editor/frame.h"

#include <fmt/format.h>
#include <algorithm>

#include "kavro_editor/account/sign_in.h"
#include "kavro_editor/app/page_services.h"
#include "kavro_editor/chrome.h"
#include "kavro_editor/flavor.h"
#include "kavro_editor/icons.h"
#include "kavro_editor/widgets.h"

namespace kavro_editor::frame {
namespace {

using ui::Rect;
using widgets::CENTER;
using widgets::LEFT_CENTER;

// The label is also the item's accessible name and part of its hit id, so labels within one rail
// have to differ.
struct RailItem {
    std::string_view label;
    std::string_view icon;
};

}  // namespace

// Leaves 600 of the bar to the other controls within the limits: a bar of 1000 gives 400, one of
// 700 stops at 200 and one of 1300 at 560.
float search_width(float bar_width) { return std::clamp(bar_width - 600.0f, 200.0f, 560.0f); }

float meter_width(std::uint64_t projects, std::uint64_t free) {
    // The figure above the bar is the projects' size, so the bar measures the projects too (what else fills the
    // disk is not theirs): against the room they have, which runs out as the bar fills.
    const double room = static_cast<double>(projects) + static_cast<double>(free);
    // With no projects and no free space the bar counts as full, which also avoids 0 / 0. The
    // operands are doubles before they are added, so large byte counts can't wrap around.
    const double taken = room == 0 ? 1.0 : static_cast<double>(projects) / room;
    // 56 is the full track that `rail` draws. Projects of 25 GB with 75 GB free fill a quarter,
    // 14; the floor of 0.02 leaves a sliver of about 1.1 even without projects.
    return 56.0f * static_cast<float>(std::clamp(taken, 0.02, 1.0));
}

std::string meter_words(std::uint64_t projects, std::uint64_t free) {
    return fmt::format("Projects {} \u00b7 {} free on this disk", home::view::size_words(projects),
                       home::view::size_words(free));
}

void rail(app::PageServices& app, const ui::Ui& ui, const Rect& r) {
    const theme::Palette p = app.palette();
    ui::fill_rect(ui, r, p.bg_soft);
    ui::line(ui, r.max_x - 0.5f, r.min_y, r.max_x - 0.5f, r.max_y, p.line, 1);

    // Read once per call, so the three items of one frame come from the same list even if the
    // flavor changes meanwhile.
    const bool assistant = flavor::FLAVOR.load() == 1;
    const RailItem editor_items[] = {{"Home", "house"}, {"Templates", "layout-template"}, {"Trash", "trash-2"}};
    const RailItem assistant_items[] = {
        {"New chat", "message-square-plus"}, {"Chats", "message-square"}, {"Projects", "folder"}};
    const auto& page = app.page();
    const float cx = r.center_x();
    float top = r.min_y + 14;
    for (int i = 0; i < 3; ++i) {
        const RailItem item = assistant ? assistant_items[i] : editor_items[i];
        bool lit = false;
        if (assistant) {
            // "New chat" is an action and not a place, so index 0 is never lit here.
            lit = (i == 1 && std::holds_alternative<app::page::Home>(page)) ||
                  (i == 2 && std::holds_alternative<app::page::Projects>(page));
        } else if (app.trash_open()) {
            // An open trash outranks the page: with Templates as the page and the trash open, only
            // Trash is lit.
            lit = i == 2;
        } else {
            lit = (i == 0 && std::holds_alternative<app::page::Home>(page)) ||
                  (i == 1 && std::holds_alternative<app::page::Templates>(page));
        }
        const Rect box{cx - 32, top, cx + 32, top + 58};
        const auto r_item = widgets::hit(ui, box, ui.id_of("rail", item.label), item.label, widgets::Sense::Click);
        if (lit) {
            ui::fill_rect(ui, box, p.hover, 10);
        }
        const ui::Color ink = lit ? p.accent : r_item.hovered ? p.text : p.muted;
        icons::paint(ui, Rect{cx - 10, top + 11, cx + 10, top + 31}, item.icon, ink, 20);
        widgets::text(ui, {widgets::HAlign::Center, widgets::VAlign::Top}, item.label, fonts::jk(600, 11), ink, cx,
                      top + 37, 0);
        if (r_item.clicked) {
            if (assistant) {
                // A new chat is started first, then the shared line below goes to Home, the page
                // that "Chats" opens too.
                if (i == 0) app.new_chat();
                app.go(i == 2 ? app::Page{app::page::Projects{}} : app::Page{app::page::Home{}});
            } else if (i == 2) {
                app.open_trash(true);
            } else {
                // The trash is closed before the page changes; left open, it would keep Trash lit
                // whatever page was chosen.
                app.open_trash(false);
                app.go(i == 0 ? app::Page{app::page::Home{}} : app::Page{app::page::Templates{}});
            }
        }
        // Each item is 58 high with a gap of 6, so the tops lie 14, 78 and 142 below the rail's
        // upper edge.
        top += 58 + 6;
    }

    // Storage meter.
    const auto& disk = app.free_disk();
    // Without a disk reading there is no meter. The early return is fine only because the meter is
    // the last thing drawn.
    if (!disk) {
        return;
    }
    const std::uint64_t used = app.projects_bytes();
    // The meter is built upwards from here: the free space at the bottom, the track 16 to 20 above
    // it and the projects' size on top.
    const float y0 = r.max_y - 14;
    widgets::text(ui, {widgets::HAlign::Center, widgets::VAlign::Bottom},
                  fmt::format("{} free", home::view::size_words(disk->free)), fonts::jk(500, 10), p.faint, cx, y0, 0);
    ui::fill_rect(ui, Rect{cx - 28, y0 - 20, cx + 28, y0 - 16}, p.control, 4);
    const float w = meter_width(used, disk->free);
    ui::fill_rect(ui, Rect{cx - 28, y0 - 20, cx - 28 + w, y0 - 16}, p.accent_fill, 4);
    widgets::text(ui, {widgets::HAlign::Center, widgets::VAlign::Bottom}, home::view::size_words(used),
                  fonts::jk(600, 10), p.muted, cx, y0 - 26, 0);
    // Gives the two bare figures and the bar a single readable sentence over their whole area.
    widgets::readable(ui, Rect{cx - 32, y0 - 40, cx + 32, y0}, meter_words(used, disk->free));
}

namespace {

// The search field in the middle: a click opens the command palette.
void search_field(app::PageServices& app, const ui::Ui& ui, const theme::Palette& p, const Rect& r, bool assistant) {
    const float sw = search_width(r.width());
    const Rect field{r.center_x() - sw / 2, r.center_y() - 20, r.center_x() + sw / 2, r.center_y() + 20};
    const std::string_view placeholder =
        assistant ? "Search chats, projects, actions" : "Search projects, templates, actions";
    const auto search = widgets::hit(ui, field, ui.id_of("search"), placeholder, widgets::Sense::Click);
    ui::fill_rect(ui, field, p.card, 12);
    ui::stroke_rect(ui, field, p.line, 12, 1);
    const ui::Color hint = search.hovered ? p.muted : p.faint;
    icons::paint(ui, Rect{field.min_x + 14, field.center_y() - 8, field.min_x + 30, field.center_y() + 8}, "search",
                 hint, 16);
    // The width limit keeps the hint off the badge: text starts 40 in and may run to 60 before the
    // right edge, where the badge begins at 58.
    widgets::text(ui, LEFT_CENTER, placeholder, fonts::jk(500, 13.5f), hint, field.min_x + 40, field.center_y(),
                  field.width() - 100);
    const Rect badge{field.max_x - 14 - 44, field.center_y() - 10, field.max_x - 14, field.center_y() + 10};
    ui::fill_rect(ui, badge, p.control, 6);
    widgets::text(ui, CENTER, "Ctrl K", fonts::jk(600, 11), p.muted, badge.center_x(), badge.center_y(), 0);
    if (search.clicked) {
        app.home_ui().open_palette();
    }
}

// Account picture: the account's photo or the user's initials; a click opens the account menu under it.
void account_picture(app::PageServices& app, const ui::Ui& ui, const theme::Palette& p, const Rect& avatar) {
    const auto account = widgets::hit(ui, avatar, ui.id_of("avatar"), "Your account", widgets::Sense::Click);
    if (account.hovered) {
        ui::stroke_rect(ui, avatar, p.line, 17, 2);
    }
    if (auto* signed_in = app.account_ui()) {
        if (signed_in->signed_in()) {
            account::avatar(*signed_in, ui, p, app.textures(),
                            {avatar.min_x + 3, avatar.min_y + 3, avatar.max_x - 3, avatar.max_y - 3});
        } else {
            // Nobody signed in: the menu is still there, under a plain figure.
            icons::paint(ui,
                         {avatar.center_x() - 9, avatar.center_y() - 9, avatar.center_x() + 9, avatar.center_y() + 9},
                         "user", p.muted, 18);
        }
        // Toggled before `account_menu` runs below, so the menu reacts in the frame of the click.
        // The menu call is made signed in or not.
        if (account.clicked) {
            signed_in->menu_open = !signed_in->menu_open;
        }
        account::account_menu(*signed_in, ui, p, avatar, app.sheets());
    } else if (account.clicked) {
        app.toast(editor::commands::not_built("Your account"), false);
    }
}

// Icon buttons, right to left from `right`: Settings, the guide, and Night or Light.
void bar_buttons(app::PageServices& app, const ui::Ui& ui, const theme::Palette& p, const Rect& r, float right) {
    // Each call returns a box 38 wide and moves `right` 46 to the left, so the order of the calls
    // is the order on screen. From 1000 the boxes span 962 to 1000, 916 to 954 and 870 to 908.
    auto next = [&] {
        const Rect box{right - 38, r.center_y() - 19, right, r.center_y() + 19};
        right -= 38 + 8;
        return box;
    };
    if (widgets::icon_button(ui, p, next(), "settings", "Settings", false).clicked) {
        app.sheets().open_settings(1);
    }
    if (widgets::icon_button(ui, p, next(), "circle-help", "Kavro Guide", false).clicked) {
        (void)app.run_command("guide", 0);
    }
    // Icon and tooltip name the mode a click leads to, not the current one. The value is read
    // once, so the click switches to the mode that was shown.
    const bool night = app.night();
    if (widgets::icon_button(ui, p, next(), night ? "sun" : "moon", night ? "Switch to Light" : "Switch to Night",
                             false)
            .clicked) {
        app.set_night(!night);
        app.save_prefs();
    }
}

}  // namespace

void top_bar(app::PageServices& app, const ui::Ui& ui, const Rect& r) {
    const theme::Palette p = app.palette();
    const bool assistant = flavor::FLAVOR.load() == 1;
    ui::fill_rect(ui, r, p.bg_soft);
    ui::line(ui, r.min_x, r.max_y - 0.5f, r.max_x, r.max_y - 0.5f, p.line, 1);
    // Covers the whole bar and is placed before the search field, picture and buttons that lie on
    // top of it.
    chrome::drag_area(ui, r, "home-top");

    // Mark and title.
    const float mark_cx = r.min_x + 78 + 21;
    const Rect mark{mark_cx - 15, r.center_y() - 15, mark_cx + 15, r.center_y() + 15};
    // The assistant's animated face comes with the chat screens; its logo stands in the same square.
    icons::logo(ui, mark, 30);
    widgets::heading(ui, LEFT_CENTER, assistant ? "Kavro AI" : "Kavro", 700, p.text, mark.max_x + 10, r.center_y(), 19,
                     0);
    search_field(app, ui, p, r, assistant);
    const Rect avatar{r.max_x - 22 - 34, r.center_y() - 17, r.max_x - 22, r.center_y() + 17};
    account_picture(app, ui, p, avatar);
    // The buttons start 8 to the left of the account picture, so moving the picture moves them
    // along.
    bar_buttons(app, ui, p, r, avatar.min_x - 8);
}

}  // namespace kavro_editor::frame
