#pragma once
// The picture tiles of caption looks and animations: the sample sentence drawn in a template (or with an animation
// choice) at a still time, off the UI thread on a tile shelf with the text world's fonts.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "kavro_editor/editor/effects/previews.h"
#include "kavro_editor/editor/tile_shelf.h"
#include "kavro_editor/editor/tokens.h"
#include "kavro_editor/ui.h"
#include "kavro_text/captions/sample.h"
#include "kavro_text/live.h"

namespace kavro_editor::editor {
struct LibraryHub;
class Session;
}  // namespace kavro_editor::editor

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

/// The caption looks' shelf: tiles showing `TileOf`s, drawn with the text world's fonts once they are loaded.
class CaptionTiles : public tile_shelf::Shelf<TileOf> {
  public:
    /// Tiles one job draws before it reports.
    static constexpr std::size_t BATCH = 4;
    /// Textures made in one frame at most.
    static constexpr std::size_t UPLOADS_PER_FRAME = 6;

    CaptionTiles();
};

/// The tiles of the panel state `tiles` (made on first use), pumped for this frame: call once a frame per panel
/// drawing tiles.
CaptionTiles& tiles_of(const ui::Ui& ui, std::shared_ptr<CaptionTiles>& tiles);

/// Paints a tile's picture over `rect` (a square) when it is drawn; false while it is not.
bool paint_tile(const ui::Ui& ui, const std::optional<ui::Texture>& texture, const ui::Rect& rect);

/// Draws `tile` (a cell of a caption grid) for library item `item` of `kind`, which is not on this computer: its
/// preview picture (read on `pictures`' job under `key`) or the placeholder, with the download mark `hub` gives
/// it (none: the mark of an item that cannot be fetched), and its name below. Whether it was clicked.
bool waiting_tile(const ui::Ui& ui, const tokens::Ed& ed, effects::PictureShelf& pictures, const ui::Rect& tile,
                  std::string_view key, const kavro_text::live::Waiting& item, const LibraryHub* hub = nullptr,
                  std::string_view kind = {});

/// A click on the waiting tile of `item` of `kind`: fetched through `hub`, then `then` runs; without a hub, said
/// to be not on this computer.
void fetch_waiting(LibraryHub* hub, Session& state, std::string_view kind, const kavro_text::live::Waiting& item,
                   std::function<void(Session&)> then);

}  // namespace kavro_editor::editor::captions
