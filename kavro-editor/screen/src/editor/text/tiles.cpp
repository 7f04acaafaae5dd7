#include "kavro_editor/editor/text/tiles.h"

#include "kavro_text/live.h"

namespace kavro_editor::editor::text::tiles {

namespace {

using Shelf = tile_shelf::Shelf<kavro_text::cards::CardScene>;

std::optional<Shelf::Draw> card_drawing() {
    const auto world = kavro_text::live::world();
    if (!world) return std::nullopt;  // the fonts are still loading
    return Shelf::Draw([world](std::string_view, const kavro_text::cards::CardScene& scene) {
        auto rgba =
            kavro_text::cards::draw_card(world->fonts, world->find_motion(), scene, TILE_W, TILE_H, scene.still_at);
        return tile_shelf::Picture{TILE_W, TILE_H, rgba ? std::move(*rgba) : std::vector<std::uint8_t>{}};
    });
}

}  // namespace

TileShelf::TileShelf() : Shelf(card_drawing, "text-tile-", {BATCH, UPLOADS_PER_FRAME}) {}

}  // namespace kavro_editor::editor::text::tiles
