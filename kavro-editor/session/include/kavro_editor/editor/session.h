#pragma once
// `Session`: the open project and every editing action on it — splitting, selecting, gaps and the magnet,
// deleting, the clipboard, clip states, trims, moves and places, media entering the
// project (the project's media files and its settings: `SessionProject`) — with exactly the rules every caller
// shares (keys, menus, palette, toolbar and callers without a window). It lives on the UI thread; it links no window
// and no GUI.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kavro_core/edits/layers.h"
#include "kavro_core/overlays.h"
#include "kavro_editor/editor/actions.h"
#include "kavro_editor/editor/bin_view.h"
#include "kavro_editor/editor/clipboard.h"
#include "kavro_editor/editor/freeze_work.h"
#include "kavro_editor/editor/media_actions.h"
#include "kavro_editor/editor/recorded.h"
#include "kavro_editor/editor/session_bin.h"
#include "kavro_editor/editor/session_markers.h"
#include "kavro_media/import.h"

namespace kavro_editor::editor {

/// Whether a paste places clipboard clips or duplicates picked ones (only the undo labels differ).
enum class Paste : std::uint8_t { Paste, Duplicate };
/// Whether copied cuts are pasted whole or only their look.
enum class Look : std::uint8_t { Whole, Only };

/// Which side of the playhead a command looks at.
enum class Side : std::uint8_t { Left = 0, Right = 1 };
/// How far a new layer may reach: to the video's end (a drop ends with the video), or, in an own video, past its
/// pictures over room the track keeps for it when it starts too near their end to keep half a second (a title added
/// at the playhead starts there).
enum class Reach : std::uint8_t { VideoEnd, PastPictures };

class Session : public SessionMarkers {
  public:
    using SessionMarkers::SessionMarkers;

    /// With the main-track magnet on, closes the gaps of an own-footage project's main track (a gap before its
    /// last clip) as one step labelled "Magnet on: gaps closed" (with what it took, `edit::took_label`), their
    /// stretches taken out of every track as a gap closed by hand is; otherwise does nothing. Called where the
    /// person turns the magnet on, never on opening: the gaps a project was saved with stay until the person closes
    /// them.
    void close_gaps_if_magnet();

    // ---- Splitting (see actions/split.cpp) ----

    /// Splits at the playhead the picked effect clip, else the picked music clip, else the picked overlay, else the
    /// main-track cut under the playhead (which then becomes the pick). True when a step was made.
    bool split_at_playhead();
    /// Splits the main track and every overlay, music and effect track at the playhead, locked tracks left whole,
    /// as one step.
    bool split_all();
    /// The blade tool's click: splits what `clicked` names (or the cut) at the frame boundary nearest time `t`; the
    /// playhead stays.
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

