#pragma once
// `EditorState`: everything the editor knows about the one open project — the document, the selection and
// saved versions, the preview player and mixer, the playhead and play clock, the timeline view, and the state of
// every panel, window and tool job of the editor screen. It lives on the UI thread and is dropped whole when the
// project closes.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "kavro_core/attributes.h"
#include "kavro_core/editor_doc.h"
#include "kavro_core/edits/gaps.h"
#include "kavro_core/edits/layers.h"
#include "kavro_core/own_track.h"
#include "kavro_editor/app/jobs.h"
#include "kavro_editor/editor/actions.h"
#include "kavro_editor/editor/edit/editing.h"
#include "kavro_editor/editor/edit/saving.h"
#include "kavro_editor/editor/edit/snapshot.h"
#include "kavro_editor/editor/export_win.h"
#include "kavro_editor/editor/keyframes.h"
#include "kavro_editor/editor/layouts.h"
#include "kavro_editor/editor/media.h"
#include "kavro_editor/editor/menu_actions.h"
#include "kavro_editor/editor/panels.h"
#include "kavro_editor/editor/player.h"
#include "kavro_editor/editor/sound.h"
#include "kavro_editor/editor/target.h"
#include "kavro_editor/ui.h"
#include "kavro_render/looks.h"

namespace kavro_editor::editor {

using edit::Editing;
using edit::Instant;
using edit::Pick;
using edit::Snapshot;
using edit::TrackSwitch;
using export_window::ExportWin;
/// A change of the timeline: given the present snapshot, the next one. Runs once, inside the transaction.
using Change = std::function<Snapshot(Snapshot)>;

/// The panel edge being dragged, with the size and pointer coordinate at the drag's start.
struct EdgeDrag {
    enum class Edge : std::int8_t { None = -1, Timeline = 1, Left = 2, Right = 3 };
    Edge edge = Edge::None;
    float start_size = 0;
    float start_at = 0;
};

/// The layout in use, the three panel sizes (none: the screen's default) and the saved layout slots.
struct PanelSizes {
    std::string layout;
    std::optional<float> left;
    std::optional<float> right;
    std::optional<float> timeline;
    std::vector<std::optional<layouts::SavedLayout>> slots;
    bool operator==(const PanelSizes&) const = default;
};

/// Sizes of the timeline rows and waveforms.
enum class TrackSize : std::uint8_t { Short, Default, Tall };
enum class WaveSize : std::uint8_t { Small, Middle, Large };

/// The editor settings the timeline's switches and row popups change, as the preferences keep them.
struct EditorFlags {
    bool snapping = true;
    bool magnet = true;
    bool linkage = true;
    bool preview_axis = false;
    bool axis_audio = false;
    kavro_core::linkage::LinkKinds link_kinds;
    TrackSize track_size = TrackSize::Default;
    WaveSize wave_size = WaveSize::Middle;
    bool operator==(const EditorFlags&) const = default;
};
enum class PreviewQuality : std::uint8_t { Full, High, Medium, Low };

/// Whether a paste places clipboard clips or duplicates picked ones (only the undo labels differ).
enum class Paste : std::uint8_t { Paste, Duplicate };
/// Whether copied cuts are pasted whole or only their look.
enum class Look : std::uint8_t { Whole, Only };

/// Which side of the playhead a command looks at.
enum class Side : std::uint8_t { Left = 0, Right = 1 };
/// The in or the out point.
enum class Point : std::uint8_t { In = 0, Out = 1 };

/// Latest end of a layer or clip placed in an own project, in seconds (elsewhere the project's duration).
inline constexpr double OWN_LATEST_END = 4294967295.0;

/// Left margin of the timeline content in points: time t is drawn at 16 + t × zoom − scroll.
inline constexpr double TIMELINE_LEFT = 16;
inline constexpr double MIN_ZOOM = 0.2;
inline constexpr double MAX_ZOOM = 3000;

class EditorState {
  public:
    /// Builds the state of project `id` from its opened document. `silent` opens no audio output. `files`: the
    /// document's media files when they were looked up already (`media::files_of`, off the UI thread); looked up
    /// here otherwise. Reads no preferences; cannot fail.
    EditorState(std::string id, kavro_core::editor_doc::EditorDoc doc, bool silent,
                std::optional<std::pair<media::Files, media::Files>> files = std::nullopt);
    EditorState(const EditorState&) = delete;
    EditorState& operator=(const EditorState&) = delete;

    // ---- Playback and timeline view ----

