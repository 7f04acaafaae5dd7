/*
 * Draws the settings sheet over the window and turns what its pages ask for into stored
 * preferences or calls on the app. Each frame goes through draw(): it takes keys and finished key
 * writes, draws the card, the navigation and the page held in page_, then the questions over the
 * sheet, and applies saving, page asks and closing last. Pages draw from copies and report back:
 * edit settings wait in pending_edit_ until Save, while shortcuts, night look and scale are stored
 * at once. AI asks wait in ai_act_ for over_sheet(). Background jobs hand results back through
 * storage_ and keys_slot_, each read under its mutex on later frames.
 */
#include "kavro_editor/account/settings_sheet.h"

#include "kavro_editor/account/sign_in.h"
#include "kavro_os/system_words.h"

#include "kavro_editor/flavor.h"

#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <filesystem>

#include "detail/draw.h"
#include "detail/interact.h"
#include "kavro_core/json.h"
#include "kavro_core/presets_folder.h"
#include "kavro_editor/app/page_services.h"
#include "kavro_editor/applog.h"
#include "kavro_editor/chat/composer.h"
#include "kavro_editor/chat/screens.h"
#include "kavro_editor/editor/prefs.h"
#include "kavro_editor/editor/services.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/icons.h"
#include "kavro_editor/os.h"
#include "kavro_editor/storage.h"
#include "kavro_editor/updates/about.h"
#include "kavro_editor/updates/front.h"
#include "kavro_editor/updates/overlays.h"
#include "kavro_editor/widgets.h"
#include "kavro_net/account.h"
#include "kavro_net/update.h"
#include "kavro_os/audio.h"
#include "kavro_os/folders.h"

