#include "kavro_editor/editor/details/kit.h"

#include "kavro_editor/fonts.h"
#include "kavro_editor/widgets.h"

namespace kavro_editor::editor::details {

inspector::Colours kit_colours(const tokens::Ed& ed) {
    inspector::Colours c;
    c.ink = ed.text_strong;
    c.muted = ed.text_muted;
    c.ink_soft = ed.text;
    c.ink_mid = ed.text_soft;
    c.field = ed.field;
    c.track = ed.track;
    c.raised = ed.control;
    c.raised_hover = ed.control_hover;
    c.strip = ed.sidebar;
    c.line = ed.line;
    c.accent = ed.accent;
    c.accent_text = ed.accent_text;
    c.accent_wash = ed.accent_soft;
    c.disabled = ed.text_disabled;
    // Cards stand a step off the panel: lighter than the panel at night, darker in the light look.
    c.card_fill = ed.night ? ui::Color::hex(0x2C2C2C) : ui::Color::hex(0xF1F1F1);
    c.card_border = ed.night ? ui::Color::hex(0x383838) : ed.line;
    c.night = ed.night;
    return c;
}

inspector::SliderSpec slider_spec(const EditorState& state, std::string_view label, std::string_view unit,
                                  std::uint16_t decimals, double min, double max, double step) {
    inspector::SliderSpec spec = inspector::slider_spec(label, unit, decimals, min, max, step);
    spec.shift_step = state.shift_step;
    return spec;
}

float later_page(const ui::Ui& ui, const tokens::Ed& ed, std::string_view sentence, float x, float y, float width) {
    return widgets::paragraph(ui, sentence, fonts::sf(400, 12), ed.text_muted, x, y, width);
}

}  // namespace kavro_editor::editor::details