    /// The timeline length: the document's duration, 0 when negative or not a number.
    [[nodiscard]] double length() const;
    /// Moves the playhead to `t` clamped to [0, length]; clears `stop_at`; restarts the clock while playing.
    void seek(double t);
    /// The playhead dragged by the pointer: `seek`, and while paused with `scrub_audio` on and a move of at least one
    /// frame, a scrub sound from `t`.
    void scrub_to(double t);
    /// A scrub sound: 100 ms of the soundtrack from `t` (the playhead dragged, or a frame hovered on the preview
    /// axis), until `scrub_sound_until`. A newer one replaces one still sounding.
    void scrub_sound(double t);
    /// Ends the scrub sound once its time has passed (silent again unless playing). Called every frame.
    void end_scrub_sound();
    /// Starts play from the playhead (from 0 when it is at the end).
    void play();
    /// Stops play.
    void stop();
    /// The play button: pauses while playing, else plays from the playhead (from 0 at the end); clears the stop
    /// time and the shuttle either way.
    void play_pause();
    /// The clock text of a time as the transport shows it (see `player_row::clock`).
    [[nodiscard]] std::string clock_text(double t) const;
    /// The per-frame advance of play and of the backwards shuttle.
    void tick();
    /// Opens the soundtrack output on the device named in the preferences (none: the system default; nothing when
    /// the editor is silent) and starts the first premix. The device is opened on a worker that holds `output`.
    void open_sound(std::shared_ptr<kavro_os::audio::Output> output, const std::optional<std::string>& device);
    /// The forward shuttle key: starts play at 1×, or steps 1 → 2 → 4 → 8 → 16 while playing.
    void shuttle_forward();
    /// Sets the timeline zoom (points per second, clamped to [0.2, 3000]) keeping the playhead or the middle of
    /// the view in place.
    void zoom_to(double z);
    /// Zooms so that the whole video takes 77 % of the usable width; returns the zoom computed.
    double fit();

    // ---- Edits: every change of the timeline is one transaction (see edit/transaction.cpp) ----

    /// Makes one undoable step labelled `label` from `change`: the change runs on the present snapshot, the result
    /// is normalised (own projects), dropped when nothing changed, refused with "The {} track is locked." when it
    /// touches a locked row, recorded and installed. True when a new snapshot was installed. Nothing happens in a
    /// lyric project (the change does not run). While `change` runs the document's lists must not be read.
    bool edit(std::string_view label, Change change);
    /// As `edit`, folding a repeat of the same gesture (`key`, e.g. "music-duck-db") made within 1.5 s of the last
    /// one, with nothing installed in between, into the step the first call made.
    bool edit_merge(std::string_view label, std::string_view key, Change change);
    /// `edit_merge` with a key, `edit` without one.
    bool edit_with(std::string_view label, std::optional<std::string_view> key, Change change);
    /// Installs `next` as the document's state and refreshes what follows from it: duration (own projects),
    /// transition windows, sound, playhead, pick; counts the edit and arms autosave.
    void apply(Snapshot next);
    /// Undoes the newest step; its label, none when there is nothing to undo.
    std::optional<std::string> undo();
    /// Redoes the newest undone step; its label, none when there is nothing to redo.
    std::optional<std::string> redo();
    /// The present state, sharing the document's lists.
    [[nodiscard]] Snapshot snapshot() const;
    /// Work left over from edits, done a piece at a time in frames without an edit: frees what only dropped undo
    /// steps held. The frame loop calls it once per frame; true while work is left (ask for another frame).
    bool tidy();
    /// Flips the lock, hide or mute switch of one timeline row. Not an edit: no step, no autosave.
    void toggle_track(TrackSwitch what, const TrackId& row);
    /// Rebuilds `editing.locks` from `editing.locked`.
    void sync_locks();
    /// With the main-track magnet on, closes the gaps of an own-footage project's main track (a gap before its
    /// last clip) as one step labelled "Magnet on: gaps closed"; otherwise does nothing. `packed`: that track with
    /// its gaps closed when it was worked out already (off the UI thread, for the track the editor holds).
    void close_gaps_if_magnet(std::optional<edit::List<kavro_core::model::Item>> packed = std::nullopt);
    /// Keeps `facts` as those of the track `items` for the edits to come, so that an edit of that track reads no cut
    /// for them (the opening's job works them out for the opened track and for the one its saved gaps close to).
    void know_track(const edit::List<kavro_core::model::Item>& items, const kavro_core::own_track::TrackFacts& facts);
    /// Takes out what holds every cut of the project (the document, the undo steps, the timeline's marks and kept
    /// scene, what the transactions learned, the lists waiting to be freed) for another thread to free: on a large
    /// project freeing it takes longer than a frame. Only the editor's destruction may follow.
    [[nodiscard]] std::shared_ptr<void> take_heavy_parts();
    /// Queues a status line for the user, shown as a toast in this frame.
    void say(std::string_view text);

    // ---- Splitting (see actions/split.cpp) ----

    /// Splits at the playhead the picked effect clip, else the picked music clip, else the picked overlay, else the
    /// main-track cut under the playhead (which then becomes the pick). True when a step was made.
    bool split_at_playhead();
    /// Splits the main track and every overlay, music and effect track at the playhead, locked tracks left whole,
    /// as one step.
    bool split_all();
    /// The blade tool's click: splits what `clicked` names (or the cut) at time `t`; the playhead stays.
    bool blade_at(Pick clicked, double t);
    /// Whether `split_at_playhead` would find something to split.
    [[nodiscard]] bool can_split() const;

