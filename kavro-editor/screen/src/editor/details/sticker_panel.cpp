/*
 * Draws the details panel of one sticker as two tabs over a scrolling page and writes the user's
 * choices straight to the session. The caller owns the tab index and the panel updates it when a
 * tab is picked. The first tab stacks a card with the sticker's own rows above the shared layer
 * sections, the second shows the motion card. Every block reports the height it used, and the
 * running sum places the next one and at the end sizes the scroll content.
 */
#include "kavro_editor/editor/details/sticker_panel.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <string>

#include "kavro_editor/editor/details/kit.h"
#include "kavro_editor/editor/details/motion_page.h"
#include "kavro_editor/editor/details/shape_panel.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/stickers/actions.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/inspector/cards.h"
#include "kavro_editor/inspector/tabs.h"
#include "kavro_editor/widgets.h"

namespace kavro_editor::editor::details {

namespace {

// The sticker's own rows: its name and, for an animated sticker, how it plays; the height used.
float sticker_rows(const ui::Ui& ui, const tokens::Ed& ed, Session& state, std::string_view id, float l, float top) {
    namespace st = stickers;
    // y is the middle of a 34 point row, so the first one sits 17 below top. The returned height
    // is 34 for a still sticker and 68 for one that plays.
    float y = top + 17;
    std::string name = "Sticker";
    for (const auto& o : state.doc.overlays) {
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
    const auto play = st::sticker_play(state, id);
    if (!play) return y - 17 - top;  // a still sticker has nothing to play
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
        // A click on the mode that is already lit writes nothing to the session.
        if (hit.clicked && !on) (void)st::set_sticker_play(state, id, mode);
        x += 80;
    }
    return y + 17 - top;
}

}  // namespace

void sticker_panel(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& rect, Session& state,
                   const MotionParts& motion, std::size_t& layer_tab, std::string_view id, std::uint64_t number) {
    const std::array<std::string_view, 2> tabs = {"Sticker", "Motion"};
    // The index is clamped for drawing, not in the caller's variable: a stored 3 shows Motion and
    // stays 3 until a tab is picked.
    const std::size_t tab = std::min<std::size_t>(layer_tab, 1);
    if (const auto picked = inspector::tabs(ui, kit_colours(ed), rect, tabs, tab)) layer_tab = *picked;
    const ui::Rect area{rect.min_x, rect.min_y + 40, rect.max_x, rect.max_y};
    // The id holds both the sticker and the tab, so no two pages share one scroll area id.
    const auto scroll = ui::begin_scroll(ui, fmt::format("ed-sticker-page-{}-{}", id, tab), area);
    const float x = scroll.left + 14, w = area.width() - 36;
    float y = scroll.top + 8;
    if (tab == 0) {
        y += inspector::cards::wrap(
            scroll.ui, kit_colours(ed), x, y, w,
            [&](const ui::Ui& in, float cx, float cy, float) { return sticker_rows(in, ed, state, id, cx, cy); });
        y += layer_sections(scroll.ui, ed, state, motion.shift_step, id, number, x, y, w);
    } else {
        y += motion_card(scroll.ui, ed, state, motion, Layer{std::string(id)}, x, y, w);
    }
    // The height is measured from scroll.top, the same origin y started from, with 24 points of
    // space below the last block.
    ui::end_scroll(y - scroll.top + 24);
}

}  // namespace kavro_editor::editor::details
