#pragma once
// The content library's music and sound effects as the Audio tab lists them: one row per item the library's index
// lists (or, without one, per item kept in the library folder), its line of facts, its group's name, the rows a search,
// a chip and a group leave, and turning a row whose file is on this computer into a music track stored in the project.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "kavro_core/edits/music.h"
#include "kavro_core/json.h"
#include "kavro_core/library.h"
#include "kavro_core/library_uses.h"
#include "kavro_editor/error.h"
#include "kavro_editor/library/index.h"

namespace kavro_editor::library {
class LibraryHub;
}

namespace kavro_editor::editor::audio::library {

/// The two kinds of the list: index 0 the Music shelf (items of kind "music"), 1 the Sound effects shelf ("sound").
enum class Kind : std::uint8_t { Music, Sound };

/// The library kind of the items listed: "music" or "sound".
[[nodiscard]] std::string_view kind_name(Kind kind);

/// What a sound of the shelf `kind` is added as: a sound effect from the Sound effects shelf, else music.
[[nodiscard]] kavro_core::edits::music::AddKind add_kind(Kind kind);

/// One library item on a shelf.
struct LibRow {
    std::string id;
    std::string key;  ///< the app id, else "dl:" and the id: the name favourites and recents know it by
    std::string name;
    std::string group;
    std::string author;                            ///< the meta's "author", or empty
    std::string mime = "audio/mpeg";               ///< the file's content type ("type")
    std::optional<std::filesystem::path> picture;  ///< a waveform strip in the library's previews
    std::optional<std::filesystem::path> file;     ///< the sound file, absent while it is not on this computer
    std::optional<kavro_core::json::Object> meta;
    bool operator==(const LibRow&) const = default;

    /// The facts line: author, licence name and length ("3:05") joined by " · ", leaving out empty parts.
    [[nodiscard]] std::string sub() const;
    /// The file extension of the row's type: "m4a" for audio/mp4, "wav" for audio/wav, else "mp3".
    [[nodiscard]] std::string_view ext() const;
    /// The key its preview plays and its add runs under: "lib:" and the id.
    [[nodiscard]] std::string preview_key() const;
    /// Whether its sound file is on this computer now: a `file` that is still there (a row read a while ago may
    /// name a file removed since). What the row shows and what its add, drag and preview do follow this.
    [[nodiscard]] bool kept() const;
};

/// The rows of `kind` in the library's order: items whose payload is a data file that is shown ("engine" "data",
/// a "file", "shown" not false). A row's file is its payload's "file" inside `folder` (the library folder) when it
/// is a regular file there, its picture the item's preview picture there.
[[nodiscard]] std::vector<LibRow> rows(const kavro_core::library::Library& library,
                                       const std::optional<std::filesystem::path>& folder, Kind kind);

/// The rows of `kind` the library's index lists, in its order: shown data items ("engine" "data") that describe a
/// file. A row's file is the sound file of the item `kept` holds under the row's kind and key (`kept_file`), its
/// picture the row's preview picture in the kept library's folder; a row with no kept library has neither.
[[nodiscard]] std::vector<LibRow> rows(const kavro_editor::library::Index& index,
                                       const kavro_core::library::Library* kept, Kind kind);

/// The library's catalogue of `kind`, the one list the shelves show and the outside tools list and add from: the
/// rows of the library service's published index when it lists anything (a row's file the kept item's, once it is
/// on this computer), else the rows of the items kept in the data folder's library. `hub` none: no service.
[[nodiscard]] std::vector<LibRow> catalogue(const kavro_editor::library::LibraryHub* hub,
                                            const std::filesystem::path& data_folder, Kind kind);

/// The sound file of the item `kept` holds as `kind`:`key` (`kavro_editor::library::kept_item`): the payload file
/// beside its item file, else its payload's "file" inside the kept library's folder, when that is a regular file
/// (not a link); none when the item or its file is not on this computer.
[[nodiscard]] std::optional<std::filesystem::path> kept_file(const kavro_core::library::Library& kept, Kind kind,
                                                             std::string_view key);

/// The shown name of a group ("lofi" → "Lo-fi"); an unknown one with its first letter in upper case; empty for empty.
[[nodiscard]] std::string group_name(Kind kind, std::string_view group);

/// The usage chips of the list, those of every library shelf.
using Chip = kavro_core::library_uses::Chip;

/// The groups of `rows` in order of first appearance (an empty group counts).
[[nodiscard]] std::vector<std::string> groups(const std::vector<LibRow>& rows);

/// What the list shows.
struct Filter {
    std::string text;                  ///< every word must occur in the name or the author (any case)
    Chip chip = Chip::All;             ///< the other chips list the keys `chip_order` gives, in its order
    std::optional<std::string> group;  ///< with All only: the rows of this group; none: every group
};
/// The rows to show, by position in `rows`. A chip other than All orders the matching rows' keys by
/// `chip_order` over `chips` (its favourites, recents, own uses and index facts; its ids are the matching keys).
[[nodiscard]] std::vector<std::size_t> shown(const std::vector<LibRow>& rows, const Filter& filter,
                                             kavro_core::library_uses::ChipInput chips);

/// The sentence of a row that cannot be added or previewed: "“{name}” couldn’t be downloaded. Try again in a moment."
[[nodiscard]] std::string download_failed(std::string_view name);
/// What the download badge of a row whose last download failed says: its add tries again.
inline constexpr std::string_view DOWNLOAD_AGAIN = "Couldn\u2019t download \u2014 press to try again";
/// The sentence of a row whose file is not on this computer, with no way to fetch it now.
inline constexpr std::string_view NEEDS_INTERNET =
    "This one needs internet to download. The downloaded ones work offline.";

/// Copies the row's file into the project folder ("media/music-{hex}.{ext}"), read as a sound of the shelf `kind`
/// (a sound effect may be shorter than a second), and describes it as a track object with the row's name, the
/// meta's author, page and licence (with "from" "Kavro library" unless the meta names one). Runs on a job. A row
/// without a file, or a track the project would not accept, gives `download_failed`; a failed import a sentence
/// that names the row ("“{name}” couldn’t be added. …"), never the system's own words.
[[nodiscard]] tl::expected<kavro_core::json::Object, EditorError> library_track(const std::filesystem::path& project,
                                                                                const LibRow& row, Kind kind);

}  // namespace kavro_editor::editor::audio::library
