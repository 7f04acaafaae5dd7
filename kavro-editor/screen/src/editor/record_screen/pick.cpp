// The record-screen panel's drop-down field: the shown choice with a chevron, and while open a list card of the
// choices under it, the shown one ticked.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "kavro_core/utf8.h"
#include "kavro_editor/editor/record_screen.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/icons.h"
#include "kavro_editor/widgets.h"

namespace kavro_editor::editor::record_screen {
namespace {

// Both the list's height and the place of each row come from this, so they stay in step.
constexpr float ROW = 32;

// The text cut to fit `width` at `per_char` points a character.
std::string cut(std::string_view text, float width, float per_char) {
    // An estimate from an average character width, not a measurement. A field 150 wide has 122 for
    // its text, and 122 / 6.6 gives 18 characters. A negative width is raised to 0 first, since a
    // negative float must not be cast to an unsigned size.
    return cut_label(text, static_cast<std::size_t>(std::max(0.0f, std::floor(width / per_char))));
}

}  // namespace

// Counts and cuts with the UTF-8 helpers, not by bytes. The ellipsis takes one of the places:
// "Monitor" with 5 becomes four letters and the ellipsis. With 0 a text that isn't empty becomes
// the ellipsis alone, and the test for 0 keeps `fits - 1` from wrapping round.
std::string cut_label(std::string_view text, std::size_t fits) {
    if (kavro_core::utf8::count(text) <= fits) return std::string(text);
    return std::string(kavro_core::utf8::first(text, fits == 0 ? 0 : fits - 1)) + "\u2026";
}

// Returns whether a different choice was made, and its index. The caller keeps `open` between
// frames and passes it in again. Clicking the choice already shown closes the list but returns
// false.
std::pair<bool, std::size_t> pick(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& rect, std::string_view id,
                                  std::string_view label, const std::vector<std::string>& choices, std::size_t shown,
                                  bool& open) {
    const bool enabled = !choices.empty();
    // With nothing to choose from, a list left open from an earlier frame is shut, and the field
    // shows "None" without taking clicks.
    if (!enabled) open = false;
    const auto field = widgets::hit(ui, rect, ui.id_of("ed-pick-field", id), label,
                                    enabled ? widgets::Sense::Click : widgets::Sense::Hover);
    ui::fill_rect(ui, rect, field.hovered || open ? ed.control_hover : ed.control, 8);
    const std::string face = shown < choices.size() ? choices[shown] : std::string("None");
    view::text(ui, widgets::LEFT_CENTER, cut(face, rect.width() - 28, 6.6f), 510, enabled ? ed.text : ed.text_muted,
               rect.min_x + 12, rect.center_y(), 12);
    const float cx = rect.max_x - 16;
    icons::paint(ui, {cx - 7, rect.center_y() - 7, cx + 7, rect.center_y() + 7}, "chevron-down", ed.text_muted, 13);
    widgets::readable(ui, rect, fmt::format("{}: {}", label, face));
    const bool pressed_now = ui::pointer_pressed();
    if (field.clicked) {
        // Returning here keeps the click that toggles the field apart from the outside-press test
        // below; a list just opened is drawn from the next frame.
        open = !open;
        return {false, shown};
    }
    if (!open) return {false, shown};

    const float w = std::max(rect.width(), 200.0f);
    // Four points of padding above and below the rows: three choices make 3 * 32 + 8 = 104.
    const ui::Rect list{rect.min_x, rect.max_y + 6, rect.min_x + w, rect.max_y + 6 + ROW * float(choices.size()) + 8};
    std::optional<std::size_t> chosen;
    // Everything up to end_floating draws into this layer. A click is only noted in `chosen`
    // meanwhile, as returning from inside the loop would leave the layer open.
    const ui::Ui area = ui::begin_floating(ui.gui(), fmt::format("ed-pick-list-{}", id), list);
    ui::shadow(area, list, ui::Color{0, 0, 0, 150}, 10, 0, 8, 24);
    ui::fill_rect(area, list, ed.card, 10);
    ui::stroke_rect(area, list, ed.line, 10, 1);
    for (std::size_t k = 0; k < choices.size(); ++k) {
        const float top = list.min_y + 4 + ROW * float(k);
        const ui::Rect row{list.min_x + 4, top, list.max_x - 4, top + ROW};
        const auto h = widgets::hit(area, row, area.id_of("ed-pick-row", id, k), choices[k], widgets::Sense::Click);
        if (h.hovered) ui::fill_rect(area, row, ed.control, 7);
        if (k == shown) {
            icons::paint(area, {row.min_x + 7, row.center_y() - 7, row.min_x + 21, row.center_y() + 7}, "check",
                         ed.accent, 13);
        }
        view::text(area, widgets::LEFT_CENTER, cut(choices[k], row.width() - 40, 6.6f), k == shown ? 590 : 400, ed.text,
                   row.min_x + 30, row.center_y(), 12.5f);
        area.gui().a11y().add({h.id, ui::a11y::Role::RadioButton, choices[k], row, true, k == shown});
        if (h.clicked) chosen = k;
    }
    ui::end_floating();
    if (chosen) {
        open = false;
        return {*chosen != shown, *chosen};
    }
    // A press outside both the field and the list closes it.
    if (pressed_now) {
        const auto at = ui::pointer();
        // The field counts as inside, so that pressing it leaves the closing to its own click;
        // otherwise the press would close the list and the click open it again. The 6-point gap
        // between field and list counts as outside, and so does a pointer without a position.
        const bool inside = at && (list.contains(at->first, at->second) || rect.contains(at->first, at->second));
        if (!inside) open = false;
    }
    return {false, shown};
}

}  // namespace kavro_editor::editor::record_screen