    // ---- Selection (see actions/select.cpp): not edits, they change the pick alone ----

    /// Picks every cut that is not a gap, every overlay and every music clip.
    void select_all();
    /// Picks the cuts, overlays and music clips reaching past the playhead on `side`, leaving out locked tracks;
    /// false (the pick stays) when there are none.
    bool select_side(Side side);
    /// Picks the cut, overlays and music clips under the playhead; true when anything was picked.
    bool select_by_clip();
    /// Picks the main-track items whose clip key (`actions::clip_key`) is listed; no match leaves the pick.
    void pick_cuts_by_key(const std::vector<std::string>& keys);

    // ---- Gaps and the magnet (see actions/gaps.cpp) ----

    /// Closes the gaps at these main-track indexes as one step ("Closed a gap", "Closed {} gaps"): an own project
    /// closes up behind them, a script project gives each gap's time to a neighbouring cut. Picks the cut before
    /// the first one closed.
    bool close_gaps(std::vector<std::size_t> indexes);
    /// Closes the gap at `index`; false when the item there is no gap.
    bool close_gap_at(std::size_t index);
    /// Closes every gap of the main track as one step "Closed every gap".
    bool close_every_gap();
    /// Flips the main-track magnet of an own project, closing its gaps when it comes on.
    void toggle_magnet();

    // ---- Deleting (see actions/delete_cuts.cpp and actions/delete_selection.cpp) ----

    /// Deletes the picked cuts as one step; picked gaps alone are closed instead. With `cut_out_label` the step is
    /// labelled "Cut out …" and the label is written there before the edit runs.
    bool delete_picked_cuts(std::string* cut_out_label);
    /// Cuts away the part on `side` of the playhead of the picked effect clip, music clip or overlay, else of the
    /// main-track item under the playhead.
    bool delete_side(Side side);
    /// Whether `delete_side` would find something to cut.
    [[nodiscard]] bool can_delete_side(Side side) const;
    /// Deletes whatever is picked, of any kind, as one step. False when nothing deletable is picked.
    bool delete_selection();
    /// Removes the transition into main-track item `index` as one step.
    bool remove_transition(std::size_t index);
    /// Sets the length of the transition into main-track item `index` to `seconds` (as stored: a tenth within
    /// 0.2 … 5 s) as one step, "Length of {name}: {seconds} s". False when the cut has no transition or keeps it.
    bool change_transition_length(double seconds, std::size_t index);

    // ---- Markers and playhead steps (see actions/markers.cpp) ----

    /// Adds a marker at the playhead (yellow, or the next colour of the cycle) and picks it, or picks the marker
    /// already on that frame. Its id; none when no marker is picked ("At most 200 markers." when full).
    std::optional<std::string> add_marker_at_playhead(bool next_colour);
    /// Moves marker `id` to time `t` (clamped to the video) as one step.
    bool move_marker_to(std::string_view id, double t);
    /// The marker's name, or "Marker {}" with its place in the list counted from 1.
    [[nodiscard]] std::string marker_name(std::string_view id) const;
    /// Moves the playhead to the next (`direction` > 0) or previous marker and picks it.
    bool go_to_marker(int direction);
    /// Moves the playhead to the next or previous cut point (0, each item's start, the end); stops play.
    bool jump_cut_point(int direction);
    /// Picks the cut `count` places from the picked one (or the one under the playhead) and moves there.
    bool step_cut(std::int64_t count);
    /// Sets the in or out point at the playhead's frame, clearing the other when it would not stay apart.
    void set_point(Point which);
    /// Moves the playhead to the in or out point when it is set.
    void go_to_point(Point which);

    // ---- Clipboard (see actions/copy.cpp and actions/paste.cpp) ----

    /// What copying the pick would put on the clipboard: the picked effect clip, else the picked overlays, else
    /// the picked music clips, else the picked cuts that are no gaps. None when that kind finds nothing.
    [[nodiscard]] std::optional<clipboard::Copied> selection_copy() const;
    /// Copies the pick to the clipboard and says what it holds ("Copied cut 5"); false when nothing is copyable.
    bool copy_selection();
    /// Copies the pick and removes it as one step ("Cut out …", also said); the clipboard changes only when the
    /// step was made. False when nothing is copyable.
    bool cut_selection();
    /// Pastes the clipboard: music clips and overlays at the playhead, an effect clip on a free effect lane, cuts
    /// onto the picked cuts (whole, or only their look). False when the clipboard is empty.
    bool paste_selection(Look look);
    /// Inserts copied cuts at the playhead as new cuts (other kinds paste as `paste_selection` does). False when
    /// the clipboard is empty.
    bool paste_insert();
    /// Places copies of `clips` as a group starting at `t` (pulled back to end by the video's end), each on a lane
    /// with room, as one step; picks the copies. Refusals are said.
    /// True when the step was made.
    bool paste_music_at(const kavro_core::lists::List<kavro_core::music::MusicClip>& clips, double t, Paste how);
    /// As `paste_music_at`, for overlays (copies leave their groups).
    bool paste_overlays_at(const kavro_core::lists::List<kavro_core::overlays::Overlay>& layers, double t, Paste how);
    /// Duplicates the picked overlays, else the picked music clips, right after the latest of them; true when the
    /// copies were placed.
    bool duplicate_selection();

