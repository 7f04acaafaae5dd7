#include "kavro_editor/emoji.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <utility>

#include "kavro_core/utf8.h"

namespace kavro_editor::widgets::emoji {

namespace {

bool regional(char32_t c) { return c >= 0x1F1E6 && c <= 0x1F1FF; }
// What continues an emoji: a variation selector, a skin tone, a tag or its end, a keycap mark.
bool continues(char32_t c) {
    return (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0x1F3FB && c <= 0x1F3FF) || (c >= 0xE0020 && c <= 0xE007F) ||
           c == 0x20E3;
}

// The pictures drawn for the window, by text and pixel size. A new window (or a new interface) starts again:
// texture names belong to the window that made them.
struct Pictures {
    const kavro_os::window::Context* window = nullptr;
    std::uint64_t frame = 0;
    std::map<std::pair<std::string, std::uint32_t>, std::optional<ui::Texture>> made;
};

struct Shared {
    std::mutex mutex;
    Painter painter;
};

Shared& shared() {
    static Shared s;
    return s;
}

Painter current_painter() {
    const std::lock_guard lock(shared().mutex);
    return shared().painter;
}

}  // namespace

bool needs_pictures(std::string_view text) {
    // Only a four-byte sequence holds a character above U+FFFF: most texts are passed over by their bytes alone.
    if (std::none_of(text.begin(), text.end(), [](char b) { return static_cast<unsigned char>(b) >= 0xF0; }))
        return false;
    for (std::size_t at = 0; at < text.size();) {
        const auto d = kavro_core::utf8::decode(text, at);
        if (d.c > 0xFFFF) return true;
        at = d.next;
    }
    return false;
}

std::vector<Run> runs(std::string_view text) {
    std::vector<Run> out;
    const auto add = [&](std::string_view piece, bool emoji) {
        if (!emoji && !out.empty() && !out.back().emoji) {
            out.back().text += piece;
        } else {
            out.push_back({std::string(piece), emoji});
        }
    };
    for (std::size_t at = 0; at < text.size();) {
        const auto d = kavro_core::utf8::decode(text, at);
        if (d.c <= 0xFFFF) {
            add(text.substr(at, d.next - at), false);
            at = d.next;
            continue;
        }
        std::size_t end = d.next;
        // A flag is two regional indicators.
        if (regional(d.c) && end < text.size() && regional(kavro_core::utf8::decode(text, end).c)) {
            end = kavro_core::utf8::decode(text, end).next;
        }
        while (end < text.size()) {
            const auto next = kavro_core::utf8::decode(text, end);
            if (continues(next.c)) {
                end = next.next;
            } else if (next.c == 0x200D && next.next < text.size()) {
                end = kavro_core::utf8::decode(text, next.next).next;
            } else {
                break;
            }
        }
        add(text.substr(at, end - at), true);
        at = end;
    }
    return out;
}

void set_painter(Painter painter) {
    const std::lock_guard lock(shared().mutex);
    shared().painter = std::move(painter);
}

bool has_painter() {
    const std::lock_guard lock(shared().mutex);
    return static_cast<bool>(shared().painter);
}

float side(const fonts::FontId& font) { return std::round(font.size * 1.25f); }

std::optional<ui::Texture> picture(const ui::Ui& ui, const std::string& emoji, float side) {
    // Drawn on the interface's thread only, as every texture is.
    static Pictures pictures;
    auto& gui = ui.gui();
    if (pictures.window != &gui.window() || gui.frame() < pictures.frame) {
        pictures = Pictures{&gui.window(), gui.frame(), {}};
    }
    pictures.frame = gui.frame();
    const auto px = static_cast<std::uint32_t>(std::lround(side * gui.window().pixels_per_point()));
    const auto key = std::pair{emoji, px};
    if (const auto at = pictures.made.find(key); at != pictures.made.end()) return at->second;
    std::optional<ui::Texture> texture;
    const Painter painter = current_painter();
    if (painter && px > 0) {
        if (auto drawn = painter(emoji, px); drawn && drawn->width > 0 && drawn->height > 0) {
            const int w = drawn->width;
            const int h = drawn->height;
            if (const auto id = gui.window().load_texture(fmt::format("emoji-{}-{}", emoji, px), std::move(*drawn))) {
                texture = ui::Texture{*id, w, h};
            }
        }
    }
    pictures.made.emplace(key, texture);
    return texture;
}

}  // namespace kavro_editor::widgets::emoji
