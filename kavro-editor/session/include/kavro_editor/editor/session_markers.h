#pragma once
// `SessionMarkers`: the markers of the timeline and the playhead's steps — between markers, cut points and cuts, to
// the weak cuts and the in and out points. Built on `SessionProject`; `Session` (session.h) adds the other editing
// actions.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kavro_editor/editor/session_project.h"

namespace kavro_editor::editor {

class SessionMarkers : public SessionProject {
  public:
    using SessionProject::SessionProject;

    // ---- Markers and playhead steps (see actions/markers.cpp) ----

    /// Adds a marker at the playhead (yellow, or the next colour of the cycle) and picks it, or picks the marker
    /// already on that frame. Its id; none when no marker is picked ("At most 200 markers." when full).
    std::optional<std::string> add_marker_at_playhead(bool next_colour);
    /// Moves marker `id` to time `t` (clamped to the video) as one step.
    bool move_marker_to(std::string_view id, double t);
    /// The marker's name, or "Marker {}" with its place in the list counted from 1.
    [[nodiscard]] std::string marker_name(std::string_view id) const;
    /// Renames marker `id` to `name` (trimmed, at most 80 characters) as one step "Renamed {}" with its name
    /// before; nothing when the name is empty or unchanged.
    bool rename_marker(std::string_view id, std::string_view name);
    /// Gives marker `id` the colour `colour` (one of the marker colours; "yellow" stores none) as one step
    /// "Coloured {}"; nothing when it has that colour already.
    bool colour_marker(std::string_view id, std::string_view colour);
    /// Moves the playhead to the next (`direction` > 0) or previous marker and picks it.
    bool go_to_marker(int direction);
    /// Moves the playhead to the next or previous cut point (0, each item's start, the end); stops play.
    bool jump_cut_point(int direction);
    /// Picks the cut `count` places from the picked one (or the one under the playhead) and moves there.
    bool step_cut(std::int64_t count);
    /// Picks main-track cut `index` (counted from 0) and moves to its start; says "There is no cut {n}." (n
    /// counted from 1) and leaves the pick when the track has no such cut.
    bool go_to_cut(std::uint64_t index);
    /// Picks every weak cut of the main track (`kavro_core::cut_marks::is_weak_cut`) and moves to the first; says "No
    /// cut is weak." and leaves the pick when none is.
    bool pick_weak_cuts();
    /// Sets the in or out point at the playhead's frame, clearing the other when it would not stay apart.
    void set_point(Point which);
    /// Moves the playhead to the in or out point when it is set.
    void go_to_point(Point which);
};

}  // namespace kavro_editor::editor
