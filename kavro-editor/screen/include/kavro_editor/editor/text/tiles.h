#pragma once
// The picture tiles of the Text tab (looks, quick styles, templates, motions), drawn off the UI thread: a tile asked
// for is queued, drawn by a job in batches with the text world's fonts, and uploaded as a texture a few per
// frame, so a screen full of new tiles never holds a frame up. A tile that cannot be drawn is remembered and shows
// its placeholder.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kavro_core/work/channel.h"
#include "kavro_core/work/job.h"
#include "kavro_editor/ui.h"
#include "kavro_text/cards.h"

namespace kavro_editor::editor::text::tiles {

/// Tile pictures are drawn at this size in pixels (16 : 9).
inline constexpr std::uint32_t TILE_W = 192;
inline constexpr std::uint32_t TILE_H = 108;
/// Tiles one job draws before it reports.
inline constexpr std::size_t BATCH = 4;
/// Textures made in one frame at most.
inline constexpr std::size_t UPLOADS_PER_FRAME = 6;

/// One drawn tile: its key and straight-alpha pixels (empty when it could not be drawn).
struct Drawn {
    std::string key;
    std::vector<std::uint8_t> rgba;
};

class TileShelf {
  public:
    TileShelf() = default;
    TileShelf(const TileShelf&) = delete;
    TileShelf& operator=(const TileShelf&) = delete;
    /// Stops the drawing job and frees the textures made.
    ~TileShelf();

    /// The texture of tile `key` when it is drawn; otherwise queues `scene` (made only then) and gives none.
    template <class MakeScene>
    [[nodiscard]] std::optional<ui::Texture> tile(std::string_view key, MakeScene&& make) {
        if (const auto it = made_.find(key); it != made_.end()) return it->second;
        if (asked_.insert(std::string(key)).second) wanted_.emplace_back(std::string(key), make());
        return std::nullopt;
    }

    /// Once a frame, on the UI thread: takes drawn tiles, makes at most `UPLOADS_PER_FRAME` textures and starts the
    /// next batch when none is being drawn.
    void pump(ui::Gui& gui);

    /// Tiles waiting to be drawn or uploaded.
    [[nodiscard]] std::size_t pending() const { return wanted_.size() + ready_.size() + (busy_ ? BATCH : 0); }
    /// Textures made so far.
    [[nodiscard]] std::size_t made() const;

  private:
    std::vector<std::pair<std::string, kavro_text::cards::CardScene>> wanted_;
    std::vector<Drawn> ready_;
    std::map<std::string, std::optional<ui::Texture>, std::less<>> made_;
    std::set<std::string, std::less<>> asked_;
    kavro_os::window::Context* window_ = nullptr;
    std::shared_ptr<kavro_core::work::Channel<std::vector<Drawn>>> results_ =
        std::make_shared<kavro_core::work::Channel<std::vector<Drawn>>>();
    bool busy_ = false;
    kavro_core::work::Job job_;  // last: stopped before the rest goes
};

}  // namespace kavro_editor::editor::text::tiles
