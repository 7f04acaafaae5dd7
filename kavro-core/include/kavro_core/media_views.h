// The project's media as the all-media view and relinking see it: which pictures and clips the project uses, the
// names and search texts of their tiles, which of them lost their file, and pointing every use of a lost file at a
// replacement. Pure functions over the typed document, except the file test, which looks at the disk.
#pragma once

#include "kavro_core/json.h"
#include "kavro_core/lists.h"
#include "kavro_core/model.h"
#include "kavro_core/music.h"
#include "kavro_core/overlays.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace kavro_core::media_views {

/// What the all-media view keeps of a list: everything, pictures only or clips only.
enum class KindFilter : std::uint8_t { All = 0, Pictures = 1, Clips = 2 };

/// The candidate pools kept in the project ("candidatesByPhrase", "candidatesByItem", "candidatesByPart", in that
/// order), one list per inner array; entries that do not read as a visual are dropped.
[[nodiscard]] std::vector<std::vector<model::Visual>> pools(const json::Kept& project_extra);

/// Every visual the project uses, each id once (first occurrence wins): the main-track cuts in order, then the
/// pools, then the layers (generated text, shape and chart layers left out).
[[nodiscard]] std::vector<model::Visual> project_media(const lists::List<model::Item>& items,
                                                       const std::vector<std::vector<model::Visual>>& pools,
                                                       const lists::List<overlays::Overlay>& overlays);

/// The ids of the visuals the main track and the layers show.
[[nodiscard]] std::set<std::string, std::less<>> used_ids(const lists::List<model::Item>& items,
                                                          const lists::List<overlays::Overlay>& overlays);

/// Whether a visual is a copy the editor made (reversed, merged or rendered).
[[nodiscard]] bool is_made(const model::Visual& visual);

/// The display name of the site a visual came from (a stock service, the library's first site, a web page's
/// host); none for the user's own files and for visuals that name no known source.
[[nodiscard]] std::optional<std::string> source_name(const model::Visual& visual);

/// The name of a media tile: "{site} · {creator}" (or the query, or the site alone), the creator of a graphic or
/// of an own file, else "Your file".
[[nodiscard]] std::string tile_name(const model::Visual& visual);

/// The lower-cased text a search looks in: the tile name, the query, the title and the creator, space-joined.
[[nodiscard]] std::string search_text(const model::Visual& visual);

/// The source of a visual's thumbnail ("thumbnailUrl"); none when it has none.
[[nodiscard]] std::optional<std::string_view> thumbnail_of(const model::Visual& visual);
/// The visual's kept "thumbnailUrl" as stored when it is text, an empty one included; none otherwise.
[[nodiscard]] std::optional<std::string_view> thumbnail_url(const model::Visual& visual);

/// A clip's length in seconds ("durationSeconds"); none for pictures and clips that do not say.
[[nodiscard]] std::optional<double> clip_seconds(const model::Visual& visual);

/// The visuals that pass the kind filter and whose search text holds every word of `search` (words split on white
/// space, compared lower-cased); an empty search keeps everything. Order kept.
[[nodiscard]] std::vector<model::Visual> filtered(std::vector<model::Visual> list, KindFilter kind,
                                                  std::string_view search);

/// Whether the visual names a file on this computer (inside the project or linked from outside) that is not there
/// as a regular file. Stock and web media, which name no such file, are never missing; a file that cannot be
/// examined counts as missing. Looks at the disk: not for the UI thread.
[[nodiscard]] bool is_missing(const std::filesystem::path& folder, const model::Visual& visual);

/// The ids of the missing visuals of `visuals` (each distinct file examined once). Looks at the disk.
[[nodiscard]] std::set<std::string, std::less<>> missing_ids(const std::filesystem::path& folder,
                                                             const std::vector<model::Visual>& visuals);

// ---- Relinking -------------------------------------------------------------------------------------

/// The most of its footage the project plays, in seconds: the latest point any cut or layer using `id` reaches
/// (offset plus shown length times speed). 0 when nothing uses it or it is a picture.
[[nodiscard]] double footage_used(const lists::List<model::Item>& items, const lists::List<overlays::Overlay>& overlays,
                                  std::string_view id);

