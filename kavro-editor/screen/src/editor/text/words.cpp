/*
 * Edits a title's words and styles the selected run of them. words_section syncs the draft with
 * the stored title, draws the text box, converts the selection to UTF-16 units and writes finished
 * typing or a style change through titles::change_text. Until then the typed words live in the
 * draft, and shown_patch turns that draft into a patch for showing it early. The hovered font is
 * cleared and found again whenever words_section runs, so shown_patch reflects the latest run.
 */
#include "kavro_editor/editor/text/words.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "kavro_core/text.h"
#include "kavro_editor/editor/details/font_list.h"
#include "kavro_editor/editor/details/kit.h"
#include "kavro_editor/editor/text/colour.h"
#include "kavro_editor/editor/text/toggle.h"
#include "kavro_editor/editor/titles.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/inspector/cards.h"
#include "kavro_editor/inspector/slider.h"
#include "kavro_editor/widgets.h"

namespace kavro_editor::editor::text::words {
namespace {

namespace tmodel = kavro_text::model;
namespace edits = kavro_text::edits;
using colour::ColourPick;

constexpr float WORDS_BOX_H = 74;
constexpr float SELECTED_BOX_H = 170;

constexpr float CONTROL_X = 96;

bool blank(std::string_view words) { return kavro_core::text::trim(words).empty(); }

// The typed words with the stored spans carried over to them, so words typed but not yet written can be styled.
std::vector<tmodel::TextSpan> typed_spans(const TitleDraft& d, const tmodel::GlyphworksGraphic& item) {
    return edits::spans_after_edit(item.text, d.words_typed, item.spans);
}

// The typed words with `patch` put on the selection of their spans; an empty span list removes "spans".
edits::TextPatch styled_words(const TitleDraft& d, const std::vector<tmodel::TextSpan>& spans, const WordSelection& sel,
                              const edits::SpanPatch& patch) {
    edits::TextPatch p;
    // The text travels with the spans because their offsets count in the typed words, which may
    // differ from the stored ones.
    p.text = d.words_typed;
    p.spans = edits::apply_span_style(spans, sel.start, sel.end, patch, kavro_core::text::utf16_length(d.words_typed));
    p.spans_change = p.spans.empty() ? edits::SpanChange::Cleared : edits::SpanChange::Set;
    return p;
}

// A selection's font: the family, or none (the run takes the title's font again) for the title's own family.
edits::SpanPatch span_font(const tmodel::GlyphworksGraphic& item, const std::string& family) {
    edits::SpanPatch p;
    // In a title set in family "A", choosing "A" gives the run an empty font, while choosing "B"
    // stores "B" on it.
    p.font = family == item.typography.font_family ? std::optional<std::string>() : std::optional(family);
    return p;
}

struct Pattern {
    std::string_view icon;
    std::string_view hover;
};
// The order matters: lit lists bold, italic and underline the same way, and a click maps index 0,
// 1 or 2 to those fields.
constexpr std::array<Pattern, 3> PATTERNS = {
    {{"bold", "Selected text bold"}, {"italic", "Selected text italic"}, {"underline", "Selected text underline"}}};

// The box styling the selected run of the typed words: its colour, font, size, bold, italic and underline, and
// "Clear"; the height used.
float selected_box(const ui::Ui& outer, const tokens::Ed& ed, Session& state, TextUi& tui, std::uint32_t shift_step,
                   std::string_view id, const tmodel::GlyphworksGraphic& item, const WordSelection& sel, float x,
                   float y, float w) {
    const ui::Ui ui = outer.child("ed-seltext");
    TitleDraft& d = tui.draft;
    // The selection is measured in the typed words, so the spans have to be moved onto those words
    // before its style is read.
    const std::vector<tmodel::TextSpan> spans = typed_spans(d, item);
    const tmodel::TextSpan style = edits::selection_style(spans, sel.start, sel.end);
    const float h = SELECTED_BOX_H;
    ui::fill_rect(ui, {x - 6, y, x + w + 6, y + h}, ed.card, 8);
    ui::stroke_rect(ui, {x - 6, y, x + w + 6, y + h}, ed.line, 8, 1);
    view::text(ui, widgets::LEFT_CENTER, "Selected text", 590, ed.text_strong, x + 4, y + 18, 12);
    const float clear_x = x + w - 60;
    view::text(ui, widgets::RIGHT_CENTER, fmt::format("{} letters", sel.end - sel.start), 400, ed.text_muted,
               clear_x - 8, y + 18, 11);
    // The controls below share this one patch, and a later one replaces what an earlier one put
    // in, so at most one change is written per call. Colour and size changes, which can come many
    // times in one drag, also name a merge_key.
    std::optional<edits::SpanPatch> patch;
    std::optional<std::string_view> merge_key;
    if (view::btn(ui, ed, {clear_x, y + 6, clear_x + 60, y + 30}, "Clear", std::nullopt, "ed-seltext-clear").clicked) {
        patch = edits::clear_span_style();
    }
    float ry = y + details::PANEL_ROW;
    const auto label = [&](std::string_view words) {
        view::text(ui, widgets::LEFT_CENTER, words, 400, ed.text_muted, x + 4, ry + 17, 12);
    };

    label("Colour");
    // A run without its own colour shows the title's fill.
    const std::string hex = style.color.value_or(fill_colour(item.look));
    const ColourPick pick = colour::colour_box(ui, ed, {x + CONTROL_X, ry + 4, x + CONTROL_X + 110, ry + 30},
                                               fmt::format("sel-{}", id), "Selected text colour", hex, tui, true);
    if (pick.kind != ColourPick::Kind::None) {
        // A pick that does not parse as a colour is dropped, and the rest is stored in the one
        // form hex_of gives.
        if (const auto rgb = colour::parse_hex(pick.hex)) {
            patch.emplace().color = colour::hex_of(*rgb);
            merge_key = "sel-colour";
        }
    }
    ry += details::PANEL_ROW;

    label("Font");
    details::FontPick font;
    (void)details::font_picker(ui, ed, state, tui, "sel-font", style.font.value_or(item.typography.font_family),
                               d.selected_fonts_open, {x + CONTROL_X, ry + 3, x + w, ry + 31}, x, w, font);
    // A hovered family shows on the selection in the player (the page shows the draft once its rows are drawn).
    d.selection_font_hover = font.hovered;
    if (font.chosen) patch = span_font(item, *font.chosen);
    ry += details::PANEL_ROW;

    const inspector::Colours c = details::kit_colours(ed);
    // The span stores a factor and the slider shows percent, so a scale of 1.25 reads as 125.
    const double percent = style.scale ? std::round(*style.scale * 100) : 100;
    const auto size = details::slider_spec(shift_step, "Size", "%", 0, 25, 400, 5);
    if (const auto v = inspector::slider_with(ui, c, size, x + 4, ry, w - 4, percent); v && std::isfinite(*v)) {
        // A value of 149.6 becomes 150 and is stored as 1.5; 500 is held to 400 and stored as 4.
        // The finite check above matters because clamp would let NaN through.
        const double whole = std::clamp(std::round(*v), 25.0, 400.0);
        // 100 % is the title's own size: the span loses its scale rather than storing 1.
        patch.emplace().scale = whole == 100 ? std::optional<double>() : std::optional<double>(whole / 100);
        merge_key = "sel-size";
    }
    ry += details::PANEL_ROW;

    label("Pattern");
    // A setting the run lacks comes from the title, where a font weight of 600 or more counts as
    // bold.
    const std::array<bool, 3> lit = {style.bold.value_or(item.typography.font_weight >= 600),
                                     style.italic.value_or(item.typography.italic),
                                     style.underline.value_or(item.typography.underline)};
    for (std::size_t k = 0; k < PATTERNS.size(); ++k) {
        const float bx = x + CONTROL_X + static_cast<float>(k) * 32;
        if (basic::toggle(ui, ed, {bx, ry + 4, bx + 28, ry + 30}, PATTERNS[k].icon, "", PATTERNS[k].hover, lit[k],
                          true)) {
            // The opposite of what is lit is written out, so in a bold title a click stores bold
            // as false on the run instead of just removing the setting.
            edits::SpanPatch p;
            (k == 0 ? p.bold : k == 1 ? p.italic : p.underline) = !lit[k];
            patch = p;
            merge_key.reset();
        }
    }
    // Writing waits until the rows are drawn. It also stores typed words that had not been written
    // yet, since styled_words includes them.
    if (patch) (void)titles::change_text(state, id, styled_words(d, spans, sel, *patch), merge_key);
    return h;
}

}  // namespace

// A fill that is not one solid colour has no single value to show, so white is given.
std::string fill_colour(const tmodel::TextLook& look) {
    if (const auto* solid = std::get_if<tmodel::PaintSolid>(&look.fill)) return solid->color;
    return "#ffffff";
}

// Turns a count of UTF-8 characters into UTF-16 units by looking at lead bytes. For "a", "é" and
// one emoji, 3 characters give 1 + 1 + 2 = 4 units. A count beyond the end of the text stops at
// its end.
std::size_t units_of_chars(std::string_view text, std::size_t chars) {
    std::size_t units = 0;
    for (std::size_t i = 0; i < text.size() && chars > 0; ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        if ((b & 0xC0) == 0x80) continue;  // inside a character
        units += b >= 0xF0 ? 2 : 1;        // a four-byte character lies outside the Basic Multilingual Plane
        --chars;
    }
    return units;
}

std::optional<edits::TextPatch> typing_patch(const TitleDraft& draft, const tmodel::GlyphworksGraphic& item) {
    // Blank words give no patch, so the stored title stays in view while the box is empty.
    if (!draft.words_focused || draft.words_typed == item.text || blank(draft.words_typed)) return std::nullopt;
    edits::TextPatch p;
    p.text = draft.words_typed;
    return p;
}

std::optional<edits::TextPatch> shown_patch(const TitleDraft& draft, const tmodel::GlyphworksGraphic& item) {
    const auto& sel = draft.word_selection;
    // A hovered font goes before plain typing, and its patch holds the typed words too, so they do
    // not drop out of the preview.
    if (draft.selection_font_hover && sel && sel->start < sel->end) {
        return styled_words(draft, typed_spans(draft, item), *sel, span_font(item, *draft.selection_font_hover));
    }
    return typing_patch(draft, item);
}

void follow_title(TitleDraft& d, std::string_view id, const tmodel::GlyphworksGraphic& item, bool typing) {
    // Another title replaces the whole draft, so a selection or an open font list does not carry
    // over to it.
    if (d.words_for != id) {
        d = TitleDraft{std::string(id), item.text, item.text};
        return;
    }
    // words_seen is the stored text last copied here. If the stored text has changed since, the
    // box takes it over, but not during typing, when that would wipe the user's words.
    if (!typing && d.words_seen != item.text) d.words_typed = d.words_seen = item.text;
}

float words_section(const ui::Ui& ui, const tokens::Ed& ed, Session& state, TextUi& tui, std::uint32_t shift_step,
                    std::string_view id, const tmodel::GlyphworksGraphic& item, float x, float y, float w) {
    TitleDraft& d = tui.draft;
    const float top = y;
    // The focus passed here is from the previous run, as the text area has not been handled yet.
    follow_title(d, id, item, d.words_focused);
    d.selection_font_hover.reset();  // set again below while the selection's font list is hovered
    const ui::Rect box{x, y, x + w, y + WORDS_BOX_H};
    ui::fill_rect(ui, box, ed.field, 6);
    const widgets::Edit edit = widgets::text_area(
        ui, {box.min_x + 8, box.min_y + 6, box.max_x - 8, box.max_y - 6}, ui.id_of("ed-text-words", id), d.words_typed,
        fonts::sf(400, 13), ed.text_strong, ed.text_muted, "Words", "", widgets::AreaEnter::NewLine);
    d.words_focused = edit.focused;
    // Without focus the last selection is kept. Clicking a control in the box below takes focus
    // from the words, and that control still needs the run to style.
    if (edit.focused) {
        d.word_selection.reset();
        if (edit.selection) {
            d.word_selection = WordSelection{units_of_chars(d.words_typed, edit.selection->first),
                                             units_of_chars(d.words_typed, edit.selection->second)};
        }
    }
    if (edit.lost_focus || (edit.focused && edit.entered)) {
        // Blank words are not stored: leaving the box with only spaces in it brings the stored
        // text back.
        if (blank(d.words_typed)) {
            d.words_typed = item.text;
        } else if (d.words_typed != item.text) {
            edits::TextPatch p;
            p.text = d.words_typed;
            (void)titles::change_text(state, id, p);
        }
    }
    y += WORDS_BOX_H + 6;
    // y is captured by reference and already lies below the words box, so the rectangle reaches
    // back over that box. After the warning for blank words it sits 20 lower.
    const auto help = [&] {
        inspector::cards::guide(ui, {x, y - 90, x + w, y - 4}, "text-words",
                                "Select words to give them their own colour, size or font.");
    };
    if (blank(d.words_typed)) {
        view::text(ui, widgets::LEFT_CENTER, "Write at least one word", 400, ed.amber, x, y + 8, 11.5f);
        y += 20;
        help();
    } else if (d.word_selection && d.word_selection->start < d.word_selection->end) {
        y += selected_box(ui, ed, state, tui, shift_step, id, item, *d.word_selection, x, y, w) + 8;
    } else {
        help();
    }
    return y - top;
}

}  // namespace kavro_editor::editor::text::words
