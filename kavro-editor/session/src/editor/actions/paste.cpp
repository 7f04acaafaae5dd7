// Pasting the clipboard (onto cuts, as a look, as an effect clip, inserted at the playhead), and pasting and
// duplicating music clips and overlays.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <compare>
#include <numeric>

#include "editor/actions/common.h"
#include "kavro_core/edits/cuts.h"
#include "kavro_core/edits/effects.h"
#include "kavro_core/edits/layers.h"
#include "kavro_core/edits/paste.h"
#include "kavro_core/format.h"
#include "kavro_core/frame_grid.h"
#include "kavro_core/json.h"
#include "kavro_core/music.h"
#include "kavro_core/names.h"
#include "kavro_editor/editor/session.h"

namespace kavro_editor::editor {
namespace {

using actions::detail::picked_by_start;
using kavro_core::json::round_us;
using kavro_core::model::Item;
using kavro_core::music::MusicClip;
using kavro_core::overlays::Overlay;

constexpr std::size_t MAX_OVERLAYS = 100;

// The earliest start and the latest end of a group of clips.
template <class Clips>
std::pair<double, double> extent(const Clips& clips) {
    double first = clips.front().start;
    double last = clips.front().end;
    for (const auto& c : clips) {
        first = std::min(first, c.start);
        last = std::max(last, c.end);
    }
    return {first, last};
}

double finite_or_zero(double t) { return std::isfinite(t) ? t : 0; }

// A pasted music clip: a new id and place, and nothing of what tied the original to its own beats and roles.
MusicClip music_copy(MusicClip clip, std::uint64_t lane, double s, double e) {
    clip.id = "music-" + kavro_core::names::short_id();
    clip.lane = lane;
    clip.start = round_us(s);
    clip.end = round_us(e);
    clip.offset = round_us(std::max(clip.offset, 0.0));
    clip.role.reset();
    clip.off = false;
    clip.sfx = false;
    clip.beats.reset();
    clip.beat_every.reset();
    clip.marks.reset();
    clip.extra.clear();
    if (clip.volume_keys && clip.volume_keys->empty()) {
        clip.volume_keys.reset();
    }
    return clip;
}

template <class Ids>
Pick first_and_rest_pick(const Ids& ids, bool music) {
    Pick p;
    if (music) {
        actions::detail::first_and_rest(p.music, p.music_set, ids);
    } else {
        actions::detail::first_and_rest(p.overlay, p.overlay_set, ids);
    }
    return p;
}

}  // namespace

bool Session::paste_music_at(const kavro_core::lists::List<MusicClip>& clips, double t, Paste how) {
    if (clips.empty()) {
        return false;
    }
    if (doc.music.size() + clips.size() > kavro_core::music::MAX_MUSIC_CLIPS) {
        say(fmt::format("A video holds {} music clips at most.", kavro_core::music::MAX_MUSIC_CLIPS));
        return false;
    }
    const double d = doc.project.duration;
    const auto [earliest, latest] = extent(clips);
    const double group = std::max(0.0, std::min(finite_or_zero(t), d - std::min(d, latest - earliest)));
    kavro_core::lists::List<MusicClip> working(doc.music.begin(), doc.music.end());
    std::vector<std::string> placed;
    for (const MusicClip& clip : clips) {
        const double length = std::min(clip.end - clip.start, d);
        const double s = std::max(0.0, std::min(group + (clip.start - earliest), d - length));
        const double e = std::min({s + length, d, s + (clip.track.duration - clip.offset)});
        const auto lane = e - s < actions::detail::MUSIC_SHORTEST
                              ? std::nullopt
                              : kavro_core::music::landing_lane(working, clip.lane, std::nullopt, s, e);
        if (!lane) {
            say(s > d - 0.5 ? std::string("Too close to the end of the video for music.")
                            : fmt::format("The Music track is full there ({} lanes). Move or delete a clip first.",
                                          kavro_core::music::MUSIC_LANES));
            return false;
        }
        working.push_back(music_copy(clip, *lane, s, e));
        placed.push_back(working.back().id);
    }
    const bool dup = how == Paste::Duplicate;
    const std::string label = placed.size() <= 1
                                  ? std::string(dup ? "Duplicated a music clip" : "Pasted a music clip")
                                  : fmt::format("{} {} music clips", dup ? "Duplicated" : "Pasted", placed.size());
    if (!edit(label, [list = std::move(working)](Snapshot s) mutable {
            s.music = std::move(list);
            return s;
        })) {
        return false;
    }
    editing.pick = first_and_rest_pick(placed, true);
    return true;
}

bool Session::paste_overlays_at(const kavro_core::lists::List<Overlay>& layers, double t, Paste how) {
    if (layers.empty()) {
        return false;
    }
    if (doc.overlays.size() + layers.size() > MAX_OVERLAYS) {
        say(fmt::format("At most {} pictures over the video.", MAX_OVERLAYS));
        return false;
    }
    const double d = doc.project.duration;
    const auto [earliest, latest] = extent(layers);
    const double group = std::max(0.0, std::min(finite_or_zero(t), d - (latest - earliest)));
    kavro_core::lists::List<Overlay> working(doc.overlays.begin(), doc.overlays.end());
    std::vector<std::string> placed;
    std::uint64_t last_lane = 0;
    for (const Overlay& layer : layers) {
        Overlay copy = layer;
        copy.extra.erase("group");
        auto pasted = kavro_core::edits::layers::paste_overlay(working, copy, "ov-" + kavro_core::names::short_id(),
                                                               group + (layer.start - earliest), d);
        if (!pasted) {
            say(fmt::format("At most {} tracks of pictures over the video.", actions::detail::MAX_OVERLAY_TRACKS));
            return false;
        }
        working = std::move(pasted->first);
        placed.push_back(pasted->second);
        const auto* now = actions::detail::find_id(working, pasted->second);
        last_lane = now ? now->lane : 0;
    }
    const bool dup = how == Paste::Duplicate;
    const std::string label =
        placed.size() <= 1 ? fmt::format("{} an overlay on Overlay {}", dup ? "Duplicated" : "Pasted", last_lane + 1)
                           : fmt::format("{} {} overlays", dup ? "Duplicated" : "Pasted", placed.size());
    if (!edit(label, [list = std::move(working)](Snapshot s) mutable {
            s.overlays = std::move(list);
            return s;
        })) {
        return false;
    }
    editing.pick = first_and_rest_pick(placed, false);
    return true;
}

bool Session::duplicate_selection() {
    const Pick pick = editing.pick;
    if (pick.overlay) {
        auto layers = picked_by_start(doc.overlays, pick.overlays());
        if (!layers.empty()) {
            const double at = std::max(0.0, extent(layers).second);
            return paste_overlays_at(layers, at, Paste::Duplicate);
        }
    }
    if (pick.music) {
        auto music = picked_by_start(doc.music, pick.musics());
        if (!music.empty()) {
            const double at = std::max(0.0, extent(music).second);
            return paste_music_at(music, at, Paste::Duplicate);
        }
    }
    return false;
}

bool Session::paste_selection(Look look) {
    if (!editing.clipboard) {
        return false;
    }
    const clipboard::Copied copied = *editing.clipboard;
    if (const auto* layers = std::get_if<kavro_core::lists::List<Overlay>>(&copied.held)) {
        paste_overlays_at(*layers, playhead, Paste::Paste);
    } else if (const auto* music = std::get_if<kavro_core::lists::List<MusicClip>>(&copied.held)) {
        paste_music_at(*music, playhead, Paste::Paste);
    } else if (const auto* effect = std::get_if<kavro_core::effects::EffectClip>(&copied.held)) {
        paste_effect_clip(*effect);
    } else {
        paste_onto_cuts(std::get<clipboard::Cuts>(copied.held), look);
    }
    return true;
}

void Session::paste_onto_cuts(const clipboard::Cuts& cuts, Look look) {
    const std::vector<std::uint64_t> targets = editing.pick.cuts();
    if (targets.empty()) {
        say("Select a cut to paste on.");
        return;
    }
    const bool only_look = look == Look::Only;
    const std::string label =
        targets.size() == 1
            ? fmt::format("{} cut {}", only_look ? "Pasted the look on" : "Pasted on", targets.front() + 1)
            : fmt::format("{} {} cuts", only_look ? "Pasted the look on" : "Pasted on", targets.size());
    edit(label, [content = cuts.pieces.front().content, targets, only_look](Snapshot s) {
        kavro_core::lists::List<Item> items = s.items;
        for (const std::uint64_t i : targets) {
            if (i >= items.size() || actions::detail::gap(items[i])) {
                continue;
            }
            if (only_look) {
                items.set(i, clipboard::with_look(items[i], content));
            } else {
                items.set(i, kavro_core::edits::cuts::with_content(items[i], content));
                items.edit(i).extra["chosen"] = true;
            }
        }
        s.items = std::move(items);
        return s;
    });
}

void Session::paste_effect_clip(const kavro_core::effects::EffectClip& copied) {
    std::string id = "fx-" + kavro_core::names::short_id();
    auto pasted = kavro_core::edits::effects::paste_effect(doc.effects, copied, id, playhead, doc.project.duration);
    if (!pasted) {
        say("No room on the Effects track there");
        return;
    }
    if (edit("Paste an effect clip", [list = std::move(*pasted)](Snapshot s) mutable {
            s.effects = std::move(list);
            return s;
        })) {
        editing.pick = Pick::of_effect(std::move(id));
    }
}

bool Session::paste_insert() {
    if (!editing.clipboard) {
        return false;
    }
    const auto* cuts = std::get_if<clipboard::Cuts>(&editing.clipboard->held);
    if (cuts == nullptr) {
        return paste_selection(Look::Whole);
    }
    std::vector<kavro_core::edits::paste::PastePiece> pieces;
    for (const auto& piece : cuts->pieces) {
        pieces.push_back({piece.content, piece.length});
    }
    const double r = doc.frame_rate();
    const double at = kavro_core::frame_grid::snap(playhead, r);
    const bool own = kavro_core::model::is_own(doc.project);
    auto insert = [own, pieces, at, r](const kavro_core::lists::List<Item>& items,
                                       const kavro_core::own_track::TrackFacts* known) {
        return own ? kavro_core::edits::paste::insert_own_pieces(items, pieces, at, r, known)
                   : kavro_core::edits::paste::paste_into_gap(items, pieces, at, r);
    };
    // Worked out once, with what the transactions know of the track: the change is handed this very track, and the
    // result stands as it is, its facts kept for the transaction (a long track's moved half is not read again).
    const kavro_core::lists::List<Item> base = doc.project.items;
    const auto trial = insert(base, known_facts(base));
    if (!trial) {
        say("No gap at or after the playhead — a voice video is as long as its voice. Delete a cut to make room, "
            "then paste.");
        return true;
    }
    const std::size_t n = trial->count;
    const std::string when = kavro_core::format::format_timecode(at);
    const std::string label =
        n <= 1 ? fmt::format("Pasted a cut in at {}", when) : fmt::format("Pasted {} cuts in at {}", n, when);
    // Without a cut split at the playhead, the cuts after the pasted ones only moved: following finds them by their
    // places, and the track is not marked. Following finds the pieces of a split cut by their marks, which the cuts
    // must carry before the insert copies them: that insert is made again on the marked track.
    const bool split = trial->cuts.size() != base.size() + n;
    const std::size_t first = trial->first;
    const bool done = edit_rippling(
        label, true,
        [this, own, insert, base, split, first, n, made = trial->cuts, made_facts = trial->facts](Snapshot s) {
            if (s.items.shares(base) && !split) {
                std::vector<std::size_t> pasted(n);
                std::iota(pasted.begin(), pasted.end(), first);
                s.items = put_in(s.items, made, std::move(pasted), made_facts);
                return s;
            }
            if (s.items.shares(base) && !own) {
                s.items = made;
                return s;
            }
            mark_whole(s.items);
            if (auto again = insert(s.items, known_facts(s.items))) {
                if (again->facts) {
                    know_track(again->cuts, *again->facts);
                }
                s.items = std::move(again->cuts);
            }
            return s;
        });
    if (!done) {
        return true;
    }
    Pick p;
    std::vector<std::uint64_t> inserted;
    for (std::size_t k = 0; k < n; ++k) {
        inserted.push_back(trial->first + k);
    }
    actions::detail::first_and_rest(p.cut, p.cut_set, inserted);
    editing.pick = std::move(p);
    if (trial->shortened) {
        const double len = std::isfinite(trial->last_length) ? trial->last_length : 0;
        say(fmt::format("{} of {} cuts went in; the last one was shortened to {} s to fit the gap.", n, pieces.size(),
                        kavro_core::format::to_fixed(2, len)));
    } else if (n < pieces.size()) {
        say(fmt::format("{} of {} cuts fitted in the gap.", n, pieces.size()));
    }
    return true;
}

}  // namespace kavro_editor::editor
