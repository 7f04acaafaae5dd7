/*
 * Keeps the application's menus as constant tables and carries a chosen item from the place it was
 * picked to the editor's commands. A pick only puts its id in a list behind a mutex; `run` takes
 * the whole list out later and looks up each id as a command. System items carry no id in these
 * tables, so only the Own ones name a command here.
 */
#include "kavro_editor/mac_menu.h"

#include <imgui.h>

#include <mutex>
#include <utility>

#include "kavro_editor/app/page_services.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::mac_menu {
namespace {

using K = Item::Kind;
constexpr Item SEP{K::Separator, "", ""};

// System items are told apart by their label: the drawn menu bar matches it exactly against its
// own table and leaves out those it does not find, such as "Services", so a label changed here has
// to change there too.
constexpr std::array APP_MENU = {
    Item{K::Own, "About Kavro", "about"},
    SEP,
    Item{K::Own, "Settings\u2026", "settings"},
    SEP,
    Item{K::System, "Services", ""},
    SEP,
    Item{K::System, "Hide", ""},
    Item{K::System, "Hide Others", ""},
    Item{K::System, "Show All", ""},
    SEP,
    Item{K::System, "Quit", ""},
};
constexpr std::array FILE_MENU = {
    Item{K::Own, "New project", "new"},     Item{K::Own, "Import\u2026", "import"},
    Item{K::Own, "Export\u2026", "export"}, SEP,
    Item{K::Own, "Back to Home", "home"},
};
constexpr std::array EDIT_MENU = {
    Item{K::Own, "Undo", "undo"},
    Item{K::Own, "Redo", "redo"},
    SEP,
    Item{K::Own, "Cut", "cut"},
    Item{K::Own, "Copy", "copy"},
    Item{K::Own, "Paste", "paste"},
    Item{K::Own, "Delete", "delete"},
    SEP,
    Item{K::Own, "Split", "split"},
    Item{K::Own, "Select all", "selectAll"},
};
constexpr std::array WINDOW_MENU = {
    Item{K::System, "Minimize", ""},
    Item{K::System, "Enter Full Screen", ""},
};
constexpr std::array HELP_MENU = {
    Item{K::Own, "Kavro Guide", "guide"},
    SEP,
    Item{K::Own, "Keyboard shortcuts", "shortcuts"},
    Item{K::Own, "What\u2019s new", "whatsnew"},
    Item{K::Own, "Check this computer", "check"},
    SEP,
    Item{K::Own, "Send feedback\u2026", "feedback"},
};
constexpr std::array MENUS = {
    Menu{"Kavro", APP_MENU},     Menu{"File", FILE_MENU}, Menu{"Edit", EDIT_MENU},
    Menu{"Window", WINDOW_MENU}, Menu{"Help", HELP_MENU},
};

// Choices not yet carried out, in the order chosen.
std::mutex& chosen_lock() {
    static std::mutex m;
    return m;
}
std::vector<std::string>& chosen() {
    static std::vector<std::string> ids;
    return ids;
}

}  // namespace

std::span<const Menu> menus() { return MENUS; }

void choose(std::string_view id) {
    const std::lock_guard<std::mutex> hold(chosen_lock());
    chosen().emplace_back(id);
}

void run(app::PageServices& app, kavro_os::window::Context& ctx) {
    std::vector<std::string> ids;
    {
        const std::lock_guard<std::mutex> hold(chosen_lock());
        // The list is emptied under the lock but carried out after its release: a command that
        // calls `choose` would otherwise lock the same mutex twice. What it adds waits for the
        // next `run`.
        ids = std::exchange(chosen(), {});
    }
    for (const std::string& id : ids) {
        // Looked up again for each choice: "home" closes the editor and with it its table.
        const editor::commands::Command* row = app.commands().find(id);
        // An id that has no command at this moment is dropped, not kept for later.
        if (row == nullptr) {
            continue;
        }
        // The application's commands run at once; a command of the open project only while no text field holds
        // the keyboard, as its key would.
        if (!row->needs_no_session() && ui::keyboard_taken()) {
            continue;
        }
        const auto done = app.run_command(id, ImGui::GetTime());
        if (done && done->clipboard) {
            ctx.set_clipboard_text(*done->clipboard);
        }
    }
}

}  // namespace kavro_editor::mac_menu
