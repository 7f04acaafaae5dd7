// The session's own small steps: opening, the edit point, messages and the copies other parts ask for.
#include "kavro_editor/editor/session.h"

#include <fmt/format.h>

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

// NaN and negative times fail the comparison and give 0. In an 8 second project, 9.5 becomes 8.
double SessionCore::within_video(double t) const { return t > 0 ? std::min(t, length()) : 0; }

// The playhead is set before the listener hears of it, so it reads the new place. The listener
// must be in place before the first seek.
void SessionCore::seek(double t) {
    playhead = within_video(t);
    listener_->sought();
}

void SessionCore::step_frames(std::int64_t count) {
    seek(kavro_core::frame_grid::player_step(playhead, count, doc.frame_rate(), length()));
}

void SessionCore::seek_to_cut(double start) {
    seek(kavro_core::frame_grid::first_start_from(start, kavro_core::frame_grid::usable_rate(doc.frame_rate())));
}

double SessionCore::playhead_frame_start() const {
    return kavro_core::frame_grid::player_frame_start(playhead, doc.frame_rate(), length());
}

// A millisecond of slack lets a playhead at 9.9995 count as the end of 10 seconds. In an empty
// project a playhead at 0 is at the end.
bool SessionCore::playhead_at_end() const { return playhead >= length() - 0.001; }

edit::Took SessionCore::newest_took() const {
    const std::size_t steps = editing.history.undo_steps().size();
    // With no steps, subtracting one would wrap the unsigned count, hence the test first.
    return steps == 0 ? edit::Took{} : took.since(steps - 1);
}

// `mark` is the number of undo steps before the work began; everything after it becomes one step.
// Nothing is done if no step was added.
void SessionCore::fold_steps(std::size_t mark, std::string_view label) {
    if (editing.history.undo_steps().size() <= mark) {
        return;
    }
    // Each transaction of the step worked out what it took; the step says all of it.
    edit::Took all = took.since(mark);
    // Counted before the fold, because the sum below needs the number of steps as it was.
    const std::size_t steps = editing.history.undo_steps().size();
    const std::string named = edit::took_label(label, all);
    editing.history.fold_since(mark, named);
    // The steps to come into the next saved version fold as the undo list does: one step, one name.
    auto& pending = editing.pending_steps;
    // With a mark of 3 and 6 steps, three steps become one, so two pending names go. The minimum
    // keeps at least one name when fewer are pending.
    const std::size_t folded = std::min(steps - 1 - mark, pending.empty() ? 0 : pending.size() - 1);
    pending.erase(pending.end() - static_cast<std::ptrdiff_t>(folded), pending.end());
    if (!pending.empty()) {
        pending.back() = named;
    }
    // What was taken is stored again as a single entry at `mark`, in line with the one step left
    // there.
    took.keep(mark, std::move(all));
}

kavro_core::edit_rules::Rules SessionCore::rules() const {
    // Rules held in stepping_ come before those worked out from the current document and settings.
    if (stepping_) {
        return *stepping_;
    }
    return kavro_core::edit_rules::Rules({.own = kavro_core::model::is_own(doc.project),
                                          .magnet = editing.magnet,
                                          .linkage = editing.linkage,
                                          .duration = doc.project.duration,
                                          .snapping = editing.snapping});
}

void SessionCore::say(std::string_view text) {
    messages.emplace_back(text);
    said.note(text);
}

void SessionCore::say_step_done() {
    const auto& steps = editing.history.undo_steps();
    if (!steps.empty()) {
        // Goes to the messages alone, while say() also notes the text in `said`.
        messages.push_back(fmt::format("{}.", steps.back().label));
    }
}

commands::Result SessionCore::refuse(std::string sentence) {
    if (!sentence.empty()) {
        // Said before the sentence is moved into the error. An empty sentence shows no message but
        // still fails the command.
        say(sentence);
    }
    return tl::make_unexpected(commands::CommandError{std::move(sentence)});
}

std::optional<double> SessionClips::param_default(std::string_view) const { return std::nullopt; }

kavro_core::lists::List<kavro_core::model::Item> SessionClips::picked_as_copied(
    std::span<const std::size_t> picked) const {
    kavro_core::lists::List<kavro_core::model::Item> copies;
    for (const std::size_t i : picked) {
        // Indices past the end are skipped. Copies follow the order of `picked`, and an index
        // given twice is copied twice.
        if (i < doc.project.items.size()) {
            copies.push_back(doc.project.items[i]);
        }
    }
    return copies;
}

}  // namespace kavro_editor::editor
