// The edits of a screen recording's look: the clip's look and pointer track, the mapping between recording time
// and timeline time, and adding, moving, deleting and re-planning zooms. Each change is one undoable step.
#pragma once

#include "kavro_core/recording/screen.h"
#include "kavro_core/recording/track.h"
#include "kavro_editor/editor/session_clips.h"
#include "kavro_editor/editor/target.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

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
/// Adds a 2 s zoom at the playhead, centred where the pointer was: "Add zoom". The new zoom's id; none when
/// nothing changed.
std::optional<std::string> add_zoom(SessionClips& session, const details::Target& target);
/// Moves a zoom to [start, end] of recording time (at least 0.3 s long), made by hand from then on: "Move zoom".
bool set_zoom_span(SessionClips& session, const details::Target& target, std::string_view id, double start, double end);
/// Removes the zoom: "Delete zoom".
bool delete_zoom(SessionClips& session, const details::Target& target, std::string_view id);
/// Plans the automatic zooms again from the clicks, keeping the zooms made by hand: "Auto zoom".
bool auto_zoom_again(SessionClips& session, const details::Target& target);

}  // namespace kavro_editor::editor::screen_look
