// What the rows of the title panel's Text page share.

#include "editor/details/title_rows.h"

#include "kavro_editor/editor/details/kit.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/text/colour.h"
#include "kavro_editor/editor/text/panel.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/widgets.h"
#include "kavro_text/model.h"

namespace kavro_editor::editor::details::title_rows {

// Holds the pieces that the title panel's rows have in common: patches that carry one member, two
// row painters and a paint lookup. Each patch builder fills one object of a default-made TextPatch
// with a single key. The painters place their words on the row's middle line, and a colour choice
// goes back to the caller as the colour box returned it.
TextPatch look_patch(std::string_view key, json::Value value) {
    TextPatch p;
    p.look_values = json::Object{{key, std::move(value)}};
    return p;
}

TextPatch typography_patch(std::string_view key, json::Value value) {
    TextPatch p;
    p.typography = json::Object{{key, std::move(value)}};
    return p;
}

float label_row(const ui::Ui& ui, const tokens::Ed& ed, std::string_view words, float x, float y) {
    view::text(ui, widgets::LEFT_CENTER, words, 590, ed.text_strong, x, y + 10, 12);
    return 24;
}

ColourPick colour_row(const ui::Ui& ui, const tokens::Ed& ed, TextUi& tui, std::string_view box_id,
                      std::string_view label, std::string_view hex, float x, float y, float w) {
    view::text(ui, widgets::LEFT_CENTER, label, 400, ed.text_muted, x, y + 13, 12);
    return text::colour::colour_box(ui, ed, {x + w - 110, y, x + w, y + 26}, box_id, label, hex, tui, true);
}

std::string paint_colour(const tmodel::Paint& paint, std::string_view fallback) {
    if (const auto* solid = std::get_if<tmodel::PaintSolid>(&paint)) return solid->color;
    // The compile-time test lets one lambda serve paints with and without a stops list. An empty
    // list also ends at the fallback, because front() on an empty container is undefined.
    return std::visit(
        [&](const auto& p) -> std::string {
            if constexpr (requires { p.stops; }) {
                if (!p.stops.empty()) return p.stops.front().color;
            }
            return std::string(fallback);
        },
        paint);
}

}  // namespace kavro_editor::editor::details::title_rows
