#include "kavro_editor/editor/text/tiles.h"

#include "kavro_text/live.h"

namespace kavro_editor::editor::text::tiles {

TileShelf::~TileShelf() {
    job_ = {};
    if (window_ == nullptr) return;
    for (const auto& [key, texture] : made_) {
        if (texture) window_->free_texture(texture->id);
    }
}

std::size_t TileShelf::made() const {
    std::size_t n = 0;
    for (const auto& [key, texture] : made_) n += texture ? 1 : 0;
    return n;
}

void TileShelf::pump(ui::Gui& gui) {
    for (auto& batch : results_->drain()) {
        busy_ = false;
        for (auto& d : batch) ready_.push_back(std::move(d));
    }
    auto& window = gui.window();
    window_ = &window;
    std::size_t uploads = 0;
    while (!ready_.empty() && uploads < UPLOADS_PER_FRAME) {
        Drawn d = std::move(ready_.front());
        ready_.erase(ready_.begin());
        std::optional<ui::Texture> texture;
        if (d.rgba.size() == static_cast<std::size_t>(TILE_W) * TILE_H * 4) {
            const auto w = static_cast<int>(TILE_W), h = static_cast<int>(TILE_H);
            if (const auto id = window.load_texture("text-tile", kavro_os::window::Image{w, h, std::move(d.rgba)})) {
                texture = ui::Texture{*id, w, h};
            }
            ++uploads;
        }
        made_.insert_or_assign(std::move(d.key), texture);
    }
    if (!ready_.empty()) window.repaint_after(std::chrono::milliseconds(0));
    if (busy_ || wanted_.empty()) return;
    const auto world = kavro_text::live::world();
    if (!world) {
        window.repaint_after(std::chrono::milliseconds(100));  // the fonts are still loading
        return;
    }
    const std::size_t n = std::min(BATCH, wanted_.size());
    std::vector<std::pair<std::string, kavro_text::cards::CardScene>> batch(
        std::make_move_iterator(wanted_.begin()), std::make_move_iterator(wanted_.begin() + static_cast<long>(n)));
    wanted_.erase(wanted_.begin(), wanted_.begin() + static_cast<long>(n));
    busy_ = true;
    job_ = kavro_core::work::start(
        results_,
        [world, batch = std::move(batch)](const std::stop_token& stop) {
            std::vector<Drawn> out;
            for (const auto& [key, scene] : batch) {
                if (stop.stop_requested()) break;
                auto rgba = kavro_text::cards::draw_card(world->fonts, world->find_motion(), scene, TILE_W, TILE_H,
                                                         scene.still_at);
                out.push_back({key, rgba ? std::move(*rgba) : std::vector<std::uint8_t>{}});
            }
            return out;
        },
        window.waker());
}

}  // namespace kavro_editor::editor::text::tiles
