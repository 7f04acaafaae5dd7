/*
 * Draws what lies over the pages: the home's menus, the hint for dragged files, the confirmation
 * box and the toasts. The open menu and the pending question are optional values in
 * `app.home_ui()`; a call draws nothing while its value is empty, and resetting the value closes
 * the layer. Choosing to trash a project in the card menu only sets the question, and `confirm`
 * carries it out once it is answered. Nothing is kept between calls here, so each layer is rebuilt
 * from the application's state.
 */
#include "kavro_editor/overlays.h"
#include "kavro_core/format.h"

#include <fmt/format.h>
#include <algorithm>

#include "detail/draw.h"
#include "detail/fonts.h"
#include "detail/interact.h"
#include "detail/overloaded.h"
#include "kavro_editor/app/page_services.h"
#include "kavro_editor/backdrop.h"
#include "kavro_editor/file_count.h"
#include "kavro_editor/home_keys.h"
#include "kavro_editor/icons.h"
#include "kavro_editor/os.h"
#include "kavro_editor/widgets.h"

namespace kavro_editor::overlays {
namespace {

using ui::Rect;
using widgets::Anchor;
using widgets::HAlign;
using widgets::VAlign;

using kavro_editor::detail::Overloaded;

constexpr Anchor LEFT_TOP{HAlign::Left, VAlign::Top};
constexpr Anchor LEFT_CENTER{HAlign::Left, VAlign::Center};

}  // namespace

namespace {

// The home's sort menu: a choice sorts the projects by it and is kept.
void sort_menu(app::PageServices& app, const ui::Ui& ui, const app::menu::Sort& sort) {
    // The rows follow `SORT_LABELS` one for one, because the picked index is used below to read
    // the key from that same table.
    std::vector<menu_panel::Item> rows;
    for (const auto& row : home::view::SORT_LABELS) {
        rows.push_back({std::string(row.label), "", "", false, false, row.key == app.prefs().sort});
    }
    const auto choice = menu_panel::draw(app.night(), ui.gui(), "sort-menu", std::nullopt, rows, sort.x, sort.y);
    if (choice.picked) {
        app.home_ui().home_menu.reset();
        const auto key = home::view::SORT_LABELS[*choice.picked].key;
        app.prefs().sort = key;
        // The direction is set from the key on each choice, so picking the key already in use also
        // puts its direction back to the usual one.
        app.prefs().sort_asc = home::view::starts_ascending(key);
        app.save_prefs();
    } else if (choice.close) {
        app.home_ui().home_menu.reset();
    }
}

// What the project card menu's row `picked` does to `project`.
void run_card_choice(app::PageServices& app, const home::view::HomeProject& project, std::size_t picked) {
    // The numbers are positions in the `rows` array of `menus`: 0 is Open, 4 the reveal row and 5,
    // by way of `default`, Move to Trash. A row added or moved there needs the same change here,
    // or a choice runs its neighbour's action.
    switch (picked) {
        case 0:
            app.open(project.id);
            break;
        case 1:
            app.home_ui().renaming = app::Renaming{project.id, project.name};
            break;
        case 2:
            app.duplicate(project.id);
            break;
        case 3:
            app.export_project(project.id);
            break;
        case 4:
            app.reveal(project.id);
            break;
        default:
            // Nothing is moved yet: this puts up the question with a list of one id, and `confirm`
            // trashes the project after a yes.
            app.home_ui().confirm = app::confirm::Trash{{project.id}};
            break;
    }
}

}  // namespace

void menus(app::PageServices& app, const ui::Ui& ui) {
    if (!app.home_ui().home_menu) {
        return;
    }
    // A copy, so that `sort` and `card`, which point into it, stay valid after `home_menu` is
    // reset.
    const app::HomeMenu menu = *app.home_ui().home_menu;
    if (const auto* sort = std::get_if<app::menu::Sort>(&menu)) {
        sort_menu(app, ui, *sort);
        return;
    }
    // `std::get` throws when the variant holds anything else, so a further kind of menu needs its
    // own branch before this line.
    const auto& card = std::get<app::menu::Card>(menu);
    const auto& list = app.home_projects();
    const auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.id == card.id; });
    // The project can leave the list while its menu is open; the menu then closes instead of
    // acting on an id that is no longer there.
    if (it == list.end()) {
        app.home_ui().home_menu.reset();
        return;
    }
    // Copied out of the list, since the action run at the end may change the list while the
    // project's id and name are still being read.
    const home::view::HomeProject project = *it;
    const menu_panel::Header header{project.name, fmt::format("{} \xC2\xB7 {}", project.frame.value_or("16:9"),
                                                              kavro_core::format::length_text(project.duration))};
    using keys::ProjectCommand;
    const std::string open = keys::hint(ProjectCommand::Open);
    const std::string rename = keys::hint(ProjectCommand::Rename);
    const std::string duplicate = keys::hint(ProjectCommand::Duplicate);
    const std::string export_keys = keys::hint(ProjectCommand::Export);
    const std::string trash = keys::hint(ProjectCommand::Trash);
    const menu_panel::Item rows[] = {
        {"Open", "external-link", open, false, false, false},
        {"Rename", "pencil", rename, false, false, false},
        {"Duplicate", "copy", duplicate, false, false, false},
        {"Export project\xE2\x80\xA6", "upload", export_keys, false, false, false},
        {std::string(os::REVEAL_LABEL), "folder", "", false, true, false},
        {"Move to Trash", "trash-2", trash, true, true, false},
    };
    const auto choice = menu_panel::draw(app.night(), ui.gui(), "card-menu", header, rows, card.x, card.y);
    // Closing is looked at before picking, so if the panel reports both, the menu closes and no
    // action runs.
    if (choice.close) {
        app.home_ui().home_menu.reset();
        return;
    }
    if (!choice.picked) {
        return;
    }
    // The menu is closed before the action, which may itself put the home into another state, such
    // as renaming or a pending question.
    app.home_ui().home_menu.reset();
    run_card_choice(app, project, *choice.picked);
}

