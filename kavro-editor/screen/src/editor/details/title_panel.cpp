#include "kavro_editor/editor/details/title_panel.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <span>

#include "kavro_core/edits/live_text.h"
#include "kavro_core/text.h"
#include "kavro_core/text_look.h"
#include "kavro_core/title_recipe.h"
#include "kavro_core/utf8.h"
#include "kavro_editor/editor/colour/kit.h"
#include "kavro_editor/editor/details/font_list.h"
#include "kavro_editor/editor/details/key_controls.h"
#include "kavro_editor/editor/details/kit.h"
#include "kavro_editor/editor/details/shape_panel.h"
#include "kavro_editor/editor/graphic_keys.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/text/colour.h"
#include "kavro_editor/editor/text/font_import.h"
#include "kavro_editor/editor/text/motion.h"
#include "kavro_editor/editor/text/panel.h"
#include "kavro_editor/editor/text/styles.h"
#include "kavro_editor/editor/text/tab.h"
#include "kavro_editor/editor/text/tiles.h"
#include "kavro_editor/editor/text/toggle.h"
#include "kavro_editor/editor/text/words.h"
#include "kavro_editor/editor/titles.h"
#include "kavro_editor/editor/titles/path.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/icons.h"
#include "kavro_editor/inspector/drop_down.h"
#include "kavro_editor/inspector/fields.h"
#include "kavro_editor/inspector/slider.h"
#include "kavro_editor/inspector/tabs.h"
#include "kavro_editor/widgets.h"
#include "kavro_text/bubbles.h"
#include "kavro_text/build.h"
#include "kavro_text/cards.h"
#include "kavro_text/edits.h"
#include "kavro_text/live.h"
#include "kavro_text/model.h"

