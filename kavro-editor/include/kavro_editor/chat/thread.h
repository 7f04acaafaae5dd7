#pragma once
// The open chat's page: the header bar, the scrolling thread of items with their cards, the composer under it and
// the footer note; and the small drawing routines every card uses (card head and spinner, pills, stills, a row of
// stills with a scanning sweep, paragraphs).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kavro_editor/chat/items.h"
#include "kavro_editor/theme.h"
#include "kavro_editor/ui.h"
#include "kavro_editor/widgets.h"

namespace kavro_editor::chat {
class AppSide;
}

namespace kavro_editor::chat::screens {
struct ChatUi;
}

namespace kavro_editor::chat::thread {

/// The footer note of the chat pages.
inline constexpr std::string_view FOOTER =
    "Your own Claude or ChatGPT login, or your Gemini key \u00b7 paid steps always ask first";

/// The column width of a page `page_width` wide: min(page_width − 152, 760).
[[nodiscard]] float column_width(float page_width);

/// Draws the open chat `chat_id` over `rect`.
void page(AppSide& app, screens::ChatUi& state, const ui::Ui& ui, const ui::Rect& rect, const std::string& chat_id);

/// The head of a card: the icon tile, the title, the subtitle and, when busy, the spinner.
void card_head(const ui::Ui& ui, const theme::Palette& p, const ui::Rect& card, std::string_view icon,
               std::string_view title, std::optional<std::string_view> subtitle, bool busy);
/// The busy ring centred at (cx, cy); asks for the next frame in 33 ms.
void spinner(const ui::Ui& ui, const theme::Palette& p, float cx, float cy);
/// A round-ended pill of style 0 (accent), 1 (raised), 2 (base) or 3 (outlined). A pill that is not `enabled` is
/// drawn at 45 % and takes no clicks.
ui::Response pill(const ui::Ui& ui, const theme::Palette& p, const ui::Rect& rect, std::string_view label, int style,
                  bool enabled = true);
/// One picture of the chat, or its placeholder tint.
void still(const ui::Ui& ui, const theme::Palette& p, real_chat::Pic picture, const ui::Rect& rect, float radius);
/// A row of pictures with a scanning sweep over it; asks for the next frame in 33 ms.
void stills_row(const ui::Ui& ui, const theme::Palette& p, const ui::Rect& rect,
                const std::vector<real_chat::Pic>& pictures);
/// A wrapped paragraph with its top-left corner at (x, y), readable; its height.
float para(const ui::Ui& ui, std::string_view text, const widgets::FontId& font, ui::Color color, float x, float y,
           float wrap);
/// The size of a paragraph as `para` lays it out.
[[nodiscard]] widgets::Size measure(std::string_view text, const widgets::FontId& font, float wrap);

/// A colour `t` of `a` mixed into `b`, opaque.
[[nodiscard]] ui::Color mix(ui::Color a, ui::Color b, float t);

/// Draws one item at (x, y) in a column `width` wide and handles its clicks; its height. `key` is the chat id, a
/// hyphen and the item's index.
float item(AppSide& app, screens::ChatUi& state, const ui::Ui& ui, const theme::Palette& p,
           const real_chat::Event& item, const std::string& key, float x, float y, float width);

/// The height `item` gives an item in a column `width` wide, without drawing it (the thread skips the items out of
/// sight by their heights).
[[nodiscard]] float height(const real_chat::Event& item, float width);

}  // namespace kavro_editor::chat::thread