void file_drop(app::PageServices& app, const ui::Ui& ui, const Rect& page) {
    auto& window = ui.gui().window();
    auto dropped = window.dropped_files();
    // A finished drop is dealt with first and ends the call: all files go into one new project,
    // and the hint is not drawn. The paths are copied because `create_with_files` takes over the
    // vector.
    if (!dropped.empty()) {
        std::vector<std::filesystem::path> paths(dropped.begin(), dropped.end());
        app.create_with_files(std::move(paths));
        return;
    }
    const std::size_t hovering = window.hovering_files();
    if (hovering == 0) {
        return;
    }
    const theme::Palette p = app.palette();
    const Rect R{page.min_x + 14, page.min_y + 14, page.max_x - 14, page.max_y - 14};
    // The layer lets the pointer through, so it is only a picture over the page and does not get
    // in the way of the drag.
    const ui::Ui area = ui::begin_floating(ui.gui(), "drop", page, ui::Pointer::PassesThrough);
    ui::fill_rect(area, R, ui::Color{18, 7, 3, 20}, 12);
    widgets::dashed_box(area, R, 12, 2, p.accent_fill);
    const float cx = R.center_x();
    const float cy = R.center_y();
    const Rect K{cx - 210, cy - 66, cx + 210, cy + 66};
    ui::shadow(area, K, p.shadow, 12, 0, 12, 32);
    ui::fill_rect(area, K, p.card, 12);
    ui::stroke_rect(area, K, p.line, 12, 1);
    const Anchor CENTER_TOP{HAlign::Center, VAlign::Top};
    widgets::text(area, CENTER_TOP, "Drop to start a new project", fonts::jk(700, 20), p.text, cx, K.min_y + 22, 0);
    widgets::text(area, CENTER_TOP, file_count::label(hovering), fonts::jk(500, 14), p.muted, cx, K.min_y + 52, 0);
    const std::string& shape = app.prefs().next_shape;
    // "original" is not a ratio, so it gets a sentence of its own and no shape for the icon. Any
    // other value is put into the text as it stands: "16:9" gives "A 16:9 project".
    const bool original = shape == "original";
    const std::string label = original ? std::string("Shape from the first clip") : fmt::format("A {} project", shape);
    const fonts::FontId chip_font = fonts::jk(700, 14);
    // The 50 is 36 to the left of the text, where the icon is centred at 20, and 14 to its right.
    // The 36 comes back where the label is drawn, so the two change together.
    const float chip_w = widgets::text_width(area, label, chip_font) + 50;
    const float mid = K.max_y - 30;
    const Rect chip{cx - chip_w / 2, mid - 16, cx + chip_w / 2, mid + 16};
    ui::fill_rect(area, chip, p.hover, 8);
    widgets::shape_icon(area, original ? std::nullopt : std::optional<std::string_view>(shape), p.accent,
                        chip.min_x + 20, mid);
    widgets::text(area, LEFT_CENTER, label, chip_font, p.accent, chip.min_x + 36, mid, 0);
    ui::end_floating();
}

// Darkens `rect` and tells whether it was clicked. It takes the pointer with overlap allowed, so
// widgets placed over it afterwards can still get their own clicks; it therefore has to be called
// before them.
bool scrim(const theme::Palette& p, const ui::Ui& ui, const Rect& rect, std::string_view id_word) {
    const auto r = widgets::detail::interact(ui, rect, ui.id_of("scrim", id_word), widgets::Sense::Click,
                                             widgets::detail::Overlap::Yes);
    backdrop::scrim(ui, rect, p.shadow_deep);
    return r.clicked;
}

