// Opening and leaving a project page. The project is read through the store on a job; the editor screen builds
// its state from the result in the frame that takes it (see `draw_editor`).
#include <fmt/format.h>

#include <algorithm>
#include <thread>

#include "kavro_core/own_track.h"
#include "kavro_core/store.h"
#include "kavro_core/utc.h"
#include "kavro_editor/app/app.h"
#include "kavro_editor/applog.h"
#include "kavro_editor/editor/edit/rules.h"
#include "kavro_editor/editor/session.h"

namespace kavro_editor::app {
namespace {}  // namespace

done::Opening read_for_editor(ProjectStore& store, const fs::path& projects, std::string id, std::uint64_t ticket,
                              const std::atomic<bool>& stop) {
    auto opened = store.open(id);
    done::Opening out{std::move(id), ticket, std::move(opened), std::nullopt};
    if (!out.opened || stop.load()) {
        return out;
    }
    // Everything the editor needs that reads files or walks every cut is done here, off the UI thread: the
    // document's lists, words and spans, its media files, the folder's saved versions, and the copy of the
    // project a first version is made from.
    const fs::path folder = projects / out.id;
    done::Opening::Ready ready{
        kavro_core::editor_doc::EditorDoc::make(out.opened->take_project(), folder), {}, {}, {}, {}, {}, {}, {}};
    // The length the video opens with is the one its first edit keeps: a stretch of black kept only for a clip that
    // could not be kept goes now, and is said.
    (void)editor::edit::give_layer_room(ready.doc);
    // Layers, music or effects the editor leaves out or changes are so in the next save: the file as it was is set
    // aside first, as the store sets aside a file it mended itself (it has, when it mended anything).
    if ((ready.doc.dropped > 0 || !ready.doc.said.changes.empty()) && out.opened->repairs.empty()) {
        (void)kavro_core::store::keep_damaged_copy(folder, folder / "project.json", kavro_core::utc::system_clock()());
    }
    if (stop.load()) {
        return out;
    }
    ready.versions = store.versions(folder);
    ready.current_version = store.current_version(folder);
    {
        // A project seen for the first time keeps the opened project as its first version. Copying it (its words
        // and kept lists) takes tens of milliseconds on a large project: a thread of its own does it while this
        // one looks up the media files and reads the timeline's marks, all of them only reading
        // the document.
        std::jthread copy;
        if (ready.versions.empty() && ready.doc.project.kind != kavro_core::model::Kind::Lyric) {
            copy = std::jthread([&ready] { ready.first_version = ready.doc.project; });
        }
        ready.files = editor::media::files_of(ready.doc);
        const auto& items = ready.doc.project.items;
        // The facts the edits read of the whole track (of every project: deleting into gaps asks whether it is
        // tidy): the first step reads no cut.
        ready.facts.emplace_back(items, kavro_core::own_track::facts_of(items));
        // Where the clips of each list start and end, which the first edit moving cuts asks to follow them.
        ready.clips = editor::SessionCore::KnownClips::of(ready.doc);
        // The memory for copies of every cut, so that the first ripple of a long track finds it in place (the editor's
        // quiet frames keep it ready after that).
        (void)kavro_core::lists::List<kavro_core::model::Item>::make_ready(items.size(), items.size());
        // The marks the timeline's first scene reads of every cut. The track is drawn as it was saved: the gaps it
        // was saved with stay until the person closes them, magnet or not.
        ready.marks.push_back(kavro_core::timeline::scene::ListMarks::of(items));
    }
    out.ready = std::move(ready);
    return out;
}

void KavroApp::open(std::string_view id) {
    applog::line(fmt::format("opened project {}", id));
    prefs_.opened(id);
    // Should this run end while the project is open (a crash in opening it, too), the next start knows which.
    open_mark_.set(id);
    if (left_open_ == id) left_open_.reset();
    // The preferences file is written with fsync, which can hold a frame for tens of milliseconds on a busy disk:
    // it goes to a job (a later write of the preferences overtakes it). The job's message changes nothing.
    jobs_.run(waker(), [write = prefs_writer()] {
        write();
        return Done{done::Saved{}};
    });
    stop_opening();
    opened_.reset();
    opening_.ready.reset();
    home.home_menu.reset();
    home.renaming.reset();
    page_ = page::Project{std::string(id)};
    // Reading, checking and laying out a large project takes longer than a frame: it runs on a job and the page
    // says it is opening meanwhile.
    opening_.id = std::string(id);
    const std::uint64_t ticket = ++opening_.ticket;
    opening_.stop = std::make_shared<std::atomic<bool>>(false);
    if (jobs_.mode() == JobMode::Inline) {
        take_opening(read_for_editor(*store_, folders_.projects, std::string(id), ticket, *opening_.stop));
        return;
    }
    jobs_.run(waker(),
              [store = store_, projects = folders_.projects, id = std::string(id), ticket,
               stop = opening_.stop]() -> Done { return read_for_editor(*store, projects, id, ticket, *stop); });
}

void KavroApp::take_opening(done::Opening opening) {
    const auto* page = std::get_if<page::Project>(&page_);
    if (opening.ticket != opening_.ticket || !opening_.id || page == nullptr || page->id != opening.id) {
        return;  // overtaken by a later opening, or the page was left
    }
    opening_.stop.reset();
    if (!opening.opened) {
        // The project page says why; the log keeps it too.
        applog::line(fmt::format("said: {}", opening.opened.error().message));
    }
    opened_ = std::move(opening.opened);
    // A project opened again while its editor is open keeps that editor. Otherwise the opening lasts until the
    // editor built from the result is installed (the page says it is opening meanwhile).
    if (!(editor_ && session()->id == opening.id) && opening.ready) {
        opening_.ready = std::move(opening.ready);
    } else {
        opening_.id.reset();
    }
}

void KavroApp::close_editor() {
    open_mark_.clear();
    drop_editor();
    stop_opening();
    opened_.reset();
    opening_.ready.reset();
    left_panel_rect.reset();
    go(page::Home{});
    // The home lists are read on a job too; the home page shows the lists it had until they arrive.
    refresh_later();
}

std::optional<std::string> KavroApp::unsaved_reason() {
    if (!editor_) return std::nullopt;
    return session()->editing.save_error;
}

void KavroApp::leave_editor() {
    if (auto reason = unsaved_reason()) {
        // The changes live only in memory while the saves fail: leaving would lose them, so the person is asked.
        home.confirm = confirm::LeaveUnsaved{std::move(*reason)};
        return;
    }
    close_editor();
}

std::optional<home::view::HomeProject> KavroApp::last_opened() const {
    for (const auto& id : prefs_.last_opened) {
        const auto it = std::find_if(lists_.projects.begin(), lists_.projects.end(),
                                     [&](const home::view::HomeProject& p) { return p.id == id; });
        if (it != lists_.projects.end()) {
            return *it;
        }
    }
    if (lists_.projects.empty()) {
        return std::nullopt;
    }
    // The most recently edited project; of equal stamps the later in the list.
    const home::view::HomeProject* newest = &lists_.projects.front();
    for (const auto& p : lists_.projects) {
        if (p.updated_at >= newest->updated_at) {
            newest = &p;
        }
    }
    return *newest;
}

}  // namespace kavro_editor::app
