// The editor's top bar (the way back, the mark, the title, the save time, the theme and layout buttons) and the
// rail of the left panel's tabs.
#include <fmt/format.h>

#include <chrono>

#include "kavro_core/utc.h"
#include "kavro_editor/chrome.h"
#include "kavro_editor/editor/export_window.h"
#include "kavro_editor/editor/services.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/icons.h"

namespace kavro_editor::editor::view {

bool top_bar(const Services& host, const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& top,
             const TopBarParts& parts) {
    const Session& session = parts.session;
    chrome::drag_area(ui, top, "editor-top");
    const float mid = top.center_y();
    const float x0 = top.min_x - 4;  // the bar's region starts 4 points in from the screen's left edge
    const auto back =
        icon_btn(ui, ed, {x0 + 4, mid - 13, x0 + 30, mid + 13}, "arrow-left", "Projects", ed.text_muted, 16, true);
    if (back.clicked) {
        host.project.close();
        return true;
    }
    icons::logo(ui, {x0 + 38, mid - 10, x0 + 58, mid + 10}, 20);
    const Painted title =
        text(ui, widgets::LEFT_CENTER, session.doc.project.name, 590, ed.text_strong, x0 + 68, mid, 13);
    if (session.editing.save_error) {
        // Where the person looks for whether the work is kept: a failed save shows here until a save succeeds.
        text(ui, widgets::LEFT_CENTER, "Not saved \u00b7 trying again", 510, ed.red_text, title.left + title.width + 8,
             mid, 11.5f);
    } else if (session.editing.saved_at) {
        // Only a save this editor made: a project written by hand or restored carries the time of a save elsewhere.
        // One of another day says which, not only the hour.
        const std::string at =
            saved_words_at(kavro_core::utc::rfc3339_ms(*session.editing.saved_at), std::chrono::system_clock::now());
        text(ui, widgets::LEFT_CENTER, fmt::format("Auto saved: {}", at), 400, ed.text_muted,
             title.left + title.width + 8, mid, 11.5f);
    }

    // Right to left: the theme switch, the keyboard shortcuts, then the layout menu's button. The export window, the
    // settings sheet, the guide and the feedback panel get their buttons here when they are built.
    float right = top.max_x - 4;
    const bool night = host.prefs.prefs().night;
    const ui::Rect theme_box{right - 26, mid - 13, right, mid + 13};
    if (icon_btn(ui, ed, theme_box, night ? "sun" : "moon", night ? "Light mode" : "Night mode", ed.text_muted, 16,
                 true)
            .clicked) {
        host.prefs.prefs().night = !night;
        host.prefs.save();
    }
    right = theme_box.min_x - 6;
    const ui::Rect keys_box{right - 26, mid - 13, right, mid + 13};
    if (icon_btn(ui, ed, keys_box, "keyboard", "Keyboard shortcuts", ed.text_muted, 16, true).clicked) {
        parts.shortcuts_open = true;
    }
    right = keys_box.min_x - 6;
    // The export window's button; while an export goes on in the background it says how far it is.
    const ui::Rect export_box{right - 96, mid - 14, right, mid + 14};
    if (btn_primary_named(ui, ed, export_box, "Export", "Export", "upload", "ed-export").clicked) {
        export_window::open(host);
    }
    if (const auto words = export_window::background_words(parts.export_win)) {
        text(ui, widgets::Anchor{widgets::HAlign::Right, widgets::VAlign::Center}, *words, 510, ed.text_muted,
             export_box.min_x - 10, mid, 12);
        ui.gui().window().repaint_after(std::chrono::milliseconds(250));
    }
    right = export_box.min_x - 6 - (export_window::background_words(parts.export_win) ? 110 : 0);
    const ui::Rect layout_box{right - 37, mid - 13, right, mid + 13};
    const auto layout = widgets::hit(ui, layout_box, ui.id_of("ed-layout"), "Layout", widgets::Sense::Click);
    if (layout.hovered) {
        ui::fill_rect(ui, layout_box, ed.control, 6);
    }
    icons::paint(ui, ui::Rect::xywh(layout_box.min_x + 5, mid - 8, 16, 16), "columns-3", ed.text_muted, 16);
    icons::paint(ui, ui::Rect::xywh(layout_box.min_x + 23, mid - 5, 10, 10), "chevron-down", ed.text_muted, 10);
    if (layout.clicked) {
        parts.layout_menu_at = parts.layout_menu_at ? std::nullopt : std::optional<ui::Rect>(layout_box);
        ui.gui().window().repaint_after(std::chrono::milliseconds(0));
    }
    return false;
}

void rail(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& r, std::uint8_t& left_tab) {
    for (std::size_t i = 0; i < TAB_COUNT; ++i) {
        const float y = i < 9 ? r.min_y + 4 + 47 * static_cast<float>(i) : r.max_y - (i == 9 ? 96.0f : 49.0f);
        const ui::Rect item{r.min_x, y, r.max_x, y + 44};
        const Tab& t = tab(i);
        const auto hit = widgets::hit(ui, item, ui.id_of("ed-tab", t.label), t.label, widgets::Sense::Click);
        const bool chosen = left_tab == i;
        if (chosen) {
            ui::fill_rect(ui, item, ed.accent_soft, 8);
        } else if (hit.hovered) {
            ui::fill_rect(ui, item, ed.control.times(0.45f), 8);
        }
        const ui::Color ink = chosen ? ed.accent_text : ed.text_muted;
        icons::paint(ui, ui::Rect::xywh(item.center_x() - 9, y + 6, 18, 18), t.icon, ink, 18);
        text(ui, widgets::CENTER, t.label, chosen ? 590 : 510, ink, item.center_x(), y + 34, 10);
        if (hit.clicked) {
            left_tab = static_cast<std::uint8_t>(i);
            ui.gui().window().repaint_after(std::chrono::milliseconds(0));  // the rail was drawn with the old tab
        }
    }
}

}  // namespace kavro_editor::editor::view