    /// Closes the gaps at these main-track indexes as one step ("Closed a gap", "Closed {} gaps", followed by what it
    /// removed and shortened, `edit::took_label`): an own project takes each gap's stretch out of every track (what
    /// lies in it goes, what crosses its edge is trimmed there, what comes after moves earlier), a script project
    /// gives each gap's time to a neighbouring cut. The room an own video keeps after its last picture for what
    /// reaches past it closes too, last: the video then ends at its last picture, cut there on every track (what ran
    /// past is trimmed, a song keeping its fade-out). A clip across a gap's edge that can't be cut there refuses the
    /// close, said. Picks the cut before the first one closed.
    bool close_gaps(std::vector<std::size_t> indexes);
    /// Closes the gap at `index`; false when the item there is no gap.
    bool close_gap_at(std::size_t index);
    /// Closes every gap of the main track, the room at an own video's end too, as one step "Closed every gap".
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
    /// The same, merged into the previous step when it carried the same `key` a moment ago (a dragged slider).
    bool change_transition_length(double seconds, std::size_t index, std::optional<std::string_view> key);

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
    /// Moves one edge (`at_end`: the end) of the overlay, music clip or effect clip `id` to `time`. Refused (see
    /// `refuse`) when nothing changed or a track is locked.
    [[nodiscard]] commands::Result trim_clip_edge(ClipKind kind, std::string_view id, bool at_end, double time);
    /// Moves (or copies) an overlay, music clip or effect clip to `start` on `lane` (none: the clip's rule) and
    /// picks it. Refused with the kind's "no room" sentence when it does not fit there.
    [[nodiscard]] commands::Result move_clip_to(ClipKind kind, std::string_view id, std::optional<std::uint64_t> lane,
                                                Copy copy, double start);
    /// Moves a whole layer or music track to another position; the lock, hide and mute switches follow it.
    bool move_track(const TrackId& row, const TrackId& to);
    /// How many clips row `row` holds: the layers, music clips or effect clips of its lane; 1 for the captions row
    /// while the project's own captions are on, else 0; 0 for the main track and the voice row.
    [[nodiscard]] std::uint64_t clips_on_track(const TrackId& row) const;
    /// Deletes row `row` with every clip on it as one step ("Deleted a track and its clip", "Deleted a track and its
    /// {n} clips"): the lanes above it move down one, and their lock, hide and mute switches with them. The captions
    /// row turns the captions of caption track `caption_track` off instead ("Turned the captions off"). False when
    /// nothing was deleted: an empty row, the main track, the voice row, a lyric project, a refusal by a lock ("The
    /// {} track is locked" for the row itself).
    bool delete_track(const TrackId& row, std::size_t caption_track);
    /// Opens a new track of the clip's kind at `lane` and moves (or copies) the clip onto it at `start`. Refused
    /// with the kind's sentence when no track can be opened there.
    [[nodiscard]] commands::Result move_clip_to_new_lane(ClipKind kind, std::string_view id, std::uint64_t lane,
                                                         Copy copy, double start);
    /// Drops main-track cut `from` on item `to` of a script project: into a gap (centred on `at`) or swapping
    /// content with a cut.
    bool drop_cut_on(std::size_t from, std::size_t to, double at);
    /// Moves (or copies) cut `from` to position `to` of an own project with the magnet on.
    bool move_own(std::size_t from, std::size_t to, Copy copy);
    /// Moves the cuts at `cuts` as one block beside cut `to`; picks them again by their keys.
    bool move_own_many(const std::vector<std::size_t>& cuts, std::size_t to);
    /// Places cut `cut` (or a copy) at time `at`, snapped to the frame grid, in an own project with the magnet off.
    bool place_own(std::size_t cut, Copy copy, double at);
    /// Shifts the cuts at `cuts` by `shift` seconds (whole frames) in an own project with the magnet off.
    bool place_own_many(const std::vector<std::size_t>& cuts, double shift);
    /// Slips the picked video cut's source by `frames`; quick repeats on one cut fold into one step.
    bool slip_picked(double frames);
    /// Swaps the picked cut with its neighbour `step` (−1 or +1) away.
    bool swap_picked(int step);
    /// Lifts main-track cut `p` (or a copy) onto a layer track at `at`; picks the new overlay. Refused with "At most
    /// 10 tracks of pictures over the video." when no track has room.
    [[nodiscard]] commands::Result lift_cut_to(std::size_t p, std::optional<std::uint64_t> lane, Copy copy, double at);
    /// Lowers overlay `id` (or a copy) into the main track of an own project near `at`; picks the new cut. Refused
    /// with nothing to say outside an own project or when the layer cannot go there.
    [[nodiscard]] commands::Result lower_layer_to(std::string_view id, double at, Copy copy);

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
    /// Where a layer dropped at `target` goes: a drop on the main track lands on the lowest layer track from the
    /// start of the cut it points at (the end of the video past the last cut).
    [[nodiscard]] media_actions::LayerSpot layer_spot(const media_actions::DropTarget& target) const;
    /// Adds `visual` as a layer starting at `start` on layer track `track` (taken when free over the layer's span,
    /// else the first free track above it; none: a new track above all) as one step, and picks it. The new layer's
    /// id; none when refused (said: too many layers or tracks, a locked track) or nothing changed. `reach` says how
    /// far it may run; within half a second of that end it is pulled back to end there.
    std::optional<std::string> add_overlay(kavro_core::model::Visual visual, std::optional<std::uint64_t> track,
                                           double start, Reach reach = Reach::VideoEnd);
    /// Puts a finished screen recording into the project as one step ("Screen recording"): a new main-track cut
    /// before the first real cut that starts after 0 and no earlier than `at` (less 1 µs), else after the last
    /// real cut; a lyric project takes none. Each recorded sound becomes a music clip at full level starting where the
    /// new cut starts plus its offset (left out when there is no room). The visual is marked with the recording id
    /// `title`. Picks the new clip and says "Screen recording added"; says why and leaves the project unchanged when it
    /// can't, the files staying in the media folder.
    /// A camera becomes a layer of its own in the same step, starting where the new cut starts plus its offset and
    /// lasting at most to the end of the main track (half a second at least), with its look and a "camera" object
    /// that shrinks it while the screen zooms; it is left out at 100 layers or with no lane free.
    /// `look`, when given, becomes the new cut's screen-recording look (its "screen" key).
    /// The main-track index of the new cut; none when nothing was placed.
    std::optional<std::size_t> place_screen_recording(kavro_core::model::Visual screen, std::string_view title,
                                                      double at, double photo_seconds,
                                                      std::vector<RecordedSound> sounds = {},
                                                      std::optional<RecordedCamera> camera = std::nullopt,
                                                      std::optional<kavro_core::json::Object> look = std::nullopt);
    /// Tells the screen that `visual` is shown by the project now (layers placed outside the session's own calls).
    void tell_placed(const kavro_core::model::Visual& visual) { listener().placed(visual); }
    /// Adds files read from the disk: says each refusal as "{file}: {reason}", puts the new sound and bin entries in
    /// front of the bin lists (at most 300 each; autosave follows), and with `place` also appends the pictures and
    /// videos to the main track of an own-footage project (sounds stay in the bin). Gives what was added where.
    media_actions::ReadAdded add_read(kavro_media::import::ReadFiles read, bool place, double photo_seconds);
    /// Puts `visual` on main-track cut `index` in place of its picture as one step ("Replaced visual of cut {n}").
    /// A video's range marked in the media bin sets where the cut starts in it; in an own-footage project a video
    /// otherwise starts at its beginning, and a cut longer than what is left of the footage (or of the range) is
    /// trimmed to it. Picks the cut. False when nothing changed.
    bool apply_visual(std::size_t index, kavro_core::model::Visual visual);
    /// Gives the clip `target` the new media keeping its place and length, as one step: a cut through
    /// `apply_visual`, every layer with the target's id ("Replaced the overlay on track {n}", the footage from its
    /// start). An effect clip shows no media: false. True when a step was made.
    bool replace_with(const details::Target& target, kavro_core::model::Visual visual);

