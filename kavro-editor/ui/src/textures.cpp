/*
 * Turns base64 data URLs into window textures, sharp or blurred, and paints them cropped to fill a
 * rectangle. A request first looks its key up in the cache; only on a miss is the URL decoded,
 * uploaded through the window and stored by keep, which also evicts old entries. Failures are
 * stored as empty entries, so a bad URL isn't decoded again while its entry lasts. The frame
 * number and use counter that find and keep stamp on entries decide what may be evicted.
 */
#include "kavro_editor/textures.h"

#include "kavro_core/base64.h"
#include "kavro_core/hash.h"

#include <stb/stb_image.h>
#include <stb/stb_image_resize.h>

#include <fmt/format.h>
#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

namespace kavro_editor::textures {
namespace {

using kavro_os::window::Image;

std::optional<Image> decode_picture(std::string_view url) {
    // The 8 added below is the length of this marker, so decoding starts just after the comma. The
    // media type before it is ignored, since stb detects the format from the bytes.
    const auto at = url.find(";base64,");
    if (at == std::string_view::npos) {
        return std::nullopt;
    }
    const auto bytes = base64_decode(url.substr(at + 8));
    if (!bytes || bytes->empty()) {
        return std::nullopt;
    }
    int w = 0;
    int h = 0;
    int channels = 0;
    // The last argument forces four channels whatever the source has, which is why the copy below
    // can count on w * h * 4 bytes. The unique_ptr frees stb's buffer on every return.
    std::unique_ptr<stbi_uc, decltype(&stbi_image_free)> pixels(
        stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes->data()), static_cast<int>(bytes->size()), &w, &h,
                              &channels, 4),
        stbi_image_free);
    if (!pixels || w <= 0 || h <= 0) {
        return std::nullopt;
    }
    Image image;
    image.width = w;
    image.height = h;
    image.rgba.assign(pixels.get(), pixels.get() + static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    return image;
}

// Separable Gaussian blur of straight RGBA, edges clamped.
void gaussian_blur(Image& img, float sigma) {
    // Three sigmas hold nearly all of the curve's weight. A sigma of 5 gives a radius of 15 and a
    // kernel of 31 weights.
    const int radius = static_cast<int>(std::ceil(sigma * 3));
    std::vector<float> kernel(static_cast<std::size_t>(2 * radius + 1));
    float sum = 0;
    for (int i = -radius; i <= radius; ++i) {
        const float v = std::exp(-static_cast<float>(i * i) / (2 * sigma * sigma));
        kernel[static_cast<std::size_t>(i + radius)] = v;
        sum += v;
    }
    // Weights must add up to 1, or the blur would brighten or darken the picture.
    for (auto& k : kernel) {
        k /= sum;
    }
    const int w = img.width;
    const int h = img.height;
    std::vector<float> tmp(img.rgba.size());
    auto px = [&](const auto& buf, int x, int y, int c) {
        x = std::clamp(x, 0, w - 1);
        y = std::clamp(y, 0, h - 1);
        return static_cast<float>(
            buf[(static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 4 +
                static_cast<std::size_t>(c)]);
    };
    // The horizontal pass writes to tmp because its neighbours still need the unblurred pixels.
    // Floats put off rounding until the vertical pass, which reads only tmp and so can overwrite
    // the image.
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            for (int c = 0; c < 4; ++c) {
                float acc = 0;
                for (int i = -radius; i <= radius; ++i) {
                    acc += kernel[static_cast<std::size_t>(i + radius)] * px(img.rgba, x + i, y, c);
                }
                tmp[(static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 4 +
                    static_cast<std::size_t>(c)] = acc;
            }
        }
    }
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            for (int c = 0; c < 4; ++c) {
                float acc = 0;
                for (int i = -radius; i <= radius; ++i) {
                    acc += kernel[static_cast<std::size_t>(i + radius)] * px(tmp, x, y + i, c);
                }
                img.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 4 +
                         static_cast<std::size_t>(c)] =
                    static_cast<std::uint8_t>(std::clamp(std::round(acc), 0.0f, 255.0f));
            }
        }
    }
}

}  // namespace

std::uint64_t key(std::string_view text) { return kavro_core::hash::text_key(text); }

std::optional<std::string> base64_decode(std::string_view text) {
    // Data addresses often leave the padding out: it is put back for the one strict decoder.
    if (text.empty()) {
        return std::string();
    }
    // One leftover character carries just 6 bits, too few for a byte, so no padding can complete
    // it.
    if (text.size() % 4 == 1) {
        return std::nullopt;
    }
    std::string padded(text);
    // The outer modulo stops a full group from gaining four signs: length 6 gets two, length 8
    // none.
    padded.append((4 - padded.size() % 4) % 4, '=');
    return kavro_core::base64::decode(padded);
}

