// The caption details panel's typed fields: a caption's words box and its start and end time fields. What is
// being typed is kept between frames apart from the stored value and written only when the field is left; a
// change of the stored value made elsewhere replaces typed text that has gone stale.
#include <fmt/format.h>

#include <charconv>
#include <cmath>

#include "kavro_core/text.h"
#include "kavro_editor/editor/captions/actions.h"
#include "kavro_editor/editor/captions/details.h"
#include "kavro_editor/editor/captions/panel.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/widgets.h"

namespace kavro_editor::editor::captions::details {
namespace {

// The typed text of field `id` whose stored value reads `now`: kept while the stored value is what it was when the
// typing began, else started afresh from it.
CaptionDetailsUi::Field& field_of(CaptionsUi& cui, std::string_view id, const std::string& now) {
    auto& field = cui.details.fields[std::string(id)];
    if (field.base != now) field = {now, now};
    return field;
}

}  // namespace

std::optional<double> typed_seconds(std::string_view text) {
    text = kavro_core::text::trim(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    // Only digits, a dot, signs and an exponent make a decimal number here ("inf" and "nan" do not).
    if (text.empty() || text.find_first_not_of("0123456789.+-eE") != std::string_view::npos) return std::nullopt;
    double v = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(v) || v < 0) return std::nullopt;
    return v == 0 ? 0.0 : v;  // -0 is 0
}

void words_box(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& rect, Session& state, CaptionsUi& cui,
               std::size_t row, const CaptionPage& page, std::string_view id, std::string_view label) {
    auto& field = field_of(cui, id, page.text);
    ui::fill_rect(ui, rect, ed.field, 6);
    if (page.last <= page.first) {
        // Words that stand for no source word have nothing to retype into: they are shown, not edited.
        (void)widgets::paragraph(ui, page.text, fonts::FontId{12.5F, "sf400"}, ed.text_muted, rect.min_x + 6,
                                 rect.min_y + 6, rect.width() - 12);
        return;
    }
    const auto edit = widgets::text_area(ui, {rect.min_x + 6, rect.min_y + 6, rect.max_x - 6, rect.max_y - 6},
                                         ui.id_of("ed-cap-words", id), field.typed, fonts::FontId{12.5F, "sf400"},
                                         ed.text, ed.text_muted, label, "", widgets::AreaEnter::Leaves);
    if (edit.escaped) {
        field.typed = field.base;
        return;
    }
    if (!(edit.lost_focus || edit.entered) || field.typed == page.text) return;
    if (!edit_row_text(state, cui.track, row, field.typed)) field.typed = page.text;
}

std::optional<double> time_field(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& rect, CaptionsUi& cui,
                                 std::string_view id, std::string_view label, double seconds) {
    const std::string now = fmt::format("{:.2f}", seconds);
    auto& field = field_of(cui, id, now);
    view::text(ui, widgets::LEFT_CENTER, label, 400, ed.text_muted, rect.min_x, rect.center_y(), 12);
    const ui::Rect box{rect.min_x + 48, rect.center_y() - 12, rect.max_x - 8, rect.center_y() + 12};
    ui::fill_rect(ui, box, ed.field, 4);
    const auto edit =
        widgets::text_edit(ui, {box.min_x + 6, box.min_y + 3, box.max_x - 6, box.max_y - 3},
                           ui.id_of("ed-cap-time", id), field.typed, fonts::FontId{12, "sf400"}, ed.text, label, false);
    if (!edit.lost_focus) return std::nullopt;
    const std::string typed(kavro_core::text::trim(field.typed));
    if (typed == field.base) return std::nullopt;
    field.typed = field.base;  // the stored time shows again until the store changes
    return typed_seconds(typed);
}

}  // namespace kavro_editor::editor::captions::details
