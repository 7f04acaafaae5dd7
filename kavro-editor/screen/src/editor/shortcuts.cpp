/*
 * Draws a modal card that lists the key bindings in two scrolling columns of titled groups, with a
 * button that asks to change them. `window` takes the keymap once per call, draws the header, then
 * has `key_columns` count the rows of each group, place the groups with `masonry` and draw them.
 * Nothing is kept between calls here: the caller owns the `open` flag, and the closing tests come
 * last, after the drawing has reported its clicks.
 */
#include "kavro_editor/editor/shortcuts.h"

#include <algorithm>

#include "kavro_editor/backdrop.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/widgets.h"

namespace kavro_editor::editor::shortcuts {
namespace {

// `masonry` reserves height with these steps and `key_columns` advances by the same ones; if the
// two differed, groups would overlap or drift apart.
constexpr float ROW_STEP = 21;
constexpr float FIRST_ROW = 24;
constexpr float GROUP_GAP = 10;
constexpr float TOP_PAD = 6;

}  // namespace

std::string key_text(const keymap::Keymap& keymap, std::string_view id) {
    std::string out;
    for (const std::string& combo : keymap.keys_of(id)) {
        if (!out.empty()) {
            out += "  ";
        }
        out += keymap::combo_label(combo);
    }
    return out.empty() ? std::string("No key") : out;
}

// Each group goes, in title order, to the column that is shorter so far, the left one on a tie. If
// the first groups have 3, 1 and 2 rows, the first lands left at 6 and ends at 6 + 24 + 63 + 10 =
// 103, the second right at 6 and ends at 61, and the third right at 61, since 61 < 103.
Masonry masonry(const std::array<std::size_t, keymap::GROUP_TITLES.size()>& rows) {
    Masonry out;
    std::array<float, 2> bottoms = {TOP_PAD, TOP_PAD};
    for (std::size_t g = 0; g < rows.size(); ++g) {
        const int column = bottoms[1] < bottoms[0] ? 1 : 0;
        out.groups[g] = {column, bottoms[static_cast<std::size_t>(column)]};
        // A group with no rows still takes 34, as its title is drawn all the same.
        bottoms[static_cast<std::size_t>(column)] += FIRST_ROW + ROW_STEP * static_cast<float>(rows[g]) + GROUP_GAP;
    }
    out.bottom = std::max(bottoms[0], bottoms[1]);
    return out;
}

// At least 20 stay free on each side, and the card stops growing at 720 by 600: a screen of 800 by
// 500 gives 720 by 460.
ui::Rect card_rect(const ui::Rect& screen) {
    const float w = std::min(screen.width() - 40, 720.0f);
    const float h = std::min(screen.height() - 40, 600.0f);
    return {screen.center_x() - w / 2, screen.center_y() - h / 2, screen.center_x() + w / 2, screen.center_y() + h / 2};
}

namespace {

// "Change shortcuts", left of the close button.
bool change_button(const ui::Ui& area, const tokens::Ed& ed, const ui::Rect& card) {
    const fonts::FontId button_font = fonts::sf(590, 12);
    const float change_w = widgets::text_width(area, "Change shortcuts", button_font) + 22;
    const ui::Rect change_box{card.max_x - 48 - change_w, card.min_y + 12, card.max_x - 48, card.min_y + 40};
    const auto change =
        widgets::hit(area, change_box, area.id_of("ed-keys-change"), "Change shortcuts", widgets::Sense::Click);
    ui::fill_rect(area, change_box, change.hovered ? ed.control_hover : ed.control, 6);
    view::text(area, widgets::CENTER, "Change shortcuts", 590, ed.text_strong, change_box.center_x(),
               change_box.center_y(), 12);
    return change.clicked;
}

// The two columns of groups scroll under the header.
void key_columns(const ui::Ui& area, const tokens::Ed& ed, const ui::Rect& card, const keymap::Keymap& keys) {
    std::array<std::size_t, keymap::GROUP_TITLES.size()> counts{};
    for (const keymap::Def& def : keymap::table()) {
        ++counts[std::min<std::size_t>(def.group, counts.size() - 1)];
    }
    const Masonry laid = masonry(counts);
    const float w = card.width();
    // 60 is three gaps of 20: left edge, middle and right edge. A card 720 wide gives columns of
    // 330, starting at 20 and 370.
    const float column_w = (w - 60) / 2;
    const ui::Rect list{card.min_x, card.min_y + 50, card.max_x, card.max_y - 10};
    const ui::Scroll scroll = ui::begin_scroll(area, "ed-keys-scroll", list);
    const fonts::FontId chip_font = fonts::sf(510, 11);
    for (std::size_t g = 0; g < keymap::GROUP_TITLES.size(); ++g) {
        const float x = card.min_x + 20 + (laid.groups[g].column == 1 ? column_w + 20 : 0);
        float y = scroll.top + laid.groups[g].top;
        view::text(scroll.ui, widgets::LEFT_CENTER, keymap::GROUP_TITLES[g], 590, ed.text_muted, x, y + 9, 12);
        y += FIRST_ROW;
        for (const keymap::Def& def : keymap::table()) {
            if (def.group != g) {
                continue;
            }
            view::text(scroll.ui, widgets::LEFT_CENTER, def.label, 400, ed.text, x, y + 9, 11.5f);
            const std::string shown = key_text(keys, def.id);
            const float chip_w = widgets::text_width(scroll.ui, shown, chip_font) + 12;
            const ui::Rect chip{x + column_w - chip_w, y, x + column_w, y + 18};
            ui::fill_rect(scroll.ui, chip, ed.field, 4);
            view::text(scroll.ui, widgets::CENTER, shown, 510, ed.text_strong, chip.center_x(), chip.center_y(), 11);
            y += ROW_STEP;
        }
    }
    ui::end_scroll(laid.bottom);
}

}  // namespace

bool window(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& screen, bool& open) {
    if (!open) {
        return false;
    }
    const keymap::Keymap keys = keymap::current();
    const ui::Rect card = card_rect(screen);
    const ui::Ui area = ui::begin_floating(ui.gui(), "ed-keys-area", screen);
    const auto backdrop = widgets::modal_card(
        area, screen, card,
        {"ed-keys-backdrop", "Close keyboard shortcuts", "ed-keys-card", "Keyboard shortcuts", ed.card});
    view::text(area, widgets::LEFT_CENTER, "Keyboard shortcuts", 590, ed.text_strong, card.min_x + 20, card.min_y + 26,
               15);

    const ui::Rect close_box{card.max_x - 40, card.min_y + 12, card.max_x - 12, card.min_y + 40};
    const bool closed = view::icon_btn(area, ed, close_box, "x", "Close", ed.text_muted, 16, true).clicked;

    const bool change = change_button(area, ed, card);
    key_columns(area, ed, card, keys);
    ui::end_floating();

    const auto pressed = ui.gui().window().pressed_keys();
    const bool escape = std::find(pressed.begin(), pressed.end(), "Escape") != pressed.end();
    bool beside = false;
    // A click reported by the backdrop closes the card only when the pointer lies outside the
    // card; without a pointer position it stays open.
    if (backdrop.clicked) {
        const auto at = ui::pointer();
        beside = at && !card.contains(at->first, at->second);
    }
    // Asking for the change closes this card too, so the caller sees true with `open` already
    // false.
    if (closed || escape || beside || change) {
        open = false;
    }
    return change;
}

}  // namespace kavro_editor::editor::shortcuts