/// Why `replacement` cannot stand in for the media `id` that the cuts and layers use, as one sentence: another
/// kind of media, or a clip shorter than what the project plays of the old one. None when it can.
[[nodiscard]] std::optional<std::string> refusal(const lists::List<model::Item>& items,
                                                 const lists::List<overlays::Overlay>& overlays, std::string_view id,
                                                 const model::Visual& replacement);

/// The tracks with every cut and layer that shows media `id` given a copy of `replacement` (its "replaced" mark
/// dropped, its footage offset kept within the new clip), and the number of cuts and layers changed.
struct Relinked {
    lists::List<model::Item> items;
    lists::List<overlays::Overlay> overlays;
    std::size_t places = 0;
};
/// None when nothing uses `id`.
[[nodiscard]] std::optional<Relinked> relink_everywhere(const lists::List<model::Item>& items,
                                                        const lists::List<overlays::Overlay>& overlays,
                                                        std::string_view id, const model::Visual& replacement);

/// The canvas with its background picture replaced, when its background is the picture `id` and the replacement
/// is a picture too; none otherwise.
[[nodiscard]] std::optional<json::Value> relink_canvas(const std::optional<json::Value>& canvas, std::string_view id,
                                                       const model::Visual& replacement);

/// Points every record of media `id` in the project's media bin ("bin" of its kept keys) at the replacement, keeping
/// the record's own bin facts ("bin"); the number of records changed.
std::size_t relink_bin(json::Kept& project_extra, std::string_view id, const model::Visual& replacement);

// ---- Linked media ----------------------------------------------------------------------------------

/// One linked file copied into the project: the record's "linkedPath", its "localPath" before the copy and after
/// (another name when the first was taken by another file).
struct CopiedFile {
    std::string linked;
    std::string local_before;
    std::string local;
    bool operator==(const CopiedFile&) const = default;
};

/// How many uses link a file from outside the project: cuts and layers whose visual has a "linkedPath" text, and
/// media-bin records with a "linkedPath".
[[nodiscard]] std::size_t linked_count(const lists::List<model::Item>& items,
                                       const lists::List<overlays::Overlay>& overlays, const json::Kept& project_extra);

/// What the copier needs of a project, as a document of its own: the linked visuals of the cuts ("items") and the
/// layers ("overlays"), and the project's "bin" and "timelines".
[[nodiscard]] json::Value linked_document(const lists::List<model::Item>& items,
                                          const lists::List<overlays::Overlay>& overlays,
                                          const json::Kept& project_extra);

/// The visual pointing at its copy inside the project ("linkedPath" dropped, "localPath" the copy's) when it links
/// one of the copied files; whether it changed.
bool take_copy(model::Visual& visual, const std::vector<CopiedFile>& copied);

/// The same for every linked record of the media bin and of the other timelines in the project's kept keys; the
/// number of records changed.
std::size_t take_copies(json::Kept& project_extra, const std::vector<CopiedFile>& copied);

// ---- Processed sounds -------------------------------------------------------------------------------

/// A sound the editor made, as the made-media view lists it.
struct ProcessedSound {
    std::string id;         ///< the music clip's
    std::string title;      ///< its track's
    std::string_view kind;  ///< "Separated sound" or "Recording"
    double start = 0;       ///< seconds
    double length = 0;      ///< end − start, seconds
    bool operator==(const ProcessedSound&) const = default;
};

/// The music clips that are sounds the editor made, in document order: sound separated from a clip
/// ("separatedFrom" kept), and voice recordings (a track file "media/music-…" titled "Voiceover …").
[[nodiscard]] std::vector<ProcessedSound> processed_sounds(const lists::List<music::MusicClip>& music);

// ---- Favourites ------------------------------------------------------------------------------------

/// Most favourites kept.
inline constexpr std::size_t MAX_FAVOURITES = 500;

/// The favourites that read as visuals, in order.
[[nodiscard]] std::vector<model::Visual> sanitize_favourites(const json::Array& favourites);

/// The list without the entry of the visual's id, or with the visual (without its "vision") first when it is not
/// there, the list has room and the visual is no own file. None when it can add nothing.
[[nodiscard]] std::optional<json::Array> toggle_favourite(const json::Array& favourites, const model::Visual& visual);

/// Whether a visual may be a favourite: stock, library and web media, not the user's own files.
[[nodiscard]] bool may_star(const model::Visual& visual);

}  // namespace kavro_core::media_views
