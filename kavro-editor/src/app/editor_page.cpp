// Opening a project into the editor, drawing the editor page and leaving it.

#include <fmt/format.h>

#include "kavro_editor/app/app.h"
#include "kavro_editor/applog.h"
#include "kavro_editor/editor/prefs.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/widgets.h"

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

void KavroApp::editor_page(const ui::Ui& root, const ui::Rect& content, kavro_os::window::Context& ctx) {
    const auto& id = std::get<page::Project>(page_).id;
    if (!editor_for(id)) {
        // Nothing to edit: say why in the middle of the page.
        const std::string why = opened_ && !*opened_ ? opened_->error().message : "This project can\u2019t be shown.";
        widgets::text(root, widgets::CENTER, why, fonts::jk(500, 14), theme::Palette::of(night_).muted,
                      content.center_x(), content.center_y(), 0);
        return;
    }
    // Closing the window while a project is open leaves the project, saving it, instead of quitting.
    if (ctx.close_requested()) {
        ctx.cancel_close();
        close_editor();
        return;
    }
    editor::view::editor(*this, root, content);
    if (!editor_) {
        return; // the screen left the project
    }
    // Autosave once its second has passed.
    if (editor_->autosave_at && editor_->clock() >= *editor_->autosave_at) {
        editor_->save_now(*store_);
    }
    if (editor_->save_pending()) {
        ctx.repaint_after(250ms);
    }
    const bool sizes = editor::prefs::put_sizes(*editor_, prefs_doc_);
    const bool panels = editor::prefs::put_panels(*editor_, prefs_doc_);
    if (sizes || panels) {
        save_prefs();
    }
}

} // namespace kavro_editor::app