    // ---- Clip states (see actions/clip_state.cpp) ----

    /// Turns the picked effect clip, else the picked cuts, overlays and music clips off (or all on when all are
    /// off) as one step.
    bool toggle_off();
    /// Nudges the volume of the picked music clip, else overlay, else cut by `step_db`; quick repeats fold into one
    /// step.
    bool nudge_volume(double step_db);
    /// Brings the picked overlays forward or back among the layer tracks as one step.
    void arrange(kavro_core::edits::layers::ArrangeStep step);

    // ---- Trimming, moving and placing (see actions/trim.cpp, move.cpp, tracks.cpp, place.cpp, lift.cpp) ----

    /// Sets the end of main-track item `row` (own project: with or without closing up by the magnet; script
    /// project: rolls the edit point with the next cut).
    bool trim_cut_edge(std::size_t row, double time);
    /// Sets the start of main-track item `row` of an own project and picks the clip again.
    bool trim_cut_start(std::size_t row, double time);
    /// Moves one edge (`at_end`: the end) of a music clip, effect clip or overlay to `time`.
    bool trim_music_edge(std::string_view id, bool at_end, double time);
    bool trim_effect_edge(std::string_view id, bool at_end, double time);
    bool trim_overlay_edge(std::string_view id, bool at_end, double time);
    /// Moves (or copies) a music clip, effect clip or overlay to `start` on `lane` (none: the clip's rule) and
    /// picks it; a refusal is said.
    bool move_music_to(std::string_view id, std::optional<std::uint64_t> lane, Copy copy, double start);
    bool move_effect_to(std::string_view id, std::optional<std::uint64_t> lane, Copy copy, double start);
    bool move_overlay_to(std::string_view id, std::optional<std::uint64_t> lane, Copy copy, double start);
    /// Moves a whole layer or music track to another position; the lock, hide and mute switches follow it.
    bool move_track(const TrackId& row, const TrackId& to);
    /// Opens a new track at `lane` and moves (or copies) the clip onto it at `start`.
    bool move_music_to_new_lane(std::string_view id, std::uint64_t lane, Copy copy, double start);
    bool move_effect_to_new_lane(std::string_view id, std::uint64_t lane, Copy copy, double start);
    bool move_overlay_to_new_lane(std::string_view id, std::uint64_t lane, Copy copy, double start);
    /// Drops main-track cut `from` on item `to` of a script project: into a gap (centred on `at`) or swapping
    /// content with a cut.
    bool drop_cut_on(std::size_t from, std::size_t to, double at);
    /// Moves (or copies) cut `from` to position `to` of an own project with the magnet on.
    bool move_own(std::size_t from, std::size_t to, Copy copy);
    /// Moves the cuts at `cuts` as one block beside cut `to`; picks them again by their keys.
    bool move_own_many(const std::vector<std::size_t>& cuts, std::size_t to);
    /// Places cut `cut` (or a copy) at time `at` in an own project with the magnet off.
    bool place_own(std::size_t cut, Copy copy, double at);
    /// Shifts the cuts at `cuts` by `shift` seconds in an own project with the magnet off.
    bool place_own_many(const std::vector<std::size_t>& cuts, double shift);
    /// Slips the picked video cut's source by `frames`; quick repeats on one cut fold into one step.
    bool slip_picked(double frames);
    /// Swaps the picked cut with its neighbour `step` (−1 or +1) away.
    bool swap_picked(int step);
    /// Lifts main-track cut `p` (or a copy) onto a layer track at `at`; picks the new overlay.
    bool lift_cut_to(std::size_t p, std::optional<std::uint64_t> lane, Copy copy, double at);
    /// Lowers overlay `id` (or a copy) into the main track of an own project near `at`; picks the new cut.
    bool lower_layer_to(std::string_view id, double at, Copy copy);

    // ---- Media entering the project (see actions/media.cpp) ----