    // ---- Bin items onto the timeline (see actions/bin.cpp) ----

    /// Puts a picture or clip on the timeline: the end of an own project's main track, else onto the picked cut
    /// ("Select a cut first." without one).
    bool use_visual(kavro_core::model::Visual visual, double photo_seconds);
    /// Uses a bin item: a visual through `use_visual`, a sound at the playhead through `add_sound`. An item whose
    /// file has gone is refused with `bin_item_missing`'s sentence.
    bool use_bin_item(const bin_view::BinItem& item, double photo_seconds);

    /// The freeze frame being read (see speed_tab.h).
    speed_tab::Freezing freezing;
    /// Whether the step of a command is still being made on a job (a freeze frame being read): it lands in a later
    /// frame, once the screen takes what the job read. A caller that answers for the command waits while this holds.
    [[nodiscard]] bool step_under_way() const { return freezing.busy(); }
    /// Runs `run` now when no step is under way, else once that step has landed or been dropped, after whatever
    /// came before it: an edit, undo or redo that arrives while a step is being made takes effect after that step,
    /// in the order it came.
    void after_step(std::function<void(Session&)> run);
    /// Lands the step whose job ended (the freeze's still goes on the track), then runs what waited for it. Whether a
    /// job ended. UI thread, once a frame.
    bool land_step();
    /// Drops the step under way (its caller cancelled it): it never lands, and what waited for it runs now. False
    /// when none was under way.
    bool drop_step();
    /// A layer the player draws in place of the stored layer with its id while a panel previews a change (a font
    /// hovered in a list); the project is not changed. `layer_preview_serial` counts every setting and clearing.
    std::optional<kavro_core::overlays::Overlay> layer_preview;
    std::uint64_t layer_preview_serial = 0;

  private:
    void run_after_step();
    std::deque<std::function<void(Session&)>> after_step_;
    // Says why files were not added: one line per file, or one per reason that many share.
    void say_failures(const std::vector<kavro_media::import::Failure>& failed);
    void paste_onto_cuts(const clipboard::Cuts& cuts, Look look);
    void paste_effect_clip(const kavro_core::effects::EffectClip& copied);
};

}  // namespace kavro_editor::editor
