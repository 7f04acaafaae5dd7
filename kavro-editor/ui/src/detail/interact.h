#pragma once

#include <cstdint>
#include <string_view>

#include "kavro_editor/widgets.h"

namespace kavro_editor::widgets::detail {

/// Whether later widgets drawn over the same place take the pointer from this one.
enum class Overlap { No, Yes };

/// The interaction of one area; `hit` is this with `Overlap::No` and a button node in the accessibility tree.
Response interact(const Ui& ui, const Rect& rect, std::uint32_t id, Sense sense, Overlap overlap);

/// Paints text with its top-left corner at (x, y); letter spacing is added between characters.
void paint_text(const Ui& ui, const FontId& font, float x, float y, Color color, std::string_view text,
                float letter_spacing);
/// Width of `text` on one line.
float measure(const FontId& font, std::string_view text, float letter_spacing);

}  // namespace kavro_editor::widgets::detail
