// The colour pages' segmented control and title row, shared with the dialogs and pages that look like them.
#include "kavro_editor/editor/colour/kit.h"

#include "kavro_editor/editor/view.h"
#include "kavro_editor/inspector/tabs.h"
#include "kavro_editor/widgets.h"

namespace kavro_editor::editor::colour {

std::optional<std::size_t> seg(const ui::Ui& ui, const tokens::Ed& ed, std::span<const std::string_view> labels,
                               std::size_t selected, std::string_view id, float x, float y, float width) {
    ui::fill_rect(ui, {x, y, x + width, y + 28}, ed.field, 7);
    if (labels.empty()) return std::nullopt;
    const float v = (width - 4) / static_cast<float>(labels.size());
    auto cell = [&](std::size_t i) {
        const float left = x + 2 + static_cast<float>(i) * v;
        return ui::Rect{left, y + 2, left + v, y + 26};
    };
    if (selected < labels.size()) {
        const ui::Rect pill = inspector::glide(ui, ui.id_of("seg", id), x, y, cell(selected));
        ui::fill_rect(ui, pill, ed.control, 6);
    }
    std::optional<std::size_t> clicked;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        const ui::Rect r = cell(i);
        const auto hit = widgets::hit(ui, r, ui.id_of(id, i), labels[i], widgets::Sense::Click);
        if (i != selected && hit.hovered) ui::fill_rect(ui, r, ed.control.times(0.45f), 6);
        const bool on = i == selected;
        ui::push_clip(ui, r);
        view::text(ui, widgets::CENTER, labels[i], on ? 590 : 400, on ? ed.accent_text : ed.text_muted, r.center_x(),
                   r.center_y(), 11);
        ui::pop_clip(ui);
        if (hit.clicked) clicked = i;
    }
    return clicked;
}

std::optional<std::size_t> heading(const ui::Ui& ui, const tokens::Ed& ed, std::string_view title,
                                   std::span<const HeadingButton> buttons, float x, float y, float width, float size) {
    view::text(ui, widgets::LEFT_CENTER, title, 590, ed.text_strong, x, y + 8, size);
    std::optional<std::size_t> clicked;
    const std::size_t k = buttons.size();
    for (std::size_t j = 0; j < k; ++j) {
        const float left = x + width - 22 - static_cast<float>(k - 1 - j) * 26;
        if (view::icon_btn(ui, ed, {left, y - 3, left + 22, y + 19}, buttons[j].icon, buttons[j].tip, ed.text_muted, 13,
                           buttons[j].enabled)
                .clicked) {
            clicked = j;
        }
    }
    return clicked;
}

}  // namespace kavro_editor::editor::colour
