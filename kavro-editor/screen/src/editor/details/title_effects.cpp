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

// The fill as the rows show it: its kind, its colours (the second for a gradient) and a linear gradient's angle.
enum class FillKind : std::uint8_t { Solid, Gradient, None };
struct FillNow {
    FillKind kind;
    std::string first;
    std::string second = "#000000";
    double angle = 90;
};
FillNow fill_now(const tmodel::Paint& paint) {
    FillNow now{std::holds_alternative<tmodel::PaintNone>(paint)    ? FillKind::None
                : std::holds_alternative<tmodel::PaintSolid>(paint) ? FillKind::Solid
                                                                    : FillKind::Gradient,
                paint_colour(paint, "#ffffff")};
    if (const auto* linear = std::get_if<tmodel::PaintLinear>(&paint)) {
        now.angle = linear->angle;
        if (linear->stops.size() > 1) now.second = linear->stops.back().color;
    } else if (const auto* radial = std::get_if<tmodel::PaintRadial>(&paint); radial && radial->stops.size() > 1) {
        now.second = radial->stops.back().color;
    }
    return now;
}

// The kind chips; a click on another kind sets a fill of it from the colours there are.
void fill_kind_chips(const ui::Ui& ui, const tokens::Ed& ed, Session& state, const Shown& t, const FillNow& now,
                     float x, float y) {
    constexpr std::array<std::pair<std::string_view, FillKind>, 3> KINDS = {
        {{"Solid", FillKind::Solid}, {"Gradient", FillKind::Gradient}, {"None", FillKind::None}}};
    float cx = x + 96;
    for (const auto& [name, k] : KINDS) {
        const float cw = widgets::text_width(ui, name, fonts::sf(400, 12)) + 16;
        const bool on = k == now.kind;
        if (choice_chip(ui, ed, {cx, y + 1, cx + cw, y + 25}, ui.id_of("title-fill-kind", name), name,
                        fmt::format("Fill: {}", name), on) &&
            !on) {
            const json::Value fill =
                k == FillKind::None ? json::Value(json::Object{{"kind", "none"}})
                : k == FillKind::Solid
                    ? kavro_text::build::solid(now.first)
                    : gradient(now.first, now.second == now.first ? "#000000" : now.second, now.angle);
            (void)titles::change_text(state, t.id, look_patch("fill", fill));
        }
        cx += cw + 6;
    }
}

// A picked colour as the fill stores it, once a colour is picked.
std::optional<std::string> fill_picked(const ColourPick& pick) {
    if (pick.kind == ColourPick::Kind::None) return std::nullopt;
    const auto rgb = text::colour::parse_hex(pick.hex);
    return rgb ? std::optional(text::colour::hex_of(*rgb)) : std::nullopt;
}

// A gradient's two colours and its angle; their height.
float gradient_rows(const ui::Ui& ui, const tokens::Ed& ed, Session& state, TextUi& tui, std::uint32_t shift_step,
                    const Shown& t, const FillNow& now, float x, float y, float w) {
    const std::string& first = now.first;
    const std::string& second = now.second;
    const double angle = now.angle;
    if (const auto hex = fill_picked(colour_row(ui, ed, tui, "title-fill", "Colour", first, x, y, w))) {
        (void)titles::change_text(state, t.id, look_patch("fill", gradient(*hex, second, angle)), "gw-fill-c1");
    }
    if (const auto hex =
            fill_picked(colour_row(ui, ed, tui, "title-fill2", "Second colour", second, x, y + PANEL_ROW, w))) {
        (void)titles::change_text(state, t.id, look_patch("fill", gradient(first, *hex, angle)), "gw-fill-c2");
    }
    const auto spec = slider_spec(shift_step, "Gradient angle", "\u00B0", 0, 0, 360, 1);
    if (const auto v = inspector::slider_with(ui, kit_colours(ed), spec, x, y + 2 * PANEL_ROW, w, angle)) {
        (void)titles::change_text(state, t.id, look_patch("fill", gradient(first, second, *v)), "gw-fill-angle");
    }
    return 3 * PANEL_ROW;
}

// The fill: a colour, a two-colour gradient or none, each chosen by a chip, and the text's opacity.
float fill_rows(const ui::Ui& ui, const tokens::Ed& ed, Session& state, TextUi& tui, std::uint32_t shift_step,
                const Shown& t, float x, float y, float w) {
    const float top = y;
    const FillNow now = fill_now(t.item.look.fill);
    view::text(ui, widgets::LEFT_CENTER, "Fill", 400, ed.text_muted, x, y + 13, 12);
    part_reset(ui, ed, state, t, "fill", "Fill", x, y - 4, w);
    fill_kind_chips(ui, ed, state, t, now, x, y);
    y += PANEL_ROW;
    if (now.kind == FillKind::Solid) {
        y += text_colour(ui, ed, state, tui, t, x, y, w);
    } else if (now.kind == FillKind::Gradient) {
        y += gradient_rows(ui, ed, state, tui, shift_step, t, now, x, y, w);
    }
    const auto opacity = slider_spec(shift_step, "Text opacity", "%", 0, 0, 100, 1);
    if (const auto v =
            inspector::slider_with(ui, kit_colours(ed), opacity, x, y, w, std::round(t.item.look.opacity * 100))) {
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