void confirm(app::PageServices& app, const ui::Ui& ui, const Rect& R) {
    if (!app.home_ui().confirm) {
        return;
    }
    // A copy, because the pending question is reset before the action reads its ids from it.
    const app::Confirm pending = *app.home_ui().confirm;
    // Title and button are views of literals; the body owns its text because two of the questions
    // format the reason of the failed save into it.
    struct Text {
        std::string_view title;
        std::string body;
        std::string_view button;
        bool danger;
    };
    // The visitor needs a case for each kind of question, here and in the visit at the end, so a
    // new kind does not compile until it has both a text and an action.
    const Text t = std::visit(
        Overloaded{
            [](const app::confirm::Trash&) {
                return Text{"Move to Trash?", "Projects moved to Trash appear there and are deleted after 30 days.",
                            "OK", false};
            },
            [](const app::confirm::EmptyTrash&) {
                return Text{"Empty Trash", "Delete everything in Trash? This can\u2019t be undone.", "Empty Trash",
                            true};
            },
            [](const app::confirm::DeleteForever&) {
                return Text{"Delete forever", "Delete forever? This can\u2019t be undone.", "Delete forever", true};
            },
            [](const app::confirm::QuitUnsaved& q) {
                return Text{"Quit without saving?",
                            fmt::format("Your latest changes couldn\u2019t be saved: {} Quitting now loses them; "
                                        "Cancel keeps them here while the save is tried again.",
                                        q.reason),
                            "Quit without saving", true};
            },
            [](const app::confirm::LeaveUnsaved& q) {
                return Text{"Leave without saving?",
                            fmt::format("Your latest changes couldn\u2019t be saved: {} Going back to Home loses them; "
                                        "Cancel keeps them here while the save is tried again.",
                                        q.reason),
                            "Leave without saving", true};
            }},
        pending);
    const theme::Palette p = app.palette();
    const ui::Ui area = ui::begin_floating(ui.gui(), "confirm", R);
    // A click beside the box counts as Cancel. The floating area has to be ended on this way out
    // too.
    if (scrim(app.palette(), area, R, "confirm")) {
        app.home_ui().confirm.reset();
        ui::end_floating();
        return;
    }
    const Rect B = Rect::xywh(R.center_x() - 210, R.center_y() - 86, 420, 172);
    ui::shadow(area, B, p.shadow, 12, 0, 12, 32);
    // The result is not used: the box takes the clicks on its own surface, which would otherwise
    // reach the scrim below and close the question. It has to come after the scrim and before the
    // buttons.
    widgets::detail::interact(area, B, area.id_of("confirm-box"), widgets::Sense::Click, widgets::detail::Overlap::Yes);
    ui::fill_rect(area, B, p.bg_soft, 12);
    ui::stroke_rect(area, B, p.line, 12, 1);
    widgets::text(area, LEFT_TOP, t.title, fonts::jk(700, 17), p.text, B.min_x + 24, B.min_y + 22, 0);
    const fonts::FontId body = fonts::jk(500, 13.5f);
    // The text wraps at 420 − 48 = 372, leaving 24 on each side. The measured size only gives
    // `readable` its rectangle; the painting wraps by itself with the same font and width, so all
    // three have to agree.
    const auto [bw, bh] = widgets::wrapped_size(body, t.body, B.width() - 48);
    widgets::paint_wrapped(area, body, B.min_x + 24, B.min_y + 54, p.muted, t.body, B.width() - 48);
    widgets::readable(area, Rect::xywh(B.min_x + 24, B.min_y + 54, bw, bh), t.body);
    const fonts::FontId label = fonts::jk(700, 13.5f);
    // The buttons are laid out from the right edge. With a text 100 wide, the confirming button is
    // 132 wide and runs from 264 to 396 in the box of 420, and Cancel ends 8 before it, at 256.
    const float ok_w = widgets::text_width(area, t.button, label) + 32;
    const Rect ok{B.max_x - 24 - ok_w, B.max_y - 20 - 38, B.max_x - 24, B.max_y - 20};
    const float cancel_w = widgets::text_width(area, "Cancel", label) + 32;
    const Rect cancel{ok.min_x - 8 - cancel_w, ok.min_y, ok.min_x - 8, ok.max_y};
    const bool yes =
        widgets::button(area, p, ok, t.button, std::nullopt,
                        t.danger ? widgets::ButtonKind::DangerSoft : widgets::ButtonKind::Primary, false, true)
            .clicked;
    const bool no =
        widgets::button(area, p, cancel, "Cancel", std::nullopt, widgets::ButtonKind::Plain, false, true).clicked;
    // Both buttons are drawn and the area is ended before any answer is acted on, so the action
    // does not run in the middle of an open layer.
    ui::end_floating();
    // Cancel wins should both report a click.
    if (no) {
        app.home_ui().confirm.reset();
    } else if (yes) {
        // Reset before the action, so that a new question the action may put up is not wiped out
        // afterwards.
        app.home_ui().confirm.reset();
        std::visit(Overloaded{[&](const app::confirm::Trash& c) { app.trash_projects(c.ids); },
                              [&](const app::confirm::EmptyTrash&) { app.empty_trash(); },
                              [&](const app::confirm::DeleteForever& c) { app.delete_forever(c.id); },
                              [&](const app::confirm::QuitUnsaved&) { app.quit_without_saving(); },
                              [&](const app::confirm::LeaveUnsaved&) { app.leave_without_saving(); }},
                   pending);
    }
}

