// An edit of a stored project through a session of its own, saved as the editor saves.
#include "kavro_editor/editor/stored_edit.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <utility>
#include <variant>

#include "kavro_core/editor_doc.h"

namespace kavro_editor::editor {
namespace {

// The session's writes, run at once on the calling thread: the session lives only for this one edit.
class AtOnce final : public edit::SaveJobs {
  public:
    void run_save(std::function<void()>, std::function<edit::SaveDone()> work) override { done.push_back(work()); }
    std::vector<edit::SaveDone> done;
};

}  // namespace

EditSwitches EditSwitches::of(const kavro_core::preferences::EditorGroup& group, EditSwitches base) {
    EditSwitches s = base;
    s.magnet = group.magnet.value_or(s.magnet);
    s.linkage = group.linkage.value_or(s.linkage);
    if (group.link_kinds) {
        const auto& l = *group.link_kinds;
        s.link_kinds = {l[0], l[1], l[2], l[3], l[4], l[5], l[6], l[7]};
    }
    return s;
}

EditSwitches EditSwitches::from(const edit::Editing& editing) {
    return {editing.magnet, editing.linkage, editing.link_kinds};
}

void EditSwitches::put(edit::Editing& editing) const {
    editing.magnet = magnet;
    editing.linkage = linkage;
    editing.link_kinds = link_kinds;
}

std::optional<Snapshot> edit_stored(edit::ProjectStore& store, std::string_view id, std::string_view label,
                                    Change change, const EditSwitches& switches) {
    auto opened = store.open(id);
    if (!opened) return std::nullopt;
    const std::filesystem::path folder = store.root() / std::string(id);
    kavro_core::model::Project project = opened->take_project();
    // A project the editor never had keeps the state it was in as its first version, as the editor's opening
    // keeps it, so that the history leads back to before the step.
    std::optional<kavro_core::model::Project> first;
    if (project.kind != kavro_core::model::Kind::Lyric && store.versions(folder).empty()) first = project;
    SessionCore session(std::string(id), kavro_core::editor_doc::EditorDoc::make(std::move(project), folder));
    switches.put(session.editing);
    AtOnce jobs;
    // The store outlives the session, which drops its handle before this returns: the handle owns nothing.
    session.saves.store = std::shared_ptr<edit::ProjectStore>(std::shared_ptr<void>(), &store);
    session.saves.jobs = &jobs;
    if (!session.edit({.label = label}, std::move(change))) return std::nullopt;
    if (first) {
        (void)store.record(folder, {"Opened"},
                           kavro_core::editor_doc::EditorDoc::make(std::move(*first), folder).data(),
                           std::chrono::system_clock::now());
    }
    if (!session.save_now()) return std::nullopt;
    for (const auto& done : jobs.done) {
        const auto* saved = std::get_if<edit::Saved>(&done);
        if (saved == nullptr || session.saved(*saved)) return std::nullopt;
    }
    return session.snapshot();
}

}  // namespace kavro_editor::editor