namespace kavro_editor::editor::details {
namespace {

namespace json = kavro_core::json;
namespace tmodel = kavro_text::model;
using kavro_text::edits::TextPatch;
using text::colour::ColourPick;

constexpr std::array<std::string_view, 2> TITLE_TABS = {"Text", "Motion"};
constexpr std::array<std::string_view, 3> TEXT_SEGMENTS = {"Basic", "Bubble", "Effects"};
// The title's keyable values: the font size and the text colour (a number 0xRRGGBB).
constexpr std::string_view TEXT_SIZE = "text.size";
constexpr std::string_view TEXT_COLOUR = "text.color";
// The keyframe controls take the last 54 points of a keyable row.
constexpr float KEY_CONTROLS_W = 54;

// What the panel shows of one title, read once a frame.
struct Shown {
    std::string id;
    std::uint64_t lane = 0;
    json::Value recipe;
    tmodel::GlyphworksGraphic item;
};

bool change(Session& state, const Shown& t, const TextPatch& patch, std::string_view label,
            std::optional<std::string_view> key = std::nullopt) {
    return titles::change_title(state, t.id, patch, label, key);
}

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

// One chip of a row of choices, lit while `on`; true when it was clicked.
bool choice_chip(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& chip, std::uint32_t id, std::string_view name,
                 std::string_view label, bool on) {
    const auto r = widgets::hit(ui, chip, id, label, widgets::Sense::Click);
    ui::fill_rect(ui, chip, on ? ed.accent_soft : (r.hovered ? ed.control_hover : ed.control), 5);
    view::text(ui, widgets::LEFT_CENTER, name, 400, on ? ed.accent_text : ed.text, chip.min_x + 8, chip.center_y(), 12);
    return r.clicked;
}

float label_row(const ui::Ui& ui, const tokens::Ed& ed, std::string_view words, float x, float y) {
    view::text(ui, widgets::LEFT_CENTER, words, 590, ed.text_strong, x, y + 10, 12);
    return 24;
}

// A colour row: the label at the left and the colour box at the right end.
ColourPick colour_row(const ui::Ui& ui, const tokens::Ed& ed, TextUi& tui, std::string_view box_id,
                      std::string_view label, std::string_view hex, float x, float y, float w) {
    view::text(ui, widgets::LEFT_CENTER, label, 400, ed.text_muted, x, y + 13, 12);
    return text::colour::colour_box(ui, ed, {x + w - 110, y, x + w, y + 26}, box_id, label, hex, tui, true);
}

// One toggle of a row of the Text page: its icon (or text) and hover text, and the typography value it writes.
struct TypeToggle {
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
    const float top = y;
    const tmodel::Typography& type = t.item.typography;
    static constexpr std::array<TypeToggle, 3> PATTERN = {
        {{"bold", "", "Bold"}, {"italic", "", "Italic"}, {"underline", "", "Underline"}}};
    const std::array<bool, 3> pattern = {type.font_weight >= 600, type.italic, type.underline};
    if (const auto k = toggle_row(ui, ed, "Pattern", PATTERN, pattern, x, y)) {
        const json::Value value = *k == 0 ? json::Value(pattern[0] ? 400 : 700) : json::Value(!pattern[*k]);
        (void)change(state, t, typography_patch(std::array{"fontWeight", "italic", "underline"}[*k], value),
                     "Changed a text");
    }
    y += PANEL_ROW;
    static constexpr std::array<TypeToggle, 4> CASES = {{{std::nullopt, "Aa", "As typed"},
                                                         {std::nullopt, "AA", "Upper case"},
                                                         {std::nullopt, "aa", "Lower case"},
                                                         {std::nullopt, "Tt", "Title case"}}};
    static constexpr std::array<std::string_view, 4> CASE_VALUES = {"none", "uppercase", "lowercase", "title"};
    static constexpr std::array<tmodel::TextCase, 4> CASE_KINDS = {tmodel::TextCase::None, tmodel::TextCase::Upper,
                                                                   tmodel::TextCase::Lower, tmodel::TextCase::Title};
    std::array<bool, 4> cases{};
    for (std::size_t k = 0; k < cases.size(); ++k) cases[k] = type.text_case == CASE_KINDS[k];
    if (const auto k = toggle_row(ui, ed, "Case", CASES, cases, x, y); k && !cases[*k]) {
        (void)change(state, t, typography_patch("textCase", json::Value(CASE_VALUES[*k])), "Changed a text");
    }
    y += PANEL_ROW;
    const inspector::Colours c = kit_colours(ed);
    const float half = (w - 8) / 2;
    if (const auto v = inspector::number(ui, c, {x, y + 4, x + half, y + 28}, "Character", "",
                                         std::round(type.letter_spacing * 100), 1);
        v && std::isfinite(*v)) {
        (void)change(state, t,
                     typography_patch("letterSpacing", json::Value(std::round(std::clamp(*v, -50.0, 200.0)) / 100)),
                     "Changed a text", "text-spacing");
    }
    if (const auto v = inspector::number(ui, c, {x + half + 8, y + 4, x + w, y + 28}, "Line", "",
                                         std::round(type.line_height * 100) / 100, 0.01F);
        v && std::isfinite(*v) && std::abs(*v - type.line_height) > 1e-9) {
        (void)change(state, t,
                     typography_patch("lineHeight", json::Value(std::round(std::clamp(*v, 0.5, 4.0) * 100) / 100)),
                     "Changed a text", "text-line");
    }
    y += PANEL_ROW;
    static constexpr std::array<TypeToggle, 6> ALIGNS = {{{"align-left", "", "Left"},
                                                          {"align-center", "", "Centre"},
                                                          {"align-right", "", "Right"},
                                                          {"align-vertical-justify-start", "", "Vertical, top"},
                                                          {"align-vertical-justify-center", "", "Vertical, middle"},
                                                          {"align-vertical-justify-end", "", "Vertical, bottom"}}};
    static constexpr std::array<std::string_view, 6> ALIGN_VALUES = {"left", "center", "right",
                                                                     "top",  "middle", "bottom"};
    static constexpr std::array<tmodel::Align, 3> ACROSS = {tmodel::Align::Left, tmodel::Align::Center,
                                                            tmodel::Align::Right};
    static constexpr std::array<tmodel::Vertical, 3> DOWN = {tmodel::Vertical::Top, tmodel::Vertical::Middle,
                                                             tmodel::Vertical::Bottom};
    std::array<bool, 6> aligns{};
    for (std::size_t k = 0; k < 3; ++k) {
        aligns[k] = !type.vertical && type.align == ACROSS[k];
        aligns[k + 3] = type.vertical == DOWN[k];
    }
    if (const auto k = toggle_row(ui, ed, "Alignment", ALIGNS, aligns, x, y); k && !aligns[*k]) {
        TextPatch p;
        if (*k < 3) {
            p.typography = json::Object{{"align", ALIGN_VALUES[*k]}};
            if (type.vertical) (*p.typography)["vertical"] = nullptr;
        } else {
            p.typography = json::Object{{"vertical", ALIGN_VALUES[*k]}};
        }
        (void)change(state, t, p, "Changed a text");
    }
    y += PANEL_ROW;
    return y - top;
}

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
        (void)change(state, t, typography_patch("fontFamily", json::Value(*pick.chosen)), "Changed the font");
    } else {
        // Words being typed, or the selection in a hovered font, show in the player before they are written.
        std::optional<TextPatch> shown = text::words::shown_patch(d, t.item);
        if (pick.hovered) {
            if (!shown) shown.emplace();
            shown->typography = json::Object{{"fontFamily", json::Value(*pick.hovered)}};
        }
        titles::preview_title(state, t.id, shown);
    }
    const inspector::Colours c = kit_colours(ed);
    // Once the size is keyed the row shows the size at the playhead and a change is a keyframe there.
    const bool keyable = graphic_keys::has_graphic(state, t.id);
    const float row_w = keyable ? w - KEY_CONTROLS_W - 4 : w;
    const auto shown = graphic_keys::keyed_number(state, t.id, TEXT_SIZE, t.item.typography.font_size);
    const auto size = slider_spec(shift_step, "Size", " px", 0, 8, 600, 1);
    if (const auto v = inspector::slider_with(ui, c, size, x, y, row_w, std::round(shown.value))) {
        const double whole = std::clamp(std::round(*v), 8.0, 600.0);
        if (shown.keyed) {
            (void)graphic_keys::write_number(state, t.id, TEXT_SIZE, whole, "Font size", "title-size");
        } else {
            (void)change(state, t, typography_patch("fontSize", json::Value(whole)), "Text size", "title-size");
        }
    }
    if (keyable) {
        key_controls(ui.child("title-key-size"), ed, {x + w - KEY_CONTROLS_W, y + 4, x + w, y + 30}, state, Layer{t.id},
                     TEXT_SIZE, "Font size");
    }
    y += PANEL_ROW;
    const auto weight = slider_spec(shift_step, "Weight", "", 0, 100, 900, 100);
    if (const auto v = inspector::slider_with(ui, c, weight, x, y, w, t.item.typography.font_weight)) {
        (void)change(state, t, typography_patch("fontWeight", json::Value(std::round(*v))), "Text weight",
                     "title-weight");
    }
    y += PANEL_ROW;
    y += typography_rows(ui, ed, state, t, x, y, w);
    // The words along an arc: a whole number from −100 to 100; 0 is straight and stores nothing.
    const auto curve = slider_spec(shift_step, "Curve", "", 0, -100, 100, 1);
    if (const auto v = inspector::slider_with(ui, c, curve, x, y, w, t.item.typography.curve.value_or(0))) {
        const double whole = std::round(*v);
        (void)change(state, t, typography_patch("curve", whole == 0 ? json::Value(nullptr) : json::Value(whole)),
                     "Text curve", "title-curve");
    }
    y += PANEL_ROW;
    return y - top;
}

float part_body(const ui::Ui& ui, const tokens::Ed& ed, Session& state, TextUi& tui, std::uint32_t shift_step,
                const Shown& t, std::string_view key, float x, float y, float w);
float fill_rows(const ui::Ui& ui, const tokens::Ed& ed, Session& state, TextUi& tui, std::uint32_t shift_step,
                const Shown& t, float x, float y, float w);

