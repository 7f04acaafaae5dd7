#pragma once
// `SessionCore`: the open project as every editing caller shares it — the document, the edit transaction, undo and
// redo, the pick and locks, autosave and saving, the messages for the user, the clock and the edit point. It knows
// no window: what an edit must refresh outside it (sound, caches of the screen) is told to a `SessionListener`.
// The editing actions are methods of `Session` (session.h), built on this.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kavro_core/attributes.h"
#include "kavro_core/edit_rules.h"
#include "kavro_core/editor_doc.h"
#include "kavro_core/edits/gaps.h"
#include "kavro_core/own_track.h"
#include "kavro_editor/editor/commands.h"
#include "kavro_editor/editor/edit/editing.h"
#include "kavro_editor/editor/edit/known_clips.h"
#include "kavro_editor/editor/edit/said.h"
#include "kavro_editor/editor/edit/saving.h"
#include "kavro_editor/editor/edit/snapshot.h"
#include "kavro_editor/editor/edit/step.h"
#include "kavro_editor/editor/edit/took_kept.h"
#include "kavro_editor/editor/session_listener.h"
#include "kavro_editor/editor/session_names.h"

namespace kavro_editor::editor {

namespace captions {
struct TrackView;
}

class SessionCore {
  public:
    /// The session of project `id` over its opened document. Cannot fail.
    SessionCore(std::string id, kavro_core::editor_doc::EditorDoc doc);
    SessionCore(const SessionCore&) = delete;
    SessionCore& operator=(const SessionCore&) = delete;
    virtual ~SessionCore() = default;

    /// Sets who hears of changes outside the document (none: nobody); it must outlive the session or be unset.
    void listen(SessionListener* listener) { listener_ = listener != nullptr ? listener : &nobody_; }

    /// The timeline length: the document's duration, 0 when negative or not a number.
    [[nodiscard]] double length() const;
    /// Moves the edit point (`playhead`) to `t` clamped to [0, length] and tells the listener.
    void seek(double t);
    /// `t` held within the video, [0, length]: where `seek` puts the playhead, and where it stays when the video
    /// gets shorter under it (an edit, a way back to a version).
    [[nodiscard]] double within_video(double t) const;
    /// Moves the playhead `count` frames from the frame the player shows (back for a negative count), within the
    /// video's frames (`kavro_core::frame_grid::player_step`): each step moves the frame on screen by one, also from
    /// the end, where the last frame is shown.
    void step_frames(std::int64_t count);
    /// Moves the playhead onto a cut starting at `start`: the first frame it is on screen in
    /// (`kavro_core::frame_grid::first_start_from`), within the video. A cut inside a frame lands on the frame after,
    /// which shows it, never on the outgoing clip's last frame.
    void seek_to_cut(double start);
    /// The start of the frame the player shows at the playhead, in seconds
    /// (`kavro_core::frame_grid::player_frame_start`). Whatever is added "at the playhead" starts here: a playhead
    /// between two frame times shows the earlier frame, and a clip starting at the playhead itself would first be drawn
    /// on the frame after it. At the project's end, the start of its last frame.
    [[nodiscard]] double playhead_frame_start() const;
    /// Whether the playhead stands at the project's end (a millisecond before it or later), where playback starts
    /// from 0.
    [[nodiscard]] bool playhead_at_end() const;

    // ---- Edits: every change of the timeline is one transaction (see edit/transaction.cpp) ----

