#pragma once
// The timeline panel at the bottom of the editor screen, drawn once per frame from its parts: the ruler,
// the lanes with everything on them, the playhead and the toolbar; the pointer's presses, clicks, marquees and
// drags are turned into seeks, picks and one undoable edit per finished drag.
//
// Timeline coordinates: time t lies at content x = 16 + t × zoom; content coordinates are screen coordinates
// minus the origin (lanes left − scroll, lanes top − vertical scroll).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "kavro_core/timeline/geometry.h"
#include "kavro_editor/editor/audio/audio_ui.h"
#include "kavro_editor/editor/media_actions.h"
#include "kavro_editor/editor/playback.h"
#include "kavro_editor/editor/screen_layout.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/timeline/lanes.h"
#include "kavro_editor/editor/timeline/paint.h"
#include "kavro_editor/editor/timeline/view_state.h"
#include "kavro_editor/editor/timelines.h"
#include "kavro_editor/editor/tokens.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::editor {
struct MediaDrag;
struct SoundDrag;
struct TransitionDrag;
struct PsDraft;
namespace captions {
struct CaptionsUi;
}
namespace commands {
class Table;
}
namespace cover {
struct CoverWin;
}
namespace media {
class EditorMedia;
}
}  // namespace kavro_editor::editor

namespace kavro_editor::editor::timeline {

namespace geometry = kavro_core::timeline::geometry;

/// What the timeline asks of the editor around it, for the UI thread: the playhead's scrub sound, zoom steps that
/// keep the playhead in view, the recorders, the context menu of the lanes and the time a library preview shows.
struct Services {
    std::function<void(double)> scrub_to;     ///< the playhead dragged to a time, with its scrub sound
    std::function<void(double)> scrub_sound;  ///< a short burst of the soundtrack from a time
    std::function<void()> end_scrub_sound;    ///< ends a burst whose time has passed (every frame)
    std::function<void(double)> zoom_to;      ///< a zoom in points per second, keeping the playhead in view
    std::function<double()> fit;              ///< zooms so that the whole video fits; gives the zoom
    std::function<void()> toggle_recorder;    ///< opens or closes the voiceover recorder
    std::function<bool()> recorder_open;      ///< whether the voiceover recorder's panel is open
    std::function<void()> open_screen_recorder;
    /// Opens the context menu for what a secondary click at window point (x, y) hit, at input time `time`.
    std::function<void(const std::optional<drag::Target>& hit, float x, float y, double time)> open_menu;
    /// Draws the open context menu and serves what it asks for.
    std::function<void(const ui::Ui& ui, const tokens::Ed& ed, double time)> menus;
    /// The time a library preview shows on the player; none without one.
    std::function<std::optional<double>()> shown_demo;
    /// Whether the context menu is open (the clips' hover card stays hidden under it); none: never.
    std::function<bool()> menu_open;
};

/// What the timeline panel works with: the session it edits, the preview's play state, its own view and drag, the
/// screen settings and drags it shares with the other panels, and the services above. The references outlive it.
struct Parts {
    Session& session;
    Playback& playback;

    // The panel's own state.
    double& zoom;    ///< points per second; 0 fits on the next frame
    double& scroll;  ///< points from the start of the lanes
    double& view_width;
    View& view;
    std::optional<drag::TlDrag>& live_drag;  ///< the drag under way
    bool& key_lanes;                         ///< the keyframe lanes are open

    // Settings of the screen.
    TrackSize& track_size;
    WaveSize& wave_size;
    std::map<std::string, std::string>& lane_sizes;  ///< lane key → "short", "default" or "tall"
    const bool& looping;
    const bool& follow_trim;  ///< the playhead follows a dragged edge
    const std::uint32_t& shift_step;

    // Shared with the other panels.
    std::optional<MediaDrag>& media_drag;
    std::optional<SoundDrag>& sound_drag;
    const std::optional<TransitionDrag>& transition_drag;
    captions::CaptionsUi& captions;
    media::EditorMedia& media;
    const commands::Table& commands;
    std::optional<cover::CoverWin>& cover;
    std::optional<PsDraft>& ps_draft;
    timelines::Parts timelines;
    Services services;
};

/// Width of the heads column and height of the toolbar band, points.
inline constexpr float HEADS_WIDTH = 157;
inline constexpr float TOOLBAR_HEIGHT = 33;

/// The whole timeline panel over `rect`.
void timeline(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& rect, const Parts& parts);

/// The zoom that shows the video over 38 % of the usable width `width` (5 s at least, 50 s when empty).
[[nodiscard]] double auto_fit_scale(double duration, double width);
/// Zooms by `factor` keeping the time under `anchor` (points from the lanes' left edge) in place.
void zoom_about(const Parts& parts, double factor, double anchor);
/// The time whose frame the player shows: the hovered frame while the preview axis is on and the player is not
/// playing, else the playhead.
[[nodiscard]] double preview_time(const Parts& parts);
/// The zoom slider's value 0–100 at `scale`, and the scale of a slider value.
[[nodiscard]] int slider_value(double scale);
[[nodiscard]] double slider_scale(int value);

}  // namespace kavro_editor::editor::timeline