// The value a look part returns to: that part of the library look the title took its look from ("lookId"), where
// the library has that look (a part it lacks: no outlines, shadows or glows, none of the others); otherwise a white
// fill, no outlines, shadows or glows, and none of the other parts.
json::Value part_default(const Shown& t, std::string_view key) {
    const bool list = key == "strokes" || key == "shadows" || key == "glows";
    const auto world = kavro_text::live::world();
    if (t.item.look_id && world && world->catalogue) {
        for (const auto& l : world->catalogue->looks) {
            if (l.id != *t.item.look_id) continue;
            const json::Object* look = l.look.if_object();
            if (const json::Value* part = look != nullptr ? look->if_contains(key) : nullptr) return *part;
            return list ? json::Value(json::Array{}) : json::Value(nullptr);
        }
    }
    if (key == "fill") return kavro_text::build::solid("#ffffff");
    if (list) return json::Array{};
    return nullptr;
}

// The reset of look part `key` at the right end of its header row at y: enabled while the stored part (none counts
// as null) differs from its reset value; a click writes that value as one step.
void part_reset(const ui::Ui& ui, const tokens::Ed& ed, Session& state, const Shown& t, std::string_view key,
                std::string_view label, float x, float y, float w) {
    const json::Value* look = kavro_core::title_recipe::parts_of(t.recipe).look;
    const json::Value* stored = look != nullptr && look->is_object() ? look->get_object().if_contains(key) : nullptr;
    const json::Value target = part_default(t, key);
    const bool differs = (stored != nullptr ? *stored : json::Value(nullptr)) != target;
    if (view::icon_btn(ui, ed, {x + w - 24, y + 5, x + w, y + 29}, "rotate-ccw", fmt::format("Reset {}", label),
                       ed.text_muted, 13, differs)
            .clicked &&
        differs) {
        (void)change(state, t, look_patch(key, target), "Changed a text");
    }
}

// The switch of a look part in a header row, leaving room for its reset at the right; true when clicked.
bool part_switch(const ui::Ui& ui, const tokens::Ed& ed, Session& state, const Shown& t, std::string_view key,
                 std::string_view label, bool on, float x, float y, float w) {
    const bool clicked =
        inspector::switch_busy(ui, kit_colours(ed), {x, y, x + w - 30, y + PANEL_ROW}, label, on, std::nullopt, false);
    part_reset(ui, ed, state, t, key, label, x, y, w);
    return clicked;
}

float look_rows(const ui::Ui& ui, const tokens::Ed& ed, Session& state, TextUi& tui, std::uint32_t shift_step,
                const Shown& t, float x, float y, float w) {
    const float top = y;
    const inspector::Colours c = kit_colours(ed);
    const tmodel::TextLook& look = t.item.look;
    y += fill_rows(ui, ed, state, tui, shift_step, t, x, y, w) + 6;
    // Outline: the first stroke of the look.
    const bool outlined = !look.strokes.empty();
    if (part_switch(ui, ed, state, t, "strokes", "Outline", outlined, x, y, w)) {
        (void)change(
            state, t,
            look_patch("strokes", outlined ? json::Value(json::Array{}) : kavro_text::build::part_on("strokes")),
            outlined ? "Outline off" : "Outline on");
    }
    y += PANEL_ROW;
    if (outlined) {
        const tmodel::StrokeLayer& s = look.strokes.front();
        const auto stroke = [&](std::string_view colour, double width) {
            return look_patch("strokes", json::Array{kavro_text::build::stroke(colour, width)});
        };
        const auto pick = colour_row(ui, ed, tui, "title-outline", "Outline colour", s.color, x, y, w);
        if (pick.kind != ColourPick::Kind::None) {
            if (const auto rgb = text::colour::parse_hex(pick.hex)) {
                (void)change(state, t, stroke(text::colour::hex_of(*rgb), s.width), "Outline colour", "title-outline");
            }
        }
        y += PANEL_ROW;
        const auto width = slider_spec(shift_step, "Outline width", "", 0, 1, 40, 1);
        if (const auto v = inspector::slider_with(ui, c, width, x, y, w, s.width)) {
            (void)change(state, t, stroke(s.color, std::round(*v)), "Outline width", "title-outline-width");
        }
        y += PANEL_ROW;
    }
    // Shadow: the first shadow of the look.
    const bool shadowed = !look.shadows.empty();
    if (part_switch(ui, ed, state, t, "shadows", "Shadow", shadowed, x, y, w)) {
        (void)change(
            state, t,
            look_patch("shadows", shadowed ? json::Value(json::Array{}) : kavro_text::build::part_on("shadows")),
            shadowed ? "Shadow off" : "Shadow on");
    }
    y += PANEL_ROW;
    if (shadowed) {
        const tmodel::ShadowLayer& s = look.shadows.front();
        const auto shadow = [&](std::string_view colour, double blur) {
            return look_patch("shadows", json::Array{kavro_text::build::shadow(colour, s.x, s.y, blur, s.opacity)});
        };
        const auto pick = colour_row(ui, ed, tui, "title-shadow", "Shadow colour", s.color, x, y, w);
        if (pick.kind != ColourPick::Kind::None) {
            if (const auto rgb = text::colour::parse_hex(pick.hex)) {
                (void)change(state, t, shadow(text::colour::hex_of(*rgb), s.blur), "Shadow colour", "title-shadow");
            }
        }
        y += PANEL_ROW;
        const auto blur = slider_spec(shift_step, "Shadow blur", "", 0, 0, 60, 1);
        if (const auto v = inspector::slider_with(ui, c, blur, x, y, w, s.blur)) {
            (void)change(state, t, shadow(s.color, std::round(*v)), "Shadow blur", "title-shadow-blur");
        }
        y += PANEL_ROW;
        y += part_body(ui, ed, state, tui, shift_step, t, "shadows", x, y, w);
    }
    return y - top;
}

// One row of a look part's body: a colour of the part or one of its numbers (a fraction shown as a percent), its
// shown value read from the title's look.
struct PartRow {
    std::string_view label;
    std::string_view member;
    enum class Kind : std::uint8_t { Colour, Number, Percent, Choice } kind = Kind::Number;
    std::string_view unit{};
    double min = 0, max = 0, step = 1;
    double (*number)(const tmodel::TextLook&) = nullptr;
    std::string (*colour)(const tmodel::TextLook&) = nullptr;  // the colour, or the chosen key of a choice
    std::span<const inspector::Pill> choices{};
};

