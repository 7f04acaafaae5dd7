// Opening a project into the editor, drawing the editor page and leaving it: the application's one source that
// takes the open editor through its steps (`editor::lifecycle`); the others reach the editor's session through
// `session()`.

#include <fmt/format.h>

#include <utility>

#include "kavro_core/editor_doc.h"
#include "kavro_core/kept_clips.h"
#include "kavro_core/project_fonts.h"
#include "kavro_core/validate.h"
#include "kavro_editor/account/settings_sheet.h"
#include "kavro_editor/app/app.h"
#include "kavro_editor/editor/commands.h"
#include "kavro_editor/editor/keys.h"
#include "kavro_editor/editor/lifecycle.h"
#include "kavro_editor/editor/services.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/templates/page.h"
#include "kavro_text/fonts/kept.h"

namespace kavro_editor::app {
namespace {

using namespace std::chrono_literals;

}  // namespace

std::string opening_told(const Opened& opened, const kavro_core::editor_doc::EditorDoc& doc) {
    std::string out = kavro_core::validate::told(opened);
    // What opening left out of the saved layers, music and effects (beyond what a project holds, overlapping on one
    // track, unreadable), by name, and what it changed of those it kept.
    if (const auto sentence = kavro_core::kept_clips::sentence(doc.dropped, doc.said)) {
        if (!out.empty()) {
            out += ' ';
        }
        out += *sentence;
    }
    return out;
}

namespace {

// Drops an editor. Its document, undo steps and the timeline's marks hold every cut of the project: freeing them
// takes longer than a frame on a large project, so a job frees them. The rest of the editor (its textures, its
// threads) goes here.
void let_go(Jobs& jobs, editor::EditorPtr editor) {
    if (!editor) {
        return;
    }
    auto leftovers = editor::lifecycle::take_heavy_parts(*editor);
    editor.reset();
    jobs.run({}, [leftovers = std::move(leftovers)]() mutable {
        leftovers.reset();
        return Done{done::Saved{}};
    });
}

}  // namespace

// The application as the editor screen sees it: each service passes on to the application's own call.
struct KavroApp::EditorHost final : editor::Toasts, editor::Preferences, editor::OpenProject {
    explicit EditorHost(KavroApp& app)
        : app(app), services{*this, app.dialogs_, *this, app.sheets(), *this, app.gui_, app.net_, app.cloud()} {}

    void toast(std::string_view text, bool flagged) override { app.toast(text, flagged); }

    prefs::Prefs& prefs() override { return app.prefs_; }
    void save() override { app.save_prefs(); }
    std::function<void()> writer() const override { return app.prefs_writer(); }

    editor::EditorState* editor() override { return app.editor(); }
    void close() override { app.leave_editor(); }
    void import_dialog() override { app.editor_import_dialog(); }
    void import_folder() override { app.editor_import_folder(); }
    void import_tree(const fs::path& folder) override { app.editor_import_tree(folder); }
    void import(std::vector<fs::path> files, bool place) override { app.editor_import(std::move(files), place); }
    void replace_clip(const editor::details::Target& target) override { app.replace_clip(target); }
    ReadFiles read_one(const fs::path& file) override { return app.read_one(file); }
    void save_as_template() override { app.save_as_template(); }
    const fs::path& data_folder() const override { return app.folders_.data; }
    std::optional<ui::Rect>& left_panel() override { return app.left_panel_rect; }

