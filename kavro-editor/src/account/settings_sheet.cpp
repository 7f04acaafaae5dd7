#include "kavro_editor/account/settings_sheet.h"

#include "kavro_core/json.h"
#include "kavro_editor/app/app.h"
#include "kavro_editor/backdrop.h"
#include "kavro_editor/widgets.h"

namespace kavro_editor::account {
namespace {

namespace keymap = editor::keymap;

// Installs the keymap as the one in force and keeps it in the preferences under "shortcuts".
void keep(app::KavroApp& app, const keymap::Keymap& map) {
    keymap::set_current(map);
    auto kept = kavro_core::json::parse(app.prefs().kept);
    kavro_core::json::Object doc;
    if (kept && kept->is_object()) {
        doc = std::move(kept->get_object());
    }
    if (auto value = kavro_core::json::parse(keymap::to_json_text(map))) {
        doc["shortcuts"] = std::move(*value);
    }
    app.prefs().kept = kavro_core::json::to_text(doc);
    app.save_prefs();
}

}  // namespace

void SettingsSheet::open_settings(int page) {
    if (page == SHORTCUTS_PAGE) {
        page_ = page;
        keys.recording.reset();
        keys.key_note.reset();
    }
}

void SettingsSheet::close() {
    page_.reset();
    keys.recording.reset();
}

void SettingsSheet::draw(app::KavroApp& app, const ui::Ui& ui, const ui::Rect& screen) {
    if (!page_) {
        return;
    }
    auto& window = ui.gui().window();
    bool escaped = false;
    if (keys.recording) {
        if (const auto recorded = prefs_pages::record_key(window)) {
            auto [map, toast] = prefs_pages::apply(keymap::current(), keys, *recorded);
            if (toast) {
                keep(app, map);
                app.toast(*toast, false);
            }
        }
    } else {
        const auto pressed = window.pressed_keys();
        escaped = std::find(pressed.begin(), pressed.end(), "Escape") != pressed.end();
    }
    const theme::Palette p = app.palette();
    const float w = std::min(screen.width() - 40, 640.0f);
    const float h = std::min(screen.height() - 40, 640.0f);
    const ui::Rect card{screen.center_x() - w / 2, screen.center_y() - h / 2, screen.center_x() + w / 2,
                        screen.center_y() + h / 2};
    const ui::Ui area = ui::begin_floating(ui.gui(), "prefs-sheet", screen);
    const auto backdrop = widgets::modal_card(
        area, screen, card, {"prefs-backdrop", "Close settings", "prefs-card", "Settings", p.card, 14});
    const bool closed =
        widgets::icon_button(area, p, {card.max_x - 40, card.min_y + 12, card.max_x - 12, card.min_y + 40}, "x",
                             "Close", false)
            .clicked;
    const ui::Rect body{card.min_x, card.min_y + 16, card.max_x, card.max_y - 10};
    const ui::Scroll scroll = ui::begin_scroll(area, "prefs-scroll", body);
    auto [height, act] = prefs_pages::shortcuts_page(scroll.ui, p, keymap::current(), keys, card.min_x + 28,
                                                     scroll.top + 4, w - 56 - 28);
    ui::end_scroll(height + 4);
    ui::end_floating();
    if (act) {
        keep(app, prefs_pages::apply(keymap::current(), *act));
    }
    bool beside = false;
    if (backdrop.clicked) {
        const auto at = ui::pointer();
        beside = at && !card.contains(at->first, at->second);
    }
    if (closed || escaped || beside) {
        close();
    }
}

}  // namespace kavro_editor::account