// The texture materials and the ways a texture is laid over the words.
constexpr std::array<inspector::Pill, 13> TEXTURES = {{{"grain", "Film grain"},
                                                       {"noise", "Cloudy noise"},
                                                       {"brushed", "Brushed metal"},
                                                       {"chalk", "Chalk"},
                                                       {"grunge", "Grunge"},
                                                       {"paper", "Paper"},
                                                       {"halftone", "Halftone dots"},
                                                       {"scanlines", "Scan lines"},
                                                       {"stripes", "Stripes"},
                                                       {"sparkle", "Sparkle"},
                                                       {"frost", "Frost"},
                                                       {"holo", "Holographic"},
                                                       {"ink", "Ink speckle"}}};
constexpr std::array<inspector::Pill, 6> TEXTURE_BLENDS = {{{"multiply", "multiply"},
                                                            {"screen", "screen"},
                                                            {"overlay", "overlay"},
                                                            {"soft-light", "soft-light"},
                                                            {"source-atop", "source-atop"},
                                                            {"destination-out", "destination-out"}}};

struct PartBody {
    std::string_view key;
    bool list;  // the body edits the first entry of a list part, else the part object itself
    std::vector<PartRow> rows;
};

// The colour a paint shows: its solid colour, or its first stop's.
std::string paint_colour(const tmodel::Paint& paint, std::string_view fallback) {
    if (const auto* solid = std::get_if<tmodel::PaintSolid>(&paint)) return solid->color;
    return std::visit(
        [&](const auto& p) -> std::string {
            if constexpr (requires { p.stops; }) {
                if (!p.stops.empty()) return p.stops.front().color;
            }
            return std::string(fallback);
        },
        paint);
}

using R = PartRow::Kind;
using L = const tmodel::TextLook&;
// The bodies of the parts switched on in the effects section, their rows top to bottom. A body is drawn only while
// its part is on, so the readers may take the part as present.
const std::array<PartBody, 6>& part_bodies() {
    static const std::array<PartBody, 6> bodies{{
        {"shadows",
         true,
         {{"Shadow opacity", "opacity", R::Percent, "%", 0, 100, 1,
           [](L l) { return l.shadows.front().opacity.value_or(1); }},
          {"Distance X", "x", R::Number, "", -40, 40, 0.5, [](L l) { return l.shadows.front().x; }},
          {"Distance Y", "y", R::Number, "", -40, 40, 0.5, [](L l) { return l.shadows.front().y; }}}},
        {"glows",
         true,
         {{"Colour", "color", R::Colour, {}, 0, 0, 1, nullptr, [](L l) { return l.glows.front().color; }},
          {"Blur", "blur", R::Number, "", 0, 120, 1, [](L l) { return l.glows.front().blur; }},
          {"Opacity", "opacity", R::Percent, "%", 0, 100, 1, [](L l) { return l.glows.front().opacity.value_or(1); }},
          {"Strength", "strength", R::Number, "", 1, 4, 1, [](L l) { return l.glows.front().strength.value_or(1); }}}},
        {"background",
         false,
         {{"Colour",
           "paint",
           R::Colour,
           {},
           0,
           0,
           1,
           nullptr,
           [](L l) { return paint_colour(l.background->paint, "#000000"); }},
          {"Opacity", "opacity", R::Percent, "%", 0, 100, 1, [](L l) { return l.background->opacity; }},
          {"Round corners", "radius", R::Number, "", 0, 80, 1, [](L l) { return l.background->radius; }},
          {"Padding across", "padX", R::Number, "", 0, 80, 1, [](L l) { return l.background->pad_x; }},
          {"Padding down", "padY", R::Number, "", 0, 60, 1, [](L l) { return l.background->pad_y; }}}},
        {"extrude",
         false,
         {{"Depth", "depth", R::Number, "", 0, 140, 1, [](L l) { return l.extrude->depth; }},
          {"Angle", "angle", R::Number, "\u00B0", 0, 360, 1, [](L l) { return l.extrude->angle; }},
          {"Colour", "color", R::Colour, {}, 0, 0, 1, nullptr, [](L l) { return l.extrude->color; }},
          {"Far colour",
           "endColor",
           R::Colour,
           {},
           0,
           0,
           1,
           nullptr,
           [](L l) { return l.extrude->end_color.value_or(l.extrude->color); }}}},
        {"texture",
         false,
         {{"Material",
           "id",
           R::Choice,
           {},
           0,
           0,
           1,
           nullptr,
           [](L l) { return l.texture->id.empty() ? std::string("grain") : l.texture->id; },
           TEXTURES},
          {"Blend",
           "blend",
           R::Choice,
           {},
           0,
           0,
           1,
           nullptr,
           [](L l) { return l.texture->blend.empty() ? std::string("overlay") : l.texture->blend; },
           TEXTURE_BLENDS},
          {"Strength", "opacity", R::Percent, "%", 0, 100, 1, [](L l) { return l.texture->opacity; }},
          {"Scale", "scale", R::Number, "", 0.1, 3, 0.05, [](L l) { return l.texture->scale.value_or(1); }}}},
        {"shine",
         false,
         {{"Colour", "color", R::Colour, {}, 0, 0, 1, nullptr, [](L l) { return l.shine->color; }},
          {"Position", "position", R::Percent, "%", 0, 100, 1, [](L l) { return l.shine->position; }},
          {"Width", "width", R::Percent, "%", 4, 60, 1, [](L l) { return l.shine->width; }},
          {"Angle", "angle", R::Number, "\u00B0", -60, 60, 1, [](L l) { return l.shine->angle; }},
          {"Opacity", "opacity", R::Percent, "%", 0, 100, 1, [](L l) { return l.shine->opacity; }}}},
    }};
    return bodies;
}

// The stored part of the title's look as the core reads it; null when it has none.
const json::Value* stored_part(const json::Value& recipe, std::string_view key) {
    const json::Value* look = kavro_core::title_recipe::parts_of(recipe).look;
    if (look == nullptr) return nullptr;
    const auto parts = kavro_core::text_look::parts_of(*look);
    const auto as_value = [&](const json::Object* o) -> const json::Value* {
        return o != nullptr ? &look->get_object().at(key) : nullptr;
    };
    if (key == "shadows") return parts.shadows;
    if (key == "glows") return parts.glows;
    if (key == "background") return as_value(parts.background);
    if (key == "extrude") return as_value(parts.extrude);
    if (key == "texture") return as_value(parts.texture);
    if (key == "shine") return as_value(parts.shine);
    return nullptr;
}

