// The caption details panel's Basic page: the shown track's size, place, colours and caption cutting, written into
// its settings (an absent member lets the template decide).
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "kavro_editor/editor/captions/actions.h"
#include "kavro_editor/editor/captions/details.h"
#include "kavro_editor/editor/captions/panel.h"
#include "kavro_editor/editor/captions/tab.h"
#include "kavro_editor/editor/details/font_list.h"
#include "kavro_editor/editor/details/kit.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/text/colour.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/inspector/slider.h"
#include "kavro_editor/widgets.h"
#include "kavro_text/captions/fonts.h"
#include "kavro_text/captions/settings.h"
#include "kavro_text/captions/templates.h"
#include "kavro_text/live.h"

namespace kavro_editor::editor::captions::details {
namespace {

namespace cs = kavro_text::captions::settings;
using view::text;
namespace text_colour = kavro_editor::editor::text::colour;

// The caption colours offered, upper case as stored, and the template's own (none).
constexpr std::array<std::string_view, 6> COLOURS = {"#FFFFFF", "#FFD400", "#FF5A5F", "#3DDC97", "#4DA3FF", "#000000"};

// How the words are cut into captions: the stored value (none: by length) and its label.
constexpr std::array<std::pair<std::string_view, std::string_view>, 3> SPLITS = {
    {{"", "By length"}, {"phrase", "By phrase"}, {"sentence", "By sentence"}}};

ui::Color colour_of(std::string_view hex) {
    const auto rgb = text_colour::parse_hex(hex).value_or(text_colour::Rgb{255, 255, 255});
    return ui::Color{rgb[0], rgb[1], rgb[2], 255};
}

}  // namespace

std::optional<std::string> colour_row(const ui::Ui& ui, const tokens::Ed& ed, std::string_view label,
                                      std::string_view id, const std::optional<std::string>& now, float x, float y,
                                      float width, StyleButton style_button) {
    std::optional<std::string> picked;
    text(ui, widgets::LEFT_CENTER, label, 400, ed.text_muted, x, y + 11, 12);
    float sx = x + 110;
    for (const std::string_view hex : COLOURS) {
        const ui::Rect sw{sx, y + 1, sx + 20, y + 21};
        const auto r = widgets::hit(ui, sw, ui.id_of("ed-cap-basic-colour", id, hex), fmt::format("{} {}", label, hex),
                                    widgets::Sense::Click);
        ui::fill_rect(ui, sw, colour_of(hex), 10);
        ui::stroke_rect(ui, sw, now == hex ? ed.accent : ed.line, 10, now == hex ? 2 : 1);
        if (r.clicked) {
            picked = std::string(hex);
        }
        sx += 26;
    }
    if (style_button == StyleButton::Yes && now &&
        view::btn(ui, ed, {std::min(sx + 4, x + width - 70), y, x + width, y + 22}, "Style's", std::nullopt,
                  fmt::format("ed-cap-basic-style-{}", id))
            .clicked) {
        picked = std::string();
    }
    return picked;
}

// The family the track's captions are drawn in: its own family, the family of its caption font, or "System".
std::string shown_family(const cs::CaptionSettings& settings) {
    if (settings.font_family) return *settings.font_family;
    const auto* font = settings.font ? kavro_text::captions::fonts::caption_font_of(*settings.font) : nullptr;
    return font != nullptr ? std::string(font->family) : std::string("System");
}

// The family picked for the track: its own family, and the caption font's id when it is one of them.
cs::CaptionSettings with_family(cs::CaptionSettings settings, std::string_view family) {
    settings.font_family = std::string(family);
    settings.font.reset();
    for (const auto& f : kavro_text::captions::fonts::caption_fonts()) {
        if (f.family == family) settings.font = std::string(f.id);
    }
    return settings;
}

float basic_page(const ui::Ui& ui, const tokens::Ed& ed, Session& state, CaptionsUi& cui, TextUi& tui,
                 std::uint32_t shift_step, std::size_t picked, float x, float y, float width) {
    const std::size_t track = cui.track;
    cs::CaptionSettings settings = captions::settings_of(state, track);
    const auto world = kavro_text::live::world();
    const auto look =
        world ? cs::resolve_template(settings, *world->captions) : *kavro_text::captions::templates::plain_template();
    const inspector::Colours c = editor::details::kit_colours(ed);
    const float top = y;

    // The picked caption's words, to retype; the room is kept without one.
    const TrackView& view = tab::rows_of(state, cui);
    if (picked < view.rows.size()) {
        words_box(ui, ed, {x, y, x + width, y + 64}, state, cui, picked, view.rows[picked], "basic", "Caption words");
    }
    y += 74;
    // The font: the one font picker of the panels.
    view::text(ui, widgets::LEFT_CENTER, "Font", 400, ed.text_muted, x, y + 13, 12);
    editor::details::FontPick font;
    const float list_h =
        editor::details::font_picker(ui, ed, state, tui, "caption-font", shown_family(settings), cui.details.fonts_open,
                                     {x + 96, y, x + 96 + std::min(width - 96, 200.0F), y + 26}, x, width, font);
    if (font.chosen) {
        (void)change_settings(state, track, with_family(settings, *font.chosen),
                              fmt::format("Caption font: {}", *font.chosen));
    }
    y += 34 + list_h;
    // Size: a scale of the template's, 50 to 200 %; 100 % stores nothing.
    const auto size = editor::details::slider_spec(shift_step, "Font size", "%", 0, 50, 200, 5);
    if (const auto v = inspector::slider_with(ui, c, size, x, y, width, std::round(settings.size.value_or(1) * 100))) {
        settings.size = std::abs(*v - 100) < 0.5 ? std::nullopt : std::optional(*v / 100);
        (void)change_settings(state, track, settings, "Caption size", "size");
    }
    y += 40;
    // Colours of the words and of the spoken word.
    if (const auto picked =
            colour_row(ui, ed, "Text colour", "Text colour", settings.text_color, x, y, width, StyleButton::Yes)) {
        settings.text_color = picked->empty() ? std::nullopt : picked;
        (void)change_settings(state, track, settings, "Caption colour");
    }
    y += 32;
    if (const auto picked =
            colour_row(ui, ed, "Highlight", "Highlight", settings.highlight_color, x, y, width, StyleButton::Yes)) {
        settings.highlight_color = picked->empty() ? std::nullopt : picked;
        (void)change_settings(state, track, settings, "Caption highlight colour");
    }
    y += 40;
    // How the words are cut into captions.
    text(ui, widgets::LEFT_CENTER, "Captions", 400, ed.text_muted, x, y + 11, 12);
    float cx = x + 110;
    const std::string now = settings.split.value_or("");
    for (const auto& [value, label] : SPLITS) {
        const float w = widgets::text_width(ui, label, fonts::FontId{11.5F, "sf510"}) + 20;
        const ui::Rect chip{cx, y, cx + w, y + 22};
        const auto r = widgets::hit(ui, chip, ui.id_of("ed-cap-basic-split", value), label, widgets::Sense::Click);
        const bool chosen = now == value;
        ui::fill_rect(ui, chip, chosen ? ed.accent_soft : (r.hovered ? ed.control_hover : ed.control), 11);
        text(ui, widgets::CENTER, label, 510, chosen ? ed.accent_text : ed.text, chip.center_x(), chip.center_y(),
             11.5F);
        if (r.clicked && !chosen) {
            settings.split = value.empty() ? std::nullopt : std::optional(std::string(value));
            (void)change_settings(state, track, settings, fmt::format("Caption cutting: {}", label));
        }
        cx = chip.max_x + 6;
    }
    y += 40;
    y += style_rows(ui, ed, state, cui, shift_step, settings, look, x, y, width);
    y += 30;
    y += sections(ui, ed, state, cui, shift_step, settings, x, y, width);
    return y - top;
}

}  // namespace kavro_editor::editor::captions::details
