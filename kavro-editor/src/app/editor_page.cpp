// Opening a project into the editor, drawing the editor page and leaving it.

#include <fmt/format.h>

#include "kavro_editor/app/app.h"
#include "kavro_editor/applog.h"
#include "kavro_editor/editor/prefs.h"
#include "kavro_editor/editor/view.h"

namespace kavro_editor::app {
namespace {

using namespace std::chrono_literals;

} // namespace

void KavroApp::open(std::string_view id) {
    applog::line(fmt::format("opened project {}", id));
    editor::prefs::opened(prefs_doc_, id);
    save_prefs();
    opened_ = store_->open(id);
    if (!*opened_) {
        // A refused project stays on the page it was opened from, with the refusal in words.
        toast(opened_->error().message, true);
        return;
    }
    page_ = page::Project{std::string(id)};
}

bool KavroApp::editor_for(std::string_view id) {
    if (editor_ && editor_->id == id) {
        return true;
    }
    if (!opened_ || !*opened_ || !is_project_id(id)) {
        return false;
    }
    const fs::path folder = folders_.projects / std::string(id);
    auto state = std::make_unique<editor::EditorState>(
        std::string(id), kavro_core::editor_doc::EditorDoc::make((*opened_)->project, folder),
        jobs_.mode() == JobMode::Inline);

    // Saved versions, newest first; a project seen for the first time keeps the opened document as one.
    for (auto& v : store_->versions(folder)) {
        state->editing.versions.push_back(std::move(v));
    }
    if (state->editing.versions.empty() && state->doc.project.kind != kavro_core::model::Kind::Lyric) {
        if (auto first = store_->record(folder, {"Opened"}, state->doc.data(), std::chrono::system_clock::now())) {
            state->editing.versions.push_back(std::move(*first));
        }
    }
    state->editing.current_version = store_->current_version(folder);

    // Preferences; the pinned timeline and the magnet's closing of gaps come with the timeline edits.
    editor::prefs::take(*state, prefs_doc_, folders_.data);

    if (editor_ && editor_->save_pending()) {
        editor_->save_now(*store_);
    }
    editor_ = std::move(state);
    return true;
}

void KavroApp::close_editor() {
    if (editor_) {
        if (editor_->export_win && editor_->export_win->running) {
            editor_->export_win->stop->store(true);
            toast(fmt::format("The export of \u201c{}\u201d stopped when you left its project \u2014 export it again "
                              "from its editor.",
                              editor_->export_win->name),
                  false);
        }
        if (editor_->save_pending()) {
            editor_->save_now(*store_);
            if (editor_->save_error) {
                toast(fmt::format("That didn\u2019t work: {}", *editor_->save_error), true);
            }
        }
    }
    editor_.reset();
    opened_.reset();
    left_panel_rect.reset();
    page_ = page::Home{};
}

bool draw_editor(KavroApp& app, const ui::Ui& ui, const ui::Rect& content, kavro_os::window::Context& ctx) {
    const auto& id = std::get<page::Project>(app.page()).id;
    if (!app.editor_for(id)) {
        return false;
    }
    // Closing the window while a project is open leaves the project, saving it, instead of quitting.
    if (ctx.close_requested()) {
        ctx.cancel_close();
        app.close_editor();
        return false;
    }
    editor::view::editor(app, ui, content);
    auto* state = app.editor();
    if (state == nullptr) {
        return true; // the screen left the project in this frame
    }
    // Autosave once its second has passed.
    if (state->autosave_at && state->clock() >= *state->autosave_at) {
        state->save_now(app.store());
    }
    if (state->save_pending()) {
        ctx.repaint_after(250ms);
    }
    const bool sizes = editor::prefs::put_sizes(*state, app.prefs_doc());
    const bool panels = editor::prefs::put_panels(*state, app.prefs_doc());
    if (sizes || panels) {
        app.save_prefs();
    }
    return true;
}

bool editor_busy(const KavroApp& app) {
    const auto* state = app.editor();
    if (state == nullptr) {
        return false;
    }
    return (state->export_win && state->export_win->running) || state->reverse_job || state->upscale_job ||
           state->tool_job || state->bake_job || state->stab_job || state->light_job;
}

} // namespace kavro_editor::app
