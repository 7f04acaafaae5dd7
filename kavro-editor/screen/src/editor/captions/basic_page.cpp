// The caption details panel's Basic page: the shown track's size, place, colours and caption cutting, written into
// its settings (an absent member lets the template decide).
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "kavro_editor/editor/captions/actions.h"
#include "kavro_editor/editor/captions/details.h"
#include "kavro_editor/editor/captions/panel.h"
#include "kavro_editor/editor/details/kit.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/text/colour.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/inspector/slider.h"
#include "kavro_editor/widgets.h"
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

float basic_page(const ui::Ui& ui, const tokens::Ed& ed, Session& state, CaptionsUi& cui, std::uint32_t shift_step,
                 float x, float y, float width) {
    const std::size_t track = cui.track;
    cs::CaptionSettings settings = captions::settings_of(state, track);
    const auto world = kavro_text::live::world();
    const auto look =
        world ? cs::resolve_template(settings, *world->captions) : *kavro_text::captions::templates::plain_template();
    const inspector::Colours c = editor::details::kit_colours(ed);
    const float top = y;

    // Size: a scale of the template's, 50 to 200 %; 100 % stores nothing.
    const auto size = editor::details::slider_spec(shift_step, "Size", "%", 0, 50, 200, 1);
    if (const auto v = inspector::slider_with(ui, c, size, x, y, width, std::round(settings.size.value_or(1) * 100))) {
        settings.size = std::abs(*v - 100) < 0.5 ? std::nullopt : std::optional(*v / 100);
        (void)change_settings(state, track, settings, "Caption size", "cap-size");
    }
    y += 34;
    // Place: the middle of the captions, in percent of the frame from its left and its top.
    const auto& place = look.position.wide;
    const auto across = editor::details::slider_spec(shift_step, "Across", "%", 1, 5, 95, 0.1);
    if (const auto v =
            inspector::slider_with(ui, c, across, x, y, width, settings.x.value_or(place.x_pct.value_or(50)))) {
        settings.x = *v;
        settings.y = settings.y.value_or(place.y_pct);
        (void)change_settings(state, track, settings, "Caption position", "cap-place");
    }
    y += 34;
    const auto down = editor::details::slider_spec(shift_step, "Down", "%", 1, 5, 95, 0.1);
    if (const auto v = inspector::slider_with(ui, c, down, x, y, width, settings.y.value_or(place.y_pct))) {
        settings.y = *v;
        settings.x = settings.x.value_or(place.x_pct.value_or(50));
        (void)change_settings(state, track, settings, "Caption position", "cap-place");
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
