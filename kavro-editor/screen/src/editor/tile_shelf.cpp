/*
 * Keeps textures for keyed pictures that are drawn in batches off the UI thread. start hands a
 * batch to a job and marks the shelf busy; take collects finished batches, uploads a limited
 * number per call and answers whether the shelf is free for another. made_ holds the result for
 * each finished key, empty if it failed, and shown_ notes which serial was last tried on a key.
 * file_picture stands apart and shrinks a picture file's first frame.
 */
#include "kavro_editor/editor/tile_shelf.h"

#include <cmath>

#include "kavro_media/stickers.h"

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

// Forgets failed keys in both made_ and asked_, so they count as neither finished nor requested
// and can be asked for again.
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

// Null means not finished, a pointer to an empty optional means failed. The pointer leads into
// made_, so do not keep it across calls that change the map.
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
    // Failed pictures cost no upload: with a limit of 2, one failed and three good pictures leave
    // one good picture waiting.
    while (!ready_.empty() && uploads < pace_.uploads_per_frame) {
        Drawn d = std::move(ready_.front());
        ready_.erase(ready_.begin());
        auto& p = d.picture;
        // A 10 by 10 picture must have exactly 400 bytes.
        const bool drawn = p.width > 0 && p.height > 0 && p.rgba.size() == std::size_t{p.width} * p.height * 4;
        if (d.serial != 0) {
            // A shot: its key's texture is painted again in place; a picture that could not be drawn leaves it.
            shown_.insert_or_assign(d.key, std::pair{d.serial, drawn});
            const auto it = made_.find(d.key);
            if (drawn && it != made_.end() && it->second) {
                const auto w = static_cast<int>(p.width), h = static_cast<int>(p.height);
                if (window.update_texture(it->second->id, w, h, p.rgba)) {
                    it->second->width = w;
                    it->second->height = h;
                } else {
                    // The serial is noted as not shown, so the older texture is not taken for the
                    // current one.
                    shown_.insert_or_assign(d.key, std::pair{d.serial, false});
                }
                ++uploads;
                continue;
            }
            if (!drawn) {
                // try_emplace leaves an existing texture alone; only an unknown key gets the empty
                // entry.
                made_.try_emplace(std::move(d.key), std::nullopt);
                continue;
            }
        }
        // Reached by pictures with serial 0 and by a drawn shot whose key has no texture yet.
        std::optional<ui::Texture> texture;
        if (drawn) {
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

std::optional<ui::Texture> ShelfBase::shown(std::string_view key, std::uint64_t serial, Stale stale) const {
    const auto it = made_.find(key);
    if (it == made_.end() || !it->second) return std::nullopt;
    const auto s = shown_.find(key);
    const bool current = s != shown_.end() && s->second == std::pair{serial, true};
    return current || stale == Stale::Keep ? it->second : std::nullopt;
}

void ShelfBase::start(ui::Gui& gui, std::function<std::vector<Drawn>(const std::stop_token&)> work) {
    busy_ = true;
    job_ = kavro_core::work::start(results_, std::move(work), gui.window().waker());
}

// A picture file's first frame at most `max_w` wide.
std::optional<Picture> file_picture(const std::filesystem::path& path, std::uint32_t max_w) {
    const auto sheet = kavro_media::stickers::read_sticker(path);
    if (!sheet || sheet->frames.empty()) return std::nullopt;
    const auto& f = sheet->frames.front();
    if (f.width == 0 || f.height == 0) return std::nullopt;
    const std::uint32_t w = std::min(f.width, max_w);
    // The height follows the aspect ratio but stays at least 1: 1000 by 1 at width 100 would
    // otherwise round to 0.
    const auto h = std::max<std::uint32_t>(
        1, static_cast<std::uint32_t>(std::lround(static_cast<double>(w) * f.height / f.width)));
    Picture out{w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h * 4)};
    for (std::uint32_t y = 0; y < h; ++y) {
        // Takes the nearest source row without blending: from 100 rows to 50, row 49 reads row 98.
        const std::uint32_t sy = std::min(f.height - 1, y * f.height / h);
        for (std::uint32_t x = 0; x < w; ++x) {
            const std::uint32_t sx = std::min(f.width - 1, x * f.width / w);
            std::copy_n(&f.rgba[(static_cast<std::size_t>(sy) * f.width + sx) * 4], 4,
                        &out.rgba[(static_cast<std::size_t>(y) * w + x) * 4]);
        }
    }
    return out;
}

}  // namespace kavro_editor::editor::tile_shelf
