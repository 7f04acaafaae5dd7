/*
 * Small drawing helpers for the editor's panels, called anew for each frame: the buttons ask for
 * the pointer's hit first, because the hover state decides the colours painted after it, and hand
 * the response back to the caller. The round plus button is split into a hit test and a painting
 * step that share one rectangle, so a caller can decide between them what to draw. No state is
 * kept here; what a widget remembers hangs on the id made from the name or tooltip passed in.
 */
#include <algorithm>

#include "kavro_editor/editor/view.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/icons.h"

namespace kavro_editor::editor::view {

// `name` makes the widget's id and also serves as its label when `label` is empty, so an icon-only
// button still has words. The width is not measured: the rectangle must already be wide enough for
// the text, which starts 10 from the left, or 30 with an icon.
ui::Response btn(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& rect, std::string_view label,
                 std::optional<std::string_view> icon, std::string_view name) {
    const auto r =
        widgets::hit(ui, rect, ui.id_of("ed-btn", name), label.empty() ? name : label, widgets::Sense::Click);
    ui::fill_rect(ui, rect, r.hovered ? ed.control_hover : ed.control, 6);
    float x = rect.min_x + 10;
    if (icon) {
        // An icon alone sits in the middle of the button; beside a label it takes the 14 units
        // from min_x + 10 to min_x + 24.
        const float cx = label.empty() ? rect.center_x() : x + 7;
        icons::paint(ui, ui::Rect::xywh(cx - 7, rect.center_y() - 7, 14, 14), *icon, ed.text, 14);
        x += 20;
    }
    if (!label.empty()) {
        widgets::text(ui, widgets::LEFT_CENTER, label, fonts::FontId{12, "sf400"}, ed.text, x, rect.center_y(), 0);
    }
    return r;
}

// Like btn, but the label for the hit (`accessible`) is separate from the words painted, so
// several buttons can show the same short word and still be told apart. The icon stays at the left
// even when the label is empty.
ui::Response btn_primary_named(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& rect, std::string_view label,
                               std::string_view accessible, std::optional<std::string_view> icon,
                               std::string_view name) {
    const auto r = widgets::hit(ui, rect, ui.id_of("ed-btn", name), accessible, widgets::Sense::Click);
    ui::fill_rect(ui, rect, r.hovered ? ed.accent_pressed : ed.accent, 6);
    float x = rect.min_x + 10;
    if (icon) {
        icons::paint(ui, ui::Rect::xywh(x, rect.center_y() - 7, 14, 14), *icon, ui::WHITE, 14);
        x += 20;
    }
    widgets::text(ui, widgets::LEFT_CENTER, label, fonts::FontId{12, "sf590"}, ui::WHITE, x, rect.center_y(), 0);
    return r;
}

namespace {
ui::Rect plus_rect(const ui::Rect& square) {
    // A 20 by 20 box, 4 in from the bottom right corner: a tile from 0 to 100 gets its button from
    // 76 to 96.
    return {square.max_x - 24, square.max_y - 24, square.max_x - 4, square.max_y - 4};
}
}  // namespace

std::optional<ui::Response> plus_hit(const ui::Ui& ui, const ui::Rect& square, std::uint32_t id,
                                     std::string_view label) {
    const auto at = ui::pointer();
    // Away from the tile no hit area is registered at all; none tells the caller that there is no
    // button to paint in this frame.
    if (!at || !square.contains(at->first, at->second)) return std::nullopt;
    return widgets::hit(ui, plus_rect(square), id, label, widgets::Sense::Click);
}

void paint_plus(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& square, const ui::Response& hit) {
    const ui::Rect r = plus_rect(square);
    // The radius is half the box's side, which makes it a circle.
    ui::fill_rect(ui, r, hit.hovered ? widgets::lift(ed.accent) : ed.accent, 10);
    icons::paint_plus_mark(ui, r, ui::WHITE);
}

// The tooltip doubles as the id, so two icon buttons of one view need different tooltips. A
// disabled button still senses hovering, so its tooltip can be read although it cannot be clicked.
ui::Response icon_btn(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& rect, std::string_view icon,
                      std::string_view tooltip, ui::Color colour, float icon_size, bool enabled) {
    const auto r = widgets::hit(ui, rect, ui.id_of("ed-icon", tooltip), tooltip,
                                enabled ? widgets::Sense::Click : widgets::Sense::Hover);
    if (enabled && r.hovered) {
        ui::fill_rect(ui, rect, ed.control, 6);
    }
    icons::paint(ui, rect, icon, enabled ? colour : ed.text_disabled, icon_size);
    if (r.hovered) {
        ui::tooltip(ui, tooltip);
    }
    return r;
}

// The value starts at a fixed 124 to the right of the label, which lines up the values of stacked
// rows; a longer label would run into its value.
void row(const ui::Ui& ui, const tokens::Ed& ed, std::string_view label, std::string_view value, float x, float y) {
    const fonts::FontId font{12, "sf400"};
    widgets::text(ui, widgets::LEFT_CENTER, label, font, ed.text_muted, x, y, 0);
    widgets::text(ui, widgets::LEFT_CENTER, value, font, ed.text, x + 124, y, 0);
}

Painted text(const ui::Ui& ui, widgets::Anchor anchor, std::string_view t, std::uint16_t weight, ui::Color colour,
             float x, float y, float size) {
    const fonts::FontId font = fonts::sf(weight, size);
    const auto painted = widgets::text(ui, anchor, t, font, colour, x, y, 0);
    // Works the left edge out from the anchor, so a caller can place something beside the text: at
    // x = 100 and width 40 it is 100 for left, 80 for centre and 60 for right.
    const float left = anchor.h == widgets::HAlign::Left     ? x
                       : anchor.h == widgets::HAlign::Center ? x - painted.width / 2
                                                             : x - painted.width;
    return {painted.width, left};
}

}  // namespace kavro_editor::editor::view