bool part_shown(const tmodel::TextLook& look, std::string_view key) {
    if (key == "shadows") return !look.shadows.empty();
    if (key == "glows") return !look.glows.empty();
    if (key == "background") return look.background.has_value();
    if (key == "extrude") return look.extrude.has_value();
    if (key == "texture") return look.texture.has_value();
    if (key == "shine") return look.shine.has_value();
    return false;
}

// The body of look part `key` under its switch: each row writes its member into a copy of the stored part (of its
// first entry for a list part) as one gesture of its own merge key. The height used; 0 for a part without a body.
float part_body(const ui::Ui& ui, const tokens::Ed& ed, Session& state, TextUi& tui, std::uint32_t shift_step,
                const Shown& t, std::string_view key, float x, float y, float w) {
    const auto body =
        std::find_if(part_bodies().begin(), part_bodies().end(), [&](const PartBody& b) { return b.key == key; });
    const json::Value* part = stored_part(t.recipe, key);
    if (body == part_bodies().end() || part == nullptr || !part_shown(t.item.look, key)) return 0;
    if (body->list && (!part->is_array() || part->get_array().empty())) return 0;
    const json::Value& entry = body->list ? part->get_array()[0] : *part;
    const auto write = [&](std::string_view member, json::Value value) {
        json::Object changed = entry.is_object() ? entry.get_object() : json::Object{};
        json::set(changed, member, std::move(value));
        json::Value whole = json::Value(std::move(changed));
        if (body->list) {
            json::Array list = part->get_array();
            list[0] = std::move(whole);
            whole = json::Value(std::move(list));
        }
        (void)change(state, t, look_patch(key, std::move(whole)), "Changed a text",
                     fmt::format("gw-{}-{}", key, member));
    };
    const inspector::Colours c = kit_colours(ed);
    const float top = y;
    const ui::Ui scope = ui.child(fmt::format("ed-gw-part-{}", key));
    for (const PartRow& row : body->rows) {
        if (row.kind == R::Choice) {
            view::text(scope, widgets::LEFT_CENTER, row.label, 400, ed.text_muted, x, y + 13, 12);
            if (const auto v =
                    inspector::drop_down(scope, c, {x + 96, y, x + w, y + 26}, row.choices, row.colour(t.item.look),
                                         row.label, fmt::format("{}-{}{}", t.id, key, row.member), 240)) {
                write(row.member, json::Value(*v));
            }
        } else if (row.kind == R::Colour) {
            const auto pick = colour_row(scope, ed, tui, fmt::format("{}-{}{}", t.id, key, row.member), row.label,
                                         row.colour(t.item.look), x, y, w);
            if (pick.kind != ColourPick::Kind::None) {
                if (const auto rgb = text::colour::parse_hex(pick.hex)) {
                    const std::string hex = text::colour::hex_of(*rgb);
                    write(row.member, row.member == "paint" ? kavro_text::build::solid(hex) : json::Value(hex));
                }
            }
        } else {
            const bool percent = row.kind == R::Percent;
            const double stored = row.number(t.item.look);
            const double shown = percent ? std::round(stored * 100) : stored;
            const auto spec =
                slider_spec(shift_step, row.label, row.unit, row.step < 1 ? 1 : 0, row.min, row.max, row.step);
            if (const auto v = inspector::slider_with(scope, c, spec, x, y, w, shown)) {
                // Fine steps are kept to two decimals, as the slider shows them.
                write(row.member, json::Value(percent ? *v / 100 : row.step < 1 ? std::round(*v * 100) / 100 : *v));
            }
        }
        y += PANEL_ROW;
    }
    return y - top;
}

// A two-colour linear gradient as a fill is stored.
json::Value gradient(std::string_view first, std::string_view second, double angle) {
    return json::Object{
        {"kind", "linear"},
        {"angle", std::isfinite(angle) ? json::Value(angle) : json::Value(nullptr)},
        {"stops", json::Array{json::Object{{"at", 0}, {"color", first}}, json::Object{{"at", 1}, {"color", second}}}}};
}

// The fill: a colour, a two-colour gradient or none, each chosen by a chip, and the text's opacity.
// The title's text colour: its solid fill, or the first colour of another fill; a pick makes the fill solid.
float text_colour(const ui::Ui& ui, const tokens::Ed& ed, Session& state, TextUi& tui, const Shown& t, float x, float y,
                  float w) {
    // Once the colour is keyed the box shows the colour at the playhead and a pick is a keyframe there.
    const bool keyable = graphic_keys::has_graphic(state, t.id);
    const float row_w = keyable ? w - KEY_CONTROLS_W - 4 : w;
    const auto shown = graphic_keys::keyed_colour(state, t.id, TEXT_COLOUR, paint_colour(t.item.look.fill, "#ffffff"));
    const auto pick = colour_row(ui, ed, tui, "title-fill", "Colour", shown.colour, x, y, row_w);
    if (pick.kind != ColourPick::Kind::None) {
        if (const auto rgb = text::colour::parse_hex(pick.hex)) {
            const std::string hex = text::colour::hex_of(*rgb);
            if (shown.keyed) {
                (void)graphic_keys::write_colour(state, t.id, TEXT_COLOUR, hex, "Text colour", "title-fill");
            } else {
                TextPatch p;
                p.fill = hex;
                (void)change(state, t, p, "Text colour", "title-fill");
            }
        }
    }
    if (keyable) {
        key_controls(ui.child("title-key-colour"), ed, {x + w - KEY_CONTROLS_W, y, x + w, y + 26}, state, Layer{t.id},
                     TEXT_COLOUR, "Text colour");
    }
    return PANEL_ROW;
}

