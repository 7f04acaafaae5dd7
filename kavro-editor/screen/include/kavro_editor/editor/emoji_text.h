#pragma once
// Interface text with emoji: the interface font holds no character above U+FFFF, so such characters (with what
// joins them into one emoji) are drawn as pictures by the text library, between the runs of plain text.

#include <string>
#include <string_view>
#include <vector>

#include "kavro_editor/fonts.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::editor::emoji_text {

/// A piece of a text: plain text for the interface font, or one emoji.
struct Run {
    std::string text;
    bool emoji = false;
    bool operator==(const Run&) const = default;
};

/// Whether the text holds a character the interface font cannot draw (above U+FFFF).
[[nodiscard]] bool needs_pictures(std::string_view text);
/// The text cut into plain runs and emoji: a character above U+FFFF with the joiners (U+200D and the character after
/// each), variation selectors, skin tones, tag characters and keycap marks that follow it, or a pair of regional
/// indicators (a flag).
[[nodiscard]] std::vector<Run> runs(std::string_view text);

/// Paints `text` on one line, its left edge at x and centred on y: plain runs in `font`, each emoji as a picture a
/// little taller than the font's size; a text wider than `max_width` (above 0) is cut at a run. Registers the whole
/// text as readable and gives its width. Text without such characters is drawn as `widgets::text` draws it.
float paint(const ui::Ui& ui, std::string_view text, const fonts::FontId& font, ui::Color colour, float x, float y,
            float max_width);

}  // namespace kavro_editor::editor::emoji_text
