#pragma once
// The picture tiles of the Text tab (looks, quick styles, templates, motions), drawn off the UI thread on a tile
// shelf with the text world's fonts.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "kavro_editor/editor/tile_shelf.h"
#include "kavro_editor/editor/tokens.h"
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

/// The Text tab's shelf: tiles showing card scenes, drawn with the text world's fonts once they are loaded. The
/// tile under the pointer is drawn on the UI thread every frame instead, so that its motion plays.
class TileShelf : public tile_shelf::Shelf<kavro_text::cards::CardScene> {
  public:
    TileShelf();
    ~TileShelf();
    TileShelf(const TileShelf&) = delete;
    TileShelf& operator=(const TileShelf&) = delete;

    /// The picture of tile `key` under the pointer at this moment of its card's play range (the range starts over
    /// when the pointer comes onto the tile); none while there is no text world or the card cannot be drawn.
    [[nodiscard]] std::optional<ui::Texture> play(ui::Gui& gui, std::string_view key,
                                                  const kavro_text::cards::CardScene& scene);
    /// The pointer has left tile `key`: its motion stops, and the next hover plays it from the start.
    void rest(std::string_view key);
    /// The key of the tile playing and the moment of its card last drawn, in seconds; none while no tile plays.
    [[nodiscard]] std::optional<std::pair<std::string, double>> playing() const;

  private:
    struct Playing {
        std::string key;
        std::chrono::steady_clock::time_point start;
        ui::Texture texture;
        double at = 0;
    };
    std::optional<Playing> playing_;
    kavro_os::window::Context* window_ = nullptr;
};

/// Paints tile `key` in the square `square`: the tile fill (lighter while `hovered`) and, once `shelf` has drawn
/// the card `scene` gives (asked for on first sight), the 16 : 9 picture across the square's middle; while
/// `hovered`, the card playing. A tile without a picture yet shows the waiting mark: a thin outline and a grey dot.
void paint_square(const ui::Ui& ui, const tokens::Ed& ed, TileShelf& shelf, const ui::Rect& square,
                  std::string_view key, const std::function<kavro_text::cards::CardScene()>& scene, bool hovered);

}  // namespace kavro_editor::editor::text::tiles