    /// The one door of every change of the timeline: makes the undoable step `step` (see `edit::Step`) from `change`,
    /// as `edit({.label = "Split cut 2"}, change)` or `edit({.label = l, .merge = "music-duck-db"}, change)`: the
    /// change runs on the present snapshot, the result is normalised (own projects), dropped when nothing changed,
    /// refused with "The {} track is locked." when it touches a locked row, recorded and installed. True when a new
    /// snapshot was installed; `commands::result_of` makes it an editing call's result. Nothing happens in a lyric
    /// project (the change does not run). While `change` runs the document's lists must not be read. No state of the
    /// step outlasts the call.
    edit::Stepped edit(const edit::Step& step, Change change);
    /// Installs `next` as the document's state and refreshes what follows from it: duration (own projects),
    /// transition windows, the listener (sound), edit point, pick; counts the edit and arms autosave.
    void apply(Snapshot next);
    /// Undoes the newest step; its label, none when there is nothing to undo.
    std::optional<std::string> undo();
    /// Redoes the newest undone step; its label, none when there is nothing to redo.
    std::optional<std::string> redo();
    /// What the newest undo step took; nothing when none is kept or it took nothing.
    [[nodiscard]] edit::Took newest_took() const;
    /// Folds the undo steps from `mark` (the length of the undo list before them) into one step labelled `label` with
    /// all they took, kept for the answers about it. Nothing when no step was made.
    void fold_steps(std::size_t mark, std::string_view label);
    /// The present state, sharing the document's lists.
    [[nodiscard]] Snapshot snapshot() const;
    /// Work left over from edits, done a piece at a time in frames without an edit: frees what only dropped undo
    /// steps held, and makes ready the memory for copies of every cut of the main track (`List::make_ready`), so
    /// that a ripple of a long track does not wait for fresh memory. The frame loop calls it once per frame; true while
    /// work is left (ask for another frame).
    bool tidy();
    /// Whether a quiet frame started copying the option values for the next edit and none has taken the copy yet.
    /// Taken by a quiet frame after its job made it, the copy makes the next edit wait for no job: an edit right
    /// after the frame that started it waited for the job's thread (milliseconds on a loaded machine). The frame
    /// loop asks for another frame while it holds.
    [[nodiscard]] bool copying() const;
    /// Flips the lock, hide or mute switch of one timeline row. Not an edit: no step, no autosave.
    void toggle_track(TrackSwitch what, const TrackId& row);
    /// Rebuilds `editing.locks` from `editing.locked`.
    void sync_locks();
    /// Keeps `facts` as those of the track `items` for the edits to come, so that an edit of that track reads no cut
    /// for them (the opening's job works them out for the opened track and for the one its saved gaps close to).
    void know_track(const edit::List<kavro_core::model::Item>& items, const kavro_core::own_track::TrackFacts& facts);
    /// The clip lists with their indexes, as the opening reads them for the first edit (`edit::KnownClips`).
    using KnownClips = edit::KnownClips;
    /// Keeps `clips` for the edits to come, so that the first edit that moves cuts (and so the clips linked to them)
    /// reads no clip to index its lists: at 50,000 cuts that took the first split a millisecond more than the rest.
    void know_clips(const KnownClips& clips);
    /// `own_track::ripple_delete` of `cuts`, a track handed to a change: when the transactions know its facts, the
    /// facts of the result are worked out with it and kept, so that the transaction reads none of the moved cuts.
    /// In a step of `edit::TrackChange::LaidOut` it marks the cuts for following (only those it moves, when it can).
    [[nodiscard]] edit::List<kavro_core::model::Item> ripple_delete(const edit::List<kavro_core::model::Item>& cuts,
                                                                    const std::vector<std::size_t>& positions);
    /// The layout of a change of one cut of the track handed to a change (`own_track::LayOut`): when the
    /// transactions know the facts of that track, `own_track::laid_out_with` them, reading and moving only what the
    /// change moves, and the facts of the result are kept; in a step of `edit::TrackChange::LaidOut` it marks the cuts
    /// for following as `ripple_delete` does. The plain layout otherwise. Valid while the session is.
    [[nodiscard]] kavro_core::own_track::LayOut one_cut_layout();
    /// `own_track::placed_packed` of `cuts`, a track handed to a change, with the facts the transactions know of
    /// it (read from every cut and kept, for the transaction's magnet too, when they know none); none when it does
    /// not apply.
    [[nodiscard]] std::optional<edit::List<kavro_core::model::Item>> placed_packed(
        const edit::List<kavro_core::model::Item>& cuts, std::size_t position, double start);
    /// For a step of `edit::TrackChange::LaidOut`: `cuts` is the track the change was handed without the cuts at
    /// `positions` (ascending, each once), laid out again, made before the change ran (the opening's job closes the
    /// saved gaps). Following finds the moved cuts by those positions; gives `cuts` back for the change to install.
    [[nodiscard]] edit::List<kavro_core::model::Item> took_out(edit::List<kavro_core::model::Item> cuts,
                                                               std::vector<std::size_t> positions);
    /// For a step of `edit::TrackChange::LaidOut`: `made` is `cuts`, the track the change was handed, with new cuts put
    /// in at `positions` (ascending, each once, positions of `made`), the other cuts in their order, moved or laid out
    /// again, and `facts` its facts when known (kept for the transaction, which then reads none of the moved cuts).
    /// Following finds the moved cuts by their places, with no mark; gives `made` back for the change to install.
    [[nodiscard]] edit::List<kavro_core::model::Item> put_in(
        const edit::List<kavro_core::model::Item>& cuts, edit::List<kavro_core::model::Item> made,
        std::vector<std::size_t> positions, const std::optional<kavro_core::own_track::TrackFacts>& facts);
    /// For a step of `edit::TrackChange::LaidOut` that changes `cuts`, the track it was handed, in a way its places do
    /// not tell: marks the track whole for following first, as a plain change's transaction does.
    void mark_whole(const edit::List<kavro_core::model::Item>& cuts);
    /// Takes out what holds every cut of the project (the document, the undo steps, what the transactions learned,
    /// the lists waiting to be freed) for another thread to free: on a large project freeing it takes longer than
    /// a frame. Only the session's destruction may follow.
    [[nodiscard]] std::shared_ptr<void> take_heavy_parts();
    /// Queues a status line for the user, shown as a toast in this frame.
    void say(std::string_view text);
    /// Shows what the newest step did, in its undo list's words, where the person looks (a toast): for the keys and
    /// buttons whose step would otherwise change the video without a word. Not counted in `said`: whoever answers
    /// for the step (an outside tool) names it from the step itself.
    void say_step_done();
    /// Refuses an editing call: gives `sentence` back as the call's error, and says it, so that the screen shows
    /// it as a toast whoever called. An empty sentence refuses with nothing to say.
    [[nodiscard]] commands::Result refuse(std::string sentence = {});
    /// The editing rules of the open project as its switches stand now: whether the magnet ripples, what may pack,
    /// what follows and the latest end a clip may have. Every step asks it rather than weighing the switches; while a
    /// step runs, the rules it was made by (`edit::Step::rules`).
    [[nodiscard]] kavro_core::edit_rules::Rules rules() const;

