#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "kavro_editor/widgets.h"

namespace kavro_editor::widgets::detail {

/// Whether later widgets drawn over the same place take the pointer from this one.
enum class Overlap { No, Yes };

/// The interaction of one area; `hit` is this with `Overlap::No` and a button node in the accessibility tree.
Response interact(const Ui& ui, const Rect& rect, std::uint32_t id, Sense sense, Overlap overlap);

/// Paints text with its top-left corner at (x, y); letter spacing is added between characters.
void paint_text(const Ui& ui, const FontId& font, float x, float y, Color color, std::string_view text,
                float letter_spacing);
/// Decodes the next UTF-8 character of `s` at byte `at` into `c`; returns its length in bytes (at least 1).
int next_char(std::string_view s, std::size_t at, unsigned* c);
/// Whether the text's emoji are drawn as pictures (a painter for them is set).
bool with_pictures(std::string_view text);
/// Width of `text` on one line.
float measure(const FontId& font, std::string_view text, float letter_spacing);

/// The byte offsets after each character of a text holding emoji, where it may be cut: never inside an emoji.
std::vector<std::size_t> char_ends(std::string_view text);
/// A text holding emoji broken into the lines it wraps to at `wrap` points: at spaces (dropped at a line's start),
/// between characters in a word wider than the line, never inside an emoji; a newline always breaks.
std::vector<std::string_view> wrap_lines(const FontId& font, std::string_view text, float wrap);

}  // namespace kavro_editor::widgets::detail
