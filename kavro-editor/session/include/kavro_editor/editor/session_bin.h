#pragma once
// `SessionBin`: the media bin of the open project — what it shows and picks, its folders, marked ranges on clips,
// the hover preview and taking items out of the bin or out of the whole project. Built on `SessionClips`; `Session`
// (session.h) adds the timeline's editing actions, among them putting bin items on the timeline.
// Bin lists are written straight into the document (autosave follows) and are not undo steps; what an action
// changes on the timeline is one undo step.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kavro_core/edits/music.h"
#include "kavro_core/json.h"
#include "kavro_editor/editor/bin_view.h"
#include "kavro_editor/editor/session_clips.h"

namespace kavro_editor::editor {

/// The in or the out point.
enum class Point : std::uint8_t { In = 0, Out = 1 };

class SessionBin : public SessionClips {
  public:
    using SessionClips::SessionClips;

    // ---- Media bin (see actions/bin.cpp and actions/bin_folders.cpp) ----

    /// What the bin shows and what is picked in it.
    bin_view::BinState bin;
    /// The clip playing in the player as a hover preview, if any.
    std::optional<bin_view::Preview> preview;

    /// The items of the open folder, filtered and sorted; made again only when the bin or what it shows changed.
    /// Valid until the next call or bin change.
    [[nodiscard]] const std::vector<bin_view::BinItem>& bin_items() const;
    /// Picks every item the bin shows.
    void bin_pick_all();
    /// A new folder named `name` (made unique) in `parent`; none when refused (ten levels, 200 folders, an empty
    /// name or an unknown parent).
    std::optional<std::string> bin_new_folder(const std::optional<std::string>& parent, std::string_view name);
    void bin_rename_folder(std::string_view id, std::string_view name);
    /// False when refused: an unknown folder or parent, a move into itself or its own folders, or past ten levels.
    bool bin_move_folder(std::string_view id, const std::optional<std::string>& parent);
    /// Deletes a folder; what it held (items and folders) moves up one level, and the bin opens its parent when it
    /// was open.
    void bin_delete_folder(std::string_view id);
    /// Moves items into `folder` (none: the top level); true when some item changed folder.
    bool bin_move(const std::vector<std::string>& ids, const std::optional<std::string>& folder);
    /// The marked part of clip `id`, or its whole length; none when no entry has the id.
    [[nodiscard]] std::optional<bin_view::Range> bin_range_of(std::string_view id) const;
    /// Marks (or with none clears) the part of clip `id` that is used; false for an unknown id, a picture or sound,
    /// or an empty range.
    bool set_bin_range(std::string_view id, std::optional<bin_view::Range> range);
    /// Starts the hover preview of a bin picture or clip (playback pauses first: `listener().halt()`).
    void preview_visual(kavro_core::model::Visual visual, std::string key);
    /// Marks the in or out point of the previewed clip at the time it shows at `now`; false without a clip
    /// preview of a bin entry (the caller then marks the timeline).
    bool set_bin_point(Point which, std::chrono::steady_clock::time_point now);
    /// Takes picture or clip `id` out of the bin as one undo step ("Removed from the media bin"); what the timeline
    /// uses stays.
    void remove_from_bin(std::string_view id);
    /// Takes sound `id` out of the bin as one undo step; music clips playing it stay.
    void remove_audio_from_bin(std::string_view id);
    /// Puts a sound taken out of a video first in the bin's sounds (marked extracted, with the time it was added and
    /// its size; the oldest past 300 go), outside the undo history: the project is saved as after an edit.
    void add_extracted_sound(std::string_view id, const kavro_core::json::Object& track, std::uint64_t bytes);
    /// Puts an own sound file just imported into the project ("media/music-…") first in the bin's sounds, in the
    /// folder the bin has open, with the time it was added and its size, outside the undo history as
    /// `add_extracted_sound` does. False for a track that is no imported file (nothing changes).
    bool add_own_sound(const kavro_core::json::Object& track, std::uint64_t bytes);
    /// The extracted sounds of the bin, newest first: (entry id, the entry).
    [[nodiscard]] std::vector<std::pair<std::string, kavro_core::json::Object>> extracted() const;
    /// Deletes the items from the project: they leave the bin and every use on the timeline goes, as one undo step
    /// ("Deleted {title}", "Deleted {n} files"; "Removed from the media bin" when the timeline uses none). False for
    /// an empty list.
    bool delete_media(std::vector<bin_view::BinItem> items);
    /// `delete_media` of the picked items the bin shows; false when nothing is picked.
    bool bin_remove_picked();
    /// Adds a bin sound as a music clip at `start` on music lane `lane` (none: the first free) as one step ("Add
    /// music", "Add a sound effect" or "Add a voice" with the defaults of that kind; none: a voice recording as a
    /// voice, any other sound as music), and picks it. Refused with a sentence when the project holds the most
    /// music clips, the start is too near the end or the music lanes are full there, and as `bin_item_missing`
    /// says when the sound is an own file that is no longer in the project.
    [[nodiscard]] commands::Result add_sound(const kavro_core::json::Object& sound, std::optional<std::uint64_t> lane,
                                             double start,
                                             std::optional<kavro_core::edits::music::AddKind> kind = std::nullopt);
    /// The sentence to say when the file of a bin item (its own or linked file) is no longer there; none when it
    /// is, or when the item names no file on this computer. Looks at one file.
    [[nodiscard]] std::optional<std::string> bin_item_missing(const bin_view::BinItem& item) const;

  protected:
    // Puts the entries of files just read into the bin's folders (`top`: the top level, not the open folder).
    void bin_place_read(std::vector<kavro_core::json::Object>& entries, bool top);

  private:
    // Takes entries out of the bin by `take` as one step named `label` (written as it is in a lyric video, which
    // makes no steps).
    void take_from_bin(std::string_view label, const std::function<void(edit::BinEntries&)>& take);
    // Puts a sound entry first in the bin's sounds (the oldest past the most the bin keeps go) and saves.
    void put_first_sound(kavro_core::json::Object entry);

    // The last listing of the bin, for the kept keys and the state it was made from.
    struct BinListing {
        kavro_core::json::Kept kept;
        bin_view::BinState state;
        std::vector<bin_view::BinItem> items;
        bool made = false;
    };
    mutable BinListing listing_;
};

}  // namespace kavro_editor::editor
