#include "kavro_editor/editor/colour/look_tiles.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "kavro_core/media_files.h"
#include "kavro_editor/editor/session.h"

namespace kavro_editor::editor::colour {

namespace {

constexpr std::size_t TILE_BYTES = std::size_t{TILE_SIDE} * TILE_SIDE * 4;

// The visual the tiles preview on: the single picked overlay's, else the single picked cut's; null without one.
const kavro_core::model::Visual* picked_visual(const Session& session) {
    const auto& pick = session.editing.pick;
    if (pick.overlay) {
        for (const auto& o : session.doc.overlays) {
            if (o.id == *pick.overlay) return &o.visual;
        }
        return nullptr;
    }
    if (pick.cut) {
        const auto& items = session.doc.project.items;
        if (*pick.cut < items.size() && items[*pick.cut].shot().visual) return &*items[*pick.cut].shot().visual;
    }
    return nullptr;
}

}  // namespace

BasePicture scene() {
    BasePicture out{"scene", std::vector<std::uint8_t>(TILE_BYTES)};
    const auto channel = [](double v) { return static_cast<std::uint8_t>(std::clamp(std::trunc(v), 0.0, 255.0)); };
    for (int y = 0; y < TILE_SIDE; ++y) {
        for (int x = 0; x < TILE_SIDE; ++x) {
            const double v = y / 95.0;
            const double u = x / 95.0;
            std::array<double, 3> c{};
            if ((v - 0.48) * (v - 0.48) + (u - 0.68) * (u - 0.68) < 0.045) {
                const double d = v - 0.48;
                c = {214 - 60 * d, 160 - 60 * d, 130 - 50 * d};
            } else if (v < 0.45) {
                c = {90 + 100 * v, 150 + 120 * v, 235 - 40 * v};
            } else if (v <= 0.85) {
                c = {60 + 40 * u, 120 + 60 * u + 40 * u * u, 50};
            } else {
                c = {255 * u, 255 * u, 255 * u};
            }
            const std::size_t i = (static_cast<std::size_t>(y) * TILE_SIDE + static_cast<std::size_t>(x)) * 4;
            out.pixels[i] = channel(c[0]);
            out.pixels[i + 1] = channel(c[1]);
            out.pixels[i + 2] = channel(c[2]);
            out.pixels[i + 3] = 255;
        }
    }
    return out;
}

std::vector<std::uint8_t> centred_square(const kavro_media::picture::Picture& picture) {
    std::vector<std::uint8_t> out(TILE_BYTES);
    const std::size_t w = picture.width;
    const std::size_t h = picture.height;
    if (picture.rgba.size() < w * h * 4) return out;
    const std::size_t s = std::max<std::size_t>(std::min(w, h), 1);
    const std::size_t ox = w > s ? (w - s) / 2 : 0;
    const std::size_t oy = h > s ? (h - s) / 2 : 0;
    constexpr std::size_t N = TILE_SIDE;
    // The source span of output row (or column) r: from o + r·s/N up to o + max((r + 1)·s/N, r·s/N + 1), inside `n`.
    const auto span = [&](std::size_t o, std::size_t r, std::size_t n) {
        const std::size_t from = o + r * s / N;
        const std::size_t to = o + std::max((r + 1) * s / N, r * s / N + 1);
        return std::pair{std::min(from, n), std::min(to, n)};
    };
    for (std::size_t r = 0; r < N; ++r) {
        const auto [y0, y1] = span(oy, r, h);
        for (std::size_t c = 0; c < N; ++c) {
            const auto [x0, x1] = span(ox, c, w);
            std::array<std::uint64_t, 4> sum{};
            std::uint64_t n = 0;
            for (std::size_t y = y0; y < y1; ++y) {
                for (std::size_t x = x0; x < x1; ++x) {
                    const std::size_t i = (y * w + x) * 4;
                    for (std::size_t k = 0; k < 4; ++k) sum[k] += picture.rgba[i + k];
                    ++n;
                }
            }
            if (n == 0) continue;
            for (std::size_t k = 0; k < 4; ++k) out[(r * N + c) * 4 + k] = static_cast<std::uint8_t>(sum[k] / n);
        }
    }
    return out;
}

std::vector<std::uint8_t> through_lut(const std::vector<std::uint8_t>& pixels,
                                      const kavro_render::colour::lut::Lut* lut) {
    std::vector<std::uint8_t> out = pixels;
    if (lut == nullptr) return out;
    const auto byte = [](double v) {
        return static_cast<std::uint8_t>(std::min(std::round(std::clamp(v, 0.0, 1.0) * 255), 255.0));
    };
    for (std::size_t i = 0; i + 3 < out.size(); i += 4) {
        const auto rgb =
            kavro_render::colour::lut::apply_lut({out[i] / 255.0, out[i + 1] / 255.0, out[i + 2] / 255.0}, *lut);
        out[i] = byte(rgb[0]);
        out[i + 1] = byte(rgb[1]);
        out[i + 2] = byte(rgb[2]);
    }
    return out;
}

LookTileCache::~LookTileCache() {
    reads_.stop();
    job_.join();
}

void LookTileCache::finish() { job_.join(); }

BasePicture LookTileCache::tile_base(ui::Gui& gui, const Session& session) {
    for (Read& read : reads_.drain()) {
        if (read.visual == reading_) reading_.clear();
        if (read.pixels) {
            base_ = BasePicture{std::move(read.visual), std::move(*read.pixels)};
        } else {
            unreadable_.insert(std::move(read.visual));
        }
    }
    const auto* visual = picked_visual(session);
    if (visual == nullptr || visual->kind == "video" || unreadable_.contains(visual->id)) return scene();
    if (base_ && base_->key == visual->id) return *base_;
    if (!reading_.empty()) return scene();
    const auto file = kavro_core::media_files::local_file(session.doc.folder, *visual);
    if (!file) return scene();
    // One picture at a time: the last read ended, so its thread is joined at once.
    job_.join();
    reading_ = visual->id;
    job_ = kavro_core::work::start(
        reads_,
        [file = *file, id = visual->id]() {
            auto picture = kavro_media::picture::read_picture(file);
            return Read{id, picture ? std::optional(centred_square(*picture)) : std::nullopt};
        },
        gui.window().waker());
    return scene();
}

std::optional<ui::Texture> LookTileCache::look_tile(ui::Gui& gui, const BasePicture& base, std::string_view look,
                                                    const kavro_render::colour::lut::Lut* lut) {
    auto& window = gui.window();
    // Textures let go of are freed once no frame that drew them is still to be shown.
    std::erase_if(retired_, [&](const auto& r) {
        if (r.first >= gui.frame()) return false;
        window.free_texture(r.second);
        return true;
    });
    const std::string key = fmt::format("{}|{}", base.key, look);
    if (const auto at = textures_.find(key); at != textures_.end()) return at->second;
    if (base.pixels.size() != TILE_BYTES) return std::nullopt;
    const auto made = window.load_texture(fmt::format("look-tile-{}", key),
                                          kavro_os::window::Image{TILE_SIDE, TILE_SIDE, through_lut(base.pixels, lut)});
    if (!made) return std::nullopt;
    if (textures_.size() > MAX_TILE_TEXTURES) {
        for (const auto& [k, t] : textures_) retired_.emplace_back(gui.frame(), t.id);
        textures_.clear();
    }
    const ui::Texture texture{*made, TILE_SIDE, TILE_SIDE};
    textures_.emplace(key, texture);
    return texture;
}

}  // namespace kavro_editor::editor::colour
