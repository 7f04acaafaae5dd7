#include "kavro_editor/editor/emoji_text.h"

#include <fmt/format.h>

#include <cmath>
#include <map>
#include <optional>
#include <utility>

#include "kavro_core/utf8.h"
#include "kavro_editor/widgets.h"
#include "kavro_text/emoji.h"

namespace kavro_editor::editor::emoji_text {

namespace {

bool regional(char32_t c) { return c >= 0x1F1E6 && c <= 0x1F1FF; }
// What continues an emoji: a variation selector, a skin tone, a tag or its end, a keycap mark.
bool continues(char32_t c) {
    return (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0x1F3FB && c <= 0x1F3FF) || (c >= 0xE0020 && c <= 0xE007F) ||
           c == 0x20E3;
}

// The pictures of emoji drawn for the window, by text and pixel size. A new window (or a new interface) starts
// again: texture names belong to the window that made them.
struct Pictures {
    const kavro_os::window::Context* window = nullptr;
    std::uint64_t frame = 0;
    std::map<std::pair<std::string, std::uint32_t>, std::optional<ui::Texture>> made;
};

std::optional<ui::Texture> picture(const ui::Ui& ui, const std::string& emoji, std::uint32_t px) {
    static Pictures pictures;
    auto& gui = ui.gui();
    if (pictures.window != &gui.window() || gui.frame() < pictures.frame) {
        pictures = Pictures{&gui.window(), gui.frame(), {}};
    }
    pictures.frame = gui.frame();
    const auto key = std::pair{emoji, px};
    if (const auto at = pictures.made.find(key); at != pictures.made.end()) return at->second;
    std::optional<ui::Texture> texture;
    if (auto drawn = kavro_text::emoji::draw_emoji(emoji, px)) {
        const int side = static_cast<int>(drawn->width);
        if (const auto id =
                gui.window().load_texture(fmt::format("emoji-{}-{}", emoji, px),
                                          {side, static_cast<int>(drawn->height), std::move(drawn->rgba)})) {
            texture = ui::Texture{*id, side, side};
        }
    }
    pictures.made.emplace(key, texture);
    return texture;
}

}  // namespace

bool needs_pictures(std::string_view text) {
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

float paint(const ui::Ui& ui, std::string_view text, const fonts::FontId& font, ui::Color colour, float x, float y,
            float max_width) {
    if (!needs_pictures(text)) {
        return widgets::text(ui, widgets::LEFT_CENTER, text, font, colour, x, y, max_width).width;
    }
    const float side = std::round(font.size * 1.25f);
    const auto px = static_cast<std::uint32_t>(std::lround(side * ui.gui().window().pixels_per_point()));
    float left = x;
    for (const Run& run : runs(text)) {
        const float room = max_width > 0 ? x + max_width - left : 0;
        if (max_width > 0 && room <= 0) break;
        if (!run.emoji) {
            left += widgets::text(ui, widgets::LEFT_CENTER, run.text, font, colour, left, y, max_width > 0 ? room : 0)
                        .width;
            continue;
        }
        if (max_width > 0 && side > room) break;
        if (const auto texture = picture(ui, run.text, px)) {
            ui::image(ui, *texture, {left, y - side / 2, left + side, y + side / 2}, 0, 0, 1, 1, ui::WHITE);
        }
        left += side;
    }
    widgets::readable(ui, {x, y - side / 2, std::max(left, x + 1), y + side / 2}, text);
    return left - x;
}

}  // namespace kavro_editor::editor::emoji_text
