/*
 * Edits the beats, marks and beat_every of one music clip. Each action reads the clip from the
 * document, returns false when there is nothing to change, and otherwise hands a small function to
 * change, which finds the clip again by id in the snapshot and applies it as one labelled edit.
 */
#include "kavro_editor/editor/beat_marks.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <string>

#include "kavro_core/music.h"
#include "kavro_core/sound/beats.h"
#include "kavro_editor/editor/edit/snapshot.h"
#include "kavro_editor/editor/session_core.h"

namespace kavro_editor::editor::beat_marks {
namespace {

namespace music = kavro_core::music;

// The pointer leads into s.doc.music, so use it before an edit changes that list.
const music::MusicClip* clip_of(const SessionCore& s, std::string_view id) {
    const auto& clips = s.doc.music;
    const auto it = std::find_if(clips.begin(), clips.end(), [&](const music::MusicClip& m) { return m.id == id; });
    return it == clips.end() ? nullptr : &*it;
}

// One step `label` that changes the clip `id` in the working copy (a clip gone meanwhile changes nothing).
bool change(SessionCore& s, std::string_view id, std::string_view label,
            std::function<void(music::MusicClip&)> change) {
    // The closure owns its id and function, so it doesn't depend on the caller's string.
    return s.edit({.label = label}, [id = std::string(id), change = std::move(change)](Snapshot snap) {
        for (std::size_t i = 0; i < snap.music.size(); ++i) {
            if (snap.music[i].id == id) {
                change(snap.music.edit(i));
            }
        }
        return snap;
    });
}

}  // namespace

bool clear_beats(SessionCore& s, std::string_view id) {
    const music::MusicClip* clip = clip_of(s, id);
    // A clip that has only beat_every set counts as having nothing to clear, though clearing
    // resets it along with the rest.
    if (clip == nullptr || (!clip->beats && !clip->marks)) {
        return false;
    }
    return change(s, id, "Cleared beats", [](music::MusicClip& m) {
        m.beats.reset();
        m.marks.reset();
        m.beat_every.reset();
    });
}

bool set_beat_every(SessionCore& s, std::string_view id, std::uint32_t every) {
    const music::MusicClip* clip = clip_of(s, id);
    if (clip == nullptr) {
        return false;
    }
    // Any number but 2 is treated as 1 and stored as an absent value: 3 removes the setting just
    // as 1 does.
    const bool other = every == 2;
    // An absent beat_every compares unequal to 2, so asking for 1 on an unset clip makes no step.
    if (other == (clip->beat_every == 2)) {
        return false;
    }
    return change(s, id, other ? "Beat 1" : "Beat 2", [other](music::MusicClip& m) {
        m.beat_every = other ? std::optional<std::uint8_t>(2) : std::nullopt;
    });
}

bool mark_beat(SessionCore& s, std::string_view id) {
    const music::MusicClip* clip = clip_of(s, id);
    if (clip == nullptr) {
        return false;
    }
    namespace beats = kavro_core::sound::beats;
    const double t = s.playhead;
    // Read before the toggle, since it decides whether the label speaks of a beat removed or
    // added.
    const bool on_one = beats::beat_near(*clip, t).has_value();
    const auto toggled = beats::mark_beat_at(*clip, t);
    if (!toggled) {
        return false;
    }
    // The toggled lists are worked out from the document's clip and copied into the closure;
    // beat_every is left as it was.
    return change(s, id, on_one ? "Took a beat away" : "Marked a beat", [next = *toggled](music::MusicClip& m) {
        m.beats = next.beats;
        m.marks = next.marks;
    });
}

}  // namespace kavro_editor::editor::beat_marks
