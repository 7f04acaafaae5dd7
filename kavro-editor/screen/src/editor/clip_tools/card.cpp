/*
 * Paints the progress card and its stop button for one frame and reports a click, leaving the
 * caller to cancel its job; nothing is remembered between frames.
 */
#include "editor/clip_tools/card.h"

#include <chrono>

#include "kavro_editor/editor/view.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/widgets.h"

namespace kavro_editor::editor::clip_tools::detail {

bool draw(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& area, const Card& card) {
    constexpr float HEIGHT = 92;
    const float left = area.center_x() - card.width / 2;
    const float top = area.center_y() - HEIGHT / 2;
    const ui::Rect box{left, top, left + card.width, top + HEIGHT};
    ui::fill_rect(ui, box, ed.card, 10);
    ui::stroke_rect(ui, box, ed.line, 10, 1);
    const fonts::FontId font{12.5f, "sf590"};
    widgets::text(ui, widgets::LEFT_CENTER, card.status, font, ed.text, left + 16, top + 20, 0);
    widgets::readable(ui, {left + 16, top + 10, box.max_x - 16, top + 30}, card.status);
    const ui::Rect track{left + 16, top + 38, box.max_x - 16, top + 44};
    ui::fill_rect(ui, track, ed.track, 3);
    // A missing percent or 0 leaves the bar empty. A card 260 wide has a track of 228, so 50
    // percent fills 114; the percent must not exceed 100 for the fill to stay inside.
    if (card.percent && *card.percent > 0) {
        const float w = track.width() * static_cast<float>(*card.percent) / 100;
        ui::fill_rect(ui, {track.min_x, track.min_y, track.min_x + w, track.max_y}, ed.accent, 3);
    }
    const ui::Rect stop{box.max_x - 92, box.max_y - 38, box.max_x - 16, box.max_y - 10};
    const bool clicked = view::btn(ui, ed, stop, card.stop_label, std::nullopt, card.stop_id).clicked;
    // Progress comes from a worker, so without this request the card could stand still until some
    // input caused a frame.
    ui.gui().window().repaint_after(std::chrono::milliseconds(100));
    return clicked;
}

}  // namespace kavro_editor::editor::clip_tools::detail
