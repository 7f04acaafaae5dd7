#pragma once
// The editor's selection (`Pick`) and the editing state it keeps for the open project (`Editing`): undo history,
// saved versions, the merge record, track switches and timeline switches.

#include <chrono>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "kavro_core/edit_rules.h"
#include "kavro_core/edits/history.h"
#include "kavro_core/edits/side.h"
#include "kavro_core/linkage.h"
#include "kavro_core/timeline/scene.h"
#include "kavro_editor/editor/clipboard.h"
#include "kavro_editor/editor/edit/project_store.h"
#include "kavro_editor/editor/edit/snapshot.h"
#include "kavro_editor/editor/edit/took.h"

namespace kavro_editor::editor::edit {

using Instant = std::chrono::steady_clock::time_point;
using TrackId = kavro_core::timeline::scene::TrackId;
using TrackSet = kavro_core::timeline::scene::TrackSet;
/// Locked overlay, music and effect lanes and whether the main track is locked; derived from `Editing::locked`.
using Locks = kavro_core::edits::side::Locks;

/// The selection. The single fields are what a click picks; the sets hold what was added to it (the two may name
/// the same item). Sets are ordered ascending, texts by their bytes.
struct Pick {
    bool voice = false;                ///< the voice row of a script or lyric project
    std::optional<std::uint64_t> cut;  ///< a main-track cut, by index
    std::set<std::uint64_t> cut_set;
    std::optional<std::string> overlay;  ///< by id
    std::set<std::string> overlay_set;
    std::optional<std::string> music;  ///< by id
    std::set<std::string> music_set;
    std::optional<std::string> effect;         ///< by id
    std::optional<std::string> marker;         ///< by id
    std::optional<std::uint64_t> transition;   ///< by the index of the cut it leads into
    std::optional<std::uint64_t> caption_row;  ///< a page of the shown caption track
    std::set<std::uint64_t> caption_row_set;

    /// `cut_set` with `cut`, ascending, each once.
    [[nodiscard]] std::vector<std::uint64_t> cuts() const;
    /// `overlay_set` with `overlay`, in byte order, each once.
    [[nodiscard]] std::vector<std::string> overlays() const;
    /// `music_set` with `music`, in byte order, each once.
    [[nodiscard]] std::vector<std::string> musics() const;

    /// A pick of exactly one overlay, music clip, effect clip or marker.
    [[nodiscard]] static Pick of_overlay(std::string id);
    [[nodiscard]] static Pick of_music(std::string id);
    [[nodiscard]] static Pick of_effect(std::string id);
    [[nodiscard]] static Pick of_marker(std::string id);

    [[nodiscard]] bool is_empty() const { return *this == Pick{}; }

    bool operator==(const Pick&) const = default;
};

/// Which switch of a timeline row a track-header button flips.
enum class TrackSwitch : std::uint8_t { Lock = 0, Hide = 1, Mute = 2 };

/// The timeline tools.
enum class Tool : std::uint8_t { Select = 0, Blade = 1, Hand = 2 };

/// A revert as the version history sees it: the version current before it (none when unknown) and the version
/// reverted to.
using RevertMark = std::pair<std::optional<std::string>, std::string>;

/// Most saved versions kept in `Editing::versions`.
inline constexpr std::size_t MAX_VERSIONS = 500;

/// Steps whose `Editing::took` is kept.
inline constexpr std::size_t KEPT_TOOK = 8;

/// The editing state of the open project. The editor sets `snapping`, `magnet` and `linkage` from the
/// preferences and loads `versions` when it opens a project.
struct Editing {
    Pick pick;
    kavro_core::edits::history::History<Snapshot> history{kavro_core::edits::history::EDITOR_LIMIT};
    /// Names of the changes made since the last recorded version: labels, "Undo: {}" and "Redo: {}".
    std::vector<std::string> pending_steps;
    std::vector<edit::Version> versions;  ///< newest first, at most 500
    std::vector<RevertMark> revert_undo;
    std::vector<RevertMark> revert_redo;
    /// The documents a revert step took out of place, whole beside its lists (the options, the script and what its
    /// run wrote, the media bin, every kept key), one per revert step still undoable (and redoable): its undo or redo
    /// puts the one it leaves back.
    std::vector<kavro_core::editor_doc::EditorDoc> version_undo;
    std::vector<kavro_core::editor_doc::EditorDoc> version_redo;
    std::optional<std::string> save_error;       ///< the message of the last failed save
    std::optional<std::string> current_version;  ///< the saved version the project is known to equal
    // The merge record; `merge_at` and `merge_edits` mean nothing while `merge_key` is absent.
    std::optional<std::string> merge_key;
    Instant merge_at{};
    std::uint64_t merge_edits = 0;
    std::optional<Instant> autosave_at;  ///< when autosave is due
    /// The editor's clipboard: filled whole by copy and cut, read by paste; not undoable.
    std::optional<clipboard::Copied> clipboard;
    kavro_core::linkage::LinkKinds link_kinds;
    Locks locks;
    TrackSet locked;
    TrackSet hidden;
    TrackSet muted;
    std::uint64_t edit_count = 0;  ///< installed snapshots
    /// What the newest undo steps took from the layers, sounds and captions, by the step's index in the undo list
    /// (oldest first, at most `KEPT_TOOK`): the transaction keeps it for each step it records or merges into, a step
    /// folded from several gathers theirs, and the answers about a step read it.
    std::vector<std::pair<std::size_t, Took>> took;
    /// Clips (by id) the step under way was asked to remove or make into something else: its own label names them, so
    /// what it took leaves them out. Set by that step around its edit.
    std::vector<std::string> asked;
    bool magnet = kavro_core::edit_rules::MAGNET.fallback;
    bool snapping = kavro_core::edit_rules::SNAPPING.fallback;
    bool linkage = kavro_core::edit_rules::LINKAGE.fallback;
    bool preview_axis = false;
    bool axis_audio = false;  ///< the preview axis plays sound too
    Tool tool = Tool::Select;
};

/// Keeps what the undo step at `step` took, in place of what was kept for it or any later step.
void keep_took(Editing& editing, std::size_t step, Took took);
/// What the steps from `mark` on took, gathered (as a fold of them into one step takes it).
[[nodiscard]] Took took_since(const Editing& editing, std::size_t mark);
/// What the newest undo step took; nothing when no step is kept or it took nothing.
[[nodiscard]] Took newest_took(const Editing& editing);
/// Folds the undo steps from `mark` (the length of the undo list before them) into one step labelled `label` with what
/// they took (`took_label`), and keeps that for the answers about it: a step made of several names all they took.
/// Nothing when no step was made.
void fold_with_took(Editing& editing, std::size_t mark, std::string_view label);

}  // namespace kavro_editor::editor::edit