// The built-in preset styles, four to a row; a click gives the title the preset's whole look as one step.
float preset_styles(const ui::Ui& ui, const tokens::Ed& ed, Session& state, TextUi& tui, const Shown& t, float x,
                    float y, float w) {
    const float top = y;
    y += label_row(ui, ed, "Preset style", x, y);
    const auto presets = kavro_text::build::preset_styles();
    const float side = (w - 24) / 4;
    for (std::size_t i = 0; i < presets.size(); ++i) {
        const auto& p = presets[i];
        const float tx = x + static_cast<float>(i % 4) * (side + 8);
        const float ty = y + static_cast<float>(i / 4) * (side + 26);
        const std::string key = fmt::format("preset:{}", p.id);
        const auto hit = widgets::hit(ui, {tx, ty, tx + side, ty + side + 20}, ui.id_of("title-preset", p.id), p.label,
                                      widgets::Sense::Click);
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
            (void)change(state, t, patch, "Changed a text");
        }
    }
    y += static_cast<float>((presets.size() + 3) / 4) * (side + 26) + 6;
    return y - top;
}

float fill_rows(const ui::Ui& ui, const tokens::Ed& ed, Session& state, TextUi& tui, std::uint32_t shift_step,
                const Shown& t, float x, float y, float w) {
    const float top = y;
    const tmodel::Paint& paint = t.item.look.fill;
    enum class Kind : std::uint8_t { Solid, Gradient, None };
    const Kind kind = std::holds_alternative<tmodel::PaintNone>(paint)    ? Kind::None
                      : std::holds_alternative<tmodel::PaintSolid>(paint) ? Kind::Solid
                                                                          : Kind::Gradient;
    const std::string first = paint_colour(paint, "#ffffff");
    std::string second = "#000000";
    double angle = 90;
    if (const auto* linear = std::get_if<tmodel::PaintLinear>(&paint)) {
        angle = linear->angle;
        if (linear->stops.size() > 1) second = linear->stops.back().color;
    } else if (const auto* radial = std::get_if<tmodel::PaintRadial>(&paint); radial && radial->stops.size() > 1) {
        second = radial->stops.back().color;
    }
    view::text(ui, widgets::LEFT_CENTER, "Fill", 400, ed.text_muted, x, y + 13, 12);
    part_reset(ui, ed, state, t, "fill", "Fill", x, y - 4, w);
    constexpr std::array<std::pair<std::string_view, Kind>, 3> KINDS = {
        {{"Solid", Kind::Solid}, {"Gradient", Kind::Gradient}, {"None", Kind::None}}};
    float cx = x + 96;
    for (const auto& [name, k] : KINDS) {
        const float cw = widgets::text_width(ui, name, fonts::sf(400, 12)) + 16;
        const bool on = k == kind;
        if (choice_chip(ui, ed, {cx, y + 1, cx + cw, y + 25}, ui.id_of("title-fill-kind", name), name,
                        fmt::format("Fill: {}", name), on) &&
            !on) {
            const json::Value fill = k == Kind::None    ? json::Value(json::Object{{"kind", "none"}})
                                     : k == Kind::Solid ? kavro_text::build::solid(first)
                                                        : gradient(first, second == first ? "#000000" : second, angle);
            (void)change(state, t, look_patch("fill", fill), "Changed a text");
        }
        cx += cw + 6;
    }
    y += PANEL_ROW;
    const auto picked = [](const ColourPick& pick) -> std::optional<std::string> {
        if (pick.kind == ColourPick::Kind::None) return std::nullopt;
        const auto rgb = text::colour::parse_hex(pick.hex);
        return rgb ? std::optional(text::colour::hex_of(*rgb)) : std::nullopt;
    };
    if (kind == Kind::Solid) {
        y += text_colour(ui, ed, state, tui, t, x, y, w);
    } else if (kind == Kind::Gradient) {
        if (const auto hex = picked(colour_row(ui, ed, tui, "title-fill", "Colour", first, x, y, w))) {
            (void)change(state, t, look_patch("fill", gradient(*hex, second, angle)), "Changed a text", "gw-fill-c1");
        }
        y += PANEL_ROW;
    }
    const inspector::Colours c = kit_colours(ed);
    if (kind == Kind::Gradient) {
        if (const auto hex = picked(colour_row(ui, ed, tui, "title-fill2", "Second colour", second, x, y, w))) {
            (void)change(state, t, look_patch("fill", gradient(first, *hex, angle)), "Changed a text", "gw-fill-c2");
        }
        y += PANEL_ROW;
        const auto spec = slider_spec(shift_step, "Gradient angle", "\u00B0", 0, 0, 360, 1);
        if (const auto v = inspector::slider_with(ui, c, spec, x, y, w, angle)) {
            (void)change(state, t, look_patch("fill", gradient(first, second, *v)), "Changed a text", "gw-fill-angle");
        }
        y += PANEL_ROW;
    }
    const auto opacity = slider_spec(shift_step, "Text opacity", "%", 0, 0, 100, 1);
    if (const auto v = inspector::slider_with(ui, c, opacity, x, y, w, std::round(t.item.look.opacity * 100))) {
        (void)change(state, t, look_patch("opacity", json::Value(*v / 100)), "Changed a text", "gw-fill-opacity");
    }
    y += PANEL_ROW;
    return y - top;
}

// The text effects section: glow, background box, 3D depth and shine switched on or off, each with its body of
// controls while it is on.
float effect_rows(const ui::Ui& ui, const tokens::Ed& ed, Session& state, TextUi& tui, std::uint32_t shift_step,
                  const Shown& t, float x, float y, float w) {
    const float top = y;
    y += label_row(ui, ed, "Text effects", x, y);
    const tmodel::TextLook& look = t.item.look;
    struct Part {
        std::string_view label;
        std::string_view key;
        bool on;
        bool list;  // a list part is switched off by emptying it, an object part by removing it
    };
    const std::array<Part, 5> parts = {{{"Glow", "glows", !look.glows.empty(), true},
                                        {"Background box", "background", look.background.has_value(), false},
                                        {"3D depth", "extrude", look.extrude.has_value(), false},
                                        {"Texture", "texture", look.texture.has_value(), false},
                                        {"Shine", "shine", look.shine.has_value(), false}}};
    for (const Part& p : parts) {
        if (part_switch(ui, ed, state, t, p.key, p.label, p.on, x, y, w)) {
            const json::Value off = p.list ? json::Value(json::Array{}) : json::Value(nullptr);
            (void)change(state, t, look_patch(p.key, p.on ? off : kavro_text::build::part_on(p.key)),
                         fmt::format("{} {}", p.label, p.on ? "off" : "on"));
        }
        y += PANEL_ROW;
        if (p.on) y += part_body(ui, ed, state, tui, shift_step, t, p.key, x + 10, y, w - 10);
    }
    return y - top;
}

