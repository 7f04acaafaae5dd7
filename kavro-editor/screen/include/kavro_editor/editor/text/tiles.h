#pragma once
// The picture tiles of the Text tab (looks, quick styles, templates, motions), drawn off the UI thread on a tile
// shelf with the text world's fonts.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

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

/// The Text tab's shelf: tiles showing card scenes, drawn with the text world's fonts once they are loaded.
class TileShelf : public tile_shelf::Shelf<kavro_text::cards::CardScene> {
  public:
    TileShelf();
};

/// Paints tile `key` in the square `square`: the tile fill (lighter while `hovered`) and, once `shelf` has drawn
/// the card `scene` gives (asked for on first sight), the 16 : 9 picture across the square's middle.
void paint_square(const ui::Ui& ui, const tokens::Ed& ed, TileShelf& shelf, const ui::Rect& square,
                  std::string_view key, const std::function<kavro_text::cards::CardScene()>& scene, bool hovered);

}  // namespace kavro_editor::editor::text::tiles