    KavroApp& app;
    editor::Services services;
};

const editor::Services& KavroApp::editor_services() {
    if (!editor_host_) {
        editor_host_ = std::make_shared<EditorHost>(*this);
    }
    return editor_host_->services;
}

bool KavroApp::editor_for(std::string_view id) {
    if (editor_ && editor::lifecycle::session(*editor_).id == id) {
        return true;
    }
    if (opening_.building && editor::lifecycle::session(*opening_.building->state).id != id) {
        opening_.building.reset();
    }
    // On a large project each step below takes a good part of a frame: with jobs on threads they go in frames of
    // their own, each asking for the next frame at once, while the page still says the project is opening.
    const bool stepwise = jobs_.mode() == JobMode::Threads;
    if (!opening_.building) {
        if (!opened_ || !*opened_ || !opening_.ready) {
            return false;
        }
        if (!kavro_core::validate::is_project_id(id)) {
            opening_.id.reset();
            return false;
        }
        build_editor(id);
        if (stepwise) {
            gui_.window().repaint_after(0ms);
            return false;
        }
    }
    install_editor();
    return true;
}

void KavroApp::build_editor(std::string_view id) {
    const fs::path folder = folders_.projects / std::string(id);
    // The opening's job built the document and read the saved versions.
    done::Opening::Ready ready = std::move(*opening_.ready);
    opening_.ready.reset();
    editor::EditorPtr editor = editor::lifecycle::make(std::string(id), std::move(ready.doc),
                                                       jobs_.mode() == JobMode::Inline, std::move(ready.files));
    editor::Session* state = &editor::lifecycle::session(*editor);

    auto& line = write_lines_[std::string(id)];
    if (!line) {
        line = std::make_shared<editor::edit::WriteLine>();
    }
    state->saves = {store_, &jobs_, waker(), line, folders_.data / "fonts"};
    // The fonts kept with the project draw its titles even where the user's own fonts lack them.
    if (const auto* kept = kavro_core::project_fonts::stored(state->doc.project.extra)) {
        kavro_text::live::set_world(
            kavro_text::fonts::kept::with_project_fonts(kavro_text::live::world(), folder, *kept));
    }

    // Saved versions, newest first. A project seen for the first time keeps the opened document as its first
    // version, written by a job: the opening's job copied the opened project (its lists and kept keys shared, not
    // copied), and this job builds the document from it.
    for (auto& v : ready.versions) {
        state->editing.versions.push_back(std::move(v));
    }
    state->editing.current_version = std::move(ready.current_version);
    editor::lifecycle::keep_marks(*editor, std::move(ready.marks));
    for (const auto& [items, facts] : ready.facts) {
        state->know_track(items, facts);
    }
    state->know_clips(ready.clips);
    if (state->editing.versions.empty() && ready.first_version) {
        const std::uint64_t ticket = state->saves.line->ticket();
        jobs_.run(waker(),
                  [store = store_, line = state->saves.line, ticket, project = std::move(*ready.first_version), folder,
                   id = std::string(id)]() mutable -> Done {
                      return line->in_turn(ticket, [&] {
                          const auto data = kavro_core::editor_doc::EditorDoc::make(std::move(project), folder).data();
                          done::Saved out;
                          out.project = id;
                          out.what = done::Saved::What::First;
                          out.version = store->record(folder, {"Opened"}, data, std::chrono::system_clock::now());
                          return out;
                      });
                  });
    }

    // Preferences (the magnet among them). The pinned timeline comes with the timeline tabs.
    const auto kept = kavro_core::json::parse(prefs_.kept);
    editor::lifecycle::start(*editor, kept && kept->is_object() ? kept->get_object() : kavro_core::json::Object(),
                             folders_.data, waker(), audio_output(), net_.pictures);
    opening_.building = EditorOpening::Building{std::move(editor)};
}

void KavroApp::install_editor() {
    editor::EditorPtr editor = std::move(opening_.building->state);
    opening_.building.reset();
    opening_.id.reset();
    editor::Session& state = editor::lifecycle::session(*editor);
    state.seek(prefs_.playhead(state.id));
    // A project file mended on opening says what was changed, and the mended project is written soon, as after an
    // edit: the window never calls the file on disk saved while it differs from what is shown.
    std::string said = opened_ && *opened_ ? opening_told(**opened_, state.doc) : std::string();
    if (!said.empty()) {
        state.say(said);
        state.touch();
    }
    editor::lifecycle::open_pinned(*editor);
    // Straight from another project's editor: that one goes as it does when its project is left.
    drop_editor();
    opening_said_ = std::move(said);
    editor_ = std::move(editor);
    // The project's export that went on while it was closed comes back to its window, still in the background.
    carried_exports_.give_back(editor_services());
    // Keys, menus and the palette find the application's commands in the editor's one table.
    add_app_commands(editor::lifecycle::commands(*editor_));
    // A project just made from a template gets the template's layout now that its editor exists.
    fill_pending();
}

void KavroApp::fill_pending() {
    if (!editor_ || !pending_fill_ || pending_fill_->id != session()->id) {
        return;  // a result for another project waits for that project's editor
    }
    done::Template made = std::move(*pending_fill_);
    pending_fill_.reset();
    templates::fill(*session(), editor::lifecycle::layer_counter(*editor_), std::move(made.read), std::move(made.use),
                    prefs::edit_settings(prefs_).photo_seconds);
}

void KavroApp::drop_editor() {
    // What opening the project left said is about that project only.
    if (!opening_said_.empty()) {
        std::erase_if(toasts_, [&](const Toast& t) { return t.text == opening_said_; });
        opening_said_.clear();
    }
    if (editor_) {
        // A running export goes on from its copy of the document; the application keeps it from here.
        carried_exports_.take(editor_services());
        editor::Session& state = *session();
        // The save runs on as a job after the editor is gone (the project moves into it); a failure is shown when
        // it comes back.
        if (state.save_pending()) {
            state.save_now_and_release();
        }
        // Where the user was, for the "Resume at" of the last-opened card and the next opening. The preferences
        // file is written with fsync, on a job (a later write overtakes it).
        prefs_.keep_playhead(state.id, state.playhead);
        jobs_.run(waker(), [write = prefs_writer()] {
            write();
            return Done{done::Saved{}};
        });
    }
    let_go(jobs_, std::move(editor_));
}

void KavroApp::brand_kit_changed() {
    if (editor_) {
        editor::lifecycle::brand_kit_changed(*editor_);
    }
}

void KavroApp::stop_opening() {
    if (opening_.stop) {
        opening_.stop->store(true);
    }
    opening_.stop.reset();
    opening_.id.reset();
    if (opening_.building) {
        let_go(jobs_, std::move(opening_.building->state));
        opening_.building.reset();
    }
}

void KavroApp::show_shortcuts() {
    if (editor_) {
        editor::lifecycle::show_shortcuts(*editor_);
    } else {
        sheets().open_settings(account::SHORTCUTS_PAGE);
    }
}

editor::Session* AppParts::session() { return editor_ ? &editor::lifecycle::session(*editor_) : nullptr; }

const editor::Session* AppParts::session() const {
    return editor_ ? &editor::lifecycle::session(std::as_const(*editor_)) : nullptr;
}

const editor::commands::Table& AppParts::commands() const {
    return editor_ ? editor::lifecycle::commands(std::as_const(*editor_)) : commands_;
}

bool draw_editor(KavroApp& app, const ui::Ui& ui, const ui::Rect& content, kavro_os::window::Context& ctx) {
    const auto& id = std::get<page::Project>(app.page()).id;
    if (!app.editor_for(id)) {
        return false;
    }
    const editor::Services& services = app.editor_services();
    editor::keys::handle(services, ctx);
    editor::view::editor(services, ui, content);
    editor::lifecycle::after_frame(services, ctx);
    return true;
}

bool editor_busy(const KavroApp& app) {
    const auto* state = app.editor();
    return app.exports_carried() || (state != nullptr && editor::lifecycle::busy(*state));
}

bool editor_recording(const KavroApp& app) {
    const auto* state = app.editor();
    return state != nullptr && editor::lifecycle::recording_bar(*state);
}

}  // namespace kavro_editor::app
