// Media files that a project links from outside its folder: visuals that carry a "linkedPath".
#pragma once

#include "kavro_core/json.h"
#include "kavro_core/model.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavro_core::media_files {

/// Appends every visual object with a "linkedPath" key, in document order: the "visual" of each entry of
/// "items" and "overlays", each entry of "bin" that has one, and the same inside the "data" of every entry of
/// "timelines", recursively. Never fails.
void linked_visuals_mut(json::Value& project, std::vector<json::Object*>& out);

/// The texts a linked visual object keeps, viewed in place: the file elsewhere on this computer it stands for
/// ("linkedPath") and its place inside the project folder ("localPath").
struct LinkPaths {
    std::string_view linked;
    std::string_view local;
};
/// The link paths of a visual object; none unless both are texts.
[[nodiscard]] std::optional<LinkPaths> link_paths(const json::Object& visual);

/// The visual's "linkedPath" when it is absolute, has a picture or video extension (jpg, jpeg, png, webp,
/// mp4, mov, m4v, webm; any case) and names an existing regular file; none otherwise.
[[nodiscard]] std::optional<std::filesystem::path> linked_file(const model::Visual& visual);

/// `relative` joined to `folder` when it is a relative path of plain components (no "..", no root) naming an
/// existing regular file; none otherwise.
[[nodiscard]] std::optional<std::filesystem::path> inside_file(const std::filesystem::path& folder,
                                                               std::string_view relative);

/// The file on this computer that shows a visual: the copy of one of its stock renditions kept in the project's
/// "media/stock" folder (under `media_key` of the rendition's address), else its "localPath" inside the project
/// folder when that file exists, else its linked file; none when none exists.
[[nodiscard]] std::optional<std::filesystem::path> local_file(const std::filesystem::path& folder,
                                                              const model::Visual& visual);

/// The copy of the web address `url` that the project keeps in its "media/stock" folder (under `media_key`, or for
/// a stretch of a page's video also under the "bin" name older projects kept it as); none when the address has no
/// key or no such file exists.
[[nodiscard]] std::optional<std::filesystem::path> kept(const std::filesystem::path& folder, std::string_view url);

/// The local file of a music track: for source "file" its URL read as a path inside the project folder when that
/// file exists; none otherwise.
[[nodiscard]] std::optional<std::filesystem::path> music_file(const std::filesystem::path& folder,
                                                              std::string_view source, std::string_view url);

/// The file name a downloaded copy of the web address `url` is kept under: the lower-case hexadecimal SHA-256 of
/// the address, a point and the extension of the address's last path part when it is jpg, png, webp, mp4 or webm
/// (any case; else "bin"); a stretch of a page's video (`clip_window`) is always "mp4". A kept web still address
/// ("kavro-media://web/{sha256}.{ext}") keys to the SHA-256 of the whole address and its own extension. None for
/// any other address that is not http or https with a host.
[[nodiscard]] std::optional<std::string> media_key(std::string_view url);

/// Whether `url` names a stretch of a web page's video: the page's address and the fragment "#t={from},{to}" in
/// seconds, as a clip from a link records it.
[[nodiscard]] bool clip_window(std::string_view url);

/// The extension of a kept web still address: "kavro-media://web/", 64 lower-case hexadecimal digits, "." and one of
/// "jpg", "png", "jpeg", "webp" exactly; none for any other text.
[[nodiscard]] std::optional<std::string_view> web_still_ext(std::string_view text);

/// Where a thumbnail is drawn from: a "data:" address as it is, a file the project keeps, or a web address with no
/// kept copy.
struct ThumbSource {
    enum class Kind : std::uint8_t { Data, File, Url };
    Kind kind = Kind::Data;
    std::string text;              ///< the address (Data, Url)
    std::filesystem::path file{};  ///< the kept file (File)
    bool operator==(const ThumbSource&) const = default;
};
/// The thumbnail source a visual's thumbnail text names in the project `folder`: a "data:" address; the kept copy
/// of a web still address (never fetched from the web: none while the file is missing); the kept copy of a web
/// address, else the address itself. None for an empty text and for anything else.
[[nodiscard]] std::optional<ThumbSource> thumb_source_of(const std::filesystem::path& folder, std::string_view text);

/// The web address a visual's medium is fetched or drawn from, with the project's shape ("landscape" or another
/// shape word) and quality ("4k", "1080p", "720p" or another): for a clip the MP4 rendition `best_mp4` chooses,
/// for a picture its "imageUrl" or else its "thumbnailUrl" (the first that is not blank). None for a local visual
/// and for one that names no such address.
[[nodiscard]] std::optional<std::string> render_file_url(const model::Visual& visual, std::string_view orientation,
                                                         std::string_view quality);

/// The MP4 rendition of a clip's "files" closest to the quality's height on its shorter side, of the project's
/// shape where one is (the smaller rendition, then the smaller file, on a tie); none when no rendition is an MP4
/// with an address and a size.
[[nodiscard]] const json::Object* best_mp4(const json::Array& files, std::string_view orientation,
                                           std::string_view quality);

}  // namespace kavro_core::media_files
