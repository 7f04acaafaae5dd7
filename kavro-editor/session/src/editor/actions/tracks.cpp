// Reordering layer and music tracks, and dropping a clip onto a new track.
#include <fmt/format.h>

#include <algorithm>
#include <map>

#include "editor/actions/clip_kinds.h"
#include "editor/actions/common.h"
#include "kavro_core/caption_settings.h"
#include "kavro_core/caption_tracks.h"
#include "kavro_core/music.h"
#include "kavro_core/names.h"
#include "kavro_core/overlays.h"
#include "kavro_editor/editor/captions/actions.h"
#include "kavro_editor/editor/edit/rules.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/timeline/lanes.h"

namespace kavro_editor::editor {
namespace {

// Where lane `lane` goes when lane `from` moves to `to`.
std::uint64_t reordered(std::uint64_t lane, std::uint64_t from, std::uint64_t to) {
    // The moved lane takes its target directly; the lanes it passes each shift by one to fill the
    // place it left.
    if (lane == from) {
        return to;
    }
    // Moving up, from 1 to 3: lanes 2 and 3 become 1 and 2, and lane 1 has already become 3 above.
    if (from < to && lane > from && lane <= to) {
        return lane - 1;
    }
    // Moving down, from 3 to 1: lanes 1 and 2 become 2 and 3.
    if (from > to && lane >= to && lane < from) {
        return lane + 1;
    }
    // Lanes outside the span between the two ends keep their number.
    return lane;
}

// Carries the per-row switches of one kind along with a lane move. The set is rebuilt because its
// elements can't be renumbered in place. The renumbering is one to one, so no two rows fall
// together and the set keeps its size.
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

// The rows of `kind` after lane `lane` was deleted: the deleted lane's switch goes, those above move down one.
void drop_row(edit::TrackSet& rows, TrackId::Kind kind, std::uint64_t lane) {
    edit::TrackSet out;
    for (TrackId row : rows) {
        // This test comes before the renumbering, so the row that moves down into the freed number
        // is not mistaken for the deleted one. With lane 2 deleted, rows 1, 2 and 4 become 1 and
        // 3.
        if (row.kind == kind && row.lane == lane) {
            continue;
        }
        if (row.kind == kind && row.lane > lane) {
            --row.lane;
        }
        out.insert(row);
    }
    rows = std::move(out);
}

template <class T>
std::uint64_t on_lane(const edit::List<T>& list, std::uint64_t lane) {
    return static_cast<std::uint64_t>(
        std::count_if(list.begin(), list.end(), [lane](const T& c) { return c.lane == lane; }));
}

}  // namespace

// Decides whether a track has something to delete: delete_track refuses a row that counts zero and
// puts the count in its label. Captions count as one or zero, by whether they are switched on, not
// by how many there are.
std::uint64_t Session::clips_on_track(const TrackId& row) const {
    switch (row.kind) {
        case TrackId::Kind::Captions: {
            const auto* main = kavro_core::caption_tracks::main_shell(doc.project.options);
            // A main caption track that is missing or not an object counts as off.
            const bool on = main != nullptr && main->is_object() &&
                            kavro_core::caption_settings::parts_of(main->get_object()).on == true;
            return on ? 1 : 0;
        }
        case TrackId::Kind::Overlay:
            return on_lane(doc.overlays, row.lane);
        case TrackId::Kind::Music:
            return on_lane(doc.music, row.lane);
        case TrackId::Kind::Effects:
            return on_lane(doc.effects, row.lane);
        case TrackId::Kind::Main:
        case TrackId::Kind::Voice:
            break;
    }
    return 0;
}

// Removes a lane with its clips, then moves the row switches to match. Returns false when the row
// is empty, is the main or voice track, is locked, or when the edit does nothing; of the refusals
// made here, only the lock is told to the user.
bool Session::delete_track(const TrackId& row, std::size_t caption_track) {
    // Counted before the edit, while the clips are still there, since the label needs the number.
    const std::uint64_t n = clips_on_track(row);
    if (n == 0 || row.kind == TrackId::Kind::Main || row.kind == TrackId::Kind::Voice) {
        return false;
    }
    if (editing.locked.contains(row)) {
        say(fmt::format("The {} track is locked", edit::track_name(row)));
        return false;
    }
    // Captions are switched off rather than taken out of a list. No lane is renumbered, so the row
    // switches below stay untouched.
    if (row.kind == TrackId::Kind::Captions) {
        return captions::set_shown(*this, caption_track, false, "Turned the captions off");
    }
    const std::string label =
        n == 1 ? std::string("Deleted a track and its clip") : fmt::format("Deleted a track and its {} clips", n);
    // Copied because row is a reference: the edit needs its own values, and the sets rebuilt
    // afterwards may hold what it refers to.
    const TrackId::Kind kind = row.kind;
    const std::uint64_t lane = row.lane;
    const bool done = edit({.label = label}, [kind, lane](Snapshot s) {
        using kavro_core::lists::drop_lane;
        switch (kind) {
            case TrackId::Kind::Overlay:
                actions::detail::replace_list(s.overlays, [&](const auto& list) { return drop_lane(list, lane); });
                break;
            case TrackId::Kind::Music:
                actions::detail::replace_list(s.music, [&](const auto& list) { return drop_lane(list, lane); });
                // Music volumes go by lane number, so they change in the same edit as the clips;
                // otherwise a lane could take over its neighbour's volume.
                if (s.lane_volume) {
                    s.lane_volume = kavro_core::music::lane_volume_without(s.lane_volume->get(), lane);
                }
                break;
            // Only effect lanes get here: captions have returned above, and main and voice were
            // refused.
            default:
                actions::detail::replace_list(s.effects, [&](const auto& list) { return drop_lane(list, lane); });
                break;
        }
        return s;
    });
    // The switches move only once the lanes have, or a lock or mute would land on another track.
    if (!done) {
        return false;
    }
    // Kept to see whether the mutes changed. With music lane 2 muted and lane 1 deleted, the muted
    // lane becomes 1 and the listener is told; with only lane 0 muted, nothing differs.
    const edit::TrackSet muted = editing.muted;
    drop_row(editing.locked, kind, lane);
    drop_row(editing.hidden, kind, lane);
    drop_row(editing.muted, kind, lane);
    // Has to follow the change to editing.locked: select_side and split_all read editing.locks
    // instead.
    sync_locks();
    if (editing.muted != muted) {
        listener().installed(true);  // the mix leaves out other lanes now
    }
    return true;
}

bool Session::move_track(const TrackId& row, const TrackId& to) {
    // A track moves only among its own kind, and only overlay and music tracks can move.
    const bool layers = row.kind == TrackId::Kind::Overlay && to.kind == TrackId::Kind::Overlay;
    const bool music = row.kind == TrackId::Kind::Music && to.kind == TrackId::Kind::Music;
    if ((!layers && !music) || row.lane == to.lane) {
        return false;
    }
    const std::uint64_t f = row.lane;
    const std::uint64_t t = to.lane;
    // Lanes count from zero and the label from one: moving lane 0 to 2 reads "Moved track 1 to 3".
    const bool done =
        edit({.label = fmt::format("{} {} to {}", layers ? "Moved track" : "Moved music track", f + 1, t + 1)},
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
    // The same from and to as in the edit, so each lock, hidden mark and mute stays with the clips
    // it was set for.
    reorder_rows(editing.locked, kind, f, t);
    reorder_rows(editing.hidden, kind, f, t);
    reorder_rows(editing.muted, kind, f, t);
    sync_locks();
    return true;
}

// One body serves the clip kinds: with_clip_kind passes a Texts type that supplies the list, the
// id prefix, the messages and the pick.
commands::Result Session::move_clip_to_new_lane(ClipKind kind, std::string_view id, std::uint64_t lane, Copy copy,
                                                double start) {
    return actions::detail::with_clip_kind(kind, [&]<class Texts>(Texts) -> commands::Result {
        using Lists = typename Texts::Lists;
        std::string copy_id = std::string(Texts::ID_PREFIX) + kavro_core::names::short_id();
        const auto& clips = Lists::of(doc);
        if (actions::detail::find_id(clips, id) == nullptr) {
            return refuse();
        }
        // Worked out on the current document before any edit starts, so a drop that finds no place
        // is refused with a reason and leaves the document unchanged.
        auto placed = timeline::drag::clip_into_new_lane(clips, id, lane, copy, copy_id, start, rules().latest_end());
        if (!placed) {
            return refuse(Texts::no_new_lane());
        }
        // The finished list is handed to the edit whole; mutable lets the lambda move it out
        // instead of copying it.
        auto done = commands::result_of(
            edit({.label = Texts::moved_to_new_lane()}, [list = std::move(*placed)](Snapshot s) mutable {
                Lists::of(s) = std::move(list);
                return s;
            }));
        if (done) {
            // The pick follows the clip that landed on the new lane: the copy under its new id, or
            // the moved clip under its old one.
            editing.pick = Texts::pick(copy == Copy::Yes ? copy_id : std::string(id));
        }
        return done;
    });
}

}  // namespace kavro_editor::editor
