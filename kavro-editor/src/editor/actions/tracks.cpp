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
#include "kavro_editor/editor/state.h"

namespace kavro_editor::editor {
namespace {

constexpr std::uint64_t EFFECT_LANES = 4;
// Used only in the message below; the refusal itself comes from copy_overlay or move_overlay.
constexpr std::size_t MAX_OVERLAY_TRACKS = 10;

// Where lane `lane` goes when lane `from` moves to `to`.
std::uint64_t reordered(std::uint64_t lane, std::uint64_t from, std::uint64_t to) {
    // Moving 0 to 2 sends lane 0 to 2, 1 to 0 and 2 to 1, while 3 stays. Moving 3 to 1 sends 3 to
    // 1, 1 to 2 and 2 to 3. The mapping is one to one, so no two lanes merge.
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

// Renumbers the rows of one kind and passes the others through. A new set is filled rather than
// the old one changed, so a renumbered row cannot run into one that has yet to move.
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

// Every clip on `lane` or above one lane up.
template <class Clips>
Clips opened_at(Clips clips, std::uint64_t lane) {
    // With clips on lanes 0, 1 and 2, opening at 1 gives 0, 2 and 3, which leaves lane 1 free for
    // the clip to come.
    for (auto& c : clips) {
        if (c.lane >= lane) {
            ++c.lane;
        }
    }
    return clips;
}

// Lanes in use renumbered 0, 1, 2 … in their order; the list order stays.
template <class Clips>
Clips dense(Clips clips) {
    // The map sorts the lanes, so numbering its entries in turn keeps their order: clips on 5, 0,
    // 2, 5 end up on 2, 0, 1, 2.
    std::map<std::uint64_t, std::uint64_t> lanes;
    for (const auto& c : clips) {
        lanes.emplace(c.lane, 0);
    }
    std::uint64_t next = 0;
    for (auto& [lane, to] : lanes) {
        to = next++;
    }
    for (auto& c : clips) {
        c.lane = lanes[c.lane];
    }
    return clips;
}

// Highest lane in use, leaving out the clip named by `except` if one is given. An empty list gives
// 0, the same as a list with lane 0 alone.
template <class Clips>
std::uint64_t top_lane(const Clips& clips, std::string_view except = {}) {
    std::uint64_t top = 0;
    for (const auto& c : clips) {
        if (except.empty() || c.id != except) {
            top = std::max(top, c.lane);
        }
    }
    return top;
}

// Replaces one list of the snapshot as a single edit and returns whether it went in. The lambda
// gives its list away, so it can be run only once.
template <class T>
bool put_list(EditorState& state, const std::string& label, edit::List<T> Snapshot::*member, std::vector<T> list) {
    return state.edit(label, [member, list = std::move(list)](Snapshot s) mutable {
        s.*member = std::move(list);
        return s;
    });
}

}  // namespace

bool EditorState::move_track(const TrackId& row, const TrackId& to) {
    const bool layers = row.kind == TrackId::Kind::Overlay && to.kind == TrackId::Kind::Overlay;
    const bool music = row.kind == TrackId::Kind::Music && to.kind == TrackId::Kind::Music;
    // Tracks move only within their own kind, and a move onto the same lane makes no edit.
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
    // The track switches are kept by lane number outside the snapshot, so they have to be
    // renumbered like the clips. This waits until the edit has gone in, since a refused edit must
    // leave them as they are. The locks are derived from `locked` and are rebuilt last.
    const TrackId::Kind kind = row.kind;
    reorder_rows(editing.locked, kind, f, t);
    reorder_rows(editing.hidden, kind, f, t);
    reorder_rows(editing.muted, kind, f, t);
    sync_locks();
    return true;
}

// Opens a free lane at `lane`, places the clip or its copy there, and puts the result in as one
// edit. The work is done on a copy of the list, so a refusal at any step leaves the document
// unchanged.
bool EditorState::move_music_to_new_lane(std::string_view id, std::uint64_t lane, Copy copy, double start) {
    namespace mu = kavro_core::edits::music;
    std::string copy_id = "music-" + kavro_core::names::short_id();
    const double limit = latest_end();
    if (actions::detail::find_id(doc.music, id) == nullptr) {
        return false;
    }
    const std::vector<kavro_core::music::MusicClip> opened =
        opened_at(std::vector<kavro_core::music::MusicClip>(doc.music.begin(), doc.music.end()), lane);
    auto placed = copy == Copy::Yes ? mu::copy_clip(opened, id, lane, copy_id, start, limit)
                                    : mu::move_clip(opened, id, lane, start, limit);
    if (placed) {
        *placed = kavro_core::music::compact_lanes(std::move(*placed));
    }
    // Lanes count from 0, so the highest one allowed is MUSIC_LANES - 1. The test looks at the
    // compacted list, and a failed placement is caught first, before the list is read.
    if (!placed || top_lane(*placed) >= kavro_core::music::MUSIC_LANES) {
        say(fmt::format("The Music track is full ({} lanes).", kavro_core::music::MUSIC_LANES));
        return false;
    }
    if (!put_list(*this, "Moved to a new music track", &Snapshot::music, std::move(*placed))) {
        return false;
    }
    // Picked only after the edit, when a clip with this id is in the document. For a copy that is
    // the new clip, not the one it came from.
    editing.pick = Pick::of_music(copy == Copy::Yes ? copy_id : std::string(id));
    return true;
}

bool EditorState::move_effect_to_new_lane(std::string_view id, std::uint64_t lane, Copy copy, double start) {
    namespace fx = kavro_core::edits::effects;
    std::string copy_id = "fx-" + kavro_core::names::short_id();
    const double limit = latest_end();
    if (actions::detail::find_id(doc.effects, id) == nullptr) {
        return false;
    }
    const std::vector<kavro_core::effects::EffectClip> opened =
        opened_at(std::vector<kavro_core::effects::EffectClip>(doc.effects.begin(), doc.effects.end()), lane);
    // A moved clip leaves its old lane, so it is not counted, while a copy leaves the original
    // behind. With clips on 0 to 3 and lane 1 opened they stand on 0, 2, 3 and 4: moving the only
    // clip on 4 passes, copying it is refused.
    if (top_lane(opened, copy == Copy::Yes ? std::string_view{} : id) >= EFFECT_LANES) {
        say("No room for another Effects track.");
        return false;
    }
    auto placed = copy == Copy::Yes ? fx::copy_effect(opened, id, lane, copy_id, start, limit)
                                    : fx::move_effect(opened, id, lane, start, limit);
    if (!placed) {
        say("No room for another Effects track.");
        return false;
    }
    // Moving the only clip of a lane leaves a gap: from lanes 0 and 1, moving the clip on 0 to a
    // new lane 1 gives 1 and 2, which dense turns into 0 and 1.
    if (!put_list(*this, "Moved to a new effects track", &Snapshot::effects, dense(std::move(*placed)))) {
        return false;
    }
    editing.pick = Pick::of_effect(copy == Copy::Yes ? copy_id : std::string(id));
    return true;
}

bool EditorState::move_overlay_to_new_lane(std::string_view id, std::uint64_t lane, Copy copy, double start) {
    namespace ly = kavro_core::edits::layers;
    std::string copy_id = "ov-" + kavro_core::names::short_id();
    const double limit = latest_end();
    if (actions::detail::find_id(doc.overlays, id) == nullptr) {
        return false;
    }
    // Here with_lane_at makes the room, and the placed list goes in as it comes back, with no
    // renumbering in this method.
    const auto opened =
        ly::with_lane_at(std::vector<kavro_core::overlays::Overlay>(doc.overlays.begin(), doc.overlays.end()), lane);
    auto placed = copy == Copy::Yes ? ly::copy_overlay(opened, id, lane, copy_id, start, limit)
                                    : ly::move_overlay(opened, id, lane, start, limit);
    if (!placed) {
        say(fmt::format("At most {} tracks of pictures over the video.", MAX_OVERLAY_TRACKS));
        return false;
    }
    if (!put_list(*this, "Moved to a new track", &Snapshot::overlays, std::move(*placed))) {
        return false;
    }
    editing.pick = Pick::of_overlay(copy == Copy::Yes ? copy_id : std::string(id));
    return true;
}

}  // namespace kavro_editor::editor
