#pragma once
// What the Audio tab remembers between frames: the shelf shown, the library list's search, chip and group of each
// kind, the favourites and recents kept in the preferences, and the add of a library row under way.

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <tl/expected.hpp>

#include "kavro_core/json.h"
#include "kavro_core/work/channel.h"
#include "kavro_core/work/job.h"
#include "kavro_editor/editor/audio/library.h"
#include "kavro_editor/editor/library_prefs.h"

namespace kavro_editor::editor::audio {

namespace waves {
class Waves;
}

/// The tab's shelves, in their order in its side navigation.
enum class Shelf : std::uint8_t { Yours, Music, Effects, Extracted };
inline constexpr std::array<std::string_view, 4> SHELF_LABELS = {"Yours", "Music", "Sound effects", "Extracted"};

/// Where a dropped sound lands: the music lane asked for (none: any free lane) and a start time.
using Landing = std::pair<std::optional<std::uint64_t>, double>;

/// A library row's track made on the add job, and where it goes.
struct Added {
    tl::expected<kavro_core::json::Object, std::string> track;  ///< the track entry, or the sentence
    library::Kind kind = library::Kind::Music;
    std::string key;                 ///< the row's library key, noted in the kind's recents once placed
    std::optional<Landing> landing;  ///< none: a free lane at the playhead
};

/// The sound of a video taken into the project on the extraction job: the video's file name and the bin entry's id,
/// track and size, or the sentence saying why not.
struct Taken {
    std::string name;
    tl::expected<std::tuple<std::string, kavro_core::json::Object, std::uint64_t>, std::string> sound;
};

struct AudioUi {
    LibraryPrefs music;   ///< the stored "music" favourites and recents
    LibraryPrefs sounds;  ///< the stored "sounds" favourites and recents
    std::filesystem::path listen_cache;
    bool pending = false;
    Shelf view = Shelf::Music;
    /// Per kind (music, sound effects): the library list's search text, chip and group (none: every group).
    std::array<std::string, 2> library_text;
    std::array<library::Chip, 2> library_chip{library::Chip::All, library::Chip::All};
    std::array<std::optional<std::string>, 2> library_group;
    /// Per kind: the library's rows, read from its folder when the shelf is first shown.
    std::array<std::optional<std::vector<library::LibRow>>, 2> rows;
    /// The preview key of the row being added; none while nothing is.
    std::optional<std::string> adding;
    /// The rows' waveform strips, made on their own job when the tab first shows a row.
    std::shared_ptr<waves::Waves> waves;
    std::shared_ptr<kavro_core::work::Channel<Added>> added = std::make_shared<kavro_core::work::Channel<Added>>();
    kavro_core::work::Job add_job;  // stopped before the channels go
    /// Whether a video's sound is being taken out.
    bool extracting = false;
    std::shared_ptr<kavro_core::work::Channel<Taken>> taken = std::make_shared<kavro_core::work::Channel<Taken>>();
    kavro_core::work::Job extract_job;  // last: stopped before the rest goes

    /// The kind's favourites-and-recents.
    [[nodiscard]] LibraryPrefs& prefs(library::Kind kind) { return kind == library::Kind::Music ? music : sounds; }
};

}  // namespace kavro_editor::editor::audio
