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

// How the words are cut into captions: the stored value (none: by length) and its word.
constexpr std::array<editor::details::SegOption, 3> SPLITS = {
    {{"", "Length"}, {"phrase", "Phrase"}, {"sentence", "Sentence"}}};
constexpr std::array<std::string_view, 3> SPLIT_STEPS = {"Captions by length", "Captions by phrase",
                                                         "Captions by sentence"};

}  // namespace

std::optional<std::string> colour_row(const ui::Ui& ui, const tokens::Ed& ed, TextUi& tui, RowLabel label,
                                      std::string_view id, std::string_view shown, float x, float y, float width,
                                      StyleButton style_button) {
    text(ui, widgets::LEFT_CENTER, label.shown, 400, ed.text_muted, x, y + 17, 12);
    const ui::Rect box{x + 96, y + 4, x + 96 + 110, y + 30};
    const auto pick = text_colour::colour_box(ui, ed, box, id, label.announced, shown, tui, true);
    std::optional<std::string> picked;
    if (pick.kind != text_colour::ColourPick::Kind::None && text_colour::parse_hex(pick.hex)) {
        picked = text_colour::upper_hex(text_colour::hex_of(*text_colour::parse_hex(pick.hex)));
    }
    if (style_button == StyleButton::Yes && box.max_x + 8 + 70 <= x + width &&
        view::btn(ui, ed, {box.max_x + 8, y + 4, x + width, y + 30}, "Style's", std::nullopt,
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
    // How the words are cut into captions.
    view::text(ui, widgets::LEFT_CENTER, "Captions by", 400, ed.text_muted, x, y + 14, 12);
    if (const auto split = editor::details::seg(ui, ed, {x + 96, y, x + width, y + 28}, "ed-cap-basic-split",
                                                "Captions by", SPLITS, settings.split.value_or(""))) {
        settings.split = split->empty() ? std::nullopt : std::optional(std::string(*split));
        const auto k = static_cast<std::size_t>(
            std::find_if(SPLITS.begin(), SPLITS.end(), [&](const auto& o) { return o.first == *split; }) -
            SPLITS.begin());
        (void)change_settings(state, track, settings, SPLIT_STEPS.at(k));
    }
    y += 34;
    y += style_rows(ui, ed, state, cui, tui, shift_step, settings, look, x, y, width);
    y += 30;
    y += sections(ui, ed, state, cui, tui, shift_step, settings, x, y, width);
    return y - top;
}

}  // namespace kavro_editor::editor::captions::details
