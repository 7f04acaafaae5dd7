// Picked files into project media: pictures and videos become visuals and media-bin entries, sound files own
// music entries, and every file not taken one sentence. Also the single-file record builders, copying linked
// files in, and a project filled from imported files.
#pragma once

#include "kavro_media/error.h"
#include "kavro_media/heic.h"

#include <kavro_core/frames.h>
#include <kavro_core/json.h>
#include <kavro_core/media_views.h>
#include <kavro_core/model.h>
#include <kavro_core/store/errors.h>
#include <kavro_core/utf8.h>

#include <tl/expected.hpp>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kavro_core::store {
class Store;
}

namespace kavro_media::import {

namespace json = kavro_core::json;
namespace model = kavro_core::model;
using kavro_core::store::Store;
using kavro_core::store::StoreError;

/// A file not taken: its file name (empty when the path has none) and the sentence to show.
struct Failure {
    std::string name;
    std::string sentence;
    /// What a person reads of it: the name, `joiner` and the sentence, or the sentence alone where it names the file
    /// itself ("“song.wav” is no longer on this computer. …"), so that no line names a file twice.
    [[nodiscard]] std::string line(std::string_view joiner) const {
        // A sentence names a file as the one file sentence quotes it: a long name shortened in its middle.
        if (!name.empty() && (sentence.find(name) != std::string::npos ||
                              sentence.find(kavro_core::utf8::quotable(name)) != std::string::npos))
            return sentence;
        std::string out = name;
        out += joiner;
        out += sentence;
        return out;
    }
    bool operator==(const Failure&) const = default;
};

/// What `read_files_as` took and refused.
struct ReadFiles {
    std::vector<model::Visual> visuals;
    std::vector<json::Object> bin_entries;  ///< the visual's JSON with "bin": {"addedAt", "bytes"}
    std::vector<Failure> failed;
    std::vector<json::Object> sounds;  ///< {"id", "track", "bin"}
};

/// Copy pictures and videos into the project's "media" folder, or leave them where they are and record
/// their place ("linkedPath").
enum class Placement { Copy, Link };

/// Most entries a media bin holds.
inline constexpr std::size_t BIN_LIMIT = 300;

/// Reads picked or dropped files into a project. `room` is how many pictures and videos may still be
/// taken (sound files do not count). Never fails as a whole.
[[nodiscard]] ReadFiles read_files_as(Store& store, std::string_view project_id,
                                      const std::vector<std::filesystem::path>& paths, std::size_t room,
                                      Placement placement, heic::Converter& heic = heic::platform());

/// Copies one own picture or video into the project folder and returns its record (no bin entry).
[[nodiscard]] tl::expected<model::Visual, MediaError> own_visual_into(const std::filesystem::path& folder,
                                                                      const std::filesystem::path& path);

/// The record of a file already in the project folder (`relative` must stay inside it) and its size in bytes;
/// `display_name` becomes "creatorName".
[[nodiscard]] tl::expected<std::pair<model::Visual, std::uint64_t>, MediaError> visual_in_project(
    const std::filesystem::path& folder, const std::filesystem::path& relative, std::string_view display_name);

/// A picture stored in a project folder, and whether this store wrote its file (false: the folder held those
/// bytes under that name already, and others may use them).
struct StoredPicture {
    model::Visual visual;
    bool written = false;
};
/// Stores picture bytes unchanged as "media/{id}.{ext}" and returns the record. The id is made from the bytes
/// ("local-" and the first 12 hex digits of their SHA-256), so the same picture stored again is kept once: a file
/// already there with the same bytes is taken as it is; one with other bytes keeps its name, and the picture gets a
/// fresh one. `ext` must be a plain extension (1 to 8 ASCII letters or digits).
[[nodiscard]] tl::expected<StoredPicture, MediaError> store_picture(const std::filesystem::path& folder,
                                                                    std::span<const std::uint8_t> bytes,
                                                                    std::string_view ext,
                                                                    std::string_view display_name);
/// `store_picture`'s record alone.
[[nodiscard]] tl::expected<model::Visual, MediaError> own_picture(const std::filesystem::path& folder,
                                                                  std::span<const std::uint8_t> bytes,
                                                                  std::string_view ext, std::string_view display_name);

/// How copying linked media in went.
struct CopiedIn {
    std::size_t copied = 0;           ///< linked records now pointing at their file inside the project
    std::vector<std::string> failed;  ///< the names of the outside files that could not be copied
    bool cancelled = false;           ///< stopped before the end: no file of the run is left, the document unchanged
    std::vector<kavro_core::media_views::CopiedFile> placed;  ///< each linked record now inside, in document order
};

/// Copies every linked media file of the project document (see `kavro_core::media_files::linked_visuals_mut`) to its
/// "localPath" inside the project folder and drops its "linkedPath". A place already holding the same bytes is taken
/// as the copy; one holding another file is never overwritten: the copy gets a free name beside it and the record's
/// "localPath" follows. A place that would lead out of the project folder ("..", a root, a link to elsewhere) is
/// refused like a file that cannot be read. Each copy is written under a temporary name and put in place whole.
/// When `stop` is asked for, the files copied so far are removed and `project` is left as it was. `progress`, when
/// given, is called on the calling thread with the share of bytes copied (0 to 1) after each piece. Runs for as
/// long as the copying takes: not for the UI thread.
[[nodiscard]] CopiedIn copy_linked_in(const std::filesystem::path& folder, json::Value& project,
                                      const std::stop_token& stop = {},
                                      const std::function<void(float)>& progress = {});

/// "local-" and 12 lowercase hex digits.
[[nodiscard]] std::string random_id();

// ---- A project from imported files -------------------------------------------------------------

struct ImportReport {
    std::vector<Failure> failed;
    std::size_t added = 0;  ///< sound files, pictures and videos taken
};

/// Reads files into a saved project (always copied), files them in its bins, lays the new pictures and videos
/// after the last cut of the main track, adopts the first one's frame shape and rate on a first import, and
/// saves. `still_seconds` is the length of a picture's cut.
[[nodiscard]] tl::expected<ImportReport, StoreError> import_files(Store& store, std::string_view project_id,
                                                                  const std::vector<std::filesystem::path>& paths,
                                                                  double still_seconds,
                                                                  heic::Converter& heic = heic::platform());

// The frame and rate nearest to a picture's are the core's.
using kavro_core::frames::nearest_rate;
using kavro_core::frames::original_frame;

/// The latest end in seconds of the layers, effect clips, music clips and shown caption words (at least 0).
[[nodiscard]] double layers_end_of(const json::Object& project);

/// The main track without trailing gaps, plus one gap reaching `end` when the layers end later.
[[nodiscard]] kavro_core::lists::List<model::Item> with_layer_room(kavro_core::lists::List<model::Item> items,
                                                                   double end);

}  // namespace kavro_media::import
