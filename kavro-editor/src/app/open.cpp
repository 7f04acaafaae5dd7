// Opening and leaving a project page. The project is read through the store here; the editor screen builds its
// state from it on the page's first frame (see `draw_editor`).
#include <fmt/format.h>

#include <algorithm>

#include "kavro_editor/app/app.h"
#include "kavro_editor/applog.h"

namespace kavro_editor::app {

void KavroApp::open(std::string_view id) {
    applog::line(fmt::format("opened project {}", id));
    prefs_.opened(id);
    // The preferences file is written with fsync, which can hold a frame for tens of milliseconds on a busy disk:
    // it goes to a job (a later write of the preferences overtakes it). The job's message changes nothing.
    jobs_.run(waker(), [write = prefs_writer()] {
        write();
        return Done{done::Saved{}};
    });
    opened_ = store_->open(id);
    if (!*opened_) {
        // The project page says why; the log keeps it too.
        applog::line(fmt::format("said: {}", opened_->error().message));
    }
    home_menu.reset();
    renaming.reset();
    page_ = page::Project{std::string(id)};
}

void KavroApp::close_editor() {
    if (editor_) {
        if (editor_->export_win && editor_->export_win->running) {
            editor_->export_win->running->cells->cancel.store(true);
            toast(fmt::format("The export of \u201c{}\u201d stopped when you left its project \u2014 export it again "
                              "from its editor.",
                              editor_->export_win->running->name),
                  false);
        }
        // The save runs on as a job after the editor is gone; a failure is shown when it comes back.
        if (editor_->save_pending()) {
            editor_->save_now();
        }
        // Where the user was, for the "Resume at" of the last-opened card and the next opening.
        prefs_.keep_playhead(editor_->id, editor_->playhead);
        save_prefs();
    }
    editor_.reset();
    opened_.reset();
    left_panel_rect.reset();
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
    // The most recently edited project; of equal stamps the later in the list.
    const home::view::HomeProject* newest = &home_projects_.front();
    for (const auto& p : home_projects_) {
        if (p.updated_at >= newest->updated_at) {
            newest = &p;
        }
    }
    return *newest;
}

}  // namespace kavro_editor::app