    // ---- Saving (see edit/session_saving.cpp). Writes run as jobs through `saves`, one after another ----

    /// Arms the autosave one second from now (after a change outside the undo history).
    void touch();
    /// `touch` for a change outside the undo history that the project's versions hold (its name, its resolution):
    /// the project has left the version it was, so `change` names the version its save keeps, and a revert first
    /// keeps the present state, as it does after an undoable step. An empty `change` is a plain `touch`.
    void touch(std::string_view change);
    /// Starts a save when the autosave is due; true when one started.
    bool autosave();
    /// Starts saving now: the project file through the store and, when names of changes are pending, a version of
    /// the history labelled with them. False when there are no jobs to save with.
    bool save_now();
    /// `save_now` for a session about to be dropped: the project moves into the write instead of being copied (its
    /// words and phrases are long on a large project). The session's project is empty afterwards.
    bool save_now_and_release();
    /// Takes the result of a write job of this project; the message to show when the project file was not saved.
    std::optional<std::string> saved(const edit::Saved& result);
    /// Reverts to saved version `id` as one undoable step: the version is read and checked on a job, and the step
    /// is made when its answer comes (`reverted`). False when there is nothing to do, the version is unknown, or
    /// there is no store to read it from ("That version can't be read." is said).
    bool revert_to(std::string_view id);
    /// Takes a version read for `revert_to`: makes the step, or says "That version can't be read." when it could
    /// not be read.
    void reverted(edit::VersionRead read);
    /// Whether an autosave is armed.
    [[nodiscard]] bool save_pending() const { return editing.autosave_at.has_value(); }
    /// Whether the project plays a voiceover now: it is of a kind that plays one (`model::plays_voiceover`) and its
    /// file was in its folder when last looked for (`look_for_voice`). The voice row draws its voiceover, can be
    /// picked and offers its page only then.
    [[nodiscard]] bool has_voice() const;
    /// Looks for the project's voiceover file again (`restore_points::voice_in_place`): when the project opens, and
    /// after a way back to a version put that version's voiceover in place or took the one there away. Without one,
    /// a pick of the voice row is cleared.
    void look_for_voice();

