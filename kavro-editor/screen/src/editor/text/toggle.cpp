/*
 * Draws a toggle button in the state it is given and reports a click, leaving the caller to change
 * that state.
 */
#include "kavro_editor/editor/text/toggle.h"

#include "kavro_editor/editor/view.h"
#include "kavro_editor/icons.h"
#include "kavro_editor/widgets.h"

namespace kavro_editor::editor::text::basic {

bool toggle(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& rect, std::optional<std::string_view> icon,
            std::string_view label, std::string_view hover, bool on, bool enabled) {
    // The id comes from the hover text, so toggles side by side need different texts. A disabled
    // toggle still senses hover, which keeps its tooltip working.
    const auto r = widgets::hit(ui, rect, ui.id_of("ed-text-toggle", hover), hover,
                                enabled ? widgets::Sense::Click : widgets::Sense::Hover);
    if (on) {
        ui::fill_rect(ui, rect, ed.accent_soft, 6);
    } else if (r.hovered && enabled) {
        ui::fill_rect(ui, rect, ed.control_hover, 6);
    }
    const ui::Color ink = !enabled ? ed.text_disabled : on ? ed.accent_text : ed.text;
    if (icon) {
        icons::paint(ui, rect, *icon, ink, 14);
    } else {
        view::text(ui, widgets::CENTER, label, 590, ink, rect.center_x(), rect.center_y(), 12);
    }
    if (r.hovered) ui::tooltip(ui, hover);
    return enabled && r.clicked;
}

}  // namespace kavro_editor::editor::text::basic