namespace kavro_editor::editor::timeline::drag {

/// What lies under content point (x, y); `in_marker_row` when the pointer is in the ruler band.
[[nodiscard]] std::optional<Target> hit(const Parts& parts, const geometry::LaneLayout& layout, bool in_marker_row,
                                        double x, double y);
/// The pick a target stands for: that item alone.
[[nodiscard]] edit::Pick pick_of(const Target& target);
/// The target's start and end, seconds; (0, 0) when it is gone.
[[nodiscard]] std::pair<double, double> start_of(const Session& session, const Target& target);
/// One click: `toggle` is Ctrl (⌘ elsewhere), `range` is Shift; `t` the press time.
void click(const Parts& parts, std::optional<Target> target, bool toggle, bool range, double t);
/// The pick of everything a content rectangle crosses (cuts, layers, music clips).
[[nodiscard]] edit::Pick marquee_pick(const Parts& parts, const geometry::LaneLayout& layout, double x0, double y0,
                                      double x1, double y1);
/// `base` with the cuts, caption pages, layers and music clips of `added` merged in.
[[nodiscard]] edit::Pick add_picks(const edit::Pick& base, edit::Pick added);
/// Whether a dragged layer or music clip belongs to a pick of several clips.
[[nodiscard]] bool picked_many(const Parts& parts, const Target& target);
/// The layer lane whose bottom border lies within 4 points of content y, where a new lane would open.
[[nodiscard]] std::optional<std::uint64_t> insert_at(const geometry::LaneLayout& layout, double y);
/// The effect lane whose bottom border lies within 4 points of content y, where a new effects lane would open.
[[nodiscard]] std::optional<std::uint64_t> effect_slot_at(const geometry::LaneLayout& layout, double y);
/// The music lane whose top border lies within 4 points of content y, where a new music lane would open.
[[nodiscard]] std::optional<std::uint64_t> music_slot_at(const geometry::LaneLayout& layout, double y);
/// Works out where the drag would put its target at pointer time `t` and rebuilds the live preview from the
/// present project. `command` turns snapping off, `option` copies.
void update(const Parts& parts, TlDrag& drag, geometry::LaneHit lane, const geometry::LaneLayout& layout, bool command,
            bool option, double t);
/// Where the playhead goes while an edge is dragged so that the player shows it: the edge's time, one frame before
/// it for an end edge (not below 0). None when the drag has not moved, is not an edge trim (a transition's length
/// is not), the player is playing or the editor's follow-trim setting is off.
[[nodiscard]] std::optional<double> follow_time(const Parts& parts, const TlDrag& drag);
/// Commits a finished drag as exactly one editor action (one undo step, or a refusal said to the user).
void finish(const Parts& parts, TlDrag drag);

/// The clip an edge drag trims, as the drag's live preview has it: what the drag's label reads and the drop leaves.
struct TrimmedClip {
    double start = 0;  ///< seconds
    double end = 0;
    std::uint64_t lane = 0;  ///< of a layer, music or effect clip; 0 for a main-track cut
};
/// None for a drag of anything but the edge of a cut, layer, music or effect clip, and before its first update.
[[nodiscard]] std::optional<TrimmedClip> trimmed_clip(const Session& session, const TlDrag& drag);

/// Where a media item dragged in from the media bin would land.
struct MediaLanding {
    enum class Kind : std::uint8_t {
        OntoCut,  ///< onto main-track cut `cut`, replacing its picture
        MainEnd,  ///< into the main track at cut position `cut`: at a cut point, or after the last cut
        Layer     ///< as a layer, previewed by the ghost `lane`, `start`, `end`
    };
    Kind kind = Kind::OntoCut;
    std::size_t cut = 0;
    bool existing = false;     ///< a layer asked onto lane `wanted` (else a new lane above all)
    std::uint64_t wanted = 0;  ///< the layer lane asked for when `existing`
    std::uint64_t lane = 0;    ///< the lane the layer lands on
    double start = 0;          ///< the layer's start and end, seconds
    double end = 0;
    bool new_lane = false;  ///< the landing lane lies past the highest lane in use

    bool operator==(const MediaLanding&) const = default;
};
/// Where `visual` dragged in from the bin lands with the pointer at window point (x, y), read from the lanes of
/// the last drawn frame; none outside them, over the music lanes or the voiceover, or where it cannot go.
[[nodiscard]] std::optional<MediaLanding> media_drop_at(const Parts& parts, const kavro_core::model::Visual& visual,
                                                        float x, float y);
/// Where `visual` dragged onto the preview picture lands: as a layer on a new lane above the others from the frame
/// on screen (the start of an empty own video); none where the project has no length to hold it.
[[nodiscard]] std::optional<MediaLanding> media_drop_at_playhead(const Parts& parts,
                                                                 const kavro_core::model::Visual& visual);
/// Why a media item dragged to window point (x, y) on the lanes cannot land there (a music or voiceover row, or no
/// room); empty off the lanes.
[[nodiscard]] std::string_view no_landing_why(const Parts& parts, float x, float y);
/// Where a sound dragged onto the timeline (from the bin or the Audio tab) lands with the pointer at window point
/// (x, y): the wanted music lane — none over the rows above the music lanes (any free lane), a new lane below the
/// last while there are fewer than four — and the start time, snapped to cut and music clip edges and the playhead
/// within reach unless `command` is held or snapping is off. None outside the lanes or in an empty project that is
/// not an own one.
[[nodiscard]] std::optional<audio::Landing> sound_drop_at(const Parts& parts, float x, float y, bool command);
/// The drop target a landing stands for, as the editor's drop takes it.
[[nodiscard]] media_actions::DropTarget drop_target_of(const MediaLanding& landing);

/// The new length of the transition at cut `cut` when its handle is dragged to time `t`: twice the distance from
/// the boundary, in tenths, at least 0.2 s and at most what the neighbouring cuts allow.
[[nodiscard]] double transition_length_at(const Session& session, std::size_t cut, double t);

}  // namespace kavro_editor::editor::timeline::drag
