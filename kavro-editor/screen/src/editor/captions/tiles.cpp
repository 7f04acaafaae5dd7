#include "kavro_editor/editor/captions/tiles.h"

#include "kavro_text/canvas.h"
#include "kavro_text/captions/draw.h"
#include "kavro_text/captions/layout.h"

namespace kavro_editor::editor::captions {

std::vector<std::uint8_t> draw_tile(const kavro_text::live::TextWorld& world, const TileOf& of) {
    namespace cap = kavro_text::captions;
    auto measure = cap::layout::CanvasMeasure::over(world.fonts);
    auto canvas = kavro_text::canvas::Canvas::create(CAPTION_TILE, CAPTION_TILE, world.fonts);
    if (!measure || !canvas) {
        return {};
    }
    const auto laid = cap::sample::sample_layout(of.look, *world.captions, *measure, of.choice);
    canvas->set_fill_color("#2b2b2e");
    canvas->fill_rect(0, 0, CAPTION_TILE, CAPTION_TILE);
    cap::draw::draw_captions(*canvas, laid, of.t, CAPTION_TILE, CAPTION_TILE);
    return canvas->rgba();
}

namespace {

std::optional<CaptionTiles::Draw> caption_drawing() {
    const auto world = kavro_text::live::world();
    if (!world) {
        return std::nullopt;  // the fonts are still loading
    }
    return CaptionTiles::Draw([world](std::string_view, const TileOf& of) {
        return tile_shelf::Picture{CAPTION_TILE, CAPTION_TILE, draw_tile(*world, of)};
    });
}

}  // namespace

CaptionTiles::CaptionTiles() : Shelf(caption_drawing, "cap-tile-", {BATCH, UPLOADS_PER_FRAME}) {}

CaptionTiles& tiles_of(const ui::Ui& ui, std::shared_ptr<CaptionTiles>& tiles) {
    if (!tiles) {
        tiles = std::make_shared<CaptionTiles>();
    }
    tiles->pump(ui.gui());
    return *tiles;
}

bool paint_tile(const ui::Ui& ui, const std::optional<ui::Texture>& texture, const ui::Rect& rect) {
    if (!texture) {
        return false;
    }
    ui::image(ui, *texture, rect, 0, 0, 1, 1, ui::Color{255, 255, 255, 255}, 6);
    return true;
}

}  // namespace kavro_editor::editor::captions
