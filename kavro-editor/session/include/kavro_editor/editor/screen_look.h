// The edits of a screen recording's look: the clip's look and pointer track, the mapping between recording time
// and timeline time, and adding, moving, deleting and re-planning zooms. Each change is one undoable step.
#pragma once

#include "kavro_core/recording/screen.h"
#include "kavro_core/recording/track.h"
#include "kavro_editor/editor/session_clips.h"
#include "kavro_editor/editor/target.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kavro_editor::editor::screen_look {

using kavro_core::recording::screen::ScreenLook;

/// The target clip's look; none for a clip without one (or an effect clip).
[[nodiscard]] std::optional<ScreenLook> look_of(const SessionClips& session, const details::Target& target);
/// The pointer track recorded beside the target clip's media file; null when there is none.
[[nodiscard]] std::shared_ptr<const kavro_core::recording::track::PointerTrack> track_of(const SessionClips& session,
                                                                                         const details::Target& target);
/// The recording time under the playhead; none when the playhead is off the clip.
[[nodiscard]] std::optional<double> time_at_playhead(const SessionClips& session, const details::Target& target);
/// The timeline time at which the clip shows recording time `t`; none without the clip.
[[nodiscard]] std::optional<double> to_timeline(const SessionClips& session, const details::Target& target, double t);

/// Writes the look into the clip's "screen" as one step labelled `label`; a repeat with the same `key` within
/// 1.5 s folds into it. True when the project changed.
bool put_look(SessionClips& session, const details::Target& target, std::string_view label,
              std::optional<std::string_view> key, const ScreenLook& look);
/// Adds a 2 s zoom at the playhead, centred where the pointer was, and picks it: "Add zoom". The new zoom's id;
/// none when nothing changed.
std::optional<std::string> add_zoom(SessionClips& session, const details::Target& target);
/// Moves a zoom to [start, end] of recording time (at least 0.3 s long), made by hand from then on: "Move zoom".
bool set_zoom_span(SessionClips& session, const details::Target& target, std::string_view id, double start, double end);
/// Removes every zoom with the id: "Delete zoom"; the picked zoom with that id is no longer picked. False (and no
/// step) when the clip has no such zoom.
bool delete_zoom(SessionClips& session, const details::Target& target, std::string_view id);
/// The Delete key's say for the picked zoom: deletes it when its clip is the selection's own clip; true when a
/// zoom went. A zoom picked on another clip than the selected one stays picked.
bool delete_picked_zoom(SessionClips& session);
/// What planning a recording's zooms again came to.
enum class Rezoomed : std::uint8_t {
    Changed,    ///< the new plan is written as one step
    AsPlanned,  ///< the plan gives the zooms the clip has already: nothing to write, nothing wrong
    NoClicks,   ///< no clicks to zoom on, and the clip had no automatic zooms to take away (said)
    Refused,    ///< no look or no pointer track, or the write was refused (said)
};

/// Plans the automatic zooms again from the clicks, keeping the zooms made by hand: "Auto zoom".
Rezoomed auto_zoom_again(SessionClips& session, const details::Target& target);

// ---- Click sounds: a short click for every click of the recording, as a sound-effect clip under it ----

/// The recording the clip was placed from: its visual's "recording" text; none when missing or empty.
[[nodiscard]] std::optional<std::string> recording_name(const SessionClips& session, const details::Target& target);
/// Whether some music clip of the project carries the clip's recording as its "clickOf".
[[nodiscard]] bool has_click_sounds(const SessionClips& session, const details::Target& target);
/// Removes the recording's click sounds ("Remove click sounds") when it has them, else makes them from the clicks
/// of its pointer track inside the clip and adds them ("Click sounds"). True when the project changed; what went
/// wrong is said.
bool toggle_click_sounds(SessionClips& session, const details::Target& target);

/// The sample rate of the click sounds, per second.
inline constexpr std::uint32_t CLICK_RATE = 22050;
/// One click: 992 samples at `CLICK_RATE` (about 45 ms), the same on every call.
[[nodiscard]] const std::vector<float>& click_wave();
/// The sound of a clip `length` seconds long with a click at each of `times` (seconds from its start): silence
/// of ceil(length × rate) + 992 samples with the clicks added in, overlapping clicks summed.
[[nodiscard]] std::vector<float> click_buffer(std::span<const double> times, double length);

}  // namespace kavro_editor::editor::screen_look
