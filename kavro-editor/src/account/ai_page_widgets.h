#pragma once
// The row widgets of the assistant's settings pages (ai_page_widgets.cpp), drawn by the Video page
// (ai_video_pages.cpp) and the Voice page (ai_voice_page.cpp).

#include <string_view>

#include "kavro_editor/account/ai_pages.h"
#include "kavro_editor/theme.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::account::ai_pages::detail {

/// How wide a slider's track is.
inline constexpr float SLIDER_W = 200;

/// A value shown in a box at the right of a row, centred on `middle`: what the setting holds, not a menu.
void value_box(const ui::Ui& ui, const theme::Palette& p, std::string_view text, std::string_view label, float right,
               float middle, float width);
/// A slider from `low` to `high` ending at `right`, centred on `middle`, with its value (two decimals and `unit`)
/// to its left; pressing or dragging on it sets the value. True when it changed.
bool slider(const ui::Ui& ui, const theme::Palette& p, std::string_view name, double& value, double low, double high,
            std::string_view unit, float right, float middle);
/// A card with one row and a plain "Reset" button; `clicked` when it was clicked. The card's height.
float reset_card(const ui::Ui& ui, const theme::Palette& p, std::string_view label, std::string_view second,
                 bool& clicked, float x, float y, float width);

}  // namespace kavro_editor::account::ai_pages::detail
