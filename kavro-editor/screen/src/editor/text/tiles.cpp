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

void paint_square(const ui::Ui& ui, const tokens::Ed& ed, TileShelf& shelf, const ui::Rect& square,
                  std::string_view key, const std::function<kavro_text::cards::CardScene()>& scene, bool hovered) {
    ui::fill_rect(ui, square, hovered ? ed.control_hover : ed.field, 6);
    if (const auto texture = shelf.tile(key, scene)) {
        const float h = square.width() * static_cast<float>(TILE_H) / static_cast<float>(TILE_W);
        const ui::Rect picture{square.min_x, square.center_y() - h / 2, square.max_x, square.center_y() + h / 2};
        ui::image(ui, *texture, picture, 0, 0, 1, 1, ui::Color{255, 255, 255, 255}, 6);
    }
}

}  // namespace kavro_editor::editor::text::tiles
