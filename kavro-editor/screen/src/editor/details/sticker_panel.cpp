#include "kavro_editor/editor/details/sticker_panel.h"

#include <array>
#include <string>

#include "kavro_editor/editor/details/kit.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/stickers/actions.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/inspector/tabs.h"
#include "kavro_editor/widgets.h"

namespace kavro_editor::editor::details {

void sticker_panel(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& rect, Session& session,
                   std::string_view id) {
    namespace st = stickers;
    const std::array<std::string_view, 1> tabs = {"Sticker"};
    (void)inspector::tabs(ui, kit_colours(ed), rect, tabs, 0);
    const float l = rect.min_x + 14;
    float y = rect.min_y + 62;
    std::string name = "Sticker";
    for (const auto& o : session.doc.overlays) {
        if (o.id == id) {
            if (const auto n = kavro_core::model::creator_name(o.visual); n && !n->empty()) name = std::string(*n);
            // The interface's fonts have no emoji pictures: an emoji sticker is named for what it is.
            if (kavro_core::model::graphic_kind(o.visual) == std::optional<std::string_view>("sticker")) name = "Emoji";
            break;
        }
    }
    view::text(ui, widgets::LEFT_CENTER, "Name", 400, ed.text_muted, l, y, 12);
    view::text(ui, widgets::LEFT_CENTER, name, 510, ed.text, l + 96, y, 12);
    y += 34;
    const auto play = st::sticker_play(session, id);
    if (!play) return;  // a still sticker has nothing to play
    view::text(ui, widgets::LEFT_CENTER, "Plays", 400, ed.text_muted, l, y, 12);
    const std::array<std::pair<std::string_view, st::Play>, 2> modes = {
        {{"Repeat", st::Play::Repeat}, {"Once", st::Play::Once}}};
    float x = l + 96;
    for (const auto& [word, mode] : modes) {
        const ui::Rect r{x, y - 13, x + 76, y + 13};
        const bool on = *play == mode;
        const auto hit = widgets::hit(ui, r, ui.id_of("ed-stk-play", word), word, widgets::Sense::Click);
        ui::fill_rect(ui, r, on ? ed.accent_soft : ed.field, 6);
        view::text(ui, widgets::CENTER, word, 510, on ? ed.accent_text : ed.text, r.center_x(), r.center_y(), 12);
        if (hit.clicked && !on) (void)st::set_sticker_play(session, id, mode);
        x += 80;
    }
}

}  // namespace kavro_editor::editor::details
