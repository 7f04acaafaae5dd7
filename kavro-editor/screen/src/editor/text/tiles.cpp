/*
 * Paints square text-card tiles, still by default and moving while hovered. paint_square asks the
 * shelf to play the hovered key, whose frame is drawn during that same paint into one reused
 * texture; other tiles show a still picture drawn through the callback from card_drawing. A tile
 * that is no longer hovered must reach rest with its key, which frees the playing texture. Both
 * routes need the text world and give no new picture until it exists.
 */
#include "kavro_editor/editor/text/tiles.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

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
        // A failed draw keeps the tile size but carries no bytes, which the size check in
        // ShelfBase::take counts as not drawn.
        return tile_shelf::Picture{TILE_W, TILE_H, rgba ? std::move(*rgba) : std::vector<std::uint8_t>{}};
    });
}

}  // namespace

TileShelf::TileShelf() : Shelf(card_drawing, "text-tile-", {BATCH, UPLOADS_PER_FRAME}) {}

TileShelf::~TileShelf() {
    // The playing texture is held apart from the shelf's still pictures, so it is freed here.
    if (playing_ && window_ != nullptr) window_->free_texture(playing_->texture.id);
}

std::optional<ui::Texture> TileShelf::play(ui::Gui& gui, std::string_view key,
                                           const kavro_text::cards::CardScene& scene) {
    const auto world = kavro_text::live::world();
    if (!world) return std::nullopt;
    // Staying on one key keeps its start time; otherwise the loop would begin again at each paint.
    const bool same = playing_ && playing_->key == key;
    const auto now = std::chrono::steady_clock::now();
    const auto start = same ? playing_->start : now;
    // The play range loops from the moment the pointer came onto the tile; a range too short to play shows the
    // still moment.
    const double span = scene.play_to - scene.play_from;
    // The limit also keeps a zero span away from fmod, which would give NaN.
    const bool plays = span >= 0.05;
    double at = scene.still_at;
    if (plays) {
        const double elapsed = std::max(0.0, std::chrono::duration<double>(now - start).count());
        // With a range of 1.0 to 3.0 and 5.0 seconds elapsed, fmod(5.0, 2.0) is 1.0, so the moment
        // drawn is 2.0.
        at = scene.play_from + std::fmod(elapsed, span);
    }
    const auto rgba = kavro_text::cards::draw_card(world->fonts, world->find_motion(), scene, TILE_W, TILE_H, at);
    if (!rgba || rgba->size() != std::size_t{TILE_W} * TILE_H * 4) return std::nullopt;
    auto& window = gui.window();
    window_ = &window;
    const auto w = static_cast<int>(TILE_W), h = static_cast<int>(TILE_H);
    if (same && window.update_texture(playing_->texture.id, w, h, *rgba)) {
        playing_->at = at;
    } else {
        // The entry is reset before loading, so a failed load cannot leave playing_ naming a freed
        // texture.
        if (playing_) window.free_texture(playing_->texture.id);
        playing_.reset();
        const auto id =
            window.load_texture(fmt::format("text-tile-play-{}", key), kavro_os::window::Image{w, h, *rgba});
        if (!id) return std::nullopt;
        playing_ = Playing{std::string(key), start, ui::Texture{*id, w, h}, at};
    }
    if (plays) window.repaint_after(std::chrono::milliseconds(16));
    return playing_->texture;
}

void TileShelf::rest(std::string_view key) {
    // Unhovered tiles call this at each paint, so the key check keeps them from ending another
    // tile's play.
    if (!playing_ || playing_->key != key) return;
    if (window_ != nullptr) window_->free_texture(playing_->texture.id);
    playing_.reset();
}

std::optional<std::pair<std::string, double>> TileShelf::playing() const {
    if (!playing_) return std::nullopt;
    return std::pair{playing_->key, playing_->at};
}

void paint_square(const ui::Ui& ui, const tokens::Ed& ed, TileShelf& shelf, const ui::Rect& square,
                  std::string_view key, const std::function<kavro_text::cards::CardScene()>& scene, bool hovered) {
    ui::fill_rect(ui, square, hovered ? ed.control_hover : ed.field, 6);
    std::optional<ui::Texture> texture;
    if (hovered) {
        texture = shelf.play(ui.gui(), key, scene());
    } else {
        shelf.rest(key);
    }
    // The still picture drawn off the UI thread, also while a hovered card cannot be drawn.
    if (!texture) texture = shelf.tile(key, scene);
    if (texture) {
        // The picture fills the width and is centred in height: were TILE_H half of TILE_W, an 80
        // wide square would get a picture 40 high.
        const float h = square.width() * static_cast<float>(TILE_H) / static_cast<float>(TILE_W);
        const ui::Rect picture{square.min_x, square.center_y() - h / 2, square.max_x, square.center_y() + h / 2};
        ui::image(ui, *texture, picture, 0, 0, 1, 1, ui::Color{255, 255, 255, 255}, 6);
        return;
    }
    // Waiting for its picture (or one that could not be drawn): an outline and a dot in the middle.
    ui::stroke_rect(ui, square, ed.line, 6, 1);
    const float cx = square.center_x(), cy = square.center_y();
    ui::fill_rect(ui, {cx - 2, cy - 2, cx + 2, cy + 2}, ui::Color{120, 120, 120, 255}, 2);
}

}  // namespace kavro_editor::editor::text::tiles
