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

CaptionTiles::~CaptionTiles() {
    job_ = {};
    if (window_ == nullptr) {
        return;
    }
    for (const auto& [key, texture] : made_) {
        if (texture) {
            window_->free_texture(texture->id);
        }
    }
}

std::optional<ui::Texture> CaptionTiles::tile(std::string_view key, const TileOf& of) {
    if (const auto it = made_.find(key); it != made_.end()) {
        return it->second;
    }
    if (asked_.insert(std::string(key)).second) {
        wanted_.emplace_back(std::string(key), of);
    }
    return std::nullopt;
}

void CaptionTiles::pump(ui::Gui& gui) {
    for (auto& batch : results_->drain()) {
        busy_ = false;
        for (auto& d : batch) {
            ready_.push_back(std::move(d));
        }
    }
    auto& window = gui.window();
    window_ = &window;
    std::size_t uploads = 0;
    while (!ready_.empty() && uploads < UPLOADS_PER_FRAME) {
        Drawn d = std::move(ready_.front());
        ready_.erase(ready_.begin());
        std::optional<ui::Texture> texture;
        constexpr auto SIDE = static_cast<int>(CAPTION_TILE);
        if (d.rgba.size() == static_cast<std::size_t>(SIDE) * SIDE * 4) {
            if (const auto id =
                    window.load_texture("cap-tile-" + d.key, kavro_os::window::Image{SIDE, SIDE, std::move(d.rgba)})) {
                texture = ui::Texture{*id, SIDE, SIDE};
            }
            ++uploads;
        }
        made_.insert_or_assign(std::move(d.key), texture);
    }
    if (!ready_.empty()) {
        window.repaint_after(std::chrono::milliseconds(0));
    }
    if (busy_ || wanted_.empty()) {
        return;
    }
    const auto world = kavro_text::live::world();
    if (!world) {
        window.repaint_after(std::chrono::milliseconds(100));  // the fonts are still loading
        return;
    }
    const std::size_t n = std::min(BATCH, wanted_.size());
    std::vector<std::pair<std::string, TileOf>> batch(std::make_move_iterator(wanted_.begin()),
                                                      std::make_move_iterator(wanted_.begin() + static_cast<long>(n)));
    wanted_.erase(wanted_.begin(), wanted_.begin() + static_cast<long>(n));
    busy_ = true;
    job_ = kavro_core::work::start(
        results_,
        [world, batch = std::move(batch)](const std::stop_token& stop) {
            std::vector<Drawn> out;
            for (const auto& [key, of] : batch) {
                if (stop.stop_requested()) {
                    break;
                }
                out.push_back({key, draw_tile(*world, of)});
            }
            return out;
        },
        window.waker());
}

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