    /// Puts pictures and videos onto the main track of an own-footage project as one step, the k-th at `position`
    /// + k (none: just after the last cut that is not a gap); a picture lasts `photo_seconds`. The first media of
    /// a project whose shape follows its first clip sets the frame and the rate first. Picks the last new cut.
    /// False when nothing was added (no media, not own footage, a locked track).
    bool add_to_own_video(std::vector<kavro_core::model::Visual> visuals, std::optional<std::size_t> position,
                          double photo_seconds);
    /// Places media dropped on the timeline as one step: new cuts at a main-track position (a picture lasting
    /// `photo_seconds`), the picture of a cut, or a layer on a track. True when something was added or replaced.
    bool drop_media(kavro_core::model::Visual visual, const media_actions::DropTarget& target, double photo_seconds);
    /// Adds `visual` as a layer starting at `start` on layer track `track` (taken when free over the layer's span,
    /// else the first free track above it; none: a new track above all) as one step, and picks it. The new layer's
    /// id; none when refused (said: too many layers or tracks, a locked track) or nothing changed.
    std::optional<std::string> add_overlay(kavro_core::model::Visual visual, std::optional<std::uint64_t> track,
                                           double start);
    /// Adds files read from the disk: says each refusal as "{file}: {reason}", puts the new sound and bin entries in
    /// front of the bin lists (at most 300 each; autosave follows), and with `place` also appends the pictures and
    /// videos to the main track of an own-footage project.
    void add_read(kavro_media::import::ReadFiles read, bool place, double photo_seconds);
    /// Puts `visual` on main-track cut `index` in place of its picture as one step ("Replaced visual of cut {n}").
    /// A video's range marked in the media bin sets where the cut starts in it; in an own-footage project a video
    /// otherwise starts at its beginning, and a cut longer than what is left of the footage (or of the range) is
    /// trimmed to it. Picks the cut. False when nothing changed.
    bool apply_visual(std::size_t index, kavro_core::model::Visual visual);
    /// Gives the clip `target` the new media keeping its place and length, as one step: a cut through
    /// `apply_visual`, every layer with the target's id ("Replaced the overlay on track {n}", the footage from its
    /// start). An effect clip shows no media: false. True when a step was made.
    bool replace_with(const details::Target& target, kavro_core::model::Visual visual);

    // ---- What is picked (see actions/picked.cpp): read only; stale indexes and ids are skipped ----

    /// From the earliest start to the latest end of every picked cut (gaps too), layer, music clip and effect
    /// clip; none when nothing is picked or the span is empty.
    [[nodiscard]] std::optional<menu_actions::Span> picked_span() const;
    /// The separate spans of the picked cuts (no gaps), layers and music clips, sorted, each once, empty ones left
    /// out.
    [[nodiscard]] std::vector<menu_actions::Span> picked_spans() const;
    /// The picked clips of one kind: layers, else music clips, else cuts; none when nothing of these is picked.
    [[nodiscard]] std::optional<menu_actions::Picked> picked_clips() const;
    /// The single clip mirror and rotate act on: one picked layer, else one picked cut with a picture.
    [[nodiscard]] std::optional<details::Target> frame_target() const;
    /// The media file a cut or layer plays when it is the user's own file inside the project folder.
    [[nodiscard]] std::optional<std::filesystem::path> own_file_of(const details::Target& target) const;
    /// The own sound file of a music clip inside the project folder.
    [[nodiscard]] std::optional<std::filesystem::path> own_music_file_of(std::string_view music_id) const;

    // ---- Layer groups (see actions/groups.cpp) ----

    /// Groups the picked layers as one step ("Grouped {} overlays"); false only when no layer is picked. Fewer
    /// than two layers, or a lyric word among them, are refused with a message.
    bool group_selected();
    /// Dissolves every group a picked layer belongs to as one step; true when a step was made.
    bool ungroup_selected();
    /// Picks layer `id` with the other members of its group, and nothing else.
    void pick_with_group(std::string_view id);
    /// Moves the group of layer `id` by `offset` seconds (within 0 and the duration) as one step.
    bool move_group_by(std::string_view id, double offset);
    /// Places a copy of the group of layer `id`, `offset` seconds away, as a new group and picks it.
    bool copy_group_by(std::string_view id, double offset);

    // ---- Attribute copy, paste and reset (see actions/attributes.cpp) ----

    /// Copies the look, motion and sound settings of the first picked clip ("Attributes copied").
    bool copy_attributes();
    /// The copied attribute ids that at least one picked clip can take, in table order.
    [[nodiscard]] std::vector<std::string_view> offered_attrs() const;
    /// Opens the paste dialog with every offered id ticked, or says why it cannot; false when nothing is copied.
    bool open_paste_attributes();
    /// Why a paste-attributes row is disabled; none when it is enabled.
    [[nodiscard]] std::optional<std::string> paste_attributes_why() const;
    /// Closes the dialog and pastes the attributes `ids` onto every picked clip as one step; with `fit` keyframe
    /// times stretch to each clip's length. True when a step was made.
    bool paste_attributes(const std::vector<std::string_view>& ids, bool fit);
    /// Resets the attributes of every picked clip as one step.
    bool reset_selection();

    // ---- Arranging on the picture and in time (see actions/arrange.cpp) ----

    /// Aligns or distributes the picked layers on the picture as one step; false when they do not move.
    bool align_selected(menu_actions::AlignHow how);
    /// Flips the single picked clip left to right; quick repeats fold into one step.
    bool mirror_picked();
    /// Turns the single picked clip a quarter turn clockwise; quick repeats fold into one step.
    bool rotate_picked();
    /// Moves the picked layers (with their groups) and music clips by `dt` seconds as one step.
    bool move_picked_by(double dt);

