// The Bubble segment of the title panel's Text page: the speech bubble behind the words.

#include "editor/details/title_rows.h"

#include <fmt/format.h>

#include "kavro_editor/editor/details/kit.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/text/panel.h"
#include "kavro_editor/editor/text/tiles.h"
#include "kavro_editor/editor/titles.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/icons.h"
#include "kavro_editor/widgets.h"
#include "kavro_text/bubbles.h"
#include "kavro_text/cards.h"

namespace kavro_editor::editor::details::title_rows {

namespace {

// The text colour that reads well on a bubble kind.
std::string bubble_ink(std::string_view kind) {
    const auto def = kavro_text::bubbles::def(kind);
    // A kind with no definition in the library gets near-black ink, so a picked bubble still
    // yields a fill to write.
    return def ? def->ink : std::string("#111111");
}

}  // namespace

// Lays out "No bubble" and then the library's kinds four to a row, and returns the height used. A
// title without a bubble matches the empty first entry, so that tile gets the accent outline.
float bubble_rows(const ui::Ui& ui, const tokens::Ed& ed, Session& state, TextUi& tui, const Shown& t, float x, float y,
                  float w) {
    const float top = y;
    y += label_row(ui, ed, "Speech bubble", x, y);
    std::vector<std::optional<std::string>> kinds = {std::nullopt};
    for (const auto key : kavro_text::bubbles::kind_keys()) kinds.emplace_back(std::string(key));
    // Four columns leave three gaps of 8, hence 24: a width of 344 gives squares of 80, starting
    // at x, x + 88, x + 176 and x + 264.
    const float side = (w - 24) / 4;
    // The outer optional says whether a tile was clicked, the inner one which kind; a single
    // optional could not tell a click on "No bubble" from no click.
    std::optional<std::optional<std::string>> chosen;
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        const auto& kind = kinds[i];
        const float tx = x + static_cast<float>(i % 4) * (side + 8);
        // Each row takes the square, 20 for the name (clickable too) and a gap of 6.
        const float ty = y + static_cast<float>(i / 4) * (side + 26);
        const std::string name = kind ? kavro_text::bubbles::bubble_name(*kind) : std::string("No bubble");
        const auto hit = widgets::hit(ui, {tx, ty, tx + side, ty + side + 20}, ui.id_of("title-bubble", name),
                                      fmt::format("Bubble: {}", name), widgets::Sense::Click);
        const ui::Rect square{tx, ty, tx + side, ty + side};
        if (kind) {
            text::tiles::paint_square(
                ui, ed, *tui.tiles, square, fmt::format("bubble:{}", *kind),
                [k = *kind] { return kavro_text::cards::bubble_card(k); }, hit.hovered);
        } else {
            ui::fill_rect(ui, square, hit.hovered ? ed.control_hover : ed.field, 6);
            icons::paint(
                ui, {square.center_x() - 11, square.center_y() - 11, square.center_x() + 11, square.center_y() + 11},
                "ban", ed.text_muted, 22);
        }
        if (t.item.bubble == kind) ui::stroke_rect(ui, square, ed.accent, 6, 2);
        widgets::text(ui, widgets::LEFT_CENTER, name, fonts::sf(400, 10.5f), ed.text, tx + 1, ty + side + 10, side - 2);
        if (hit.clicked) chosen = kind;
    }
    if (chosen) {
        TextPatch p;
        // Bubble and ink travel in one patch, so a single change carries both.
        p.bubble = *chosen;
        if (*chosen) p.fill = bubble_ink(**chosen);  // "No bubble" keeps the text colour
        (void)titles::change_text(state, t.id, p);
    }
    // Adding 3 rounds the row count up: 8 tiles make 2 rows, 9 make 3.
    y += static_cast<float>((kinds.size() + 3) / 4) * (side + 26) + 6;
    return y - top;
}

}  // namespace kavro_editor::editor::details::title_rows
