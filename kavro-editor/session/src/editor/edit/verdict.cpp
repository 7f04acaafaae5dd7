// The verdict on a step's result. The latest ends of the clip lists are kept with their indexes while the lists stay
// the same, so that a step that leaves them alone reads none of their clips.
#include "verdict.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

#include "kavro_core/frame_grid.h"
#include "kavro_editor/editor/edit/rules.h"
#include "kavro_editor/editor/session_core.h"
#include "kavro_editor/editor/session_names.h"

namespace kavro_editor::editor::edit {
namespace {

namespace link = kavro_core::edits::link;

// The latest end of a clip list (not-a-number ends skipped): kept with its index, or read from every clip.
template <class T>
double latest_end(Recent<T, link::ClipIndex>& recent, const List<T>& list) {
    if (const link::ClipIndex* known = recent.find(list)) {
        return known->latest_end;
    }
    double end = -std::numeric_limits<double>::infinity();
    for (const T& clip : list) {
        if (clip.end > end) {
            end = clip.end;
        }
    }
    return end;
}

// Whether the change takes the video past the latest end a clip may have: its main track or any other clip ending
// later than that, and later than before (an older project that runs past it may still be edited and shortened).
bool passes_latest_end(const Snapshot& before, const Snapshot& after, Memo& memo) {
    const auto end_of = [&memo](const Snapshot& s) {
        const double track = s.items.empty() ? 0.0 : s.items.back().end;
        return std::max(track, layers_end(s, memo));
    };
    const double now = end_of(after);
    return now > kavro_core::model::LATEST_END + kavro_core::frame_grid::TIME_TOLERANCE && now > end_of(before);
}

}  // namespace

double layers_end(const Snapshot& s, Memo& memo) {
    double end = captions_end(s);
    for (const double e :
         {latest_end(memo.layers, s.overlays), latest_end(memo.effects, s.effects), latest_end(memo.music, s.music)}) {
        if (e > end) {
            end = e;
        }
    }
    return end;
}

std::optional<Outcome> refused(SessionCore& session, const Snapshot& before, const Snapshot& after, bool even_if_same,
                               Memo& memo) {
    if (after == before && !even_if_same) {
        return Outcome::Same;
    }
    if (auto row = locked_track_of(before, after, session.editing.locked)) {
        session.say(fmt::format("The {} track is locked.", track_name(*row)));
        return Outcome::Locked;
    }
    if (passes_latest_end(before, after, memo)) {
        session.say(PAST_LATEST_END);
        return Outcome::TooLong;
    }
    return std::nullopt;
}

}  // namespace kavro_editor::editor::edit