// Words along a line drawn in the player: "Draw path" starts drawing mode there, "Clear path" removes the line.
float path_rows(const ui::Ui& ui, const tokens::Ed& ed, Session& state, TextUi& tui, const Shown& t, float x, float y,
                float w) {
    const float top = y;
    y += label_row(ui, ed, "Text on a path", x, y);
    TextUi& text_ui = tui;
    const bool drawing = text_ui.path_drawing == t.id;
    const bool has_path = t.item.typography.path.has_value();
    const float half = has_path ? (w - 8) / 2 : w;
    if (view::btn(ui, ed, {x, y, x + half, y + 26}, drawing ? "Drawing in the player\u2026" : "Draw path", "pen-tool",
                  "title-path-draw")
            .clicked) {
        if (drawing) {
            text_ui.path_drawing.reset();
        } else {
            text_ui.path_drawing = t.id;
            text_ui.path_points.clear();
        }
    }
    if (has_path &&
        view::btn(ui, ed, {x + half + 8, y, x + w, y + 26}, "Clear path", "x", "title-path-clear").clicked) {
        (void)change(state, t, titles::path::path_patch(std::nullopt), "Changed a text");
    }
    y += PANEL_ROW;
    return y - top;
}

// The text colour that reads well on a bubble kind.
std::string bubble_ink(std::string_view kind) {
    const auto def = kavro_text::bubbles::def(kind);
    return def ? def->ink : std::string("#111111");
}

// The bubble grid: "No bubble", then a picture tile of each kind, four to a row; a kind is chosen with the text
// colour that reads on it, as one step.
float bubble_rows(const ui::Ui& ui, const tokens::Ed& ed, Session& state, TextUi& tui, const Shown& t, float x, float y,
                  float w) {
    const float top = y;
    y += label_row(ui, ed, "Speech bubble", x, y);
    std::vector<std::optional<std::string>> kinds = {std::nullopt};
    for (const auto key : kavro_text::bubbles::kind_keys()) kinds.emplace_back(std::string(key));
    const float side = (w - 24) / 4;
    std::optional<std::optional<std::string>> chosen;
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        const auto& kind = kinds[i];
        const float tx = x + static_cast<float>(i % 4) * (side + 8);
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
        p.bubble = *chosen;
        if (*chosen) p.fill = bubble_ink(**chosen);  // "No bubble" keeps the text colour
        (void)change(state, t, p, "Changed a text");
    }
    y += static_cast<float>((kinds.size() + 3) / 4) * (side + 26) + 6;
    return y - top;
}

// "Save as preset", or while naming one the name box with Cancel and Save (Enter in the box saves too).
void preset_row(const ui::Ui& ui, const tokens::Ed& ed, Session& state, TextUi& tui, const Shown& t, float x, float y,
                float w) {
    if (!tui.preset_name) {
        if (view::btn_primary_named(ui, ed, {x, y, x + 120, y + 30}, "Save as preset", "Save as preset", std::nullopt,
                                    "ed-text-save")
                .clicked) {
            tui.preset_name.emplace();
        }
        return;
    }
    const ui::Rect box{x, y, x + w - 150, y + 30};
    ui::fill_rect(ui, box, ed.field, 6);
    const widgets::Edit e =
        widgets::text_edit(ui, {box.min_x + 8, box.min_y + 4, box.max_x - 8, box.max_y - 4}, ui.id_of("ed-text-name"),
                           *tui.preset_name, fonts::sf(400, 12.5f), ed.text_strong, "Preset name", false);
    if (kavro_core::utf8::count(*tui.preset_name) > text::MOST_STYLE_NAME_CHARS) {
        *tui.preset_name = std::string(kavro_core::utf8::first(*tui.preset_name, text::MOST_STYLE_NAME_CHARS));
    }
    if (tui.preset_name->empty() && !e.focused) {
        view::text(ui, widgets::LEFT_CENTER, "Preset name", 400, ed.text_muted, box.min_x + 8, box.center_y(), 12.5f);
    }
    if (view::btn(ui, ed, {box.max_x + 6, y, box.max_x + 74, y + 30}, "Cancel", std::nullopt, "ed-text-save-cancel")
            .clicked) {
        tui.preset_name.reset();
        return;
    }
    const auto keys = ui.gui().window().pressed_keys();
    const bool enter = e.lost_focus && std::find(keys.begin(), keys.end(), "Enter") != keys.end();
    const bool save = view::btn_primary_named(ui, ed, {box.max_x + 80, y, box.max_x + 148, y + 30}, "Save", "Save",
                                              std::nullopt, "ed-text-save-confirm")
                          .clicked;
    if (!save && !enter) return;
    if (const auto saved = text::save_preset(tui, *tui.preset_name, t.recipe, ++tui.preset_count)) {
        state.say(fmt::format(fmt::runtime(text::SAVED_STYLE), saved->name));
    }
    tui.preset_name.reset();
}

// "Apply to all on this track": the other titles on this layer's track take its font and look; their words and
// sizes stay. Off, saying why, when the title is alone on its track.
void track_row(const ui::Ui& ui, const tokens::Ed& ed, Session& state, const Shown& t, float x, float y, float w) {
    const bool mates = std::any_of(state.doc.overlays.begin(), state.doc.overlays.end(), [&](const auto& o) {
        return o.lane == t.lane && o.id != t.id && kavro_core::edits::live_text::title_recipe(o) != nullptr;
    });
    const ui::Rect track_r{x, y, x + std::min(w, 190.0f), y + 30};
    const auto track = widgets::hit(ui, track_r, ui.id_of("ed-text-apply-track"), "Apply to all on this track",
                                    mates ? widgets::Sense::Click : widgets::Sense::Hover);
    ui::fill_rect(ui, track_r, mates && track.hovered ? ed.control_hover : ed.control, 6);
    view::text(ui, widgets::CENTER, "Apply to all on this track", 400, mates ? ed.text : ed.text_muted,
               track_r.center_x(), track_r.center_y(), 12);
    if (track.hovered) {
        ui::tooltip(ui, mates ? "This font and look on every other title on this track (their words and sizes stay)"
                              : "No other title on this track");
    }
    if (mates && track.clicked && titles::style_track(state, t.lane, kavro_text::edits::style_of(t.recipe)) == 0) {
        state.say("Every title on this track has this style already.");
    }
}