// Fits the size into 64 by 64 with its proportions kept, enlarging smaller pictures too: 1920x1080
// becomes 64x36. The floor of 1 keeps very thin pictures from rounding to nothing, as 2000x10
// would. Both sides must be above zero, which decode_picture ensures.
std::pair<int, int> soft_size(int width, int height) {
    const double f = std::min(64.0 / width, 64.0 / height);
    return {std::max(1, static_cast<int>(std::lround(width * f))),
            std::max(1, static_cast<int>(std::lround(height * f)))};
}

Textures::Entry* Textures::find(const ui::Gui& gui, std::uint64_t key) {
    const auto it = map_.find(key);
    if (it == map_.end()) {
        return nullptr;
    }
    it->second.frame = gui.frame();
    it->second.use = ++uses_;
    return &it->second;
}

// Expects a key that find has just missed. Evicts the least recently used entry until there is
// room, freeing its texture before the entry that holds the id is erased.
std::optional<ui::Texture> Textures::keep(ui::Gui& gui, std::uint64_t key, std::optional<ui::Texture> made) {
    // Entries used in this frame or the one before stay: their textures may be drawn by this frame.
    const std::uint64_t recent = gui.frame() > 0 ? gui.frame() - 1 : 0;
    while (map_.size() >= MAX_ENTRIES) {
        auto oldest = map_.end();
        for (auto it = map_.begin(); it != map_.end(); ++it) {
            // In frame 10, recent is 9, so only entries last used in frame 8 or earlier qualify.
            if (it->second.frame < recent && (oldest == map_.end() || it->second.use < oldest->second.use)) {
                oldest = it;
            }
        }
        // With every entry recent, the map is allowed to grow past MAX_ENTRIES.
        if (oldest == map_.end()) {
            break;
        }
        if (oldest->second.texture) {
            gui.window().free_texture(oldest->second.texture->id);
        }
        map_.erase(oldest);
    }
    map_.emplace(key, Entry{made, gui.frame(), ++uses_});
    return made;
}

std::optional<Image> Textures::decode(std::string_view url) {
    if (url.find(";base64,") == std::string_view::npos) {
        return std::nullopt;
    }
    // Counts real decode attempts: cache hits and URLs without the marker don't reach it.
    ++decodes_;
    return decode_picture(url);
}

std::optional<ui::Texture> Textures::data_url(ui::Gui& gui, std::string_view url) {
    const std::uint64_t k = key(url);
    if (const Entry* found = find(gui, k)) {
        return found->texture;
    }
    std::optional<ui::Texture> made;
    if (auto image = decode(url)) {
        if (auto id = gui.window().load_texture(fmt::format("thumb-{:x}", k), *image)) {
            made = ui::Texture{*id, image->width, image->height};
        }
    }
    return keep(gui, k, std::move(made));
}

std::optional<ui::Texture> Textures::blurred(ui::Gui& gui, std::string_view url) {
    const std::uint64_t k = blurred_key(url);
    if (const Entry* found = find(gui, k)) {
        return found->texture;
    }
    std::optional<ui::Texture> made;
    if (auto image = decode(url)) {
        const auto [w, h] = soft_size(image->width, image->height);
        Image small;
        small.width = w;
        small.height = h;
        small.rgba.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
        stbir_resize_uint8(image->rgba.data(), image->width, image->height, 0, small.rgba.data(), w, h, 0, 4);
        // Blurring after the shrink keeps the work small, and a sigma of 5 is wide against at most
        // 64 pixels.
        gaussian_blur(small, 5.0f);
        if (auto id = gui.window().load_texture(fmt::format("soft-{:x}", k), small)) {
            made = ui::Texture{*id, w, h};
        }
    }
    return keep(gui, k, std::move(made));
}

// Returns the centred part of the texture that has the rectangle's proportions. A 200x100 texture
// in a square gives t = 2 and r = 1, so u runs from 0.25 to 0.75 and the sides are cropped; a
// 100x200 one loses top and bottom instead.
UvRange cover_range(float tex_w, float tex_h, float rect_w, float rect_h) {
    const float t = tex_w / std::max(tex_h, 1.0f);
    const float r = rect_w / std::max(rect_h, 1.0f);
    if (t > r) {
        return {(1 - r / t) / 2, 0, (1 + r / t) / 2, 1};
    }
    return {0, (1 - t / r) / 2, 1, (1 + t / r) / 2};
}

void paint_cover(const ui::Ui& ui, const ui::Texture& texture, const ui::Rect& rect, float radius, float opacity) {
    const UvRange uv =
        cover_range(static_cast<float>(texture.width), static_cast<float>(texture.height), rect.width(), rect.height());
    // Opacity goes into all four tint channels, so colour fades along with alpha; 0.5 gives 128.
    const auto v = static_cast<std::uint8_t>(std::min(255.0f, std::round(opacity * 255.0f)));
    ui::image(ui, texture, rect, uv.u0, uv.v0, uv.u1, uv.v1, ui::Color{v, v, v, v}, radius);
}

}  // namespace kavro_editor::textures
