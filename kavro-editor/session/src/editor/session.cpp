// The session's own small steps: opening, the edit point, messages and the copies other parts ask for.
#include "kavro_editor/editor/session.h"

#include <algorithm>
#include <utility>

#include "kavro_core/frame_grid.h"
#include "kavro_core/own_track.h"
#include "kavro_editor/editor/edit/rules.h"

namespace kavro_editor::editor {

SessionCore::SessionCore(std::string project_id, kavro_core::editor_doc::EditorDoc opened)
    : id(std::move(project_id)), doc(std::move(opened)) {}

double SessionCore::length() const {
    const double d = doc.project.duration;
    return d >= 0 ? d : 0;  // NaN fails the comparison too
}

double SessionCore::within_video(double t) const { return t > 0 ? std::min(t, length()) : 0; }

void SessionCore::seek(double t) {
    playhead = within_video(t);
    listener_->sought();
}

double SessionCore::playhead_frame_start() const {
    return kavro_core::frame_grid::player_frame_start(playhead, doc.frame_rate(), length());
}

bool SessionCore::playhead_at_end() const { return playhead >= length() - 0.001; }

void SessionCore::say(std::string_view text) {
    messages.emplace_back(text);
    said.note(text);
}

commands::Result SessionCore::refuse(std::string sentence) {
    if (!sentence.empty()) {
        say(sentence);
    }
    return tl::make_unexpected(commands::CommandError{std::move(sentence)});
}

commands::Result SessionCore::edit_outcome(std::string_view label, Change change) {
    return edit_outcome(label, false, std::move(change));
}

commands::Result SessionCore::edit_outcome(std::string_view label, bool rippling, Change change) {
    const std::size_t said_before = messages.size();
    if (edit_rippling(label, rippling, std::move(change))) {
        return commands::Done{};
    }
    // The transaction said its refusal already.
    return tl::make_unexpected(commands::CommandError{messages.size() > said_before ? messages.back() : std::string()});
}

std::optional<double> SessionClips::param_default(std::string_view) const { return std::nullopt; }

kavro_core::lists::List<kavro_core::model::Item> SessionClips::picked_as_copied(
    std::span<const std::size_t> picked) const {
    kavro_core::lists::List<kavro_core::model::Item> copies;
    for (const std::size_t i : picked) {
        if (i < doc.project.items.size()) {
            copies.push_back(doc.project.items[i]);
        }
    }
    return copies;
}

}  // namespace kavro_editor::editor
