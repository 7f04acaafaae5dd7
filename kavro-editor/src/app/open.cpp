// Opening and leaving a project page. The editor screen builds its state from the project the page shows
// (see `draw_editor`); the store read and the editor state are its share of opening.
#include <fmt/format.h>

#include <algorithm>

#include "kavro_editor/app/app.h"
#include "kavro_editor/applog.h"

namespace kavro_editor::app {

void KavroApp::open(std::string_view id) {
    applog::line(fmt::format("opened project {}", id));
    prefs_.opened(id);
    save_prefs();
    home_menu.reset();
    renaming.reset();
    page_ = page::Project{std::string(id)};
}

void KavroApp::close_editor() {
    go(page::Home{});
    refresh();
}

std::optional<home::view::HomeProject> KavroApp::last_opened() const {
    for (const auto& id : prefs_.last_opened) {
        const auto it = std::find_if(home_projects_.begin(), home_projects_.end(),
                                     [&](const home::view::HomeProject& p) { return p.id == id; });
        if (it != home_projects_.end()) {
            return *it;
        }
    }
    if (home_projects_.empty()) {
        return std::nullopt;
    }
    return home_projects_.front();
}

} // namespace kavro_editor::app
