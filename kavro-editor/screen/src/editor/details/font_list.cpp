#include "kavro_editor/editor/details/font_list.h"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "kavro_editor/editor/details/title_panel.h"
#include "kavro_editor/editor/text/font_import.h"
#include "kavro_editor/editor/text/panel.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/widgets.h"
#include "kavro_text/fonts/book.h"

namespace kavro_editor::editor::details {

float font_list(const ui::Ui& ui, const tokens::Ed& ed, std::string_view key, std::string_view current,
                const std::vector<std::string>& own, float x, float y, float w, FontListUse& use) {
    const auto families = font_families();
    const float list_h = std::min(200.0f, static_cast<float>(families.size()) * 26 + 4);
    const ui::Rect area{x, y, x + w, y + list_h};
    ui::fill_rect(ui, area, ed.field, 6);
    const ui::Scroll list = ui::begin_scroll(ui, key, area);
    const auto current_key = kavro_text::fonts::book::key(current);
    float ly = list.top + 2;
    for (const auto& family : families) {
        const ui::Rect row{x + 4, ly, x + w - 4, ly + 24};
        const bool mine = std::find(own.begin(), own.end(), family) != own.end();
        const auto id = list.ui.id_of("font", family);
        const auto r = mine ? widgets::hit_below(list.ui, row, id, family)
                            : widgets::hit(list.ui, row, id, family, widgets::Sense::Click);
        const bool on = kavro_text::fonts::book::key(family) == current_key;
        if (r.hovered || on) ui::fill_rect(list.ui, row, on ? ed.accent_soft : ed.control_hover, 4);
        view::text(list.ui, widgets::LEFT_CENTER, family, 400, on ? ed.accent_text : ed.text, row.min_x + 8,
                   row.center_y(), 12);
        // An own family's remove button sits over the row's right end and takes the click from the row.
        const bool remove =
            mine && view::icon_btn(list.ui, ed, {row.max_x - 22, row.min_y + 4, row.max_x - 6, row.max_y - 4}, "x",
                                   fmt::format("Remove {}", family), ed.text_muted, 11, true)
                        .clicked;
        if (r.hovered) use.hovered = family;
        if (remove) {
            use.removed = family;
        } else if (r.clicked) {
            use.chosen = family;
        }
        ly += 26;
    }
    ui::end_scroll(ly - list.top + 2);
    return list_h;
}

float font_picker(const ui::Ui& ui, const tokens::Ed& ed, Session& state, TextUi& tui, std::string_view key,
                  std::string_view current, bool& open, const ui::Rect& button, float x, float w, FontPick& pick) {
    if (view::btn(ui, ed, button, current, "chevron-down", key).clicked) open = !open;
    if (!open) return 0;
    const std::string list = fmt::format("{}-list", key);
    float y = button.max_y + 8;
    FontListUse use;
    y += font_list(ui, ed, list, current, text::own_families(tui), x, y, w, use) + 8;
    if (use.removed) text::serve_font_removal(state, tui, *use.removed);
    pick.hovered = use.hovered;
    auto& wait = tui.font_wait;
    if (wait && wait->list == list && wait->family) {
        use.chosen = std::exchange(wait, std::nullopt)->family;  // the family just imported for this picker
    }
    if (use.chosen) {
        open = false;
        pick.hovered.reset();
        pick.chosen = std::move(use.chosen);
    }
    if (view::btn(ui, ed, {x, y, x + w, y + 28}, "Import a font\u2026", "upload", fmt::format("{}-import", key))
            .clicked) {
        tui.font_import_asked = true;
        wait = FontWait{list, std::nullopt};
    }
    return y + 36 - button.max_y;
}

}  // namespace kavro_editor::editor::details
