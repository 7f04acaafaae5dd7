/*
 * Keeps one texture for each key: the first ask makes and uploads the picture, later ones get the
 * stored result. A failure is stored too, as an empty entry, until retry_failed drops it; the
 * destructor frees the uploaded textures.
 */
#include "kavro_editor/editor/stickers/ui.h"

#include <fmt/format.h>

namespace kavro_editor::editor::stickers {

// The window has to outlive this object; it is null when get never had to make a picture.
Pictures::~Pictures() {
    if (window_ == nullptr) return;
    for (const auto& [key, texture] : made_) {
        if (texture) window_->free_texture(texture->id);
    }
}

std::optional<ui::Texture> Pictures::get(ui::Gui& gui, std::string_view key,
                                         const std::function<std::optional<TilePicture>()>& make) {
    if (const auto it = made_.find(key); it != made_.end()) return it->second;
    window_ = &gui.window();
    std::optional<ui::Texture> texture;
    if (auto picture = make(); picture && picture->width > 0 && picture->height > 0) {
        const auto w = picture->width, h = picture->height;
        if (const auto id = window_->load_texture(
                fmt::format("stk-{}", key),
                kavro_os::window::Image{static_cast<int>(w), static_cast<int>(h), std::move(picture->rgba)})) {
            texture = ui::Texture{*id, static_cast<int>(w), static_cast<int>(h)};
        }
    }
    // Stored even when empty, so a picture that fails is not made again on every frame.
    made_.emplace(std::string(key), texture);
    return texture;
}

void Pictures::retry_failed() {
    std::erase_if(made_, [](const auto& e) { return !e.second; });
}

std::size_t Pictures::made() const {
    std::size_t n = 0;
    for (const auto& [key, texture] : made_) n += texture ? 1 : 0;
    return n;
}

}  // namespace kavro_editor::editor::stickers