// Whether new titles start in this title's style: "Use for new titles", or the tick and "Stop" when they do.
void new_titles_row(const ui::Ui& ui, const tokens::Ed& ed, Session& state, TextUi& tui, const Shown& t, float x,
                    float y) {
    if (text::is_new_title(tui, t.recipe)) {
        // The tick is drawn as an icon: the interface faces have no check mark.
        constexpr std::string_view USED = "\u2713 New titles use this style";
        icons::paint(ui, {x, y + 8, x + 14, y + 22}, "check", ed.green_text, 13);
        view::text(ui, widgets::LEFT_CENTER, "New titles use this style", 400, ed.green_text, x + 18, y + 15, 12);
        (void)widgets::hit(ui, {x, y, x + 170, y + 30}, ui.id_of("ed-text-new-used"), USED, widgets::Sense::Hover);
        if (view::btn(ui, ed, {x + 180, y, x + 240, y + 30}, "Stop", std::nullopt, "ed-text-new-stop").clicked) {
            text::stop_new_titles(tui);
        }
        return;
    }
    if (view::btn(ui, ed, {x, y, x + 150, y + 30}, "Use for new titles", std::nullopt, "ed-text-new-titles").clicked) {
        text::use_for_new_titles(tui, t.recipe);
        state.say("New titles will start in this style.");
    }
}

// The foot of the Text page: saving the style as a preset, giving it to the track's other titles and to new titles.
// Which rows the style foot shows: "Save as preset" alone (the Bubble page), or with the track and new-titles rows.
enum class FootRows : std::uint8_t { PresetOnly, All };

float style_foot(const ui::Ui& ui, const tokens::Ed& ed, Session& state, TextUi& tui, const Shown& t, float x, float y,
                 float w, FootRows rows) {
    preset_row(ui, ed, state, tui, t, x, y, w);
    if (rows == FootRows::PresetOnly) return 40;
    track_row(ui, ed, state, t, x, y + 40, w);
    new_titles_row(ui, ed, state, tui, t, x, y + 78);
    return 116;
}

}  // namespace

void title_panel(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& rect, Session& state, TextUi& tui,
                 std::uint32_t shift_step, std::string_view id) {
    const kavro_core::overlays::Overlay* layer = nullptr;
    for (const auto& o : state.doc.overlays) {
        if (o.id == id) layer = &o;
    }
    const json::Value* recipe = layer != nullptr ? kavro_core::edits::live_text::title_recipe(*layer) : nullptr;
    auto item = recipe != nullptr ? tmodel::glyphworks_graphic_of(*recipe) : std::nullopt;
    TextUi& text_ui = tui;
    const auto picked = inspector::tabs(ui, kit_colours(ed), rect, TITLE_TABS, static_cast<std::size_t>(text_ui.page));
    if (picked) text_ui.page = static_cast<TitlePage>(*picked);
    const float x = rect.min_x + 14;
    const float w = rect.width() - 28;
    if (!item) {
        later_page(ui, ed, "This title cannot be read; its words are missing or damaged.", x, rect.min_y + 52, w);
        return;
    }
    const Shown t{std::string(id), layer->lane, *recipe, std::move(*item)};
    text::words::follow_title(text_ui.draft, t.id, t.item, text_ui.draft.words_focused);

    // Each tab and segment keeps its own scroll place.
    const ui::Scroll scroll =
        ui::begin_scroll(ui, fmt::format("ed-text-page{}{}", static_cast<int>(text_ui.page), text_ui.text_segment),
                         {rect.min_x, rect.min_y + 44, rect.max_x, rect.max_y});
    float y = scroll.top + 10;
    if (text_ui.page == TitlePage::Text) {
        if (text_ui.text_segment >= TEXT_SEGMENTS.size()) text_ui.text_segment = 0;
        if (const auto seg = colour::seg(scroll.ui, ed, TEXT_SEGMENTS, text_ui.text_segment, "ed-text-seg", x, y, w)) {
            text_ui.text_segment = *seg;
        }
        y += 40;
        if (text_ui.text_segment == 0) {
            y += text::words::words_section(scroll.ui, ed, state, tui, shift_step, t.id, t.item, x, y, w);
            y += font_rows(scroll.ui, ed, state, tui, shift_step, t, x, y, w) + 4;
            y += text_colour(scroll.ui, ed, state, tui, t, x, y, w) + 8;
            y += preset_styles(scroll.ui, ed, state, tui, t, x, y, w) + 8;
            y += path_rows(scroll.ui, ed, state, tui, t, x, y, w) + 8;
            // The layer's Transform, Blend and Motion blur cards, as every layer page has them, then the style foot.
            y += layer_sections(scroll.ui, ed, state, shift_step, t.id, t.lane + 1, x, y, w) + 8;
            y += style_foot(scroll.ui, ed, state, tui, t, x, y, w, FootRows::All);
        } else if (text_ui.text_segment == 1) {
            y += bubble_rows(scroll.ui, ed, state, tui, t, x, y, w) + 8;
            y += style_foot(scroll.ui, ed, state, tui, t, x, y, w, FootRows::PresetOnly);
        } else {
            y += look_rows(scroll.ui, ed, state, tui, shift_step, t, x, y, w) + 8;
            y += effect_rows(scroll.ui, ed, state, tui, shift_step, t, x, y, w) + 8;
        }
    } else {
        y += text::motion::motion_tab(scroll.ui, ed, state, text_ui, shift_step, t.id, x, y, w);
    }
    ui::end_scroll(y - scroll.top + 16);
}

}  // namespace kavro_editor::editor::details
