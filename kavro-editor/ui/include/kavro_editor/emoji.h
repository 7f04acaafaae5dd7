// Emoji in interface text: the interface fonts hold no character above U+FFFF, so such characters (with what joins
// them into one emoji) are drawn as pictures between the runs of plain text, by every single-line text the kit
// draws. The kit draws no emoji itself: the application gives it a painter at start.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kavro_editor/fonts.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::widgets::emoji {

/// A piece of a text: plain text for the interface font, or one emoji.
struct Run {
    std::string text;
    bool emoji = false;
    bool operator==(const Run&) const = default;
};

/// Whether the text holds a character the interface fonts cannot draw (above U+FFFF).
[[nodiscard]] bool needs_pictures(std::string_view text);
/// The text cut into plain runs and emoji: a character above U+FFFF with the joiners (U+200D and the character after
/// each), variation selectors, skin tones, tag characters and keycap marks that follow it, or a pair of regional
/// indicators (a flag).
[[nodiscard]] std::vector<Run> runs(std::string_view text);

/// One emoji as a square picture of `px` pixels a side (RGBA); none when it cannot be drawn.
using Painter = std::function<std::optional<kavro_os::window::Image>(std::string_view emoji, std::uint32_t px)>;
/// Sets the painter every later frame draws emoji with (none: emoji are drawn as the font's missing glyph).
void set_painter(Painter painter);
[[nodiscard]] bool has_painter();

/// The side of an emoji's picture beside text of `font`, in points: a little taller than the letters.
[[nodiscard]] float side(const fonts::FontId& font);
/// The picture of one emoji at `side` points for this window; none when the painter cannot draw it. Pictures are
/// made once per text and size and kept for the window.
[[nodiscard]] std::optional<ui::Texture> picture(const ui::Ui& ui, const std::string& emoji, float side);

}  // namespace kavro_editor::widgets::emoji
