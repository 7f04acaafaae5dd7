#pragma once
// Inspector cards and smooth sections. A card's background must lie under its rows, yet its height is known only
// after the last row: `begin` sets a paint layer aside for the background and `end` fills it once the bottom is
// known. A smooth section lets the page below a growing or shrinking section slide instead of jump.

#include <cstddef>
#include <functional>
#include <string_view>

#include "kavro_editor/inspector/kit.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::inspector::cards {

/// Card geometry shared by every panel.
inline constexpr float RADIUS = 12;
inline constexpr float TOP_PAD = 12;     ///< card top to the first content line
inline constexpr float BOTTOM_PAD = 10;  ///< last content line to the card bottom
inline constexpr float GAP = 10;         ///< between two cards made by `split`
inline constexpr float INSET = 14;       ///< rows from the card edge

/// Opens a card at (left, top) `width` wide; the y of its first content line (`top` + 12).
float begin(const ui::Ui& ui, float left, float top, float width);
/// Closes the innermost open card 10 below `y` and paints it; the card bottom. With no open card: `y`, nothing drawn.
float end(const ui::Ui& ui, const Colours& c, float y);
/// Closes the open card at `y` and opens the next one 10 below it with the same left and width; the new card's
/// first content line. With no open card: a 1 pt `line` from (x, y + 8) to (x + width, y + 8), and y + 18.
float split(const ui::Ui& ui, const Colours& c, float x, float width, float y);
/// How many cards are open on this thread (0 between frames and between panels).
[[nodiscard]] std::size_t open_count();

/// A section drawn by the caller into (x, y) with a width; returns the height it used (0: nothing shown).
using Body = std::function<float(const ui::Ui& ui, float x, float y, float width)>;

/// A card around content whose height is known only once drawn: the body at (x + 14, y + 12), `width` − 28 wide;
/// a card from (x, y) to (x + width, y + h + 24) when the body used more than 0.5 points. The height the page
/// advances by: h + 34, or 0 when the body showed nothing.
float wrap(const ui::Ui& ui, const Colours& c, float x, float y, float width, const Body& body);

/// The title row of a card: `icon` at 15 pt in (x, y)–(x + 16, y + 16) and `title` from x + 24, centred on
/// y + 8, in the semibold face at 13.5 pt, both in `ink`; the title is readable text.
void card_title(const ui::Ui& ui, const Colours& c, std::string_view icon, std::string_view title, float x, float y);

/// A hover-only area over `rect` keyed ("ed-guide", key) that shows `text` as hover text; paints nothing.
void guide(const ui::Ui& ui, const ui::Rect& rect, std::string_view key, std::string_view text);

/// Draws `body` at (x, y) in an area clipped to the height shown, which follows the body's real height over
/// 0.18 s (the first frame of a section jumps there); the shown height. `key` and `target` key the section, so
/// every section of every clip keeps its own height.
float smooth(const ui::Ui& ui, std::string_view key, std::string_view target, float x, float y, float width,
             const Body& body);

}  // namespace kavro_editor::inspector::cards
