// What the timeline's pointer sources share: the smallest zoom they divide by, and the project kind that decides
// how the main track moves. Included by the timeline sources only.
#pragma once

#include <algorithm>
#include <cstddef>

#include "kavro_core/model.h"
#include "kavro_editor/editor/session.h"

namespace kavro_editor::editor::timeline::rules {

/// The smallest zoom (points per second) a screen position is divided by, so that a zero zoom never divides by 0.
inline constexpr double MIN_SCALE = 0.000001;

/// The snap kind of a clip's start or end (the playhead's is `kavro_core::edits::snap::PLAYHEAD`).
inline constexpr std::uint8_t CLIP_EDGE = 4;

/// Whether the open project is made of own footage (its main track closes up and takes gaps).
inline bool own(const Session& s) { return kavro_core::model::is_own(s.doc.project); }

/// Whether a transition leads into cut `cut`.
inline bool has_transition(const Session& s, std::size_t cut) { return s.doc.windows.contains(cut); }

/// Half the width of the mark of the picked transition leading into cut `cut` at `zoom`: half its window, at
/// least 8 points (8 without a window). The mark, its length handles and their hit test share it.
inline double picked_mark_half(const Session& s, double zoom, std::size_t cut) {
    const auto window = s.doc.windows.find(cut);
    if (!window) {
        return 8;
    }
    return std::max(window->frames / s.doc.frame_rate() * zoom * 0.5, 8.0);
}

}  // namespace kavro_editor::editor::timeline::rules
