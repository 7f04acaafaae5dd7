// The cloud projects dialog as the application draws it, and the application's operations behind its buttons.
#include <fmt/format.h>

#include "kavro_editor/app/app.h"
#include "kavro_editor/backdrop.h"
#include "kavro_editor/cloud/dialog.h"
#include "kavro_editor/cloud/hub.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/icons.h"
#include "kavro_editor/menu_panel.h"
#include "kavro_editor/widgets.h"
#include "kavro_net/cloud.h"

namespace kavro_editor::app {

void KavroApp::open_cloud_dialog() { cloud_->open_dialog(); }

}  // namespace kavro_editor::app

namespace kavro_editor::cloud::dialog {
namespace {

namespace cd = kavro_editor::cloud::dialog;

// Deletes project `id` from the account, or brings it back to this computer (the dialog must be open).
void cloud_delete(app::KavroApp& app, const std::string& id) {
    CloudHub& hub = app.cloud_hub();
    // Without an account client or an open dialog the request is dropped silently, and nothing is
    // marked as working.
    if (!hub.api() || !hub.dialog) return;
    // `asking` is left as it is, so the confirmation strip stays open under the row while the
    // delete runs.
    hub.dialog->working = id;
    hub.dialog->error.reset();
    // The lambda holds its own copies of the client pointer and the id, since the thread may still
    // be running after this function has returned. The result is picked up by `cloud_done` on a
    // later pass, even when the call ran inline.
    hub.dialog->job =
        cd::run([api = hub.api(), id] { return cd::remove(api, id); }, cd::remove_failed(), hub.inline_calls);
}

void cloud_restore(app::KavroApp& app, const std::string& id) {
    CloudHub& hub = app.cloud_hub();
    if (!hub.api() || !hub.dialog) return;
    hub.dialog->working = id;
    hub.dialog->error.reset();
    std::vector<std::filesystem::path> places;
    // An unset folder is left out, because an empty path is not a place to search. The store's own
    // root isn't needed here: `restore` adds it.
    if (!app.folders().other_projects.empty()) places.push_back(app.folders().other_projects);
    // The store is passed as a shared pointer so that it lives as long as the thread using it.
    hub.dialog->job = cd::run([api = hub.api(), store = app.shared_store(), id,
                               places = std::move(places)] { return cd::restore(api, store, id, places); },
                              cd::restore_failed(), hub.inline_calls);
}

// Applies the message of the dialog's finished job, if one arrived.
void cloud_done(app::KavroApp& app) {
    CloudHub& hub = app.cloud_hub();
    if (!hub.dialog || !hub.dialog->job) return;
    auto done = hub.dialog->job->try_take();
    // Nothing has arrived yet: the job stays in place and is asked again on the next pass.
    if (!done) return;
    cd::CloudDialog& d = *hub.dialog;
    // Cleared before the result is handled, because a successful delete puts a new load job in the
    // same field, and clearing later would throw that away.
    d.job.reset();
    if (auto* loaded = std::get_if<cd::Loaded>(&*done)) {
        if (auto* listing = std::get_if<cd::Listing>(&loaded->result)) {
            d.projects = std::move(listing->projects);
            d.usage = listing->usage;
        } else {
            // The failure sentence takes the place of the list, and `cloud_list` prints it where
            // the rows would be.
            d.projects = std::get<std::string>(loaded->result);
        }
        return;
    }
    if (auto* deleted = std::get_if<cd::Deleted>(&*done)) {
        d.working.reset();
        if (deleted->result.index() == 0) {
            const std::string id = std::get<0>(deleted->result);
            d.asking.reset();
            // The list may not be loaded, or may hold a failure sentence, so the row is removed
            // only if there really is a list.
            if (auto* list =
                    d.projects ? std::get_if<std::vector<kavro_net::cloud::CloudProject>>(&*d.projects) : nullptr) {
                // The row goes at once, without waiting for the fresh load started below, which
                // brings the new list and usage figures.
                std::erase_if(*list, [&](const kavro_net::cloud::CloudProject& p) { return p.id == id; });
            }
            hub.forget_project(id);
            if (hub.api())
                d.job = cd::run([api = hub.api()] { return cd::load(api); }, cd::load_failed(), hub.inline_calls);
        } else {
            // The dialog shows a fixed sentence, not the message carried in the result. `asking`
            // stays set, so the strip is still there for another try.
            d.error = std::string(cd::READ_FAILED);
        }
        return;
    }
    // The two other kinds have returned by now, so a restore is what remains; a further kind added
    // to `Done` would need its own branch above, as `std::get` throws on a mismatch.
    auto& restored = std::get<cd::Restored>(*done);
    if (const auto* failure = std::get_if<std::string>(&restored.result)) {
        (void)failure;
        d.working.reset();
        d.error = std::string(cd::RESTORE_FAILED);
        return;
    }
    const kavro_core::store::Restored r = std::get<kavro_core::store::Restored>(restored.result);
    // This destroys what `d` refers to, so `d` must not be used from here on. `r` is a copy and
    // `restored` lives in the local `done`, so both are still good.
    hub.dialog.reset();
    // The second argument is true when some media could not be found, which sets that notice apart
    // from a plain success.
    app.toast(kavro_core::store::restored_media::restored_words(r.name, r.new_id, restored.media),
              !restored.media.missing.empty());
    (void)app.refresh();
    app.open(r.id);
}

/// Paints wrapped text, registers it for reading aloud, and returns its height.
float para(const ui::Ui& ui, std::string_view text, const fonts::FontId& font, ui::Color color, float x, float y,
           float wrap) {
    return widgets::paragraph(ui, text, font, color, x, y, wrap);
}

// What a click asks for, carried from `row` through `cloud_list` to `take_action`. `word` is
// "ask", "cancel", "delete" or "restore", and `id` is the project's. Rows only record it, so the
// list isn't changed while it is being painted.
struct Action {
    std::string word;
    std::string id;
};

/// One project's row; returns its height.
float row(const ui::Ui& ui, const theme::Palette& p, const CloudDialog& d,
          const kavro_net::cloud::CloudProject& project, float left, float top, float right, bool busy,
          std::optional<Action>& action) {
    const bool asking = d.asking == project.id;
    // The 60 extra hold the confirmation strip: it starts at 58, is 52 high and leaves 8 below.
    const float height = asking ? 118 : 58;
    ui::fill_rect(ui, {left, top, right, top + height}, p.control, 12);
    // The 200 kept free on the right is for the Restore and delete buttons, so a long name wraps
    // before reaching them.
    widgets::paint_wrapped(ui, fonts::jk(600, 13.5f), left + 12, top + 11, p.text, project.name, (right - left) - 200);
    widgets::readable(ui, {left + 12, top + 11, right - 200, top + 30}, project.name);
    widgets::text(ui, widgets::LEFT_CENTER, facts(project), fonts::sf(400, 11.5f), p.muted, left + 12, top + 40, 0);

    const ui::Rect del{right - 44, top + 13, right - 12, top + 45};
    const auto hit = widgets::hit(ui, del, ui.id_of("cloud-del", project.id),
                                  fmt::format("Delete {} from account", project.name), widgets::Sense::Click);
    icons::paint(ui, {del.min_x + 8, del.min_y + 8, del.max_x - 8, del.max_y - 8}, "trash-2",
                 hit.hovered && !busy ? p.danger : p.muted, 15);
    // While a job runs the icon stays visible but clicks on it are ignored, so a second job can't
    // replace the one being waited for.
    if (hit.clicked && !busy) action = Action{"ask", project.id};

    // A delete sets `working` as well, but with `asking` still set. Testing both keeps a row that
    // is being deleted from saying "Restoring…".
    const bool restoring = d.working == project.id && !d.asking;
    const std::string_view label = restoring ? "Restoring\u2026" : "Restore";
    // The button is sized to its label and fixed at its right edge, so the longer "Restoring…"
    // makes it grow to the left, away from the delete icon.
    const float w = widgets::text_width(ui, label, fonts::jk(700, 12)) + 48;
    const ui::Rect restore{right - 52 - w, top + 14, right - 52, top + 44};
    if (widgets::named_button(ui, p, restore, label, fmt::format("Restore {}", project.name), "cloud-download",
                              widgets::ButtonKind::Primary, true, !busy)
            .clicked &&
        !busy) {
        action = Action{"restore", project.id};
    }

    if (asking) {
        const ui::Rect strip{left + 8, top + 58, right - 8, top + 110};
        ui::fill_rect(ui, strip, p.danger_soft, 9);
        const float mid = top + 84;
        const float c = widgets::text_width(ui, "Cancel", fonts::jk(700, 12)) + 24;
        const float dw = widgets::text_width(ui, "Delete from account", fonts::jk(700, 12)) + 24;
        const std::string question =
            fmt::format("Delete \u201c{}\u201d from your account? Its copy on this computer stays.", project.name);
        // What remains of the strip once both buttons and the margins are taken off. In a row 580
        // wide the strip is 564; with buttons of 65 and 150 the question wraps at 311 and ends 16
        // before the confirm button.
        const float wrap = (right - 8) - (left + 8) - 20 - c - dw - 18;
        const auto [qw, qh] = widgets::wrapped_size(fonts::sf(400, 12.5f), question, wrap);
        (void)qw;
        // Centred on the same middle line as the buttons, using the wrapped height, so one line or
        // two both sit level with them.
        para(ui, question, fonts::sf(400, 12.5f), p.text, left + 18, mid - qh / 2, wrap);
        const ui::Rect cancel{right - 14 - c, mid - 15, right - 14, mid + 15};
        if (widgets::button(ui, p, cancel, "Cancel", std::nullopt, widgets::ButtonKind::Plain, true, true).clicked) {
            action = Action{"cancel", project.id};
        }
        const ui::Rect confirm{cancel.min_x - 6 - dw, mid - 15, cancel.min_x - 6, mid + 15};
        if (widgets::button(ui, p, confirm, "Delete from account", std::nullopt, widgets::ButtonKind::Danger, true,
                            !busy)
                .clicked &&
            !busy) {
            action = Action{"delete", project.id};
        }
    }
    return height;
}

// The words under the heading: what restoring does, and the space the account uses; returns where they end.
float dialog_intro(const ui::Ui& area, const theme::Palette& p, const CloudDialog& d, const ui::Rect& card, float y) {
    // `y` moves on by the height the text really took, so on a narrow card, where it wraps to more
    // lines, the list below starts lower instead of being painted over.
    y += para(area,
              "Restore one to this computer. Your own pictures and clips stay on the computer they came from: on "
              "another one, relink them.",
              fonts::sf(400, 13), p.muted, card.min_x + 20, y, card.width() - 40) +
         12;
    // Usage is absent until the list has loaded, and also when only the usage request failed; both
    // lines are then left out and take no space.
    if (d.usage) {
        y +=
            para(area, fmt::format("Space used: {} of {}", amount_words(d.usage->first), amount_words(d.usage->second)),
                 fonts::sf(400, 12), p.muted, card.min_x + 20, y, card.width() - 40) +
            2;
        y += para(area, kavro_net::cloud::KEPT_WORDS, fonts::sf(400, 12), p.muted, card.min_x + 20, y,
                  card.width() - 40) +
             12;
    }
    return y;
}

// The account's projects in a scrolled list (or why there are none), with the latest error under them; the act of
// the button clicked.
std::optional<Action> cloud_list(const ui::Ui& area, const theme::Palette& p, const CloudDialog& d,
                                 const ui::Rect& list, float wrap, bool busy) {
    // One slot for the whole list, filled by whichever row was clicked and left empty on most
    // passes.
    std::optional<Action> action;
    const auto scroll = ui::begin_scroll(area, "cloud-list", list);
    const float left = scroll.left;
    float cy = scroll.top;
    auto message = [&](std::string_view text) {
        para(scroll.ui, text, fonts::sf(400, 13), p.muted, left + 8, cy + 8, wrap);
        cy += 40;
    };
    // Three states share this field: nothing yet means the load is still awaited, a string is the
    // reason it failed, and a vector is the list, which may be empty.
    if (!d.projects) {
        message("Reading your account\u2026");
    } else if (const auto* sentence = std::get_if<std::string>(&*d.projects)) {
        message(*sentence);
    } else {
        const auto& projects = std::get<std::vector<kavro_net::cloud::CloudProject>>(*d.projects);
        if (projects.empty()) {
            message("Nothing is saved on your account yet.");
        }
        for (const auto& project : projects) {
            // Rows are 8 apart and their heights differ. Three rows with the middle one asking
            // take 66 + 126 + 66 = 258.
            cy += row(scroll.ui, p, d, project, left, cy, left + list.width() - 16, busy, action) + 8;
        }
    }
    if (d.error) {
        para(scroll.ui, *d.error, fonts::sf(400, 12.5f), p.danger, left + 8, cy + 4, wrap);
        cy += 28;
    }
    // The scroll area is told its content height, counted from `scroll.top` with 8 spare: the 258
    // above becomes 266. It must follow the error text, or that could not be scrolled to.
    ui::end_scroll(cy + 8 - scroll.top);
    return action;
}

// Needs an open dialog, as `asking` is reached without a check. Since `asking` holds a single id,
// asking about one project closes the question on another. An unknown word does nothing.
void take_action(app::KavroApp& app, CloudHub& hub, const Action& action) {
    if (action.word == "ask") {
        hub.dialog->asking = action.id;
    } else if (action.word == "cancel") {
        hub.dialog->asking.reset();
    } else if (action.word == "delete") {
        cloud_delete(app, action.id);
    } else if (action.word == "restore") {
        cloud_restore(app, action.id);
    }
}

}  // namespace

// Applies a finished job, paints the dialog and then acts on the clicks, in that order. A finished
// restore closes the dialog, so it is looked for only after `cloud_done` has run.
void dialog(app::KavroApp& app, const ui::Ui& ui, const ui::Rect& screen) {
    cloud_done(app);
    CloudHub& hub = app.cloud_hub();
    if (!hub.dialog) return;
    const CloudDialog& d = *hub.dialog;
    const theme::Palette p = app.palette();
    const bool busy = d.busy();
    // Escape is taken on every pass the dialog is open, busy or not, but it closes the dialog only
    // when no work is under way.
    const bool escaped = menu_panel::take_escape(app.gui());

    // Up to 620 by 520, with at least 16 free on each side: a screen 500 wide gives a card of 468.
    const float w = std::min(screen.width() - 32, 620.0f);
    const float h = std::min(screen.height() - 32, 520.0f);
    const ui::Rect card{screen.center_x() - w / 2, screen.center_y() - h / 2, screen.center_x() + w / 2,
                        screen.center_y() + h / 2};
    const ui::Ui area = ui::begin_floating(ui.gui(), "cloud-dialog", screen);
    ui::shadow(area, card, p.shadow, 16, 0, 12, 32);
    const auto backdrop = widgets::modal_card(
        area, screen, card, {"cloud-dialog-backdrop", "Close", "cloud-dialog-card", "cloud-dialog-card", p.card, 16});
    ui::stroke_rect(area, card, p.line, 16, 1);
    bool close = backdrop.clicked && !busy;
    widgets::heading(area, widgets::LEFT_TOP, "Projects on your account", 650, p.text, card.min_x + 20, card.min_y + 20,
                     15, card.width() - 80);
    if (widgets::icon_button(area, p, {card.max_x - 44, card.min_y + 12, card.max_x - 12, card.min_y + 44}, "x",
                             "Close", false)
            .clicked &&
        !busy) {
        close = true;
    }
    const float y = dialog_intro(area, p, d, card, card.min_y + 50);
    // The list gets whatever height the introduction leaves, down to 16 above the card's bottom
    // edge.
    const std::optional<Action> action =
        cloud_list(area, p, d, ui::Rect{card.min_x + 12, y, card.max_x - 12, card.max_y - 16}, card.width() - 40, busy);
    ui::end_floating();

    if (close || (escaped && !busy)) {
        // Done only after the floating area has ended and nothing reads `d` any more, since `d`
        // refers into the dialog being destroyed. Closing wins over a row's action from the same
        // pass, as that action would need the dialog.
        hub.dialog.reset();
        return;
    }
    if (action) take_action(app, hub, *action);
}

}  // namespace kavro_editor::cloud::dialog