    // ---- Markers in a span (see actions/markers.cpp) ----

    /// How many markers lie in [start, end].
    [[nodiscard]] std::size_t markers_in(double start, double end) const;
    /// Deletes the markers in [start, end] as one step and clears the marker pick; false when there are none.
    bool delete_markers_in(double start, double end);

    // ---- Clip properties through an edit target (see keyframes.cpp). A target whose record is gone reads none
    // and writes nothing, silently ----

    /// A copy of the record's kept values (no graphic, effect or intensity added).
    [[nodiscard]] std::optional<kavro_core::json::Object> target_extra(const details::Target& target) const;
    /// The values map a keyed edit works on, with the record's span.
    [[nodiscard]] std::optional<keyframes::KeyItem> key_item(const details::Target& target) const;
    /// The target inside undo labels: "cut 3", "the overlay on Overlay 2", "the effect Warm Glow".
    [[nodiscard]] std::string key_what(const details::Target& target) const;
    /// The values map with every keyed property at the viewing time; panels draw their controls from it.
    [[nodiscard]] std::optional<kavro_core::json::Object> shown_extra(const details::Target& target) const;
    /// Writes named values at the playhead as one undoable step: a key where the property is keyed, the plain
    /// value otherwise. Refused with a message when a keyed property is written off the record or would hold more
    /// than 50 keys. `key` folds a running gesture of one control into one step.
    bool write_values(const details::Target& target, std::span<const std::pair<std::string, double>> values,
                      std::string_view label, std::string_view key);
    /// The transform box at the viewing time.
    [[nodiscard]] std::optional<kavro_render::looks::Transform> box_now(const details::Target& target) const;
    /// Writes the transform box at the playhead as one undoable step, keyed properties as keys.
    bool write_box(const details::Target& target, const kavro_render::looks::Transform& box, std::string_view label,
                   std::string_view key);
    /// The change that stores a values map back into the target's record.
    [[nodiscard]] static Change key_put(details::Target target, kavro_core::json::Object values);
    /// Edits the record's kept values in place as one undoable step (never keyed).
    bool change_extra(const details::Target& target, std::string_view label, std::string_view key,
                      const std::function<void(kavro_core::json::Object&)>& change);
    /// Where the playhead lies on a record, on the project's frame grid.
    [[nodiscard]] keyframes::Moment moment_on(double start, double end) const;

    // ---- Keyframes of the selection (see keyframe_ops.cpp) ----

    /// The keyframe target of the selection: the picked effect clip when it has no kind, else the picked layer,
    /// else the picked cut when it lies inside the main track and is not a gap; none otherwise.
    [[nodiscard]] std::optional<details::Target> selected_key_target() const;
    /// The properties the target can key, in order: its own keyable values, then every property keyed in `values`
    /// that is not listed yet.
    [[nodiscard]] std::vector<std::string> every_keyable(const details::Target& target,
                                                         const kavro_core::json::Object& values) const;
    /// The timeline's keyframe button: "none" (no key target), "off" (the playhead is off the record), "remove" (a
    /// keyed property has a key at the playhead) or "add".
    [[nodiscard]] std::string_view key_button_state() const;
    /// Keys every keyable property of the target at the playhead as one step, "Keyframe on {}".
    bool key_everything(const details::Target& target);
    /// The timeline's keyframe button: removes the selection's keys at the playhead ("Removed a keyframe from {}"),
    /// or keys everything when there are none there.
    bool toggle_keys_at_playhead();

    // ---- Recorders ----

    /// Opens or closes the voiceover recorder.
    void toggle_recorder();
    /// Opens the screen recorder.
    void open_screen_recorder();

    // ---- Project settings (see actions/project_settings.cpp) ----

    /// Opens the project settings dialog with a fresh draft of the open project's settings.
    void open_project_settings();
    /// Applies a saved draft: the name directly, the shape and canvas as one step ("Frame: …"), the frame rate as a
    /// second step ("Frame rate … fps"), `frameOriginal` and the resolution directly. Lyric projects take only the
    /// name.
    void save_project_settings(PsDraft draft);
    /// Sets the frame shape and canvas (none: fill) as one undoable step: "Frame: {shape}" when the shape changes,
    /// else "Frame background", "Frame: Fit" or "Frame: Fill". An own project's orientation follows the shape.
    /// False for a lyric video, or when nothing changed or a lock refused it.
    bool change_frame(const std::string& frame, std::optional<kavro_core::json::Value> canvas);
    /// The background choice the canvas shows: "fill" without one, "blur" or "black"; none for anything else.
    [[nodiscard]] std::optional<std::string_view> ratio_background() const;
    /// Sets the background ("fill", "blur" keeping a whole blur level, else "black") through `change_frame`.
    bool set_ratio_background(std::string_view choice);