    // ---- Record, in release order ----
    std::string id;
    kavro_core::editor_doc::EditorDoc doc;
    Editing editing;
    /// What the newest undo steps took (kept by the transaction); `newest_took` reads the newest.
    edit::TookKept took;
    std::vector<std::string> messages;
    edit::Said said;  ///< every sentence said
    /// The sentences that dropped an action waiting for a library item (its download refused, or impossible now),
    /// also said: how a call waiting for such an item learns its fate, whatever else is said meanwhile.
    edit::Said download_refused;
    /// The edit point: the time commands act at, in seconds. The screen's play clocks move it too.
    double playhead = 0;
    std::optional<double> mark_in;
    std::optional<double> mark_out;
    std::string next_marker_colour = "yellow";
    std::optional<kavro_core::attributes::AttrCopy> attr_copy;  ///< the attributes copied last
    /// The ticked ids of the open paste-attributes choice; none while it is closed.
    std::optional<std::vector<std::string_view>> attr_paste;
    bool attr_fit_keys = false;  ///< the choice's switch: keyframe times stretch to each clip's length
    /// The caption track view made last, by an edit of the track or a read of it, with the edit count and track it
    /// was made for; kept by `captions::shown_view`.
    struct CaptionView {
        std::uint64_t edit_count = 0;
        std::size_t track = 0;
        std::shared_ptr<const captions::TrackView> view;
    } caption_view;

    /// Where saves go; set by the application when it opens the project.
    edit::SaveLink saves;

    /// Told of every accepted edit, with the snapshots before and after it, before its undo step is recorded (the
    /// content library counts the items the edit newly used); none: nobody is told.
    std::function<void(const Snapshot& before, const Snapshot& after)> on_edit;

    /// The monotonic clock of play, autosave and merging; tests replace it.
    std::function<Instant()> clock = [] { return std::chrono::steady_clock::now(); };

  protected:
    /// What the transactions know of the main track as it stands: whether it is tidy, so that a cut deleted into
    /// a gap is tidied where it lies.
    [[nodiscard]] kavro_core::edits::gaps::Known known_track();
    /// Where the gap cuts of the main track lie, as far as the transactions know: none before `first` (0 when not
    /// known), and `count` of them in all when known, so that a search for them can stop at the last.
    struct KnownGaps {
        std::size_t first = 0;
        std::optional<std::size_t> count;
    };
    [[nodiscard]] KnownGaps known_gaps();
    /// The facts the transactions know of the track `items`; null when they know none. Valid until the next edit.
    [[nodiscard]] const kavro_core::own_track::TrackFacts* known_facts(
        const edit::List<kavro_core::model::Item>& items);
    /// The first cut of the main track that holds `t` (start <= t < end); found by halving when the transactions
    /// know the track is in order, else by reading every cut.
    [[nodiscard]] std::optional<std::size_t> first_cut_under(double t);
    [[nodiscard]] SessionListener& listener() { return *listener_; }