namespace kavro_editor::account {
namespace {

namespace keymap = editor::keymap;
using prefs_pages::PageAct;
using ui::Rect;

// Rows end at 190 and the page's area starts at 208, both written as plain numbers in navigation()
// and draw(): a change to this width has to be carried into them too.
constexpr float NAV_WIDTH = 200;
// Taken off the page's area in draw() while the bar shows. The bar's buttons sit centred in it: 13
// below, 34 of button and 13 above make the 60.
constexpr float BAR_HEIGHT = 60;

// Installs the keymap as the one in force and keeps it in the preferences under "shortcuts".
void keep(editor::Preferences& prefs, const keymap::Keymap& map) {
    // In force from here on, before anything is written: the very next read of keymap::current()
    // sees the new map.
    keymap::set_current(map);
    // The kept text is one JSON object shared with other entries, so it is parsed, given the new
    // "shortcuts" and written back whole. Writing the shortcuts alone would drop the rest. Text
    // that doesn't parse to an object is replaced by a document holding only the shortcuts.
    auto kept = kavro_core::json::parse(prefs.prefs().kept);
    kavro_core::json::Object doc;
    if (kept && kept->is_object()) {
        doc = std::move(kept->get_object());
    }
    if (auto value = kavro_core::json::parse(keymap::to_json_text(map))) {
        doc["shortcuts"] = std::move(*value);
    }
    prefs.prefs().kept = kavro_core::json::to_text(doc);
    prefs.save();
}

// Titles and paragraphs of the pages whose header the sheet draws.
struct Header {
    int page;
    std::string_view title;
    std::string_view paragraph;
};
// Found by page number in headed_page(). A page that isn't listed gets no lead from here and
// either draws its own or, as Remote does, has one built there. The count is part of the type: an
// added entry needs the 7 raised.
constexpr std::array<Header, 7> HEADERS = {{
    {5, "Account", "Your profile, your email, and what is saved to your account."},
    {6, "Security", "Your password, 2-step verification and signed-in computers."},
    {7, "Keys", "Optional. Your own keys for stock sites, sounds and voices \u2014 never shown in full."},
    {8, "Presets and brand kit", "Your saved looks, logos, colours and fonts."},
    {9, "About", "Version, updates and help."},
    {10, "AI connections",
     "Let Claude (on the web, Desktop or Code) and other AI apps edit your videos in Kavro. Every change is one "
     "Undo."},
    {17, "Picture check", "An AI ranks each stock picture Strong, Usable or Rejected, and remembers it."},
}};

// What a page without controls of its own says: the pages that need a signed-in account, before one is.
std::string_view missing_service(int) { return "Sign in to your Kavro account to use this page."; }

// The saved player clock: the open editor's, else the preferences'.
bool saved_clock(const editor::Services& host) {
    // An open editor carries its own clock setting, so it wins over the preferences. draw()
    // compares this value with pending_clock_ to tell whether there is something to save.
    if (auto* state = host.project.editor()) {
        return editor::prefs::frames_clock(editor::prefs::parts_of(*state));
    }
    return prefs::frames_clock(host.prefs.prefs());
}

// Draws the folder's state and its buttons, and returns the height used. It acts on nothing
// itself: a click is left in `action`, 0 for choosing another folder and 1 for showing this one,
// and other_page() passes it to presets_action() once the group is drawn.
float presets_page(const std::filesystem::path& data_folder, const ui::Ui& ui, const theme::Palette& p, float x,
                   float y, float width, std::optional<int>& action) {
    const auto folder = kavro_core::presets_folder::state(kavro_core::presets_folder::open(data_folder));
    const float start = y;
    y += widgets::paragraph(ui, "Presets folder", fonts::sf(590, 13), p.text, x, y, width) + 4;
    y += widgets::paragraph(ui, kavro_os::words::SHARED_FOLDER_HINT, fonts::sf(400, 12), p.muted, x, y, width) + 10;
    y += widgets::paragraph(ui, prefs_pages::friendly(folder.folder), fonts::sf(400, 12), p.muted, x, y, width);
    if (!folder.present) {
        y += 6 + widgets::paragraph(ui, "Couldn't find the presets folder", fonts::sf(510, 12.5f), p.danger, x, y + 6,
                                    width);
    }
    y += 6;
    // Reads y by reference, so the row is placed at the height reached when the button is drawn.
    // It also returns the button's right edge, which lets the second button start 8 after the
    // first however wide its label is.
    const auto button = [&](std::string_view label, float left) {
        const float w = widgets::small_button_width(ui, label);
        const bool clicked = widgets::button(ui, p, {left, y, left + w, y + 30}, label, std::nullopt,
                                             widgets::ButtonKind::Plain, true, true)
                                 .clicked;
        return std::pair{clicked, left + w};
    };
    const auto [change, after] = button("Change\u2026", x);
    if (change) {
        action = 0;
    }
    // A missing folder can't be shown, so its button isn't even drawn then. The check on `action`
    // comes last: it keeps a click on the first button from being overwritten, without stopping
    // the second from being drawn.
    if (folder.present && button(os::REVEAL_LABEL, after + 8).first && !action) {
        action = 1;
    }
    return y + 30 - start;
}

// Moves the presets to a folder the user picks, or shows the folder, as the Presets page asked.
// `take_shared`: takes in the templates of the folder now used.
void presets_action(const editor::Services& host, const std::filesystem::path& data_folder,
                    const std::function<void()>& take_shared, int action) {
    namespace pf = kavro_core::presets_folder;
    auto folder = pf::open(data_folder);
    if (action == 1) {
        host.dialogs.reveal(pf::state(folder).folder);
        return;
    }
    const auto chosen = host.dialogs.pick_presets_folder();
    // Nothing picked in the dialog: the presets stay where they are and no toast appears.
    if (!chosen) {
        return;
    }
    const auto moved = pf::move_to(folder, *chosen);
    if (!moved) {
        host.toasts.toast(moved.error().message, true);
    } else if (*moved == pf::MoveOutcome::Moved) {
        // The app's templates are taken in again only in the next case, where the folder already
        // held presets of its own. An outcome that is neither of the two ends without a toast.
        host.toasts.toast(fmt::format("Presets moved to {}", chosen->string()), false);
    } else if (*moved == pf::MoveOutcome::UsedExisting) {
        take_shared();
        host.prefs.save();
        host.toasts.toast("Using the presets already in that folder", false);
    }
}

// Carries out what the About page asked for.
void about_action(app::PageServices& app, const updates::ui::AboutAct& act) {
    namespace u = updates::ui;
    // The ask is a variant holding one alternative at a time, so at most one branch runs. An
    // alternative without a branch here does nothing.
    if (const auto* copy = std::get_if<u::CopyText>(&act)) {
        app.gui().window().set_clipboard_text(copy->text);
        app.toast("Copied", false);
    } else if (const auto* notes = std::get_if<u::OpenNotes>(&act)) {
        app.update_window().open = notes->view;
    } else if (const auto* beta = std::get_if<u::Beta>(&act)) {
        app.beta_switch(beta->on);
    } else if (std::holds_alternative<u::ShowLicences>(act)) {
        if (const auto folder = updates::licences_folder(app.program())) {
            app.dialogs().reveal(*folder);
        } else {
            app.toast("The licences are inside the installed app.", false);
        }
    } else if (std::holds_alternative<u::ShowLog>(act)) {
        const std::filesystem::path log = applog::log_path(app.folders().data);
        std::error_code ec;
        // The error code form doesn't throw: a path that can't be read counts as no file. The log
        // is then started with one line, its folder first, so that there is a file to show.
        if (!std::filesystem::is_regular_file(log, ec)) {
            kavro_os::folders::create_all(log.parent_path());
            applog::write_line(log, applog::local_time_now(), "log opened");
        }
        app.dialogs().reveal(log);
    } else if (std::holds_alternative<u::CheckNow>(act)) {
        if (auto* front = app.update_front()) front->check(false);
    } else if (const auto* download = std::get_if<u::OpenDownload>(&act)) {
        updates::open_download(app, download->url);
    } else if (std::holds_alternative<u::CopySystemInfo>(act)) {
        app.gui().window().set_clipboard_text(applog::system_info(
            KAVRO_VERSION, app.folders().data, app.folders().projects, prefs::ui_scale(app.prefs())));
        app.toast("System info copied", false);
    }
}

// Runs a chat row command of the command table; what it did, or why not, in a toast.
void run_chat_command(app::PageServices& app, const std::string& command) {
    // Success and failure both carry a sentence, and an empty one on success means there is
    // nothing to tell. Only the failure is shown as an error toast.
    const auto done = app.run_command(command, 0);
    if (!done) {
        app.toast(done.error().sentence, true);
    } else if (!done->said.empty()) {
        app.toast(done->said, false);
    }
}

// A question over the sheet with "Cancel" and a danger button `yes`: true when `yes` was clicked, false on
// "Cancel", none while it waits.
std::optional<bool> question_box(const ui::Ui& area, const theme::Palette& p, const Rect& sheet, std::string_view name,
                                 std::string_view heading, std::string_view body, std::string_view yes) {
    // A card of 420 by 180 centred on the sheet, hence half of each, 210 and 90, taken off the
    // centre. The size is fixed: a longer body wraps to more lines but doesn't make the card grow.
    const Rect B = Rect::xywh(sheet.center_x() - 210, sheet.center_y() - 90, 420, 180);
    ui::shadow(area, B, p.shadow, 12, 0, 12, 32);
    widgets::detail::interact(area, B, area.id_of(name), widgets::Sense::Click, widgets::detail::Overlap::Yes);
    ui::fill_rect(area, B, p.bg_soft, 12);
    ui::stroke_rect(area, B, p.line, 12, 1);
    widgets::text(area, widgets::LEFT_TOP, heading, fonts::jk(700, 17), p.text, B.min_x + 24, B.min_y + 22, 0);
    const fonts::FontId font = fonts::jk(500, 13.5f);
    const auto [bw, bh] = widgets::wrapped_size(font, body, B.width() - 48);
    widgets::paint_wrapped(area, font, B.min_x + 24, B.min_y + 54, p.muted, body, B.width() - 48);
    widgets::readable(area, Rect::xywh(B.min_x + 24, B.min_y + 54, bw, bh), body);
    const fonts::FontId label = fonts::jk(700, 13.5f);
    const float ok_w = widgets::text_width(area, yes, label) + 32;
    // Laid out from the right edge inwards: the danger button ends 24 from the side, and "Cancel"
    // ends 8 before it. Each is its label's width plus 32, so other labels move the buttons
    // without overlapping them.
    const Rect ok{B.max_x - 24 - ok_w, B.max_y - 20 - 38, B.max_x - 24, B.max_y - 20};
    const float cancel_w = widgets::text_width(area, "Cancel", label) + 32;
    const Rect cancel{ok.min_x - 8 - cancel_w, ok.min_y, ok.min_x - 8, ok.max_y};
    if (widgets::button(area, p, ok, yes, std::nullopt, widgets::ButtonKind::DangerSoft, false, true).clicked) {
        return true;
    }
    if (widgets::button(area, p, cancel, "Cancel", std::nullopt, widgets::ButtonKind::Plain, false, true).clicked) {
        return false;
    }
    // The usual result, frame after frame, while the question is up. Callers must tell it from
    // false, which means "Cancel" was clicked.
    return std::nullopt;
}

// The confirmation of "Remove downloads" over the sheet, naming the size that goes: true to remove, false to keep
// the library, none while neither is clicked.
std::optional<bool> remove_downloads_box(const ui::Ui& area, const theme::Palette& p, const Rect& sheet,
                                         std::uint64_t bytes) {
    const std::string body = fmt::format(storage::REMOVE_DOWNLOADS_ASKED, storage::size_words(bytes));
    return question_box(area, p, sheet, "remove-downloads-box", "Remove the downloaded library?", body, "Remove");
}

// What the bar of unsaved changes under the page was asked: to drop them or to save them.
struct BarAnswer {
    bool cancel = false;
    bool save = false;
};

// The bar of unsaved changes along the sheet's bottom, with "Cancel" and "Save".
BarAnswer save_bar(const ui::Ui& area, const Rect& sheet, const theme::Palette& p) {
    ui::line(area, sheet.min_x + NAV_WIDTH, sheet.max_y - BAR_HEIGHT, sheet.max_x, sheet.max_y - BAR_HEIGHT, p.line, 1);
    // The text starts at 232, the left edge of the page's own content: draw() starts the page area
    // at 208 and insets it by 24.
    widgets::text(area, widgets::LEFT_CENTER, "You have unsaved changes", fonts::sf(510, 13), p.muted,
                  sheet.min_x + 232, sheet.max_y - 30, 0);
    const float save_w = widgets::text_width(area, "Save", fonts::jk(700, 13.5f)) + 32;
    const Rect save_r{sheet.max_x - 24 - save_w, sheet.max_y - 47, sheet.max_x - 24, sheet.max_y - 13};
    const float cancel_w = widgets::text_width(area, "Cancel", fonts::jk(700, 13.5f)) + 32;
    const Rect cancel_r{save_r.min_x - 10 - cancel_w, save_r.min_y, save_r.min_x - 10, save_r.max_y};
    // Both buttons are drawn before the answer is returned, so a click on one never makes the
    // other miss a frame. draw() looks at cancel first.
    BarAnswer answer;
    answer.cancel =
        widgets::button(area, p, cancel_r, "Cancel", std::nullopt, widgets::ButtonKind::Plain, false, true).clicked;
    answer.save =
        widgets::button(area, p, save_r, "Save", std::nullopt, widgets::ButtonKind::Primary, false, true).clicked;
    return answer;
}

}  // namespace

// The sheet's navigation for the flavor in force, read again on each call. The numbers are the
// pages open_settings() takes, and the same page can go by another name: 4 is "Look" in one list
// and "General" in the other. A row's label is also part of its widget id in navigation(), so
// labels must stay unique within a list. Both lists are static, so the reference stays valid.
const std::vector<NavGroup>& nav_groups() {
    static const std::vector<NavGroup> EDITOR = {
        {"Kavro",
         {{"folder", 0, "Projects"},
          {"scissors", 1, "Editing"},
          {"keyboard", 2, "Shortcuts"},
          {"gauge", 3, "Performance"},
          {"palette", 4, "Look"},
          {"bookmark", 8, "Presets"},
          {"key-round", 7, "Keys"},
          {"bot", 10, "AI connections"}}},
        {"Account", {{"user", 5, "Account"}, {"shield-check", 6, "Security"}, {"info", 9, "About"}}},
    };
    static const std::vector<NavGroup> ASSISTANT = {
        {"Kavro AI",
         {{"settings", 4, "General"},
          {"key-round", AI_KEYS_PAGE, "AI & keys"},
          {"gauge", 12, "Usage"},
          {"smartphone", 13, "Remote"}}},
        {"Video",
         {{"clapperboard", 14, "Video"},
          {"palette", 15, "Styles"},
          {"audio-lines", 16, "Voice"},
          {"scan-eye", 17, "Picture check"},
          {"scissors", 1, "Editing"},
          {"keyboard", 2, "Shortcuts"}}},
        {"Kavro",
         {{"folder", 0, "Projects"},
          {"cpu", 3, "Performance"},
          {"bookmark", 8, "Presets"},
          {"bot", 10, "AI connections"}}},
        {"Account", {{"user", 5, "Account"}, {"shield-check", 6, "Security"}, {"info", 9, "About"}}},
    };
    return flavor::FLAVOR.load() == 1 ? ASSISTANT : EDITOR;
}

// Leaves at least 20 free at each side and 40 above and below, and stops growing at 920 by 780. A
// window of 1280 by 720 gives min(1240, 920) = 920 by min(640, 780) = 640, centred, so the sheet
// runs from (180, 40) to (1100, 680).
Rect sheet_rect(const Rect& window) {
    const float w = std::min(window.width() - 40, 920.0f);
    const float h = std::min(window.height() - 80, 780.0f);
    return {window.center_x() - w / 2, window.center_y() - h / 2, window.center_x() + w / 2, window.center_y() + h / 2};
}

// Spreads the rows over the height left after 58 at the top, 32 for each group (22 of title and 10
// of gap in navigation()) and 12 at the bottom. With 4 groups, 17 rows and a sheet 700 high that
// is (700 - 58 - 128 - 12) / 17, about 29.5. The result is held between 28 and 34, so a sheet 780
// high gives 34 rather than 34.2. The floor of one row keeps the division from being by zero.
float row_pitch(float height) {
    std::size_t rows = 0;
    for (const auto& g : nav_groups()) {
        rows += g.rows.size();
    }
    const float groups = static_cast<float>(nav_groups().size());
    const float h = (height - 58 - 32 * groups - 12) / static_cast<float>(std::max<std::size_t>(rows, 1));
    return std::min(std::max(h, 28.0f), 34.0f);
}

// Opens the sheet at a page, or moves it there. A number out of range is ignored and the sheet
// stays as it was. Shortcut recording stops on each move, but pending_edit_ is left alone: unsaved
// settings survive a look at another page.
void SettingsSheet::open_settings(int page) {
    if (page < 0 || page > LAST_PAGE) {
        return;
    }
    page_ = page;
    keys.recording.reset();
    keys.key_note.reset();
    // Forgetting the sound outputs makes prepare_pages() ask for them afresh the next time
    // Performance shows, so a device plugged in meanwhile can turn up. Key edits under way are
    // dropped with them.
    if (page != 5 && page != 6) {
        output_devices_.reset();
        key_edit.reset();
        ai.key_edit.reset();
    }
}

// An empty page_ is what closed means: draw() returns at once while it is empty. Unsaved edit
// settings are dropped here without asking, so a save has to run first.
void SettingsSheet::close() {
    page_.reset();
    // Nothing typed into a key field outlives the sheet.
    ai.dialog.reset();
    ai.key_text.clear();
    ai.second_text.clear();
    ai.key_edit.reset();
    keys.recording.reset();
    pending_edit_.reset();
}

// Returns a copy made under the lock, so the caller can read it while a job replaces the figures.
// Empty until the first measurement has finished.
std::optional<storage::Usage> SettingsSheet::usage() const {
    std::lock_guard lock(storage_->mutex);
    return storage_->usage;
}

// Makes the work that measures the storage and publishes the figures. It captures the slot and the
// two folder paths rather than the sheet, so it needs no access to the sheet's members from
// another thread. The same work is handed to the app's clean-up calls in carry_out() and
// over_sheet().
std::function<void()> SettingsSheet::measuring(const app::Folders& folders) const {
    return [slot = storage_, projects = folders.projects, data = folders.data] {
        // Measured before the lock is taken: usage() runs on the frame and would otherwise wait
        // for the whole walk through the files.
        storage::Usage u = storage::usage(projects, data);
        std::lock_guard lock(slot->mutex);
        slot->usage = u;
    };
}

// Starts one measurement as a background job. The stop token isn't looked at, so the work has no
// early way out once it has begun.
void SettingsSheet::measure(app::Jobs& jobs, ui::Gui& gui, const app::Folders& folders) {
    // Reads metadata of every file: never on the frame. The figures show on the frame the waker asks for.
    jobs.start(gui.window().waker(), [work = measuring(folders)](const std::stop_token&) { work(); });
}

void SettingsSheet::navigation(const ui::Ui& ui, const Rect& sheet, const theme::Palette& p, int shown) {
    // The steps below, 58 to the first title, 22 for a title, one pitch for a row and 10 after a
    // group, are the ones row_pitch() reckons with. A change to one of them belongs in both
    // places.
    const float pitch = row_pitch(sheet.height());
    float y = sheet.min_y + 58;
    for (const NavGroup& group : nav_groups()) {
        widgets::text(ui, widgets::LEFT_CENTER, group.title, fonts::sf(590, 11), p.muted, sheet.min_x + 20, y + 8, 0);
        y += 22;
        for (const NavRow& row : group.rows) {
            const Rect r{sheet.min_x + 10, y, sheet.min_x + 190, y + pitch - 2};
            const auto hit = widgets::hit(ui, r, ui.id_of("account-tab", row.label), row.label, widgets::Sense::Click);
            const bool open = row.page == shown;
            if (open) {
                ui::fill_rect(ui, r, p.card, 8);
            } else if (hit.hovered) {
                ui::fill_rect(ui, r, p.control, 8);
            }
            icons::paint(ui, {sheet.min_x + 20.5f, r.center_y() - 7.5f, sheet.min_x + 35.5f, r.center_y() + 7.5f},
                         row.icon, open ? p.text : p.muted, 15);
            widgets::text(ui, widgets::LEFT_CENTER, row.label, fonts::sf(open ? 590 : 510, 13), open ? p.text : p.muted,
                          sheet.min_x + 44, r.center_y(), 0);
            // A click on the open page is ignored, since open_settings() would throw away a key
            // edit or a recording for nothing. The move shows on the next frame: draw() has
            // already copied the page it is drawing.
            if (hit.clicked && !open) {
                open_settings(row.page);
            }
            y += pitch;
        }
        y += 10;
    }
}

// Draws the page's content and returns its height, whether the settings changed and what it asks
// for. `view` and `clock` are the caller's copies: pages alter them in place, and draw() keeps
// them when the result says changed. Pages without a case here go on to headed_page().
prefs_pages::PageOut SettingsSheet::draw_page(app::PageServices& app, const ui::Ui& ui, int shown,
                                              prefs::EditSettings& view, bool& clock, float x, float y, float width) {
    const theme::Palette p = app.palette();
    switch (shown) {
        case PROJECTS_PAGE:
            return prefs_pages::projects_page(ui, p, app.folders().projects, app.folders().data, view, usage(), x, y,
                                              width);
        case EDITING_PAGE:
            return prefs_pages::editing_page(ui, p, view, clock, x, y, width);
        case SHORTCUTS_PAGE: {
            auto [height, act] = prefs_pages::shortcuts_page(ui, p, keymap::current(), keys, x, y, width);
            // Shortcuts don't wait for the bar of unsaved changes: the new map is in force and
            // saved here, and the result reports no change.
            if (act) {
                keep(app.editor_services().prefs, prefs_pages::apply(keymap::current(), *act));
            }
            return {height, false, std::nullopt};
        }
        case PERFORMANCE_PAGE: {
            const auto measured = usage();
            // Both values may still be missing: the outputs then show as an empty list, and the
            // size of the copies is passed as none until a measurement has come in.
            return prefs_pages::performance_page(
                ui, p, view, output_devices_.value_or(std::vector<std::string>{}),
                measured ? std::optional<std::uint64_t>(measured->copies) : std::nullopt, x, y, width);
        }
        case LOOK_PAGE:
            return look_page(app, ui, x, y, width);
        default:
            break;
    }
    return headed_page(app, ui, shown, x, y, width);
}

prefs_pages::PageOut SettingsSheet::look_page(app::PageServices& app, const ui::Ui& ui, float x, float y, float width) {
    const theme::Palette p = app.palette();
    const bool assistant = flavor::FLAVOR.load() == 1;
    // Both flavors share this first part and differ in its title. The assistant's groups are drawn
    // below it, starting at out.height, and their height is added at the end so that the scroll
    // area covers both.
    auto out = prefs_pages::look_page(ui, p, assistant ? "General" : "Look", app.night(), prefs::ui_scale(app.prefs()),
                                      x, y, width);
    if (!assistant) return out;
    // The assistant's General page: the chat's cards follow the look.
    // The owner's archived chats as the chat home lists them (it reads the lists whichever page shows); the
    // sample rows, marked so, while the home shows its samples.
    chat::screens::ChatUi* screens = app.chat_ui();
    ai_pages::GeneralShown shown;
    static const std::vector<chat::live::Archived> NONE;
    // Three cases: no chat at all gives an empty list, sample chats give a null pointer, and
    // otherwise the owner's own list is pointed to without a copy.
    shown.archived = screens == nullptr ? &NONE : screens->sample ? nullptr : &screens->data.archived;
    if (screens != nullptr) {
        const auto& keys = app.editor_services().net.keys;
        // Uses loaded() and not load(): a first load opens the keyring, which must not happen on
        // the frame.
        const auto answerer = chat::composer::answering(*screens, keys ? keys->loaded() : std::nullopt);
        shown.answers = chat::composer::answer_label(screens->agent, answerer);
        shown.brand = chat::composer::answer_brand(answerer);
        if (const auto next = chat::composer::taking_over(*screens, keys ? keys->loaded() : std::nullopt))
            shown.takes_over = std::string(chat::agent_run::label(*next));
    } else {
        shown.answers = std::string(chat::composer::NO_AI);
    }
    std::optional<ai_pages::ArchivedPick> pick;
    auto chat = ai_pages::general_groups(ui, p, shown, faces, x, y + out.height, width, pick);
    // Held for over_sheet(), which runs later in the same frame. An ask left in ai_act_ by the
    // page gives way to one from the dialog over it.
    if (chat.act) ai_act_ = std::move(chat.act);
    if (pick && !pick->restore) {
        // Deleting is asked first, in a dialog over the sheet.
        confirm_delete_chat_ = std::pair{pick->id, pick->title};
    } else if (pick) {
        run_chat_command(app, fmt::format("chatRestore:{}", pick->id));
    }
    out.height += chat.height;
    return out;
}

// Draws a page under its lead and picks the method that fills it. `top` is where the content
// starts, and equals y when no lead was drawn. The height returned is counted from y, lead
// included: with y at 100, a lead of 50 and an About page of 300, it is 150 + 300 + 14 - 100 =
// 364.
prefs_pages::PageOut SettingsSheet::headed_page(app::PageServices& app, const ui::Ui& ui, int shown, float x, float y,
                                                float width) {
    const theme::Palette p = app.palette();
    const auto header = std::find_if(HEADERS.begin(), HEADERS.end(), [&](const Header& h) { return h.page == shown; });
    float top = y;
    // The Remote page names the account server set up, which its paragraph says the phones go through.
    const auto* account = app.account_ui();
    const std::string server = ai_pages::server_name(account != nullptr && account->client
                                                         ? std::optional<std::string_view>(account->client->base())
                                                         : std::nullopt);
    if (header != HEADERS.end()) {
        top += prefs_pages::lead(ui, p, header->title, header->paragraph, x, y, width);
    } else if (shown == AI_REMOTE_PAGE) {
        const bool none = account == nullptr || account->no_server;
        top += prefs_pages::lead(ui, p, "Remote",
                                 ai_pages::remote_lead(none ? std::nullopt : std::optional<std::string_view>(server)),
                                 x, y, width);
    }
    // When the app has no such page to draw, this falls through to other_page() at the end, which
    // shows the sentence about signing in.
    if (shown == AI_CONNECTIONS_PAGE) {
        if (const auto drawn = app.ai_connections_page(ui, p, x, top, width)) {
            if (drawn->notice) {
                app.toast(drawn->notice->first, drawn->notice->second);
            }
            return {top + drawn->height + 14 - y, false, std::nullopt};
        }
    }
    // These pages get y and not `top`, since they draw their own title. The picture check has its
    // lead drawn above, so it gets `top` and is told the lead's height to add to its own.
    if (shown == AI_KEYS_PAGE) {
        return ai_keys(app, ui, x, y, width);
    }
    if (shown == AI_VIDEO_PAGE || shown == AI_VOICE_PAGE) {
        return ai_defaults(app, ui, shown, x, y, width);
    }
    if (shown == AI_CHECK_PAGE) {
        return ai_check(app, ui, x, top, width, top - y);
    }
    if (shown == AI_STYLES_PAGE) {
        return ai_styles(app, ui, x, y, width);
    }
    if (shown == AI_USAGE_PAGE) {
        return ai_usage(app, ui, x, y, width);
    }
    if (shown == AI_REMOTE_PAGE) {
        const bool none = account == nullptr || account->no_server;
        const auto out = ai_pages::remote_page(ui, app.palette(), ai, none, server, x, top, width);
        return {top + out.height + 14 - y, false, std::nullopt};
    }
    if (shown == KEYS_PAGE) {
        const prefs_pages::PageOut out = keys_page(app, ui, x, top, width);
        return {top + out.height - y, false, std::nullopt};
    }
    if (shown == ABOUT_PAGE) {
        return {top + about_page(app, ui, x, top, width) + 14 - y, false, std::nullopt};
    }
    // Without an account part in the app these two also end up in other_page(). What comes back
    // here is a bottom edge and not a height, hence the subtraction of y.
    if (shown == 5 || shown == 6) {
        if (const auto bottom = own_account_page(app, ui, shown, x, top, width)) {
            return {*bottom - y, false, std::nullopt};
        }
    }
    return {other_page(app, ui, shown, x, top, width) - y, false, std::nullopt};
}

float SettingsSheet::about_page(app::PageServices& app, const ui::Ui& ui, float x, float y, float width) {
    updates::Updates* front = app.update_front();
    kavro_net::update::UpdateStatus status;
    // What the page shows when the app has no update front: this build's version and updates as
    // unsupported. A front's own status replaces both fields.
    status.version = KAVRO_VERSION;
    status.state = kavro_net::update::UpdateState::Unsupported;
    if (front != nullptr) status = front->status();
    const auto [height, act] =
        updates::ui::about_page(ui, app.palette(), KAVRO_VERSION, app.beta_on(), status, x, y, width);
    if (act) {
        about_action(app, *act);
    }
    return height;
}

// Returns the y where the page ends, or nothing when the app has no account part, which tells
// headed_page() to draw the general page instead. With no server set up, a sentence takes the
// place of both pages.
std::optional<float> SettingsSheet::own_account_page(app::PageServices& app, const ui::Ui& ui, int shown, float x,
                                                     float top, float width) {
    if (app.account_ui() == nullptr) return std::nullopt;
    const theme::Palette p = app.palette();
    if (app.account_ui()->no_server) {
        return top + prefs_pages::group(
                         ui, p, "", "",
                         [&](const ui::Ui& u, float cx, float cy, float cw) {
                             return widgets::paragraph(u, kavro_net::account::NO_SERVER_WORDS, fonts::sf(400, 12.5f),
                                                       p.muted, cx, cy, cw);
                         },
                         x, top, width);
    }
    account::AccountUi& signed_in = *app.account_ui();
    bool pick_photo = false;
    top += prefs_pages::group(
        ui, p, "", "",
        [&](const ui::Ui& u, float cx, float cy, float cw) {
            return shown == 5 ? account_page(signed_in, u, p, cx, cy, cw, app.cloud(), app.textures(), pick_photo)
                              : security_page(signed_in, u, p, cx, cy, cw);
        },
        x, top, width);
    // The page only raises a flag while it is drawn. The photo's file dialog comes after the group
    // is finished, not in the middle of its layout.
    if (pick_photo) photo_flow(signed_in, app.dialogs());
    return top;
}

// Draws the presets, or the sign-in sentence for a page nothing else could fill, and returns the y
// where it ends. The presets' click is carried out after the group for the same reason as the
// photo's: it may open a folder dialog.
float SettingsSheet::other_page(app::PageServices& app, const ui::Ui& ui, int shown, float x, float top, float width) {
    const theme::Palette p = app.palette();
    std::optional<int> presets;
    top += prefs_pages::group(
        ui, p, "", "",
        [&](const ui::Ui& u, float cx, float cy, float cw) {
            if (shown == PRESETS_PAGE) {
                return presets_page(app.folders().data, u, p, cx, cy, cw, presets);
            }
            return widgets::paragraph(u, missing_service(shown), fonts::sf(400, 12.5f), p.muted, cx, cy, cw);
        },
        x, top, width);
    if (presets) {
        presets_action(
            app.editor_services(), app.folders().data, [&app] { app.take_shared_presets(); }, *presets);
    }
    return top;
}

// Stores the pending settings and clock. Does nothing without pending settings.
void SettingsSheet::save(const editor::Services& host, const std::shared_ptr<kavro_os::audio::Output>& output) {
    if (!pending_edit_) {
        return;
    }
    // Cleaned once, and the same result goes to the preferences and to the open editor, so the two
    // can't end up with different values.
    const prefs::EditSettings settings = prefs::EditSettings::clean(*pending_edit_);
    prefs::set_edit_settings(host.prefs.prefs(), settings);
    prefs::set_frames_clock(host.prefs.prefs(), pending_clock_);
    if (auto* state = host.project.editor()) {
        editor::prefs::take_edit_settings(editor::prefs::parts_of(*state), settings, pending_clock_, output);
    }
    host.prefs.save();
    // Ends the unsaved state, so the next frame draws from the preferences again and the bar goes.
    pending_edit_.reset();
    host.toasts.toast("Settings saved", false);
}

void SettingsSheet::carry_out(app::PageServices& app, const PageAct& act) {
    switch (act.kind) {
        case PageAct::Kind::Reveal:
            app.dialogs().reveal(act.path);
            break;
        case PageAct::Kind::Night:
            app.set_night(act.on);
            app.save_prefs();
            break;
        case PageAct::Kind::Scale:
            prefs::set_ui_scale(app.prefs(), act.scale);
            app.save_prefs();
            break;
        case PageAct::Kind::PickProjectsFolder:
            app.pick_projects_folder();
            // The figures belong to the old folder: prepare_pages() measures again on the next
            // frame that shows Projects or Performance.
            measured_ = false;
            break;
        case PageAct::Kind::ClearCache:
            app.clear_cache(measuring(app.folders()));
            break;
        case PageAct::Kind::RemoveDownloads:
            // Asked first: what is removed must be downloaded again.
            confirm_remove_ = usage() ? usage()->library_downloads : 0;
            break;
        case PageAct::Kind::DeleteCopies:
            app.delete_copies(measuring(app.folders()));
            break;
    }
}

// Returns whether Escape was pressed for the sheet. While a shortcut is being recorded the
// recorder gets the keys and the answer is false, so a key meant for a shortcut can't close the
// sheet. The same goes while a field has the keyboard or the update window is open.
bool SettingsSheet::take_keys(app::PageServices& app, const ui::Ui& ui, int shown) {
    auto& window = ui.gui().window();
    if (shown == SHORTCUTS_PAGE && keys.recording) {
        if (const auto recorded = prefs_pages::record_key(window)) {
            auto [map, toast] = prefs_pages::apply(keymap::current(), keys, *recorded);
            // A toast comes with a map worth keeping. Without one the map in force stays and
            // nothing is written.
            if (toast) {
                keep(app.editor_services().prefs, map);
                app.toast(*toast, false);
            }
        }
        return false;
    }
    if (!ui::keyboard_taken() && !app.update_window().open) {
        const auto pressed = window.pressed_keys();
        return std::find(pressed.begin(), pressed.end(), "Escape") != pressed.end();
    }
    return false;
}

// Takes what the key jobs left behind since the last frame. Exchanging under the lock empties the
// slot, so each message is shown once, and the toasts come after the lock is released.
void SettingsSheet::take_key_writes(app::PageServices& app) {
    std::vector<std::pair<std::string, bool>> said;
    bool dialog_kept = false;
    {
        const std::lock_guard lock(keys_slot_->mutex);
        said = std::exchange(keys_slot_->said, {});
        dialog_kept = std::exchange(keys_slot_->dialog_kept, false);
    }
    // Set by a write that succeeded and was meant to close the dialog. After a failed one the
    // dialog stays with its text, so the key needn't be typed again.
    if (dialog_kept) {
        ai.dialog.reset();
        ai.key_text.clear();
        ai.second_text.clear();
    }
    for (const auto& [text, failed] : said) {
        app.toast(text, failed);
    }
}

// Runs before the page is drawn, since the page reads what is fetched here. The outputs are asked
// for once and kept until open_settings() drops them.
void SettingsSheet::prepare_pages(app::PageServices& app, int shown) {
    if (shown == PERFORMANCE_PAGE && !output_devices_) {
        output_devices_ = app.audio_output()->output_names();
    }
    if (shown == PROJECTS_PAGE || shown == PERFORMANCE_PAGE) {
        // One measurement per visit: without the flag a job would start on every frame. Going
        // between Projects and Performance keeps the figures, and showing another page clears the
        // flag, so coming back measures again.
        if (!measured_) {
            measured_ = true;
            measure(app.jobs(), app.gui(), app.folders());
        }
    } else {
        measured_ = false;
    }
}

// Draws the card, the left column and the navigation, and returns whether the close button was
// clicked. The click is only reported: draw() closes the sheet at the end of the frame.
bool SettingsSheet::sheet_frame(const ui::Ui& area, const Rect& screen, const Rect& sheet, const theme::Palette& p,
                                int shown) {
    (void)widgets::modal_card(area, screen, sheet,
                              {"prefs-backdrop", "Settings backdrop", "prefs-card", "Settings", p.card, 16});
    ImDrawList* dl = ui::detail::draw_list(area);
    ui::Color column = p.bg_soft;
    // A little over half of the colour's own opacity: 255 becomes 140. The column's corner radius
    // of 16 is the card's, so the two edges meet on the left.
    column.a = static_cast<std::uint8_t>(std::round(column.a * 0.55f));
    dl->AddRectFilled(ImVec2(sheet.min_x, sheet.min_y), ImVec2(sheet.min_x + NAV_WIDTH, sheet.max_y),
                      ui::detail::im_color(column), 16, ImDrawFlags_RoundCornersLeft);
    widgets::text(area, widgets::LEFT_CENTER, "Settings", fonts::jk(700, 17), p.text, sheet.min_x + 20,
                  sheet.min_y + 30, 0);
    navigation(area, sheet, p, shown);
    return widgets::icon_button(area, p, {sheet.max_x - 48, sheet.min_y + 14, sheet.max_x - 14, sheet.min_y + 48}, "x",
                                "Close", false)
        .clicked;
}

// Draws whatever lies over the sheet and carries out the AI asks. `escaped` goes in as Escape
// pressed and is cleared by the first box that uses it, so one press closes one box, and the sheet
// closes only when no box was up.
void SettingsSheet::over_sheet(app::PageServices& app, const ui::Ui& ui, const Rect& sheet, const theme::Palette& p,
                               bool& escaped) {
    // The AI dialog over the sheet: its ask takes the place of the page's.
    if (ai.dialog) {
        const ui::Ui over = ui::begin_floating(ui.gui(), "ai-dialog", sheet);
        if (auto asked = ai_pages::dialog_box(over, p, sheet, ai)) {
            ai_act_ = std::move(asked);
        }
        ui::end_floating();
        if (escaped) {
            ai.dialog.reset();
            ai.key_text.clear();
            ai.second_text.clear();
            escaped = false;
        }
    }
    if (ai_act_) {
        // Every saved key goes at once and can't be brought back: asked first, as deleting a chat is.
        if (ai_act_->kind == ai_pages::AiAct::Kind::ClearKeys) {
            // Moved out of ai_act_ and held until it is answered. The question below opens in this
            // same frame.
            confirm_clear_keys_ = std::exchange(ai_act_, std::nullopt);
        } else {
            // Emptied before the call, so an ask is carried out once and not again on the next
            // frame.
            carry_out(app, *std::exchange(ai_act_, std::nullopt));
        }
    }
    if (confirm_clear_keys_) {
        const ui::Ui over = ui::begin_floating(ui.gui(), "clear-keys", sheet);
        const auto answer = question_box(over, p, sheet, "clear-keys-box", "Clear all API keys?",
                                         "Every key saved here goes from this computer, for every service, and "
                                         "can\u2019t be brought back: you paste them again to use them. Logins "
                                         "and defaults stay.",
                                         "Clear keys");
        ui::end_floating();
        // An optional without a value equals neither false nor true, so an unanswered question
        // falls through both branches and stays for the next frame.
        if (escaped || answer == false) {
            confirm_clear_keys_.reset();
            escaped = false;
        } else if (answer == true) {
            carry_out(app, *std::exchange(confirm_clear_keys_, std::nullopt));
        }
    }
    if (confirm_delete_chat_) {
        const ui::Ui over = ui::begin_floating(ui.gui(), "delete-archived-chat", sheet);
        const auto answer =
            question_box(over, p, sheet, "delete-archived-box", "Delete this chat?",
                         fmt::format("\u201c{}\u201d and its messages go from this computer. This can\u2019t be "
                                     "undone; its project and video stay.",
                                     confirm_delete_chat_->second),
                         "Delete");
        ui::end_floating();
        if (escaped || answer == false) {
            confirm_delete_chat_.reset();
            escaped = false;
        } else if (answer == true) {
            // The exchange closes the question and hands over its id in one step. The command gets
            // the id, and the title served for the question's wording.
            run_chat_command(app, fmt::format("chatDelete:{}", std::exchange(confirm_delete_chat_, {})->first));
        }
    }
    if (confirm_remove_) {
        const ui::Ui over = ui::begin_floating(ui.gui(), "remove-downloads", sheet);
        const auto answer = remove_downloads_box(over, p, sheet, *confirm_remove_);
        ui::end_floating();
        if (escaped || answer == false) {
            confirm_remove_.reset();
            escaped = false;
        } else if (answer == true) {
            confirm_remove_.reset();
            app.remove_library_downloads(measuring(app.folders()));
        }
    }
}

// Draws one frame of the sheet, or nothing while it is closed. What the pages and buttons ask is
// gathered during drawing and applied at the end.
void SettingsSheet::draw(app::PageServices& app, const ui::Ui& ui, const Rect& screen) {
    if (!page_) {
        return;
    }
    // Copied because a click in the navigation changes page_ midway. The rest of this frame still
    // draws the page it began with, and prepare_pages() gets to run for the new one first.
    const int shown = *page_;
    bool escaped = take_keys(app, ui, shown);
    // What the key writes said since the last frame.
    take_key_writes(app);

    // Work before the pages: the edit settings shown, the sound outputs and the storage figures.
    const prefs::EditSettings saved = prefs::edit_settings(app.prefs());
    const bool saved_frames = saved_clock(app.editor_services());
    // Pending settings win over the saved ones, so a page keeps showing what was changed but not
    // yet saved. The clock follows the same rule.
    prefs::EditSettings view = pending_edit_.value_or(saved);
    bool clock = pending_edit_ ? pending_clock_ : saved_frames;
    prepare_pages(app, shown);

    const theme::Palette p = app.palette();
    const Rect sheet = sheet_rect(screen);
    const ui::Ui area = ui::begin_floating(ui.gui(), "account-sheet", screen);
    const bool closed = sheet_frame(area, screen, sheet, p, shown);
    // Compared by value, so setting a control back to what is saved takes the bar away although
    // pending_edit_ still holds a value. A first change brings the bar on the next frame, as this
    // is worked out before the page is drawn.
    const bool bar = pending_edit_ && (*pending_edit_ != saved || pending_clock_ != saved_frames);
    const Rect content{sheet.min_x + 208, sheet.min_y + 56, sheet.max_x, sheet.max_y - (bar ? BAR_HEIGHT : 0)};
    const ui::Scroll scroll = ui::begin_scroll(area, fmt::format("account-page-{}", shown), content);
    // The page gets 24 of margin on the left and 32 on the right: a sheet 920 wide has a page area
    // of 712 and a column of 656.
    const prefs_pages::PageOut out =
        draw_page(app, scroll.ui, shown, view, clock, content.min_x + 24, scroll.top + 8, content.width() - 56);
    // The 32 covers the 8 the page starts below the top and leaves 24 free under its end.
    ui::end_scroll(out.height + 32);
    const BarAnswer answer = bar ? save_bar(area, sheet, p) : BarAnswer{};
    ui::end_floating();

    over_sheet(app, ui, sheet, p, escaped);

    // Must come before the answer is looked at: a change made in the same frame as "Save" is then
    // part of what is saved, and "Cancel" drops it with the rest.
    if (out.changed) {
        pending_edit_ = view;
        pending_clock_ = clock;
    }
    if (answer.cancel) {
        pending_edit_.reset();
    } else if (answer.save) {
        save(app.editor_services(), app.audio_output());
    }
    if (out.act) {
        carry_out(app, *out.act);
    }
    // Last, because close() drops pending_edit_: a "Save" in this frame has been stored by now.
    if (closed || escaped) {
        close();
    }
}

}  // namespace kavro_editor::account
