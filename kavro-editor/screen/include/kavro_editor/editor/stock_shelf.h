#pragma once
// The stock shelf: free pictures and clips searched on the stock sites the user holds keys for, shown as tiles,
// each added to the project (downloaded on a worker with progress and cancel, then read into the media bin and put
// on the main track with its site, licence and author kept for the credits).

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kavro_core/model/visual.h"
#include "kavro_core/work/channel.h"
#include "kavro_core/work/job.h"
#include "kavro_core/work/latest.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::editor {

namespace tokens {
struct Ed;
}

struct Services;
class EditorState;

namespace stock_shelf {

/// What a finished search or download tells the shelf.
struct Answer {
    std::uint64_t serial = 0;
    std::vector<kavro_core::model::Visual> found{};
    std::vector<std::string> errors{};
    bool no_keys = false;
    /// The search was stopped before it answered.
    bool stopped = false;
    /// A download: the stock item and its file, or the sentence why it is not there.
    std::optional<kavro_core::model::Visual> item{};
    std::optional<std::filesystem::path> file{};
    std::optional<std::string> failure{};
};

struct StockShelf {
    std::string query;
    bool clips = true;  ///< clips, else pictures
    std::vector<kavro_core::model::Visual> found;
    std::vector<std::string> errors;
    bool no_keys = false;
    bool searched = false;
    /// The item being downloaded and its bytes so far; none while no download runs.
    std::optional<std::string> downloading;
    std::shared_ptr<std::atomic<std::uint64_t>> received = std::make_shared<std::atomic<std::uint64_t>>(0);
    std::uint64_t expected_bytes = 0;
    std::uint64_t serial = 0;
    /// The running search: a newer one, or closing the shelf, stops it without waiting for it.
    kavro_core::work::Latest search_job;
    kavro_core::work::Job download_job;
    std::shared_ptr<kavro_core::work::Channel<Answer>> answers = std::make_shared<kavro_core::work::Channel<Answer>>();
};

/// The shelf is no longer shown: a search still running is stopped and forgotten (the shelf then shows no results
/// until the next search). A download goes on.
void leave(StockShelf& shelf);

/// Draws the shelf in `area` and takes the answers of its jobs.
void panel(const Services& host, const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& area, EditorState& state,
           StockShelf& shelf);

/// The stock item's credit keys (site, page, author, licence) set on a visual read from its downloaded file, so
/// that the credits name the real provider and author. Keys of the file's own record (its path, size) stay.
[[nodiscard]] kavro_core::model::Visual credited(kavro_core::model::Visual read, const kavro_core::model::Visual& item);

/// One tile's caption: "{site} · {author}" and, for a clip, its length ("0:13").
[[nodiscard]] std::string caption(const kavro_core::model::Visual& item);
/// The toast of a finished download: "Added " and the caption of the stock `item` with the length of the file
/// that `arrived` (as read from it), not the length the site gave; no length when the file has none.
[[nodiscard]] std::string added_text(const kavro_core::model::Visual& item, const kavro_core::model::Visual& arrived);

}  // namespace stock_shelf
}  // namespace kavro_editor::editor