// Text width plus 48, held between 220 and 360: a text of 100 gives 220, one of 250 gives 298, one
// of 400 gives 360. The text wraps at 40 less than the toast, so 8 are left over before a short
// one would break.
float toast_width(float text_width) { return std::clamp(text_width + 48, 220.0f, 360.0f); }

void toasts(app::PageServices& app, const ui::Ui& ui, const Rect& R) {
    struct Entry {
        std::string text;
        bool busy;
        std::string copy;
        std::string copy_label;
    };
    std::vector<Entry> entries;
    // The busy line goes in first, and the stack is built upwards from the last entry, so it ends
    // up above all the toasts.
    if (app.busy()) {
        entries.push_back({*app.busy(), true, {}, {}});
    }
    for (const auto& t : app.toasts()) {
        entries.push_back({t.text, false, t.copy, t.copy_label});
    }
    if (entries.empty()) {
        return;
    }
    const theme::Palette p = app.palette();
    const fonts::FontId font = fonts::jk(600, 13);
    const float x1 = R.max_x - 24;
    float b = R.max_y - 24;
    std::optional<std::string> copied;
    // `b` is the bottom edge of the toast being placed. With `b` at 776, a text 16 high and no
    // button, the toast starts at 776 − 16 − 24 = 736, and the one above it ends at 728.
    for (std::size_t n = entries.size(); n-- > 0;) {
        const Entry& e = entries[n];
        const bool copies = !e.copy.empty();
        // A toast that offers its text to copy is wider, takes the pointer and has a row for its button.
        const float w = copies ? std::clamp(widgets::text_width(ui, e.text, font) + 48, 320.0f, 480.0f)
                               : toast_width(widgets::text_width(ui, e.text, font));
        const float g = widgets::wrapped_size(font, e.text, w - 40).second;
        // The 36 holds the button's height of 28 and 8 between it and the text; the padding of 12
        // above and below is in the 24.
        const float button_row = copies ? 36 : 0;
        const Rect T{x1 - w, b - g - 24 - button_row, x1, b};
        // The area is 40 larger than the toast on each side, leaving room for the shadow. Its name
        // comes from the position in the stack, not from the toast itself.
        const ui::Ui area = ui::begin_floating(ui.gui(), fmt::format("toast-{}", n),
                                               Rect{T.min_x - 40, T.min_y - 40, T.max_x + 40, T.max_y + 40},
                                               copies ? ui::Pointer::Takes : ui::Pointer::PassesThrough);
        ui::shadow(area, T, p.shadow, 10, 0, 12, 32);
        ui::fill_rect(area, T, p.card, 10);
        ui::stroke_rect(area, T, p.line, 10, 1);
        const ui::Color dot = e.busy ? p.accent : p.muted;
        // A square of 7 with a corner radius of 3.5 comes out as a round dot.
        ui::fill_rect(area, Rect{T.min_x + 12.5f, T.min_y + 16.5f, T.min_x + 19.5f, T.min_y + 23.5f}, dot, 3.5f);
        widgets::paint_wrapped(area, font, T.min_x + 28, T.min_y + 12, p.text, e.text, w - 40);
        area.gui().a11y().add(
            {area.id_of("toast-text", static_cast<int>(n)), ui::a11y::Role::Label, e.text, T, true, std::nullopt});
        if (copies) {
            const float bw = widgets::small_button_width(area, e.copy_label);
            const Rect button{T.max_x - 12 - bw, T.max_y - 12 - 28, T.max_x - 12, T.max_y - 12};
            if (widgets::button(area, p, button, e.copy_label, "copy", widgets::ButtonKind::Plain, true, true)
                    .clicked) {
                copied = e.copy;
            }
        }
        ui::end_floating();
        b = T.min_y - 8;
    }
    // Done after the loop, when each toast's area has been ended. The "Copied" toast shows from
    // the next call on, since `entries` was gathered before it.
    if (copied) {
        app.gui().window().set_clipboard_text(*copied);
        app.toast("Copied", false);
    }
}

}  // namespace kavro_editor::overlays
