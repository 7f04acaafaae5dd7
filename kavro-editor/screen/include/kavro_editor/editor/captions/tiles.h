#pragma once
// The picture tiles of caption looks and animations: the sample sentence drawn in a template (or with an animation
// choice) at a still time, off the UI thread. A tile asked for is queued, a job draws the queue in batches with the
// text world's fonts, and a few textures are made each frame, so a shelf of new tiles never holds a frame up. A
// tile that cannot be drawn is remembered and keeps its placeholder.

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
#include "kavro_text/captions/sample.h"
#include "kavro_text/live.h"

namespace kavro_editor::editor::captions {

/// Caption tiles are square pictures of this side, pixels, on an opaque dark background.
inline constexpr std::uint32_t CAPTION_TILE = 160;

/// What one tile shows: the sample in a look, with an animation choice (none: the look's own), at `t` seconds.
struct TileOf {
    kavro_text::captions::sample::SampleOf look;
    std::optional<kavro_text::captions::settings::AnimChoice> choice;
    double t = 0.45;
};

/// The straight-alpha pixels of a tile (`CAPTION_TILE` squared, RGBA) drawn with the world's fonts and caption
/// library; empty when no canvas could be made. Pure: any thread.
[[nodiscard]] std::vector<std::uint8_t> draw_tile(const kavro_text::live::TextWorld& world, const TileOf& of);

class CaptionTiles {
  public:
    /// Tiles one job draws before it reports.
    static constexpr std::size_t BATCH = 4;
    /// Textures made in one frame at most.
    static constexpr std::size_t UPLOADS_PER_FRAME = 6;

    CaptionTiles() = default;
    CaptionTiles(const CaptionTiles&) = delete;
    CaptionTiles& operator=(const CaptionTiles&) = delete;
    /// Stops the drawing job and frees the textures made.
    ~CaptionTiles();

    /// The texture of tile `key` when it is drawn; otherwise queues what it shows and gives none.
    [[nodiscard]] std::optional<ui::Texture> tile(std::string_view key, const TileOf& of);

    /// Once a frame, on the UI thread: takes drawn tiles, makes at most `UPLOADS_PER_FRAME` textures and starts the
    /// next batch when none is being drawn.
    void pump(ui::Gui& gui);

    /// Tiles waiting to be drawn or uploaded.
    [[nodiscard]] std::size_t pending() const { return wanted_.size() + ready_.size() + (busy_ ? BATCH : 0); }

  private:
    struct Drawn {
        std::string key;
        std::vector<std::uint8_t> rgba;
    };
    std::vector<std::pair<std::string, TileOf>> wanted_;
    std::vector<Drawn> ready_;
    std::map<std::string, std::optional<ui::Texture>, std::less<>> made_;
    std::set<std::string, std::less<>> asked_;
    kavro_os::window::Context* window_ = nullptr;
    std::shared_ptr<kavro_core::work::Channel<std::vector<Drawn>>> results_ =
        std::make_shared<kavro_core::work::Channel<std::vector<Drawn>>>();
    bool busy_ = false;
    kavro_core::work::Job job_;  // last: stopped before the rest goes
};

/// The tiles of the panel state `tiles` (made on first use), pumped for this frame: call once a frame per panel
/// drawing tiles.
CaptionTiles& tiles_of(const ui::Ui& ui, std::shared_ptr<CaptionTiles>& tiles);

/// Paints a tile's picture over `rect` (a square) when it is drawn; false while it is not.
bool paint_tile(const ui::Ui& ui, const std::optional<ui::Texture>& texture, const ui::Rect& rect);

}  // namespace kavro_editor::editor::captions
