/*
 * Draws caption looks as square tile pictures and shows them through a shelf of textures. tiles_of
 * makes the shelf on first use and pumps it; the shelf gets its drawing function from
 * caption_drawing, which needs the live text world and runs draw_tile for a tile. paint_tile then
 * puts a finished texture on screen, or tells its caller there is none yet. Items still to be
 * downloaded take another path: waiting_tile paints them and reports a click, and fetch_waiting
 * starts the download.
 */
#include "kavro_editor/editor/captions/tiles.h"

#include "kavro_editor/editor/effect_clips.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/library/chips.h"
#include "kavro_editor/widgets.h"
#include "kavro_text/canvas.h"
#include "kavro_text/captions/draw.h"
#include "kavro_text/captions/layout.h"

namespace kavro_editor::editor::captions {

// Lays out the sample for the look and choice, then draws it as it stands at time of.t. The result
// is empty when the measure or the canvas could not be made.
std::vector<std::uint8_t> draw_tile(const kavro_text::live::TextWorld& world, const TileOf& of) {
    namespace cap = kavro_text::captions;
    auto measure = cap::layout::CanvasMeasure::over(world.fonts);
    auto canvas = kavro_text::canvas::Canvas::create(CAPTION_TILE, CAPTION_TILE, world.fonts);
    if (!measure || !canvas) {
        return {};
    }
    const auto laid = cap::sample::sample_layout(of.look, *world.captions, *measure, of.choice);
    canvas->set_fill_color("#2b2b2e");
    // The ground goes down first, since the captions are drawn over it.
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
    // The function keeps its own copy of world, because it is called after this one has returned.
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
    // False leaves the rect untouched, so the caller can paint something else there.
    if (!texture) {
        return false;
    }
    ui::image(ui, *texture, rect, 0, 0, 1, 1, ui::Color{255, 255, 255, 255}, 6);
    return true;
}

bool waiting_tile(const ui::Ui& ui, const tokens::Ed& ed, effects::PictureShelf& pictures, const ui::Rect& tile,
                  std::string_view key, const kavro_text::live::Waiting& item, const LibraryHub* hub,
                  std::string_view kind) {
    const auto r = widgets::hit(ui, tile, ui.id_of("ed-cap-waiting", key), item.name, widgets::Sense::Click);
    ui::fill_rect(ui, tile, r.hovered ? ed.control_hover : ed.control, 8);
    // The square is inset by 4 and stops 22 above the bottom edge, which leaves the strip where
    // the name is centred.
    library::tiles::waiting_square(ui, ed, pictures, {tile.min_x + 4, tile.min_y + 4, tile.max_x - 4, tile.max_y - 22},
                                   key, item.picture, r.hovered, hub, kind, item.id);
    view::text(ui, widgets::CENTER, view::short_text(item.name, 14), 400, ed.text_muted, tile.center_x(),
               tile.max_y - 11, 10.5F);
    return r.clicked;
}

void fetch_waiting(LibraryHub* hub, Session& state, std::string_view kind, const kavro_text::live::Waiting& item,
                   std::function<void(Session&)> then) {
    // With no hub nothing can be fetched: the session gets a message and then is dropped without
    // being run.
    if (hub == nullptr) {
        state.say(effects::not_downloaded({}, item.name));
        return;
    }
    library::tiles::download_then(*hub, state, kind, item.id, item.name, std::move(then));
}

}  // namespace kavro_editor::editor::captions
