#include "kavro_editor/editor/details/font_list.h"

#include <algorithm>

#include "kavro_editor/editor/details/title_panel.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/widgets.h"
#include "kavro_text/fonts/book.h"

namespace kavro_editor::editor::details {

float font_list(const ui::Ui& ui, const tokens::Ed& ed, std::string_view key, std::string_view current, float x,
                float y, float w, FontListUse& use) {
    const auto families = font_families();
    const float list_h = std::min(200.0f, static_cast<float>(families.size()) * 26 + 4);
    const ui::Rect area{x, y, x + w, y + list_h};
    ui::fill_rect(ui, area, ed.field, 6);
    const ui::Scroll list = ui::begin_scroll(ui, key, area);
    const auto current_key = kavro_text::fonts::book::key(current);
    float ly = list.top + 2;
    for (const auto& family : families) {
        const ui::Rect row{x + 4, ly, x + w - 4, ly + 24};
        const auto r = widgets::hit(list.ui, row, list.ui.id_of("font", family), family, widgets::Sense::Click);
        const bool on = kavro_text::fonts::book::key(family) == current_key;
        if (r.hovered || on) ui::fill_rect(list.ui, row, on ? ed.accent_soft : ed.control_hover, 4);
        view::text(list.ui, widgets::LEFT_CENTER, family, 400, on ? ed.accent_text : ed.text, row.min_x + 8,
                   row.center_y(), 12);
        if (r.hovered) use.hovered = family;
        if (r.clicked) use.chosen = family;
        ly += 26;
    }
    ui::end_scroll(ly - list.top + 2);
    return list_h;
}

}  // namespace kavro_editor::editor::details
