// Reordering layer and music tracks, and dropping a clip onto a new track.
#include <fmt/format.h>

#include <algorithm>
#include <map>

#include "editor/actions/clip_kinds.h"
#include "editor/actions/common.h"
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

commands::Result Session::move_clip_to_new_lane(ClipKind kind, std::string_view id, std::uint64_t lane, Copy copy,
                                                double start) {
    return actions::detail::with_clip_kind(kind, [&]<class Texts>(Texts) -> commands::Result {
        using Lists = typename Texts::Lists;
        std::string copy_id = std::string(Texts::ID_PREFIX) + kavro_core::names::short_id();
        const auto& clips = Lists::of(doc);
        if (actions::detail::find_id(clips, id) == nullptr) {
            return refuse();
        }
        auto placed = timeline::drag::clip_into_new_lane(clips, id, lane, copy, copy_id, start, latest_end());
        if (!placed) {
            return refuse(Texts::no_new_lane());
        }
        auto done = edit_outcome(Texts::moved_to_new_lane(), [list = std::move(*placed)](Snapshot s) mutable {
            Lists::of(s) = std::move(list);
            return s;
        });
        if (done) {
            editing.pick = Texts::pick(copy == Copy::Yes ? copy_id : std::string(id));
        }
        return done;
    });
}

}  // namespace kavro_editor::editor
