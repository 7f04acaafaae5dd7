#pragma once
// What the Stickers tab keeps while a project is open: its view, search, shape colour and fill, the library's
// stickers as read, the tile pictures made so far, and the request to pick a file.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kavro_core/work/channel.h"
#include "kavro_core/work/job.h"
#include "kavro_editor/editor/library_prefs.h"
#include "kavro_editor/editor/stickers/library.h"
#include "kavro_editor/editor/stickers/sequence.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::editor::stickers {

/// A straight-alpha RGBA picture for a tile.
struct TilePicture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;
};

/// Tile pictures by key, each made once (a failed one is remembered and not tried again), as textures "stk-{key}".
/// The textures are freed with the cache.
class Pictures {
  public:
    Pictures() = default;
    Pictures(const Pictures&) = delete;
    Pictures& operator=(const Pictures&) = delete;
    ~Pictures();

    /// The texture of `key`, made from `make` on first use.
    [[nodiscard]] std::optional<ui::Texture> get(ui::Gui& gui, std::string_view key,
                                                 const std::function<std::optional<TilePicture>()>& make);
    /// Forgets the pictures that could not be made, so they are tried again.
    void retry_failed();
    [[nodiscard]] std::size_t made() const;

  private:
    std::map<std::string, std::optional<ui::Texture>, std::less<>> made_;
    kavro_os::window::Context* window_ = nullptr;
};

/// The pen tool while it is on: the points clicked on the picture (fractions of it, at most 200), and the colour
/// and outline setting of the shape it makes.
struct DrawShape {
    std::vector<std::pair<double, double>> points;
    std::string colour;
    bool outline = false;
};

/// The chart panel's boxes being typed in: the layer they belong to, the text of each box by its key ("r{row}",
/// "c{column}", "v{row}:{column}").
struct ChartDraft {
    std::string id;
    std::map<std::string, std::string, std::less<>> boxes;
    bool fonts_open = false;  ///< the font list is open
};

/// A picture-sequence sticker being made on its worker: its answer channel, the frames written and the pictures.
struct Making {
    std::shared_ptr<kavro_core::work::Channel<SequenceAnswer>> answers =
        std::make_shared<kavro_core::work::Channel<SequenceAnswer>>();
    std::shared_ptr<std::atomic<std::uint32_t>> done = std::make_shared<std::atomic<std::uint32_t>>(0);
    std::size_t pictures = 0;
    kavro_core::work::Job job;  // last: stopped and joined before the rest goes
};

}  // namespace kavro_editor::editor::stickers

namespace kavro_editor::editor {

/// The Stickers tab's state.
struct StickersUi {
    LibraryPrefs prefs;              ///< the stored "stickers" favourites and recents, kept as read; first, as stored
    std::string view = "all";        ///< the side navigation's choice
    std::string search{};            ///< typed in the search box
    std::string colour = "#ffffff";  ///< the colour of new shapes
    bool outline = false;            ///< new shapes are outlines
    std::optional<stickers::DrawShape> draw{};  ///< the pen tool, while it is on
    stickers::ChartDraft chart{};               ///< the chart panel's typing
    std::size_t chip = 0;
    bool sequence_asked = false;  ///< the user asked for a folder of pictures; the screen serves it
    std::string rate = "24";      ///< the sequence's frame rate as typed
    /// The sequence sticker being made, while it is.
    std::shared_ptr<stickers::Making> making{};  ///< the library views' chip: 0 All, 1 Favourites, 2 Recent
    bool add_file = false;  ///< the user asked for a file to add as a sticker; the screen serves it
    /// The library's stickers, read once the tab is first shown (none: not read yet).
    std::optional<std::vector<stickers::LibrarySticker>> library{};
    std::shared_ptr<stickers::Pictures> pictures = std::make_shared<stickers::Pictures>();
};

}  // namespace kavro_editor::editor