    // ---- Small steps used by other parts ----

    /// The latest end a clip may be given: the project's duration, or `OWN_LATEST_END` in an own project.
    [[nodiscard]] double latest_end() const;

    /// The default value of a named parameter of the selected library effect; none while no library effect
    /// is known.
    [[nodiscard]] std::optional<double> param_default(std::string_view name) const;
    /// Full copies of the picked cuts inside the main track, in pick order.
    [[nodiscard]] kavro_core::lists::List<kavro_core::model::Item> picked_as_copied(
        std::span<const std::size_t> picked) const;

    // ---- Saving (see edit/saving.cpp). Writes run as jobs through `saves`, one after another ----

    /// Arms the autosave one second from now (after a change outside the undo history).
    void touch();
    /// Starts a save when the autosave is due; true when one started.
    bool autosave();
    /// Starts saving now: the project file through the store and, when names of changes are pending, a version of
    /// the history labelled with them. False when there are no jobs to save with.
    bool save_now();
    /// `save_now` for an editor about to be dropped: the project moves into the write instead of being copied (its
    /// words and phrases are long on a large project). The editor's project is empty afterwards.
    bool save_now_and_release();
    /// Takes the result of a write job of this project; the message to show when the project file was not saved.
    std::optional<std::string> saved(const app::done::Saved& result);
    /// Reverts to saved version `id` as one undoable step: the version is read and checked on a job, and the step
    /// is made when its answer comes (`reverted`). False when there is nothing to do, the version is unknown, or
    /// there is no store to read it from ("That version can't be read." is said).
    bool revert_to(std::string_view id);
    /// Takes a version read for `revert_to`: makes the step, or says "That version can't be read." when it could
    /// not be read.
    void reverted(app::done::VersionRead read);
    /// The layout and panel sizes now.
    [[nodiscard]] PanelSizes panel_sizes() const {
        return {layout, left_width, right_width, timeline_height, saved_layouts};
    }
    /// The editor settings of the timeline now.
    [[nodiscard]] EditorFlags editor_flags() const {
        return {editing.snapping,   editing.magnet,     editing.linkage, editing.preview_axis,
                editing.axis_audio, editing.link_kinds, track_size,      wave_size};
    }
    /// Whether an autosave is armed.
    [[nodiscard]] bool save_pending() const { return editing.autosave_at.has_value(); }

    // ---- Record, in release order ----
    std::string id;
    kavro_core::editor_doc::EditorDoc doc;
    EditorMedia media;
    Player player;
    PlayerUi player_ui;
    sound::Sound sound;
    std::string layout = "studio";
    std::vector<std::optional<layouts::SavedLayout>> saved_layouts;
    std::optional<CoverDraft> cover;
    Editing editing;
    std::vector<std::string> messages;
    std::optional<TlDrag> timeline_drag;
    TransitionsUi transitions_ui;
    EffectsUi effects_ui;
    AnimUi anim_ui;
    std::optional<LayerDrag> layer_drag;
    std::optional<PsDraft> ps_draft;
    std::optional<ReverseJob> reverse_job;
    std::optional<UpscaleJob> upscale_job;
    std::optional<ToolJob> tool_job;
    std::optional<BakeJob> bake_job;
    std::optional<CropWin> crop_win;
    std::optional<TrimWin> trim_win;
    ToolsUi tools_ui;
    BinUi bin_ui;
    Listen listen;
    std::optional<OpenMenu> open_menu;
    std::optional<kavro_core::attributes::AttrCopy> attr_copy;  ///< the attributes copied last
    /// The ticked ids of the open paste-attributes dialog; none while it is closed.
    std::optional<std::vector<std::string_view>> attr_paste;
    bool attr_fit_keys = false;  ///< the dialog's switch: keyframe times stretch to each clip's length
    RecordUi record_ui;
    ScreenUi screen_ui;
    RecordPrefs record_prefs;
    std::optional<ExportWin> export_win;
    std::optional<StabJob> stab_job;
    std::optional<LightJob> light_job;
    LookLibrary looks;
    TextUi text_ui;
    CaptionsUi captions_ui;
    TimelinesUi timelines_ui;
    IsolateUi isolate_ui;
    CutoutUi cutout_ui;
    StickersUi stickers_ui;
    MaskEditUi mask_ui;
    PinEditUi pin_ui;
    LibraryHub library;
    std::vector<Pending> library_pending;
    AudioUi audio_ui;
    LibraryUi library_ui;
    YoursUi yours_ui;
    LinkUi link_ui;
    std::shared_ptr<LinkWork> link_work;

    // Playback and timeline view.
    double playhead = 0;
    bool playing = false;
    bool played = false;
    bool looping = false;
    bool key_lanes = false;
    std::optional<Instant> play_clock;
    double play_from = 0;
    double shuttle = 0;
    std::optional<Instant> reverse_clock;
    std::optional<double> stop_at;
    std::optional<double> mark_in;
    std::optional<double> mark_out;
    double zoom = 0;
    double scroll = 0;
    double view_width = 0;
    timeline::View timeline_view;  ///< the timeline's own view and pointer state
    std::string next_marker_colour = "yellow";
    std::uint8_t rail_tab = 0;
    bool silent = false;