  private:
    class Transaction;
    /// Names `version` as the one the document came from (a revert, its undo or redo) and puts back the voiceover
    /// kept with it, if it kept one; the voiceover in place is first kept with `leaving` (the version the document
    /// leaves) when that version keeps none yet, so that the way back brings it back.
    void mark_current(std::string version, std::optional<std::string> leaving = std::nullopt);
    /// Puts `version` in place beside the lists a step has just installed from it: its project whole (every way back
    /// to a version puts it so, `restore_points::put_version`) and what the editor reads of its script.
    void put_version(kavro_core::editor_doc::EditorDoc&& version);
    /// Builds the document to save on whichever thread calls it: it holds the session's shared lists and a copy of
    /// the rest of the project, taken now.
    std::function<kavro_core::json::Value()> document_builder();
    /// Starts saving the document `build` makes (see `save_now`); there must be jobs to save with.
    bool save_with(std::function<kavro_core::json::Value()> build);
    void install(Snapshot next);
    /// The present state as undo or redo keeps it when they install `coming`: with the media bin's entries when
    /// `coming` carries them.
    [[nodiscard]] Snapshot snapshot_to_leave(const Snapshot& coming) const;
    /// For a layout of `cuts`, a track handed to a change, whose facts are `facts` (null: not known): whether it is
    /// the rippling change's own track, and the epoch to mark the cuts it moves in (0: marked whole already, or not
    /// to be marked); `whole`, the epoch the track was marked whole in (0: it was not).
    struct RippleMarks {
        bool own = false;
        std::uint64_t epoch = 0;
        std::uint64_t whole = 0;
    };
    RippleMarks ripple_marks(const edit::List<kavro_core::model::Item>& cuts,
                             const kavro_core::own_track::TrackFacts* facts);
    /// The track `one_cut_layout` lays out.
    edit::List<kavro_core::model::Item> laid_out_with(const edit::List<kavro_core::model::Item>& cuts,
                                                      kavro_core::own_track::CutChange change);
    /// Hands the lists the memo let go of to the graveyard, to be freed in quiet frames.
    void bury_dropped();
    void start_write(edit::Saved::What what, std::vector<std::string> names,
                     std::function<edit::Saved(edit::ProjectStore&)> write);

    SessionListener nobody_;
    SessionListener* listener_ = &nobody_;
    /// The project's voiceover file was not there when last looked for; false until `look_for_voice` looks.
    bool voice_gone_ = false;
    edit::Graveyard graveyard_;
    /// The option values the last install left, copied on a job for the next snapshot to share.
    mutable edit::KeptCopy kept_copy_;
    /// `edit_count` when `tidy` last looked; none before the first frame, which it leaves alone too.
    std::optional<std::uint64_t> tidied_at_;
    /// What earlier transactions learned about the lists they installed, so that the next one reads only the part
    /// its change touched; private to the transaction, made by its first run.
    std::shared_ptr<edit::Memo> memo_;
    /// `memo_`, made on first use.
    edit::Memo& made_memo();
    /// While a step of `edit::TrackChange::LaidOut` runs with following on: the track it is handed, not yet marked, and
    /// the epoch its ripple marks in (`ripple_delete` takes it).
    std::optional<std::pair<edit::List<kavro_core::model::Item>, std::uint64_t>> unmarked_;
    /// The rules of the step under way, from its start to its end: what `rules` answers meanwhile.
    std::optional<kavro_core::edit_rules::Rules> stepping_;
    /// The epoch of `unmarked_` when `cuts` is its track, taken so that nothing marks in it again; none otherwise.
    std::optional<std::uint64_t> claim_marking(const edit::List<kavro_core::model::Item>& cuts);
};

}  // namespace kavro_editor::editor
