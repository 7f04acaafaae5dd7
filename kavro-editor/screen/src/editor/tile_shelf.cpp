#include "kavro_editor/editor/tile_shelf.h"

#include <algorithm>

namespace kavro_editor::editor::tile_shelf {

ShelfBase::~ShelfBase() {
    job_ = {};
    if (window_ == nullptr) return;
    for (const auto& [key, texture] : made_) {
        if (texture) window_->free_texture(texture->id);
    }
}

std::size_t ShelfBase::made() const {
    return static_cast<std::size_t>(
        std::count_if(made_.begin(), made_.end(), [](const auto& m) { return m.second.has_value(); }));
}

void ShelfBase::retry_failed() {
    for (auto it = made_.begin(); it != made_.end();) {
        if (it->second) {
            ++it;
            continue;
        }
        if (const auto a = asked_.find(it->first); a != asked_.end()) asked_.erase(a);
        it = made_.erase(it);
    }
}

const std::optional<ui::Texture>* ShelfBase::done(std::string_view key) const {
    const auto it = made_.find(key);
    return it == made_.end() ? nullptr : &it->second;
}

bool ShelfBase::take(ui::Gui& gui) {
    for (auto& batch : results_->drain()) {
        busy_ = false;
        std::move(batch.begin(), batch.end(), std::back_inserter(ready_));
    }
    auto& window = gui.window();
    window_ = &window;
    std::size_t uploads = 0;
    while (!ready_.empty() && uploads < pace_.uploads_per_frame) {
        Drawn d = std::move(ready_.front());
        ready_.erase(ready_.begin());
        std::optional<ui::Texture> texture;
        auto& p = d.picture;
        if (p.width > 0 && p.height > 0 && p.rgba.size() == std::size_t{p.width} * p.height * 4) {
            const auto w = static_cast<int>(p.width), h = static_cast<int>(p.height);
            if (const auto id =
                    window.load_texture(prefix_ + d.key, kavro_os::window::Image{w, h, std::move(p.rgba)})) {
                texture = ui::Texture{*id, w, h};
            }
            ++uploads;
        }
        made_.insert_or_assign(std::move(d.key), texture);
    }
    if (!ready_.empty()) window.repaint_after(std::chrono::milliseconds(0));
    return !busy_;
}

void ShelfBase::start(ui::Gui& gui, std::function<std::vector<Drawn>(const std::stop_token&)> work) {
    busy_ = true;
    job_ = kavro_core::work::start(results_, std::move(work), gui.window().waker());
}

}  // namespace kavro_editor::editor::tile_shelf
