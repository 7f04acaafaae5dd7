// The Effects segment of the title panel's Text page: the fill, outline and shadow, and the text effects (glow,
// background box, 3D depth, texture, shine), each part with its switch, its reset and its body of controls.

#include "editor/details/title_rows.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

#include "kavro_core/text_look.h"
#include "kavro_core/title_recipe.h"
#include "kavro_editor/editor/details/kit.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/text/colour.h"
#include "kavro_editor/editor/text/panel.h"
#include "kavro_editor/editor/titles.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/inspector/drop_down.h"
#include "kavro_editor/inspector/fields.h"
#include "kavro_editor/inspector/slider.h"
#include "kavro_editor/widgets.h"
#include "kavro_text/build.h"
#include "kavro_text/live.h"
#include "kavro_text/model.h"

namespace kavro_editor::editor::details::title_rows {

namespace {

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
        (void)titles::change_text(state, t.id, look_patch(key, target));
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

// A look part kept as one layer: its switch, and while it is on the layer's colour and one number of it (its
// width, its blur), each written as the layer `layer` makes from the colour and the number.
struct LayerPart {
    std::string_view key;     // the look's part
    std::string_view label;   // "Outline": the switch, "Outline colour", "Outline width"
    std::string_view id;      // the colour row's id and the steps' merge keys
    std::string_view amount;  // the number's name
    double lo = 0;
    double hi = 0;
};

// The rows of `part`; their height.
template <typename Layer>
float layer_rows(const ui::Ui& ui, const tokens::Ed& ed, Session& state, TextUi& tui, std::uint32_t shift_step,
                 const Shown& t, const LayerPart& part, bool on, const std::string& colour, double amount,
                 const Layer& layer, float x, float y, float w) {
    const float top = y;
    if (part_switch(ui, ed, state, t, part.key, part.label, on, x, y, w)) {
        (void)titles::change_text(
            state, t.id, look_patch(part.key, on ? json::Value(json::Array{}) : kavro_text::build::part_on(part.key)));
    }
    y += PANEL_ROW;
    if (!on) return y - top;
    const std::string colour_label = fmt::format("{} colour", part.label);
    const auto pick = colour_row(ui, ed, tui, part.id, colour_label, colour, x, y, w);
    if (pick.kind != ColourPick::Kind::None) {
        if (const auto rgb = text::colour::parse_hex(pick.hex)) {
            (void)titles::change_text(state, t.id, look_patch(part.key, layer(text::colour::hex_of(*rgb), amount)),
                                      part.id);
        }
    }
    y += PANEL_ROW;
    const std::string amount_label = fmt::format("{} {}", part.label, part.amount);
    const auto spec = slider_spec(shift_step, amount_label, "", 0, part.lo, part.hi, 1);
    if (const auto v = inspector::slider_with(ui, kit_colours(ed), spec, x, y, w, amount)) {
        (void)titles::change_text(state, t.id, look_patch(part.key, layer(colour, std::round(*v))),
                                  fmt::format("{}-{}", part.id, part.amount));
    }
    return y + PANEL_ROW - top;
}

}  // namespace

float look_rows(const ui::Ui& ui, const tokens::Ed& ed, Session& state, TextUi& tui, std::uint32_t shift_step,
                const Shown& t, float x, float y, float w) {
    const float top = y;
    const tmodel::TextLook& look = t.item.look;
    y += fill_rows(ui, ed, state, tui, shift_step, t, x, y, w) + 6;
    // Outline: the first stroke of the look.
    const bool outlined = !look.strokes.empty();
    const tmodel::StrokeLayer stroke = outlined ? look.strokes.front() : tmodel::StrokeLayer{};
    y += layer_rows(
        ui, ed, state, tui, shift_step, t, {"strokes", "Outline", "title-outline", "width", 1, 40}, outlined,
        stroke.color, stroke.width,
        [](std::string_view colour, double width) { return json::Array{kavro_text::build::stroke(colour, width)}; }, x,
        y, w);
    // Shadow: the first shadow of the look.
    const bool shadowed = !look.shadows.empty();
    const tmodel::ShadowLayer shadow = shadowed ? look.shadows.front() : tmodel::ShadowLayer{};
    y += layer_rows(
        ui, ed, state, tui, shift_step, t, {"shadows", "Shadow", "title-shadow", "blur", 0, 60}, shadowed, shadow.color,
        shadow.blur,
        [&shadow](std::string_view colour, double blur) {
            return json::Array{kavro_text::build::shadow(colour, shadow.x, shadow.y, blur, shadow.opacity)};
        },
        x, y, w);
    if (shadowed) {
        y += part_body(ui, ed, state, tui, shift_step, t, "shadows", x, y, w);
    }
    return y - top;
}

namespace {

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
        (void)titles::change_text(state, t.id, look_patch(key, std::move(whole)), fmt::format("gw-{}-{}", key, member));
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

// One chip of a row of choices, lit while `on`; true when it was clicked.
bool choice_chip(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& chip, std::uint32_t id, std::string_view name,
                 std::string_view label, bool on) {
    const auto r = widgets::hit(ui, chip, id, label, widgets::Sense::Click);
    ui::fill_rect(ui, chip, on ? ed.accent_soft : (r.hovered ? ed.control_hover : ed.control), 5);
    view::text(ui, widgets::LEFT_CENTER, name, 400, on ? ed.accent_text : ed.text, chip.min_x + 8, chip.center_y(), 12);
    return r.clicked;
}

// The fill: a colour, a two-colour gradient or none, each chosen by a chip, and the text's opacity.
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
            (void)titles::change_text(state, t.id, look_patch("fill", fill));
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
            (void)titles::change_text(state, t.id, look_patch("fill", gradient(*hex, second, angle)), "gw-fill-c1");
        }
        y += PANEL_ROW;
    }
    const inspector::Colours c = kit_colours(ed);
    if (kind == Kind::Gradient) {
        if (const auto hex = picked(colour_row(ui, ed, tui, "title-fill2", "Second colour", second, x, y, w))) {
            (void)titles::change_text(state, t.id, look_patch("fill", gradient(first, *hex, angle)), "gw-fill-c2");
        }
        y += PANEL_ROW;
        const auto spec = slider_spec(shift_step, "Gradient angle", "\u00B0", 0, 0, 360, 1);
        if (const auto v = inspector::slider_with(ui, c, spec, x, y, w, angle)) {
            (void)titles::change_text(state, t.id, look_patch("fill", gradient(first, second, *v)), "gw-fill-angle");
        }
        y += PANEL_ROW;
    }
    const auto opacity = slider_spec(shift_step, "Text opacity", "%", 0, 0, 100, 1);
    if (const auto v = inspector::slider_with(ui, c, opacity, x, y, w, std::round(t.item.look.opacity * 100))) {
        (void)titles::change_text(state, t.id, look_patch("opacity", json::Value(*v / 100)), "gw-fill-opacity");
    }
    y += PANEL_ROW;
    return y - top;
}

}  // namespace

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
            (void)titles::change_text(state, t.id, look_patch(p.key, p.on ? off : kavro_text::build::part_on(p.key)));
        }
        y += PANEL_ROW;
        if (p.on) y += part_body(ui, ed, state, tui, shift_step, t, p.key, x + 10, y, w - 10);
    }
    return y - top;
}

}  // namespace kavro_editor::editor::details::title_rows
