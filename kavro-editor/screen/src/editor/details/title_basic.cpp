// The Basic segment of the title panel's Text page: the font and its size, weight and typography, the text
// colour, the preset styles and the words along a path.

#include "editor/details/title_rows.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

#include "kavro_editor/editor/details/font_list.h"
#include "kavro_editor/editor/details/key_controls.h"
#include "kavro_editor/editor/details/kit.h"
#include "kavro_editor/editor/graphic_keys.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/text/colour.h"
#include "kavro_editor/editor/text/panel.h"
#include "kavro_editor/editor/text/tiles.h"
#include "kavro_editor/editor/text/toggle.h"
#include "kavro_editor/editor/text/words.h"
#include "kavro_editor/editor/titles.h"
#include "kavro_editor/editor/titles/path.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/inspector/fields.h"
#include "kavro_editor/inspector/slider.h"
#include "kavro_editor/widgets.h"
#include "kavro_text/build.h"
#include "kavro_text/cards.h"
#include "kavro_text/live.h"
#include "kavro_text/model.h"

namespace kavro_editor::editor::details::title_rows {

namespace {

// The sentence under the Weight slider when the title's family cannot show the chosen weight: the weight the
// letters are drawn at instead. None when it can, or before the fonts are loaded.
std::optional<std::string> missing_weight(const kavro_core::title_model::Typography& typo) {
    // Compares the stored weight with the nearest one the family offers. If 500 is asked of
    // Montserrat and nearest_weight gives 400, the sentence reads "Montserrat has no 500 weight
    // here: drawn at 400."
    const auto world = kavro_text::live::world();
    if (!world || !world->fonts) return std::nullopt;
    const std::string family = typo.font_family.empty() ? std::string("Montserrat") : typo.font_family;
    const auto asked = static_cast<float>(typo.font_weight);
    // A family that the loaded fonts do not have gets no sentence, since there is no weight of its
    // own to name.
    if (!world->fonts->has_family(family)) return std::nullopt;
    const float drawn = world->fonts->nearest_weight(family, typo.italic, asked);
    // The weights are floats, so a gap under half a unit counts as the same weight.
    if (std::abs(drawn - asked) < 0.5f) return std::nullopt;
    return fmt::format("{} has no {} weight here: drawn at {}.", family, std::lround(asked), std::lround(drawn));
}

// One toggle of a row of the Text page: its icon (or text) and hover text, and the typography value it writes.
struct TypeToggle {
    // Without an icon the label is what the button shows, as in the Case row. The values to write
    // are not held here: they stand in arrays beside the toggles in typography_rows and are
    // matched by index.
    std::optional<std::string_view> icon;
    std::string_view label;
    std::string_view hover;
};

// A row of toggles from x + 96, 28 × 26 points, 32 apart; the one clicked this frame.
std::optional<std::size_t> toggle_row(const ui::Ui& ui, const tokens::Ed& ed, std::string_view row_label,
                                      std::span<const TypeToggle> toggles, std::span<const bool> lit, float x,
                                      float y) {
    view::text(ui, widgets::LEFT_CENTER, row_label, 400, ed.text_muted, x, y + 17, 12);
    std::optional<std::size_t> clicked;
    // lit is read with the index of toggles and without a bounds check, so it must have at least
    // as many entries. With six toggles the last one spans x + 256 to x + 284.
    for (std::size_t k = 0; k < toggles.size(); ++k) {
        const float bx = x + 96 + static_cast<float>(k) * 32;
        if (text::basic::toggle(ui, ed, {bx, y + 4, bx + 28, y + 30}, toggles[k].icon, toggles[k].label,
                                toggles[k].hover, lit[k], true)) {
            clicked = k;
        }
    }
    return clicked;
}

// The words' pattern, case, spacing, line height and alignment, each change one step "Changed a text" (typing and
// drags folded).
float typography_rows(const ui::Ui& ui, const tokens::Ed& ed, Session& state, const Shown& t, float x, float y,
                      float w) {
    // Draws four rows of PANEL_ROW height each: pattern, case, spacing with line height, and
    // alignment. Lit states come from the title as passed in, and the returned height is what
    // font_rows adds to its own y.
    const float top = y;
    const tmodel::Typography& type = t.item.typography;
    static constexpr std::array<TypeToggle, 3> PATTERN = {
        {{"bold", "", "Bold"}, {"italic", "", "Italic"}, {"underline", "", "Underline"}}};
    // Bold is a range of weights, not a flag: it is lit from 600 up. A title at 650 shows it lit,
    // and a click then writes 400; from 500 a click writes 700.
    const std::array<bool, 3> pattern = {type.font_weight >= 600, type.italic, type.underline};
    if (const auto k = toggle_row(ui, ed, "Pattern", PATTERN, pattern, x, y)) {
        const json::Value value = *k == 0 ? json::Value(pattern[0] ? 400 : 700) : json::Value(!pattern[*k]);
        (void)titles::change_text(state, t.id,
                                  typography_patch(std::array{"fontWeight", "italic", "underline"}[*k], value));
    }
    y += PANEL_ROW;
    static constexpr std::array<TypeToggle, 4> CASES = {{{std::nullopt, "Aa", "As typed"},
                                                         {std::nullopt, "AA", "Upper case"},
                                                         {std::nullopt, "aa", "Lower case"},
                                                         {std::nullopt, "Tt", "Title case"}}};
    // CASES, CASE_VALUES and CASE_KINDS share one order: the clicked index picks the value to
    // write, and the kinds decide which toggle is lit. A new case needs an entry at the same place
    // in all three.
    static constexpr std::array<std::string_view, 4> CASE_VALUES = {"none", "uppercase", "lowercase", "title"};
    static constexpr std::array<tmodel::TextCase, 4> CASE_KINDS = {tmodel::TextCase::None, tmodel::TextCase::Upper,
                                                                   tmodel::TextCase::Lower, tmodel::TextCase::Title};
    std::array<bool, 4> cases{};
    for (std::size_t k = 0; k < cases.size(); ++k) cases[k] = type.text_case == CASE_KINDS[k];
    // These toggles exclude one another, so a click on the lit one is ignored; in the Pattern row
    // above it switches the property off instead.
    if (const auto k = toggle_row(ui, ed, "Case", CASES, cases, x, y); k && !cases[*k]) {
        (void)titles::change_text(state, t.id, typography_patch("textCase", json::Value(CASE_VALUES[*k])));
    }
    y += PANEL_ROW;
    const inspector::Colours c = kit_colours(ed);
    const float half = (w - 8) / 2;
    // The field shows hundredths of the stored letter spacing: 0.05 appears as 5, and typing 12
    // stores 0.12. Input is held to -50 to 200, thus -0.5 to 2 when stored. The finite check comes
    // first because clamp lets a NaN through.
    if (const auto v = inspector::number(ui, c, {x, y + 4, x + half, y + 28}, "Character", "",
                                         std::round(type.letter_spacing * 100), 1);
        v && std::isfinite(*v)) {
        (void)titles::change_text(
            state, t.id, typography_patch("letterSpacing", json::Value(std::round(std::clamp(*v, -50.0, 200.0)) / 100)),
            "text-spacing");
    }
    // Line height is shown and stored with two decimals and held between 0.5 and 4, so typing
    // 1.456 stores 1.46 and typing 9 stores 4. A number that equals the stored one within 1e-9
    // makes no change.
    if (const auto v = inspector::number(ui, c, {x + half + 8, y + 4, x + w, y + 28}, "Line", "",
                                         std::round(type.line_height * 100) / 100, 0.01F);
        v && std::isfinite(*v) && std::abs(*v - type.line_height) > 1e-9) {
        (void)titles::change_text(
            state, t.id, typography_patch("lineHeight", json::Value(std::round(std::clamp(*v, 0.5, 4.0) * 100) / 100)),
            "text-line");
    }
    y += PANEL_ROW;
    static constexpr std::array<TypeToggle, 6> ALIGNS = {{{"align-left", "", "Left"},
                                                          {"align-center", "", "Centre"},
                                                          {"align-right", "", "Right"},
                                                          {"align-vertical-justify-start", "", "Vertical, top"},
                                                          {"align-vertical-justify-center", "", "Vertical, middle"},
                                                          {"align-vertical-justify-end", "", "Vertical, bottom"}}};
    // The first three entries are the horizontal choices and the last three the vertical ones. The
    // loop and the click handling below rely on that split at index 3, and on ACROSS and DOWN
    // keeping the same order.
    static constexpr std::array<std::string_view, 6> ALIGN_VALUES = {"left", "center", "right",
                                                                     "top",  "middle", "bottom"};
    static constexpr std::array<tmodel::Align, 3> ACROSS = {tmodel::Align::Left, tmodel::Align::Center,
                                                            tmodel::Align::Right};
    static constexpr std::array<tmodel::Vertical, 3> DOWN = {tmodel::Vertical::Top, tmodel::Vertical::Middle,
                                                             tmodel::Vertical::Bottom};
    std::array<bool, 6> aligns{};
    // A vertical setting takes precedence: while it is set no horizontal toggle is lit, even
    // though align still has a value. When it is unset, no entry of DOWN matches, so at most one
    // of the six is lit.
    for (std::size_t k = 0; k < 3; ++k) {
        aligns[k] = !type.vertical && type.align == ACROSS[k];
        aligns[k + 3] = type.vertical == DOWN[k];
    }
    if (const auto k = toggle_row(ui, ed, "Alignment", ALIGNS, aligns, x, y); k && !aligns[*k]) {
        TextPatch p;
        if (*k < 3) {
            p.typography = json::Object{{"align", ALIGN_VALUES[*k]}};
            // The null clears the vertical setting. Left in place, it would keep the horizontal
            // toggles dark after the click. In a title with align left and vertical middle,
            // clicking Left is therefore a real change, though align itself stays the same.
            if (type.vertical) (*p.typography)["vertical"] = nullptr;
        } else {
            // align is left out of this patch, so the horizontal choice is not touched by picking
            // a vertical one.
            p.typography = json::Object{{"vertical", ALIGN_VALUES[*k]}};
        }
        (void)titles::change_text(state, t.id, p);
    }
    y += PANEL_ROW;
    return y - top;
}

}  // namespace

// Stacks the font picker, size, weight, typography rows and curve, and returns the height they
// used. That height varies: it grows with what font_picker returns and with the note about a
// missing weight. Whether the list is open is kept in the draft inside tui, which outlives the
// frame.
float font_rows(const ui::Ui& ui, const tokens::Ed& ed, Session& state, TextUi& tui, std::uint32_t shift_step,
                const Shown& t, float x, float y, float w) {
    TitleDraft& d = tui.draft;
    const float top = y;
    view::text(ui, widgets::LEFT_CENTER, "Font", 400, ed.text_muted, x, y + 14, 12);
    FontPick pick;
    y += 36 + font_picker(ui, ed, state, tui, "title-font", t.item.typography.font_family, d.fonts_open,
                          {x + 72, y, x + w, y + 28}, x, w, pick);
    // The player shows the hovered family until the pointer leaves the list or a family is chosen.
    if (pick.chosen) {
        (void)titles::change_text(state, t.id, typography_patch("fontFamily", json::Value(*pick.chosen)));
    } else {
        // Words being typed, or the selection in a hovered font, show in the player before they are written.
        std::optional<TextPatch> shown = text::words::shown_patch(d, t.item);
        if (pick.hovered) {
            // With no words being typed there is no patch yet, and assigning through an empty
            // optional is undefined, so one is created first. The next line then replaces the
            // patch's whole typography with the hovered family, while typed words in it stay.
            if (!shown) shown.emplace();
            shown->typography = json::Object{{"fontFamily", json::Value(*pick.hovered)}};
        }
        // This runs on every frame without a choice, also with an empty optional once nothing is
        // typed or hovered, so that a preview does not outlast its cause.
        titles::preview_title(state, t.id, shown);
    }
    const inspector::Colours c = kit_colours(ed);
    // Once the size is keyed the row shows the size at the playhead and a change is a keyframe there.
    const bool keyable = graphic_keys::has_graphic(state, t.id);
    // When the key controls are drawn, the slider gives up their width plus a gap of 4 points, and
    // the controls below fill the strip at the right edge.
    const float row_w = keyable ? w - KEY_CONTROLS_W - 4 : w;
    const auto shown = graphic_keys::keyed_number(state, t.id, TEXT_SIZE, t.item.typography.font_size);
    const auto size = slider_spec(shift_step, "Size", " px", 0, 8, 600, 1);
    if (const auto v = inspector::slider_with(ui, c, size, x, y, row_w, std::round(shown.value))) {
        // The size is stored as a whole number from 8 to 600: 12.6 becomes 13 and 3 becomes 8.
        const double whole = std::clamp(std::round(*v), 8.0, 600.0);
        // A keyed size goes to a keyframe and an unkeyed one to the title itself. Both carry the
        // tag "title-size", so either way a drag is written under one name.
        if (shown.keyed) {
            (void)graphic_keys::write_number(state, t.id, TEXT_SIZE, whole, "Font size", "title-size");
        } else {
            (void)titles::change_text(state, t.id, typography_patch("fontSize", json::Value(whole)), "title-size");
        }
    }
    if (keyable) {
        key_controls(ui.child("title-key-size"), ed, {x + w - KEY_CONTROLS_W, y + 4, x + w, y + 30}, state, Layer{t.id},
                     TEXT_SIZE, "Font size");
    }
    y += PANEL_ROW;
    // The slider offers all weights from 100 to 900 in steps of 100, including those the family
    // lacks. The chosen one is stored as it is, and the note below tells which weight is drawn.
    const auto weight = slider_spec(shift_step, "Weight", "", 0, 100, 900, 100);
    if (const auto v = inspector::slider_with(ui, c, weight, x, y, w, t.item.typography.font_weight)) {
        (void)titles::change_text(state, t.id, typography_patch("fontWeight", json::Value(std::round(*v))),
                                  "title-weight");
    }
    y += PANEL_ROW;
    if (const auto note = missing_weight(t.item.typography)) {
        // The note starts in the controls' column at x + 96, and its height plus 4 pushes the rows
        // below down. Without a note they close up.
        y += widgets::paragraph(ui, *note, fonts::sf(400, 11), c.muted, x + 96, y - 4, w - 96) + 4;
    }
    y += typography_rows(ui, ed, state, t, x, y, w);
    // The words along an arc: a whole number from −100 to 100; 0 is straight and stores nothing.
    const auto curve = slider_spec(shift_step, "Curve", "", 0, -100, 100, 1);
    if (const auto v = inspector::slider_with(ui, c, curve, x, y, w, t.item.typography.curve.value_or(0))) {
        // Rounding comes before the test for zero, so 0.4 counts as straight and writes null,
        // while -37.6 writes -38. A value of -0.4 rounds to negative zero, which also compares
        // equal to 0.
        const double whole = std::round(*v);
        (void)titles::change_text(state, t.id,
                                  typography_patch("curve", whole == 0 ? json::Value(nullptr) : json::Value(whole)),
                                  "title-curve");
    }
    y += PANEL_ROW;
    return y - top;
}

// Draws the colour row, with key controls beside it if the title has a graphic to key, and returns
// one row's height. White is the colour handed to paint_colour to use with the title's fill.
float text_colour(const ui::Ui& ui, const tokens::Ed& ed, Session& state, TextUi& tui, const Shown& t, float x, float y,
                  float w) {
    // Once the colour is keyed the box shows the colour at the playhead and a pick is a keyframe there.
    const bool keyable = graphic_keys::has_graphic(state, t.id);
    const float row_w = keyable ? w - KEY_CONTROLS_W - 4 : w;
    const auto shown = graphic_keys::keyed_colour(state, t.id, TEXT_COLOUR, paint_colour(t.item.look.fill, "#ffffff"));
    const auto pick = colour_row(ui, ed, tui, "title-fill", "Colour", shown.colour, x, y, row_w);
    if (pick.kind != ColourPick::Kind::None) {
        // Text that does not parse as a colour is dropped and the title keeps what it has. A valid
        // one is written back through hex_of, so the keyframe and the fill get the same form of
        // hex.
        if (const auto rgb = text::colour::parse_hex(pick.hex)) {
            const std::string hex = text::colour::hex_of(*rgb);
            if (shown.keyed) {
                (void)graphic_keys::write_colour(state, t.id, TEXT_COLOUR, hex, "Text colour", "title-fill");
            } else {
                // The fill is a field of the patch itself and not part of its typography, which is
                // why typography_patch is not used here.
                TextPatch p;
                p.fill = hex;
                (void)titles::change_text(state, t.id, p, "title-fill");
            }
        }
    }
    if (keyable) {
        key_controls(ui.child("title-key-colour"), ed, {x + w - KEY_CONTROLS_W, y, x + w, y + 26}, state, Layer{t.id},
                     TEXT_COLOUR, "Text colour");
    }
    return PANEL_ROW;
}

// Lays the preset looks out in four columns, each cell a square sample with its name below. A
// click applies that look to the title. The tiles in tui must exist before this is called, since
// they are dereferenced without a check.
float preset_styles(const ui::Ui& ui, const tokens::Ed& ed, Session& state, TextUi& tui, const Shown& t, float x,
                    float y, float w) {
    const float top = y;
    y += label_row(ui, ed, "Preset style", x, y);
    const auto presets = kavro_text::build::preset_styles();
    // Three gaps of 8 points separate the four columns. With w at 264 a side is 60, and the preset
    // at index 5 falls in column 1 of row 1, at x + 68 and 86 below the first row.
    const float side = (w - 24) / 4;
    for (std::size_t i = 0; i < presets.size(); ++i) {
        const auto& p = presets[i];
        const float tx = x + static_cast<float>(i % 4) * (side + 8);
        const float ty = y + static_cast<float>(i / 4) * (side + 26);
        const std::string key = fmt::format("preset:{}", p.id);
        // The click area takes in the 20 points of the name under the square. Cells are side + 26
        // high, so 6 points between rows stay free.
        const auto hit = widgets::hit(ui, {tx, ty, tx + side, ty + side + 20}, ui.id_of("title-preset", p.id), p.label,
                                      widgets::Sense::Click);
        // The function that makes the sample holds its own copies of the look and the id, so it
        // does not depend on p or the loop, however late it is run.
        text::tiles::paint_square(
            ui, ed, *tui.tiles, {tx, ty, tx + side, ty + side}, key,
            [look = p.look, id = std::string(p.id)] {
                return kavro_text::cards::sample_card(look, nullptr, std::nullopt, id);
            },
            hit.hovered);
        widgets::text(ui, widgets::LEFT_CENTER, p.label, fonts::sf(400, 10.5f), ed.text, tx + 1, ty + side + 10,
                      side - 2);
        if (hit.clicked) {
            TextPatch patch;
            patch.preset_look = p.look;
            (void)titles::change_text(state, t.id, patch);
        }
    }
    // Adding 3 before the whole-number division rounds the rows up: 8 presets take 2 rows and 9
    // take 3. With no presets just the closing 6 points are added.
    y += static_cast<float>((presets.size() + 3) / 4) * (side + 26) + 6;
    return y - top;
}

// Offers to draw a path for the words and, if the title has one, to clear it. The draw button
// changes just the interface state in tui, while clearing writes to the title. The height is the
// same with one button or two.
float path_rows(const ui::Ui& ui, const tokens::Ed& ed, Session& state, TextUi& tui, const Shown& t, float x, float y,
                float w) {
    const float top = y;
    y += label_row(ui, ed, "Text on a path", x, y);
    TextUi& text_ui = tui;
    // path_drawing holds the id of one title, so this is false while another is being drawn on,
    // and a click here then moves the drawing to this title.
    const bool drawing = text_ui.path_drawing == t.id;
    const bool has_path = t.item.typography.path.has_value();
    // A single button takes the full width; with a path there are two, each half of what is left
    // after a gap of 8.
    const float half = has_path ? (w - 8) / 2 : w;
    if (view::btn(ui, ed, {x, y, x + half, y + 26}, drawing ? "Drawing in the player\u2026" : "Draw path", "pen-tool",
                  "title-path-draw")
            .clicked) {
        // The same button starts and stops drawing. Stopping here leaves the title's stored path
        // as it was.
        if (drawing) {
            text_ui.path_drawing.reset();
        } else {
            text_ui.path_drawing = t.id;
            // Points left from an earlier drawing are dropped at the start, otherwise they would
            // run on into the new path.
            text_ui.path_points.clear();
        }
    }
    if (has_path &&
        view::btn(ui, ed, {x + half + 8, y, x + w, y + 26}, "Clear path", "x", "title-path-clear").clicked) {
        (void)titles::change_text(state, t.id, titles::path::path_patch(std::nullopt));
    }
    y += PANEL_ROW;
    return y - top;
}

}  // namespace kavro_editor::editor::details::title_rows
