// The application's rows of the command table: what needs no open project (a new project, the settings, about,
// the trash, the templates …) or the application around the editor (import, export, back to Home). The menu bar and
// the command palette run them by id; the application keeps them in a table of its own for the pages outside the
// editor and adds them to the open editor's table, so that every caller looks every command up in one table. Each
// row is a closure over the application.
#include <functional>
#include <string>
#include <utility>

#include "kavro_editor/account/settings_sheet.h"
#include "kavro_editor/app/app.h"
#include "kavro_editor/chat/rows.h"
#include "kavro_editor/editor/export_window.h"

namespace kavro_editor::app {
namespace app_commands {
namespace {

using editor::commands::Args;
using editor::commands::Done;

void add_row(editor::commands::Table& table, KavroApp& app, std::string_view id, std::string_view label,
             std::function<void(KavroApp&, const Args&)> step) {
    table.add({std::string(id),
               std::string(label),
               {},
               editor::commands::AppRun([&app, step = std::move(step)](const Args& a) -> editor::commands::Result {
                   step(app, a);
                   return Done{};
               })});
}

}  // namespace
}  // namespace app_commands

void KavroApp::add_app_commands(editor::commands::Table& table) {
    using app_commands::Args;
    KavroApp& app = *this;
    const auto row = [&](std::string_view id, std::string_view label, std::function<void(KavroApp&, const Args&)> f) {
        app_commands::add_row(table, app, id, label, std::move(f));
    };
    // "new:9:16": a project of that shape. The shape is for this project only: the user's own choice for the next
    // one is put back. A failure is toasted by the application.
    row("new", "New project", [](KavroApp& a, const Args& args) {
        if (args.tail.empty()) {
            a.create_empty();
            return;
        }
        const std::string kept = a.prefs().next_shape;
        a.prefs().next_shape = std::string(args.tail);
        a.create_empty();
        a.prefs().next_shape = kept;
    });
    row("import", "Import\u2026", [](KavroApp& a, const Args&) {
        if (a.editor() != nullptr) {
            a.editor_import_dialog();
        } else {
            a.choose_files();
        }
    });
    row("export", "Export\u2026", [](KavroApp& a, const Args&) { editor::export_window::open(a.editor_services()); });
    row("home", "Back to Home", [](KavroApp& a, const Args&) {
        if (a.editor() != nullptr) {
            a.leave_editor();
        }
    });
    row("shortcuts", "Keyboard shortcuts", [](KavroApp& a, const Args&) { a.show_shortcuts(); });
    row("settings", "Settings", [](KavroApp& a, const Args&) { a.sheets().open_settings(account::EDITING_PAGE); });
    row("about", "About Kavro", [](KavroApp& a, const Args&) { a.sheets().open_settings(account::ABOUT_PAGE); });
    row("trash", "Open Trash", [](KavroApp& a, const Args&) { a.open_trash(true); });
    row("templates", "Templates", [](KavroApp& a, const Args&) { a.go(page::Templates{}); });
    row("brandKit", "Brand kit", [](KavroApp& a, const Args&) { a.open_brand_kit(); });
    row("whatsnew", "What\u2019s new", [](KavroApp& a, const Args&) { a.update_ui.open = updates::ui::AllNotes{}; });
    // The window's standard items: the menu bar's Quit, Hide, Minimize and full-screen rows and their keys.
    row("quit", "Quit", [](KavroApp& a, const Args&) { a.quit(); });
    row("hide", "Hide", [](KavroApp& a, const Args&) { a.gui().window().minimise(); });
    row("minimize", "Minimize", [](KavroApp& a, const Args&) { a.gui().window().minimise(); });
    row("fullScreen", "Full screen", [](KavroApp& a, const Args&) {
        auto& window = a.gui().window();
        window.set_full_screen(!window.full_screen().value_or(false));
    });
    row("account", "From my account", [](KavroApp& a, const Args&) { a.open_cloud_dialog(); });
    row("check", "Check this computer", [](KavroApp& a, const Args&) { a.env_check.open(); });
    row("feedback", "Send feedback\u2026", [](KavroApp& a, const Args&) {
        a.feedback_ui.open = true;
        if (a.feedback_ui.state.kind == feedback::State::Kind::Sent) {
            a.feedback_ui.state = {};
        }
    });
    row("guide", "Kavro Guide", [](KavroApp& a, const Args&) { a.guide_ui.open = true; });
    // The assistant's row menus: its chats and projects.
    chat::rows::add_commands(table, app);
}

}  // namespace kavro_editor::app
