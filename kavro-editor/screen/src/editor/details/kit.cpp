/*
 * Small drawing helpers for the detail panels: a segmented choice row, the mapping from the
 * editor's colour tokens to the inspector's palette, a slider spec that carries the shift step,
 * and a muted paragraph. None of them keeps state between frames. The caller passes the current
 * value in on each call and stores whatever seg returns, so a choice shows as selected once the
 * caller passes it back as current.
 */
#include "kavro_editor/editor/details/kit.h"

#include <fmt/format.h>

#include "kavro_editor/editor/view.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/widgets.h"

namespace kavro_editor::editor::details {

// Returns the value of a segment clicked in this call, and nothing when the segment already on is
// clicked, so callers can write the result without comparing it first. The id is built from id,
// group and value: two rows may share an id as long as their groups differ.
std::optional<std::string_view> seg(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& rect, std::string_view id,
                                    std::string_view group, std::span<const SegOption> options,
                                    std::string_view current) {
    std::optional<std::string_view> out;
    // With no options the loop never runs, so this quotient goes unused. A row 240 wide with three
    // options gives cells of 80, painted 78 wide with a gap of 2.
    const float cell = rect.width() / static_cast<float>(options.size());
    for (std::size_t i = 0; i < options.size(); ++i) {
        const auto& [value, word] = options[i];
        const ui::Rect r{rect.min_x + cell * static_cast<float>(i), rect.min_y,
                         rect.min_x + cell * static_cast<float>(i + 1) - 2, rect.max_y};
        const bool on = value == current;
        const auto hit =
            widgets::hit(ui, r, ui.id_of(id, group, value), fmt::format("{}: {}", group, word), widgets::Sense::Click);
        ui::fill_rect(ui, r, on ? ed.accent_soft : hit.hovered ? ed.control_hover : ed.field, 6);
        view::text(ui, widgets::CENTER, word, 510, on ? ed.accent_text : ed.text, r.center_x(), r.center_y(), 12);
        if (hit.clicked && !on) out = value;
    }
    return out;
}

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

inspector::SliderSpec slider_spec(std::uint32_t shift_step, std::string_view label, std::string_view unit,
                                  std::uint16_t decimals, double min, double max, double step) {
    inspector::SliderSpec spec = inspector::slider_spec(label, unit, decimals, min, max, step);
    // The inspector's own builder takes no shift step, so it is set afterwards.
    spec.shift_step = shift_step;
    return spec;
}

float later_page(const ui::Ui& ui, const tokens::Ed& ed, std::string_view sentence, float x, float y, float width) {
    return widgets::paragraph(ui, sentence, fonts::sf(400, 12), ed.text_muted, x, y, width);
}

}  // namespace kavro_editor::editor::details
