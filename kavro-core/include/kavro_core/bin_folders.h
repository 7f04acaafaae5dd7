// The media bin's records: its folders (read back and repaired, created, renamed, moved, deleted), the facts a
// bin entry carries (its folder, when it was added, its size, a marked range), its sound list, the natural order
// of names and the order of bin entries. Pure functions over plain values; the bin's callers read a project's lists
// through the readers here, call one operation and write the result back with the writers here.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kavro_core/json.h"

namespace kavro_core::bin_folders {

/// Most folders a project holds.
inline constexpr std::size_t MAX_FOLDERS = 200;
/// Most levels of folders: a top-level folder is on level 1.
inline constexpr std::size_t MAX_DEPTH = 10;
/// Longest cleaned folder name, in UTF-16 code units.
inline constexpr std::size_t MAX_NAME = 60;
/// Most sound entries the bin keeps.
inline constexpr std::size_t MAX_SOUNDS = 300;

/// One bin folder; stored as {"id", "name", "parent"} ("parent" null at the top level).
struct BinFolder {
    std::string id;                     ///< "f-" and 6 to 12 lower-case letters or digits
    std::string name;                   ///< cleaned, never empty
    std::optional<std::string> parent;  ///< the enclosing folder's id; none at the top level
    bool operator==(const BinFolder&) const = default;
};
using Folders = std::vector<BinFolder>;

/// True for "f-" followed by 6 to 12 ASCII digits or lower-case letters.
[[nodiscard]] bool is_folder_id(std::string_view id);
/// A fresh folder id: "f-" and eight lower-case hex digits.
[[nodiscard]] std::string random_folder_id();
/// The name with white space trimmed at both ends, inner runs made one space, cut to 60 UTF-16 units.
[[nodiscard]] std::string clean_name(std::string_view name);

/// The folder list of a stored "binFolders" value (null when absent), repaired: bad entries dropped, dangling
/// parents and cycles cut, folders deeper than ten levels lifted to level ten, at most 200 kept.
[[nodiscard]] Folders sanitize_folders(const json::Value* stored);
/// The stored form of a folder list.
[[nodiscard]] json::Array write_folders(const Folders& folders);

/// The folders from the top level down to `id` (empty for none or an unknown id).
[[nodiscard]] Folders folder_path(const Folders& folders, const std::optional<std::string>& id);
/// Levels of sub-folders below folder `id` (0 without sub-folders).
[[nodiscard]] std::size_t depth_below(const Folders& folders, std::string_view id);
/// True when `a` is `b` or lies anywhere below it.
[[nodiscard]] bool is_inside(const Folders& folders, const std::optional<std::string>& a, std::string_view b);
/// `name` or, when a folder of `parent` already has it (letter case aside), "name 2", "name 3" …
[[nodiscard]] std::string free_name(const Folders& folders, const std::optional<std::string>& parent,
                                    std::string_view name);

/// The list with a new folder appended under `parent`; none when 200 folders exist, the parent's path holds ten,
/// the parent is unknown, the cleaned name is empty, or `id` is malformed or taken.
[[nodiscard]] std::optional<Folders> new_folder(const Folders& folders, std::string_view name,
                                                const std::optional<std::string>& parent, std::string_view id);
/// The list with folder `id` named `name` (cleaned) when it exists and the name is non-empty and new; else a copy.
[[nodiscard]] Folders rename_folder(const Folders& folders, std::string_view id, std::string_view name);
/// The list with folder `id` under `parent`; none when either is unknown, the parent lies inside the folder, or
/// the folder's deepest sub-folder would pass level ten. Moving to the current parent gives a copy.
[[nodiscard]] std::optional<Folders> move_folder(const Folders& folders, std::string_view id,
                                                 const std::optional<std::string>& parent);
/// The list without folder `id`, its sub-folders moved up to its parent; and that parent.
[[nodiscard]] std::pair<Folders, std::optional<std::string>> delete_folder(const Folders& folders, std::string_view id);

// ---- Bin entries ----------------------------------------------------------------------------

/// A marked part of a clip, seconds of its own time.
struct Range {
    double in = 0;
    double out = 0;
    bool operator==(const Range&) const = default;
};
/// True for 0 ≤ in < out with a finite out.
[[nodiscard]] bool valid_range(const Range& r);

/// The facts of a bin entry's "bin" object.
struct Facts {
    std::optional<std::string> folder;  ///< "folder"
    double added_ms = 0;                ///< "addedAt", 0 when absent
    double bytes = 0;                   ///< "bytes", 0 when absent
    std::optional<Range> range;         ///< "range" when both ends are numbers
};
/// The facts of an entry (a JSON object); every fact absent for anything else.
[[nodiscard]] Facts facts_of(const json::Value& entry);
/// The facts of an entry's members (a visual's kept keys).
[[nodiscard]] Facts facts_of(const json::Object& entry);
/// A copy of the entry in folder `folder` (none: the top level); other values are returned unchanged.
[[nodiscard]] json::Value in_folder(const json::Value& entry, const std::optional<std::string>& folder);
/// A copy of the entry with its range set (none: removed); the "bin" object goes when nothing is left in it.
[[nodiscard]] json::Value with_range(const json::Value& entry, const std::optional<Range>& range);
/// The entries whose folder is `from`, moved to `to`; the others unchanged.
[[nodiscard]] std::vector<json::Value> refolder(std::vector<json::Value> entries, std::string_view from,
                                                const std::optional<std::string>& to);
/// The entry's "id" text, empty when absent.
[[nodiscard]] std::string_view id_of(const json::Value& entry);
/// Puts a newly read entry in folder `folder` when it carries bin facts (a "bin" object); other entries are left
/// as they are.
void file_read_entry(json::Object& entry, std::string_view folder);
/// The entry's "kind" text ("image" for pictures, "video" for clips); none when absent or not text.
[[nodiscard]] std::optional<std::string_view> kind_of(const json::Object& entry);

/// The repaired facts object of a stored "bin" value; none when no fact is valid.
[[nodiscard]] std::optional<json::Object> sanitize_bin_facts(const json::Value& stored);
/// The sound list of a stored "binAudio" value (null when absent), repaired: at most 300 entries of {"id",
/// "track", "bin", "extracted"} with a valid id and a file track, the first of an id kept.
[[nodiscard]] std::vector<json::Value> sanitize_bin_audio(const json::Value* stored);

/// What the bin shows of a sound entry, read as stored.
struct SoundFacts {
    const json::Value* track = nullptr;  ///< "track" as stored, of any type; null when absent
    std::string_view title;              ///< the track's "title" when it is a string, else empty
    std::string_view url;                ///< the track's "url" when it is a string, else empty
    double duration = 0;                 ///< the track's "duration" when it is a number, else 0
    bool track_object = false;           ///< "track" is an object
    bool extracted = false;              ///< "extracted" is true: the sound was taken out of a clip
    std::optional<std::string_view> id;  ///< the entry's "id" when it is a string, viewed in place
};
/// The facts of a sound entry ({"id", "track", "bin", "extracted"}).
[[nodiscard]] SoundFacts sound_facts_of(const json::Object& entry);

// ---- The project's three bin lists -------------------------------------------------------------

/// The three lists as read from a project's kept keys: the media entries as stored, the repaired sounds and
/// folders.
struct BinLists {
    std::vector<json::Value> media;
    std::vector<json::Value> sounds;
    Folders folders;
};
/// The project's bin lists, read once per stored tree and kept with it (any change to the kept keys reads them
/// again): what a frame of the bin asks for many times costs one reading.
[[nodiscard]] const BinLists& bin_lists(const json::Kept& project);

/// The media entries ("bin"), empty when the key holds no array.
[[nodiscard]] std::vector<json::Value> media_list(const json::Kept& project);
/// Stores the media entries (an empty list stays as []).
void set_media_list(json::Kept& project, std::vector<json::Value> entries);
/// The repaired sound entries ("binAudio").
[[nodiscard]] std::vector<json::Value> sound_list(const json::Kept& project);
/// Stores the sound entries; the key goes with the last one.
void set_sound_list(json::Kept& project, std::vector<json::Value> entries);
/// The repaired folder list ("binFolders").
[[nodiscard]] Folders folder_list(const json::Kept& project);
/// Stores the folders; the key goes with the last one.
void set_folder_list(json::Kept& project, const Folders& folders);

// ---- Order -----------------------------------------------------------------------------------

/// Natural order of names: accents and letter case folded, digit runs by value, then by character class
/// (white space, punctuation, other, digits, letters) and code point.
[[nodiscard]] std::strong_ordering natural_cmp(std::string_view a, std::string_view b);

/// The sortable summary of one bin item.
struct BinEntry {
    std::string id;
    std::string name;
    std::string kind;
    double added = 0;
    double duration = 0;
    double bytes = 0;
};
/// What entries are sorted by.
enum class SortKey : std::uint8_t { Name = 0, Added = 1, Duration = 2, Bytes = 3 };
/// The entries sorted stably by `key` (numbers in IEEE total order); equal keys keep their order both ways.
[[nodiscard]] std::vector<BinEntry> sort_entries(std::vector<BinEntry> entries, SortKey key, bool ascending);

}  // namespace kavro_core::bin_folders
