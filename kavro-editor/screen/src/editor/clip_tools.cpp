/*
 * Moves one edge of several picked overlay and music clips in a single edit. picked_trim works out
 * the new lists and counts the clips that differ, leaving the session as it was;
 * trim_picked_together runs the same calculation and passes the lists to the session. Nothing is
 * trimmed unless at least two clips are picked and at least two change.
 */
#include "kavro_editor/editor/clip_tools.h"
#include "kavro_core/frame_grid.h"
#include "kavro_editor/editor/session_core.h"

#include <fmt/format.h>

#include <cmath>

namespace kavro_editor::editor::clip_tools {

namespace {

// Elements of two lists of the same clips that differ.
template <class T>
std::size_t changed(const kavro_core::lists::List<T>& before, const kavro_core::lists::List<T>& after) {
    // Clips with no partner in the other list count as changed: 5 against 3 starts at 2, then the
    // first 3 pairs are compared. The larger size comes first because an unsigned difference would
    // wrap below zero.
    std::size_t n = before.size() > after.size() ? before.size() - after.size() : after.size() - before.size();
    for (std::size_t i = 0; i < std::min(before.size(), after.size()); ++i) {
        if (!(before[i] == after[i])) {
            ++n;
        }
    }
    return n;
}

}  // namespace

std::optional<Together> picked_trim(const SessionCore& session, double old_time, double new_time,
                                    kavro_core::edits::trim_together::Edge edge) {
    const auto layers = session.editing.pick.overlays();
    const auto musics = session.editing.pick.musics();
    if (layers.size() + musics.size() < 2 || !std::isfinite(new_time)) {
        return std::nullopt;
    }
    const double fps = session.doc.frame_rate();
    Together together{
        kavro_core::edits::trim_together::trim_together(session.doc.overlays, session.doc.music, layers, musics,
                                                        old_time, new_time, fps, session.rules().latest_end(), edge),
        0};
    together.changed =
        changed(session.doc.overlays, together.lists.overlays) + changed(session.doc.music, together.lists.music);
    // The count compares by position over both kinds of clip, so one overlay and one music clip
    // are enough.
    if (together.changed < 2) {
        return std::nullopt;
    }
    return together;
}

bool trim_picked_together(SessionCore& session, double old_time, double new_time,
                          kavro_core::edits::trim_together::Edge edge) {
    auto together = picked_trim(session, old_time, new_time, edge);
    if (!together) {
        return false;
    }
    // The lambda is mutable because it moves the captured lists into the snapshot.
    return session.edit({.label = fmt::format("Trimmed {} clips together", together->changed)},
                        [t = std::move(together->lists)](Snapshot s) mutable {
                            s.overlays = std::move(t.overlays);
                            s.music = std::move(t.music);
                            return s;
                        });
}

}  // namespace kavro_editor::editor::clip_tools
