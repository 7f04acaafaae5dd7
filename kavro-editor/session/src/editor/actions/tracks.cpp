// Reordering layer and music tracks, and dropping a clip onto a new track.
#include <fmt/format.h>

#include <algorithm>
#include <map>

#include "editor/actions/common.h"
#include "kavro_core/edits/effects.h"
#include "kavro_core/edits/layers.h"
#include "kavro_core/edits/music.h"
#include "kavro_core/music.h"
#include "kavro_core/names.h"
#include "kavro_core/overlays.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/timeline/lanes.h"

namespace kavro_editor::editor {
namespace {

// Where lane `lane` goes when lane `from` moves to `to`.
std::uint64_t reordered(std::uint64_t lane, std::uint64_t from, std::uint64_t to) {
    if (lane == from) {
        return to;
    }
    if (from < to && lane > from && lane <= to) {
        return lane - 1;
    }
    if (from > to && lane >= to && lane < from) {
        return lane + 1;
    }
    return lane;
}

void reorder_rows(edit::TrackSet& rows, TrackId::Kind kind, std::uint64_t from, std::uint64_t to) {
    edit::TrackSet out;
    for (TrackId row : rows) {
        if (row.kind == kind) {
            row.lane = reordered(row.lane, from, to);
        }
        out.insert(row);
    }
    rows = std::move(out);
}

template <class T>
bool put_list(Session& state, const std::string& label, edit::List<T> Snapshot::*member, edit::List<T> list) {
    return state.edit(label, [member, list = std::move(list)](Snapshot s) mutable {
        s.*member = std::move(list);
        return s;
    });
}

}  // namespace

bool Session::move_track(const TrackId& row, const TrackId& to) {
    const bool layers = row.kind == TrackId::Kind::Overlay && to.kind == TrackId::Kind::Overlay;
    const bool music = row.kind == TrackId::Kind::Music && to.kind == TrackId::Kind::Music;
    if ((!layers && !music) || row.lane == to.lane) {
        return false;
    }
    const std::uint64_t f = row.lane;
    const std::uint64_t t = to.lane;
    const bool done =
        edit(fmt::format("{} {} to {}", layers ? "Moved track" : "Moved music track", f + 1, t + 1),
             [layers, f, t](Snapshot s) {
                 if (layers) {
                     actions::detail::replace_list(
                         s.overlays, [&](const auto& list) { return kavro_core::overlays::move_lane(list, f, t); });
                 } else {
                     actions::detail::replace_list(
                         s.music, [&](const auto& list) { return kavro_core::music::move_lane(list, f, t); });
                 }
                 return s;
             });
    if (!done) {
        return false;
    }
    const TrackId::Kind kind = row.kind;
    reorder_rows(editing.locked, kind, f, t);
    reorder_rows(editing.hidden, kind, f, t);
    reorder_rows(editing.muted, kind, f, t);
    sync_locks();
    return true;
}

bool Session::move_music_to_new_lane(std::string_view id, std::uint64_t lane, Copy copy, double start) {
    std::string copy_id = "music-" + kavro_core::names::short_id();
    if (actions::detail::find_id(doc.music, id) == nullptr) {
        return false;
    }
    auto placed = timeline::drag::music_into_new_lane(doc.music, id, lane, copy, copy_id, start, latest_end());
    if (!placed) {
        say(fmt::format("The Music track is full ({} lanes).", kavro_core::music::MUSIC_LANES));
        return false;
    }
    if (!put_list(*this, "Moved to a new music track", &Snapshot::music, std::move(*placed))) {
        return false;
    }
    editing.pick = Pick::of_music(copy == Copy::Yes ? copy_id : std::string(id));
    return true;
}

bool Session::move_effect_to_new_lane(std::string_view id, std::uint64_t lane, Copy copy, double start) {
    std::string copy_id = "fx-" + kavro_core::names::short_id();
    if (actions::detail::find_id(doc.effects, id) == nullptr) {
        return false;
    }
    auto placed = timeline::drag::effect_into_new_lane(doc.effects, id, lane, copy, copy_id, start, latest_end());
    if (!placed) {
        say("No room for another Effects track.");
        return false;
    }
    if (!put_list(*this, "Moved to a new effects track", &Snapshot::effects, std::move(*placed))) {
        return false;
    }
    editing.pick = Pick::of_effect(copy == Copy::Yes ? copy_id : std::string(id));
    return true;
}

bool Session::move_overlay_to_new_lane(std::string_view id, std::uint64_t lane, Copy copy, double start) {
    namespace ly = kavro_core::edits::layers;
    std::string copy_id = "ov-" + kavro_core::names::short_id();
    const double limit = latest_end();
    if (actions::detail::find_id(doc.overlays, id) == nullptr) {
        return false;
    }
    const auto opened = ly::with_lane_at(
        kavro_core::lists::List<kavro_core::overlays::Overlay>(doc.overlays.begin(), doc.overlays.end()), lane);
    auto placed = copy == Copy::Yes ? ly::copy_overlay(opened, id, lane, copy_id, start, limit)
                                    : ly::move_overlay(opened, id, lane, start, limit);
    if (!placed) {
        say(fmt::format("At most {} tracks of pictures over the video.", actions::detail::MAX_OVERLAY_TRACKS));
        return false;
    }
    if (!put_list(*this, "Moved to a new track", &Snapshot::overlays, std::move(*placed))) {
        return false;
    }
    editing.pick = Pick::of_overlay(copy == Copy::Yes ? copy_id : std::string(id));
    return true;
}

}  // namespace kavro_editor::editor