    // The editor screen.
    std::optional<float> left_width;
    std::optional<float> right_width;
    std::optional<float> timeline_height;
    std::optional<ui::Rect> layout_menu_at;
    std::uint8_t left_tab = 0;    ///< 0 Media … 10 Templates
    std::uint8_t media_view = 6;  ///< 0 Everything, 1 Favourites, 2 Processed, 3 Library, 4 Yours, 5 Link, 6 Import
    EdgeDrag edge_drag;
    bool over_media = false;
    bool shortcuts_open = false;
    std::optional<TransitionDrag> transition_drag;
    std::optional<MediaDrag> media_drag;
    /// A clip whose media the user asked to replace; the editor screen takes it and asks for the file.
    std::optional<details::Target> replace_request;
    /// A file to show in the system's file manager; the editor screen takes it after drawing.
    std::optional<std::filesystem::path> reveal_request;
    /// The context menu asked to export the picked clips; the editor screen opens the export window for them.
    bool export_selection_request = false;

    // Settings taken from the preferences when the project opens (the timeline switches live in `editing`).
    bool bin_list = false;
    TrackSize track_size = TrackSize::Default;
    WaveSize wave_size = WaveSize::Middle;
    bool frames_clock = true;
    PreviewQuality preview_quality = PreviewQuality::High;
    std::optional<std::string> output_device;  ///< the sound output named in the edit settings; none: the default
    bool drop_frame = false;                   ///< the frame clock counts drop-frame timecode (edit settings)
    std::uint32_t many_frames = 10;            ///< frames of one many-frames step of the keys (edit settings)
    std::uint32_t render_cache_mb = 512;       ///< MiB of drawn preview frames kept (edit settings; 0: none)
    bool scrub_audio = false;                  ///< dragging the playhead plays short bits of sound (edit settings)
    bool follow_trim = true;  ///< the playhead follows a dragged edge so the player shows it (edit settings)
    std::optional<Instant> scrub_sound_until;       ///< when the scrub sound ends (`scrub_sound`)
    std::map<std::string, std::string> lane_sizes;  ///< lane key → "short", "default" or "tall"
    std::filesystem::path data_folder;              ///< for the editor's own caches
    PanelSizes written_sizes;                       ///< as last copied into the preferences
    EditorFlags written_flags;                      ///< as last copied into the preferences

    /// Where saves go; set by the application when it opens the project.
    edit::SaveLink saves;

    /// The monotonic clock of play, autosave and merging; tests replace it.
    std::function<Instant()> clock = [] { return std::chrono::steady_clock::now(); };

  private:
    bool apply_attrs(const menu_actions::Picked& picked, std::string_view label,
                     const std::function<kavro_core::attributes::Copied(kavro_core::attributes::Copied)>& change);
    void paste_onto_cuts(const clipboard::Cuts& cuts, Look look);
    void paste_effect_clip(const kavro_core::effects::EffectClip& copied);

    /// How a transaction ended: not run (lyric project), nothing changed, refused by a lock, installed.
    enum class Outcome : std::uint8_t { NotRun, Same, Locked, Installed };
    class Transaction;
    Outcome transact(std::string_view label, std::optional<std::string_view> key, Change change);
    /// What the transactions know of the main track as it stands: whether it is tidy, so that a cut deleted into
    /// a gap is tidied where it lies.
    [[nodiscard]] kavro_core::edits::gaps::Known known_track();
    /// The first cut of the main track that holds `t` (start <= t < end); found by halving when the transactions
    /// know the track is in order, else by reading every cut.
    [[nodiscard]] std::optional<std::size_t> first_cut_under(double t);
    void mark_current(std::string version);
    /// Builds the document to save on whichever thread calls it: it holds the editor's shared lists and a copy of
    /// the rest of the project, taken now.
    std::function<kavro_core::json::Value()> document_builder();
    /// Starts saving the document `build` makes (see `save_now`); there must be jobs to save with.
    bool save_with(std::function<kavro_core::json::Value()> build);
    void restart_clock();
    void sound_at(double t);
    void install(Snapshot next);
    void start_write(app::done::Saved::What what, std::vector<std::string> names,
                     std::function<app::done::Saved(app::ProjectStore&)> write);

    edit::Graveyard graveyard_;
    /// `edit_count` when `tidy` last looked; none before the first frame, which it leaves alone too.
    std::optional<std::uint64_t> tidied_at_;
    /// What earlier transactions learned about the lists they installed, so that the next one reads only the part
    /// its change touched; private to the transaction, made by its first run.
    std::shared_ptr<edit::Memo> memo_;
};

}  // namespace kavro_editor::editor
