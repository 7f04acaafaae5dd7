// The bodies of the title's look parts under their switches (fill, outline, shadow, glow, background box, 3D
// depth, texture, shine): a row per colour or number of the part, each written into a copy of the stored part.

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

}  // namespace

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

}  // namespace kavro_editor::editor::details::title_rows
