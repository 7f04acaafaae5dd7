/*
 * Trims the picked overlays and music clips together and puts both new lists in as one edit, so
 * that a single undo takes the whole trim back.
 */
#include "kavro_editor/editor/clip_tools.h"
#include "kavro_core/frame_grid.h"

#include <fmt/format.h>

#include <cmath>

namespace kavro_editor::editor::clip_tools {

namespace {

// Elements of two lists of the same clips that differ.
template <class T>
std::size_t changed(const kavro_core::lists::List<T>& before, const kavro_core::lists::List<T>& after) {
    // Compares by position, with the difference in length counted on top: lists of 5 and 4 with
    // one unequal pair give 2.
    std::size_t n = before.size() > after.size() ? before.size() - after.size() : after.size() - before.size();
    for (std::size_t i = 0; i < std::min(before.size(), after.size()); ++i) {
        if (!(before[i] == after[i])) {
            ++n;
        }
    }
    return n;
}

}  // namespace

bool trim_picked_together(EditorState& state, double old_time, double new_time,
                          kavro_core::edits::trim_together::Edge edge) {
    const auto layers = state.editing.pick.overlays();
    const auto musics = state.editing.pick.musics();
    // One clip alone is not handled here, and a time that is NaN or infinite is turned away before
    // it reaches the trim.
    if (layers.size() + musics.size() < 2 || !std::isfinite(new_time)) {
        return false;
    }
    const double fps = state.doc.frame_rate();
    auto trimmed = kavro_core::edits::trim_together::trim_together(state.doc.overlays, state.doc.music, layers, musics,
                                                                   old_time, new_time, fps, state.latest_end(), edge);
    const std::size_t n = changed(state.doc.overlays, trimmed.overlays) + changed(state.doc.music, trimmed.music);
    // Clips may be picked and still come back unchanged; with fewer than two changed, no edit is
    // made.
    if (n < 2) {
        return false;
    }
    return state.edit(fmt::format("Trimmed {} clips together", n), [t = std::move(trimmed)](Snapshot s) mutable {
        s.overlays = std::move(t.overlays);
        s.music = std::move(t.music);
        return s;
    });
}

}  // namespace kavro_editor::editor::clip_tools
