#include "kavro_editor/chat/app_world.h"

#include <filesystem>
#include <system_error>
#include <utility>
#include <variant>

#include "kavro_core/kept_options.h"
#include "kavro_core/model.h"
#include "kavro_core/restore_voice.h"
#include "kavro_editor/editor/edit/project_store.h"
#include "kavro_editor/editor/session_core.h"
#include "kavro_editor/editor/stored_edit.h"

namespace kavro_editor::chat::agent_chat {

namespace fs = std::filesystem;

bool AppWorld::editor_on_it() const {
    return editor_ != nullptr && record_.project_id && editor_->id == *record_.project_id;
}

std::optional<kavro_core::model::Project> AppWorld::project() {
    if (!record_.project_id) return std::nullopt;
    if (editor_on_it()) {
        kavro_core::model::Project p = editor_->doc.project;
        auto snap = editor_->snapshot();
        p.items = snap.items;
        // The session holds the kept options (the captions among them) apart from the document's options.
        (void)kavro_core::kept_options::put_values(p.options,
                                                   std::move(static_cast<kavro_core::kept_options::Values&>(snap)));
        return p;
    }
    auto opened = store_.open(*record_.project_id);
    if (!opened) return std::nullopt;
    return opened->project();
}

std::optional<std::string> AppWorld::project_name() {
    auto p = project();
    if (!p) return std::nullopt;
    return p->name;
}

std::optional<bool> AppWorld::voice_saved() {
    if (!record_.project_id) return std::nullopt;
    const std::string& id = *record_.project_id;
    if (id.empty() || id.size() > 80) return std::nullopt;
    const auto lower_or_digit = [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); };
    if (!lower_or_digit(id[0])) return std::nullopt;
    for (const char c : id) {
        if (!lower_or_digit(c) && c != '-') return std::nullopt;
    }
    return kavro_core::restore_points::voice_in_place(store_.root() / id);
}

bool AppWorld::own_project() {
    auto p = project();
    return p && kavro_core::model::is_own(*p);
}

std::optional<agent_tools::Items> AppWorld::edit(std::string_view label, const agent_tools::TrackChange& track,
                                                 agent_tools::CaptionsEdit captions) {
    if (!record_.project_id) return std::nullopt;
    // The track is changed inside the step, on the copy whose cuts carry the marks by which the layers linked to
    // them follow: a track made before the step would leave them behind. The editor's step when it holds the
    // project, else the same step on the stored project.
    const auto change = [&](editor::Snapshot s) {
        if (track) s.items = track(s.items);
        if (std::holds_alternative<agent_tools::CaptionsEdit::Remove>(captions.what)) s.captions.reset();
        if (auto* set = std::get_if<agent_tools::CaptionsEdit::Set>(&captions.what)) s.captions = set->value;
        return s;
    };
    if (editor_on_it()) {
        if (!editor_->edit({.label = label}, change)) return std::nullopt;
        return editor_->snapshot().items;
    }
    auto after = editor::edit_stored(store_, *record_.project_id, label, change,
                                     editor::EditSwitches::of(editing_, editor::EditSwitches{}));
    if (!after) return std::nullopt;
    return std::move(after->items);
}

}  // namespace kavro_editor::chat::agent_chat
