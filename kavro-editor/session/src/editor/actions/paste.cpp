// Pasting and duplicating music clips and overlays.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <compare>

#include "editor/actions/clip_kinds.h"
#include "editor/actions/common.h"
#include "kavro_core/edit_rules.h"
#include "kavro_core/edits/layers.h"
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

// Pastes a group of clips at a time while keeping the spacing between them, and duplicates the
// pick by pasting it where it ends. Both paste methods build a working list clip by clip, so a
// later clip of the group is fitted around those already placed. The document changes in one edit
// after the last clip has found its place; if one does not fit, a message is shown and nothing is
// pasted. After the edit the new ids become the pick. The limit here counts overlays already in
// the video plus those being pasted.
constexpr std::size_t MAX_OVERLAYS = 100;

// The earliest start and the latest end of a group of clips.
template <class Clips>
std::pair<double, double> extent(const Clips& clips) {
    // Reads the front clip, so the group must not be empty; callers check that first. The latest
    // end need not belong to the last clip: 0-9 and 2-5 give 0 and 9.
    double first = clips.front().start;
    double last = clips.front().end;
    for (const auto& c : clips) {
        first = std::min(first, c.start);
        last = std::max(last, c.end);
    }
    return {first, last};
}

// A NaN or infinite paste time becomes 0, so the clamping that follows works on a real number.
double finite_or_zero(double t) { return std::isfinite(t) ? t : 0; }

// A pasted music clip: a new id and place, and nothing of what tied the original to its own beats and roles.
MusicClip music_copy(MusicClip clip, std::uint64_t lane, double s, double e) {
    clip.id = "music-" + kavro_core::names::short_id();
    clip.lane = lane;
    clip.start = round_us(s);
    clip.end = round_us(e);
    clip.offset = round_us(std::max(clip.offset, 0.0));
    clip.role.reset();
    // The copy starts switched on and as plain music, whatever the original was.
    clip.off = false;
    clip.sfx = false;
    clip.beats.reset();
    clip.beat_every.reset();
    clip.marks.reset();
    clip.extra.clear();
    // A present but empty key list is stored as no list at all, so the copy has one form for "no
    // volume keys".
    if (clip.volume_keys && clip.volume_keys->empty()) {
        clip.volume_keys.reset();
    }
    return clip;
}

// The ids go into the music half of the pick or the overlay half, and the other half stays empty.
// Callers pass them in pasting order.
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
    // Counts the whole group up front, so a paste that would pass the limit stops before any clip
    // is placed.
    if (doc.music.size() + clips.size() > kavro_core::music::MAX_MUSIC_CLIPS) {
        say(fmt::format("A video holds {} music clips at most.", kavro_core::music::MAX_MUSIC_CLIPS));
        return false;
    }
    const double d = doc.project.duration;
    const auto [earliest, latest] = extent(clips);
    // The group is pulled back so that its end fits in the video. With a 60 s video and clips at
    // 10-15 and 20-30, the group spans 20 s; pasted at 50 it starts at 40, putting the clips at 40
    // and 50. A group longer than the video starts at 0.
    const double group = std::max(0.0, std::min(finite_or_zero(t), d - std::min(d, latest - earliest)));
    kavro_core::lists::List<MusicClip> working(doc.music.begin(), doc.music.end());
    std::vector<std::string> placed;
    for (const MusicClip& clip : clips) {
        const double length = std::min(clip.end - clip.start, d);
        // In a group longer than the video a clip can still run past the end, so each one is held
        // inside by itself. In a 10 s video, clips at 0-6 and 9-15 go to 0-6 and 4-10.
        const double s = std::max(0.0, std::min(group + (clip.start - earliest), d - length));
        // The end also stops where the sound file runs out: a 30 s track with an offset of 25 s
        // has 5 s left to play.
        const double e = std::min({s + length, d, s + (clip.track.duration - clip.offset)});
        // A piece too short to keep gets no lane and fails like a full track. The lane is looked
        // for in the working list, which already holds the clips pasted before this one.
        const auto lane = !kavro_core::edit_rules::sound_kept(e - s)
                              ? std::nullopt
                              : kavro_core::music::landing_lane(working, clip.lane, std::nullopt, s, e);
        if (!lane) {
            using Texts = actions::detail::ClipTexts<MusicClip>;
            say(s > d - kavro_core::edit_rules::SHORTEST_SOUND
                    ? Texts::too_close_to_end(kavro_core::edits::music::kind_of(clip))
                    : Texts::no_room());
            return false;
        }
        working.push_back(music_copy(clip, *lane, s, e));
        placed.push_back(working.back().id);
    }
    const bool dup = how == Paste::Duplicate;
    const std::string label = placed.size() <= 1
                                  ? std::string(dup ? "Duplicated a music clip" : "Pasted a music clip")
                                  : fmt::format("{} {} music clips", dup ? "Duplicated" : "Pasted", placed.size());
    // The edit's own change is the finished list; when the edit is turned down, the pick stays as
    // it was.
    if (!edit({.label = label}, [list = std::move(working)](Snapshot s) mutable {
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
    // An overlay group longer than the video makes the difference negative, and the outer max
    // brings its start back to 0.
    const double group = std::max(0.0, std::min(finite_or_zero(t), d - (latest - earliest)));
    kavro_core::lists::List<Overlay> working(doc.overlays.begin(), doc.overlays.end());
    std::vector<std::string> placed;
    std::uint64_t last_lane = 0;
    for (const Overlay& layer : layers) {
        Overlay copy = layer;
        // The copy drops its "group" entry, so it does not carry the original's group along.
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
        // Kept for the label, which names the track for a single overlay; lanes count from 0 and
        // the label from 1.
        last_lane = now ? now->lane : 0;
    }
    const bool dup = how == Paste::Duplicate;
    const std::string label =
        placed.size() <= 1 ? fmt::format("{} an overlay on Overlay {}", dup ? "Duplicated" : "Pasted", last_lane + 1)
                           : fmt::format("{} {} overlays", dup ? "Duplicated" : "Pasted", placed.size());
    if (!edit({.label = label}, [list = std::move(working)](Snapshot s) mutable {
            s.overlays = std::move(list);
            return s;
        })) {
        return false;
    }
    editing.pick = first_and_rest_pick(placed, false);
    return true;
}

bool Session::duplicate_selection() {
    // Taken as a copy, because the paste below replaces editing.pick.
    const Pick pick = editing.pick;
    if (pick.overlay) {
        auto layers = picked_by_start(doc.overlays, pick.overlays());
        if (!layers.empty()) {
            // The copies begin where the latest picked clip ends: overlays at 2-4 and 5-8 are
            // pasted at 8, giving 8-10 and 11-14. In a 12 s video the paste pulls the group back
            // to start at 6.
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

}  // namespace kavro_editor::editor
