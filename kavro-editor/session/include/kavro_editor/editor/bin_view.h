#pragma once
// The media bin as the editor shows it: its items of one folder, filtered and sorted, the bin's own state (the
// open folder, the picked items, the filter and the order), and the hover preview a bin clip plays in the player.
// The writing actions are the session's (see `Session`, "Media bin"); these are plain values and reads.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "kavro_core/bin_folders.h"
#include "kavro_core/json.h"
#include "kavro_core/model.h"
#include "kavro_editor/editor/edit/editing.h"

namespace kavro_editor::editor::media_actions {

/// Which kinds the bin shows.
enum class BinFilter : std::uint8_t { All = 0, Videos = 1, Photos = 2, Audio = 3 };
/// The bin's order.
enum class BinSort : std::uint8_t { DateAdded = 0, Name = 1, Length = 2, FileSize = 3 };

/// "All", "Videos", "Photos", "Audio".
[[nodiscard]] std::string_view filter_label(BinFilter filter);
/// "Date added", "Name", "Length", "File size".
[[nodiscard]] std::string_view sort_label(BinSort sort);

}  // namespace kavro_editor::editor::media_actions

namespace kavro_editor::editor::bin_view {

using kavro_core::bin_folders::Range;

/// One item the bin shows: a picture or clip (its visual) or a sound (its "binAudio" entry).
struct BinItem {
    std::variant<kavro_core::model::Visual, kavro_core::json::Object> source;
    std::string id;
    std::string title;  ///< "Your file" for a picture or clip without a name
    std::string kind;   ///< "video", "image" or "audio"
    double added = 0;   ///< milliseconds since 1970
    double duration = 0;
    double bytes = 0;

    [[nodiscard]] bool is_sound() const { return source.index() == 1; }
    [[nodiscard]] const kavro_core::model::Visual* visual() const {
        return std::get_if<kavro_core::model::Visual>(&source);
    }
};

/// The bin's state the session keeps: what the bin shows and what is picked in it.
struct BinState {
    std::optional<std::string> folder;  ///< the open folder; none: the top level
    std::vector<std::string> picked;    ///< picked item ids, in the order picked
    media_actions::BinFilter filter = media_actions::BinFilter::All;
    media_actions::BinSort sort = media_actions::BinSort::DateAdded;
    bool descending = false;
    bool focused = false;  ///< the bin took the last click: the delete and select-all keys act on it
};

/// The one hover preview: a bin item playing in the player.
struct Preview {
    edit::Pick pick;  ///< the timeline's pick when it started: a new pick ends it
    kavro_core::model::Visual visual;
    std::string key;
    std::chrono::steady_clock::time_point started;
};

/// The items of the open folder that the filter keeps (media first, then sounds; extracted sounds never), in the
/// bin's order.
[[nodiscard]] std::vector<BinItem> bin_items(const kavro_core::json::Kept& project, const BinState& state);

/// Every sound of the bin whatever folder is open and whatever the filter (extracted sounds never), in the bin's
/// order: the Audio tab lists them all.
[[nodiscard]] std::vector<BinItem> bin_sounds(const kavro_core::json::Kept& project, const BinState& state);

/// The visual of a bin entry when it reads as one.
[[nodiscard]] std::optional<kavro_core::model::Visual> visual_of(const kavro_core::json::Value& entry);

/// How many entries and sub-folders folder `id` holds directly.
[[nodiscard]] std::size_t folder_count(const kavro_core::json::Kept& project, std::string_view id);

/// The size of a file as a person reads it: "—", "512 B", "1.5 KB", "2.0 MB", "1.25 GB".
[[nodiscard]] std::string size_text(double bytes);

/// The clip time a preview shows `elapsed` after it started: the marked part (or the whole clip) looped; none
/// for a picture.
[[nodiscard]] std::optional<double> preview_time(const Preview& preview, std::optional<Range> range,
                                                 std::chrono::steady_clock::duration elapsed);

}  // namespace kavro_editor::editor::bin_view
