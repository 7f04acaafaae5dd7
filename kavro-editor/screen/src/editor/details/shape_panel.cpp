/*
 * Draws the details panel of a shape layer once a frame and turns the controls the user touched
 * into edits of the session. The shape card first reads the stored graphic into a plain view of
 * what to show. It then passes one page object down through the fill, stroke, corner radius and
 * shadow steps, which draw their rows at its running y. A step leaves its change in the page's
 * single pending slot, written to the session once the card is drawn; only keyed colours and the
 * keyframe controls reach the session during the drawing. The layer's shared transform, blend and
 * motion blur cards follow below, and a second tab holds the motion page.
 */
#include "kavro_editor/editor/details/shape_panel.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <span>
#include <string>

#include "kavro_core/shape_graphic.h"
#include "kavro_editor/editor/animation_tab_ui.h"
#include "kavro_editor/editor/details/cards.h"
#include "kavro_editor/editor/details/key_controls.h"
#include "kavro_editor/editor/details/kit.h"
#include "kavro_editor/editor/details/motion_page.h"
#include "kavro_editor/editor/keyframes.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/shapes/edits.h"
#include "kavro_editor/editor/shapes/keyed.h"
#include "kavro_editor/editor/text/colour.h"
#include "kavro_editor/editor/text/motion.h"
#include "kavro_editor/editor/text/panel.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/inspector/cards.h"
#include "kavro_editor/inspector/fields.h"
#include "kavro_editor/inspector/slider.h"
#include "kavro_editor/inspector/tabs.h"
#include "kavro_editor/widgets.h"

namespace kavro_editor::editor::details {
namespace {

// The panel's steps marked [[gnu::noinline]] stay functions of their own: called from one place each, the compiler
// would fold them all into their caller, and one huge function costs clang's optimiser and the sanitizer
// instrumentation more than its parts apart. They run once a frame, so the call costs nothing.

namespace json = kavro_core::json;
namespace sh = shapes;
namespace sg = kavro_core::shape_graphic;
using text::colour::ColourPick;

// The one change of this frame and the gesture it belongs to.
struct Pending {
    // Graphic key to new value; a key paired with nullopt is removed from the graphic.
    sh::Changes changes;
    // Set for continuous edits such as slider drags and colour picks; one-off choices such as a
    // switch or a mode leave it empty.
    std::optional<std::string> merge;
};

// Gives a colour the rows can show whatever the graphic stores. The size test admits only the
// "#rrggbb" length, so "#fff" yields the fallback, as does an absent colour. An accepted colour is
// parsed and written out again, so equal colours compare equal as strings.
std::string valid_or(std::optional<std::string_view> s, std::string_view fallback) {
    if (s && s->size() == 7) {
        if (const auto rgb = text::colour::parse_hex(*s)) return text::colour::hex_of(*rgb);
    }
    return std::string(fallback);
}

// What the page shows of a shape graphic.
struct View {
    // An open path gets no fill section, cannot switch its stroke off or on, and gains the two cap
    // rows.
    bool open_path = false;
    bool rect = false;
    std::string mode;  // "none", "solid", "gradient" or "texture"
    // Filled in every mode, not just for gradients: they are also the colours a switch to another
    // mode starts with.
    std::string a, b;
    json::Object texture;  // the stored texture, else the one a switch to "texture" starts with
    // Degrees, read from a linear paint only; any other kind keeps 90.
    double angle = 90;
    // From 0 to 1, while the row shows it as a percentage.
    double fill_opacity = 1;
    // Empty means that the stroke is off; the shadow below works the same way.
    std::optional<sg::Stroke> stroke;
    std::optional<sg::Shadow> shadow;
    // A length in the shape's own units; radius_row converts it to a percentage.
    double radius = 0;
};

// Settles the fallbacks once, so that the sections need not know how a paint, a texture and a
// stroke combine. The stroke and shadow of the result still point into `g`, so `g` must outlive
// the View.
View view_of(const json::Object& g) {
    View v;
    const sg::LiveShape s = sg::live_shape_of(g);
    v.open_path = s.shape == std::optional<std::string_view>("path") && !s.closed;
    v.rect = s.shape == std::optional<std::string_view>("rect");
    const sg::Paint paint = s.paint.value_or(sg::Paint{});
    const std::string kind(paint.kind);
    // A texture wins over whatever paint is stored beside it. Of the paints, only "solid" and
    // "none" keep their name; every other kind counts as a gradient.
    v.mode = s.texture ? "texture" : kind == "solid" || kind == "none" ? kind : "gradient";
    v.stroke = s.stroke;
    v.shadow = s.shadow;
    // Stops are read from linear and radial paints only, so that another kind cannot supply a
    // gradient's colours.
    const bool stops = kind == "linear" || kind == "radial";
    const std::optional<sg::Stop> first = stops ? paint.first_stop : std::nullopt;
    const std::optional<sg::Stop> last = stops ? paint.last_stop : std::nullopt;
    if (kind == "solid") {
        v.a = valid_or(paint.color, "#ffffff");
    } else {
        // Without a solid paint the first source present decides: first stop, texture colour,
        // stroke colour, then white. A shape with no fill and a "#ff0000" stroke thus gets red
        // here, and switching its fill to Solid starts in red. A source that is present but holds
        // an invalid colour gives white and does not pass on to the next.
        const auto texture_colour = s.texture ? s.texture->color : std::nullopt;
        v.a = valid_or(first            ? first->color
                       : texture_colour ? texture_colour
                       : v.stroke       ? v.stroke->color
                                        : std::nullopt,
                       "#ffffff");
    }
    const auto texture_back = s.texture ? s.texture->back : std::nullopt;
    v.b = valid_or(last ? last->color : texture_back, "#000000");
    // Needs `a` settled first, since a shape without a texture starts its pattern from that
    // colour.
    v.texture = s.texture ? *s.texture->stored : sh::texture_defaults(v.a);
    if (kind == "linear") v.angle = paint.angle.value_or(90);
    v.fill_opacity = s.fill_opacity.value_or(1);
    v.radius = s.radius.value_or(0);
    return v;
}

// A column of rows for one frame. Each row draws at `y` and then moves it down by PANEL_ROW
// whether or not it was touched, so the layout never depends on input. It holds references to the
// session and the ui, so it must not outlive the call that made it.
class Page {
  public:
    Page(const ui::Ui& ui, const tokens::Ed& ed, Session& state, TextUi& text_ui, std::uint32_t shift_step,
         std::string_view id, float x, float w)
        : ui_(ui),
          ed_(ed),
          c_(kit_colours(ed)),
          state_(state),
          text_ui_(text_ui),
          shift_step_(shift_step),
          id_(id),
          x_(x),
          w_(w) {}

    void heading(std::string_view words) {
        view::text(ui_, widgets::LEFT_CENTER, words, 590, ed_.text_strong, x_, y + 17, 12);
        y += PANEL_ROW;
    }

    // A choice of one of `options` from `indent` right of the left edge; the chosen value when it changed. With an
    // indent the key is the row's label at the left.
    std::optional<std::string_view> seg(std::string_view key, std::span<const SegOption> options,
                                        std::string_view current, float indent = 0) {
        if (indent > 0) view::text(ui_, widgets::LEFT_CENTER, key, 400, ed_.text_muted, x_, y + 17, 12);
        const auto out =
            details::seg(ui_, ed_, {x_ + indent, y + 4, x_ + w_, y + 30}, "ed-shape-seg", key, options, current);
        y += PANEL_ROW;
        return out;
    }

    // Returns a colour only when one was picked in this frame and it parses, in the same written
    // form as valid_or gives.
    std::optional<std::string> colour(std::string_view box, std::string_view label, std::string_view hex) {
        view::text(ui_, widgets::LEFT_CENTER, label, 400, ed_.text_muted, x_, y + 17, 12);
        // The layer's id is part of the box's id, so the boxes of two shapes stay distinct.
        const std::string box_id = fmt::format("{}-{}", box, id_);
        const ColourPick pick =
            text::colour::colour_box(ui_, ed_, {x_ + 96, y + 4, x_ + 206, y + 30}, box_id, label, hex, text_ui_, true);
        // Moved before the early returns below, otherwise the rows underneath would jump in a
        // frame without a pick.
        y += PANEL_ROW;
        if (pick.kind == ColourPick::Kind::None) return std::nullopt;
        const auto rgb = text::colour::parse_hex(pick.hex);
        if (!rgb) return std::nullopt;
        return text::colour::hex_of(*rgb);
    }

    // Works in whole display units: a drag to 37.4 returns 37. Callers convert to the stored unit,
    // for example 37 percent to 0.37.
    std::optional<double> slider(std::string_view label, std::string_view unit, double min, double max, double value) {
        const auto spec = slider_spec(shift_step_, label, unit, 0, min, max, 1);
        const auto v = inspector::slider_with(ui_, c_, spec, x_, y, w_, value);
        y += PANEL_ROW;
        if (!v) return std::nullopt;
        return std::round(*v);
    }

    // The keyframe controls of a keyable colour at the right end of the row above, when the layer's graphic has
    // keyable values.
    void colour_keys(std::string_view property, std::string_view label) {
        const Target target = Layer{id_};
        const auto item = state_.key_item(target);
        if (!item || !kavro_core::key_values::holds_graphic(item->values)) return;
        // Steps back over the row just drawn, so this must run after the colour row has advanced
        // `y`. It does not move `y` itself.
        const float top = y - PANEL_ROW;
        key_controls(ui_.child(fmt::format("shape-key-{}", property)), ed_, {x_ + w_ - 54, top + 4, x_ + w_, top + 30},
                     state_, target, property, label);
    }

    // A colour row of a keyable colour: a picked colour is a keyframe at the playhead once the colour is keyed, else
    // the change `plain` makes of it.
    template <typename Plain>
    void keyed_colour_row(std::string_view box, std::string_view row, std::string_view property,
                          std::string_view key_label, std::string_view shown, std::string_view merge, Plain plain) {
        // From here on the row shows `k.colour`, not `shown`, which is only the graphic's own
        // colour handed in for the lookup.
        const sh::KeyedColour k = sh::keyed_colour(state_, id_, property, shown);
        if (const auto c = colour(box, row, k.colour)) {
            // The keyed branch writes to the session at once and leaves `pending` alone; the plain
            // branch waits in `pending` like the other rows.
            if (k.keyed) {
                (void)sh::write_colour(state_, id_, property, *c, key_label, merge);
            } else {
                set(plain(*c), std::string(merge));
            }
        }
        colour_keys(property, key_label);
    }

    // Reports the click, not a new state: `on` is the state before it, and the caller writes the
    // opposite.
    bool head_switch(std::string_view title, bool on, bool enabled) {
        const bool clicked =
            inspector::switch_busy(ui_, c_, {x_, y, x_ + w_, y + PANEL_ROW}, title, on, std::nullopt, !enabled);
        y += PANEL_ROW;
        return clicked;
    }

    // A second call in the same frame replaces the first, so one change at most reaches the
    // session through this slot.
    void set(sh::Changes changes, std::optional<std::string> merge = std::nullopt) {
        pending = Pending{std::move(changes), std::move(merge)};
    }

    // Top of the next row. shape_section sets it before the first row and takes the card's height
    // from where it ends.
    float y = 0;
    std::optional<Pending> pending;

  private:
    const ui::Ui& ui_;
    const tokens::Ed& ed_;
    inspector::Colours c_;
    Session& state_;
    TextUi& text_ui_;
    std::uint32_t shift_step_;
    std::string id_;
    float x_, w_;
};

// The rows of a pattern fill; each change rewrites the texture with one key changed.
[[gnu::noinline]] void texture_rows(Page& p, const View& v) {
    // Starts from the whole texture so that the other keys survive: {pattern: dots, scale: 24}
    // with scale 40 becomes {pattern: dots, scale: 40}.
    const auto with = [&](std::string key, json::Value value) {
        return sh::Changes{{"texture", json::Value(sh::merged(json::Value(v.texture), nullptr,
                                                              {{std::move(key), std::move(value)}}))}};
    };
    // The shape read here points into `held`, which therefore lives as long as it.
    const json::Object held{{"texture", v.texture}};
    const sg::LiveShape shown = sg::live_shape_of(held);
    // This runs only in texture mode, which view_of chooses only after reading a texture from the
    // graphic.
    const sg::Texture& t = *shown.texture;
    static constexpr std::array<SegOption, 3> PATTERNS = {
        {{"dots", "Dots"}, {"stripes", "Stripes"}, {"checks", "Checks"}}};
    // The defaults in these rows, such as dots or a scale of 24, are for display; nothing is
    // stored until a row is changed.
    if (const auto pattern = p.seg("Pattern", PATTERNS, t.pattern.value_or("dots"))) {
        p.set(with("pattern", json::Value(*pattern)));
    }
    if (const auto c = p.colour("shape-tex-a", "Colour", valid_or(t.color, "#ffffff"))) {
        p.set(with("color", json::Value(*c)), "shape-tex-a");
    }
    if (const auto c = p.colour("shape-tex-b", "Second colour", valid_or(t.back, "#000000"))) {
        p.set(with("back", json::Value(*c)), "shape-tex-b");
    }
    // The shown value is rounded because the slider moves in whole steps; a stored 24.6 shows as
    // 25 and stays 24.6 until the slider is moved.
    if (const auto n = p.slider("Pattern \u00b7 Scale", "", 4, 200, std::round(t.scale.value_or(24)))) {
        p.set(with("scale", sh::num(*n)), "shape-tex-scale");
    }
    if (const auto n = p.slider("Pattern \u00b7 Angle", "\u00b0", -180, 180, std::round(t.angle.value_or(0)))) {
        p.set(with("angle", sh::num(*n)), "shape-tex-angle");
    }
}

[[gnu::noinline]] void fill_section(Page& p, const View& v) {
    p.heading("Fill");
    static constexpr std::array<SegOption, 4> MODES = {
        {{"none", "None"}, {"solid", "Solid"}, {"gradient", "Gradient"}, {"texture", "Texture"}}};
    // The rows below still follow `v.mode`, the mode before this click, and change over in the
    // next frame.
    if (const auto mode = p.seg("Fill", MODES, v.mode)) {
        if (*mode == "none") {
            // The texture has to go along with the new paint: view_of lets a texture win, so the
            // fill would otherwise still read as "texture". Solid does the same.
            p.set({{"paint", json::Value(json::Object{{"kind", "none"}})}, {"texture", std::nullopt}});
        } else if (*mode == "solid") {
            p.set({{"paint", json::Value(json::Object{{"kind", "solid"}, {"color", v.a}})}, {"texture", std::nullopt}});
        } else if (*mode == "gradient") {
            // Two equal colours would give a gradient that looks solid, so white to white starts
            // as white to black instead.
            p.set(sh::gradient(v.a, v.b == v.a ? "#000000" : v.b, v.angle));
        } else {
            // Names the texture key alone, as a texture takes precedence over the stored paint
            // anyway.
            p.set({{"texture", json::Value(v.texture)}});
        }
    }
    if (v.mode == "solid") {
        p.keyed_colour_row(
            "shape-fill", "Colour", sh::FILL_COLOUR, "Shape colour", v.a, "shape-fill", [](const std::string& c) {
                return sh::Changes{{"paint", json::Value(json::Object{{"kind", "solid"}, {"color", c}})}};
            });
    } else if (v.mode == "texture") {
        texture_rows(p, v);
    } else if (v.mode == "gradient") {
        // Each gradient row builds the gradient anew from both colours and the angle, with the
        // touched one replaced. The separate merge names keep a drag of one row apart from a drag
        // of another.
        if (const auto c = p.colour("shape-grad-a", "Colour", v.a))
            p.set(sh::gradient(*c, v.b, v.angle), "shape-grad-a");
        if (const auto c = p.colour("shape-grad-b", "Second colour", v.b)) {
            p.set(sh::gradient(v.a, *c, v.angle), "shape-grad-b");
        }
        if (const auto a = p.slider("Angle", "\u00b0", 0, 360, std::round(v.angle))) {
            p.set(sh::gradient(v.a, v.b, *a), "shape-grad-angle");
        }
    }
    // With no fill there is nothing for an opacity to act on, so the row is left out.
    if (v.mode != "none") {
        if (const auto o = p.slider("Opacity", "%", 0, 100, std::round(v.fill_opacity * 100))) {
            // Full opacity is stored as an absent key, which view_of reads back as 1; 37 percent
            // is stored as 0.37.
            p.set({{"fillOpacity", *o >= 100 ? std::nullopt : std::optional(sh::num(*o / 100))}}, "shape-fill-opacity");
        }
    }
}

[[gnu::noinline]] void stroke_section(Page& p, const View& v) {
    const bool on = v.stroke.has_value();
    // The switch of an open path is disabled, since the stroke is the only thing that draws it: it
    // has no fill section.
    if (p.head_switch("Stroke", on, !v.open_path)) {
        // Switching off removes the whole stroke object, so switching on again starts from the
        // defaults and not from the earlier settings.
        p.set({{"stroke", on ? std::nullopt : std::optional(json::Value(sh::stroke_defaults()))}});
    }
    if (!on) return;
    // Lays the stored keys over the defaults and the one change over both. A stroke that stores
    // only a width of 12 keeps it when the colour is changed and gains the remaining default keys.
    const auto with = [&](std::string key, json::Value value) {
        return sh::Changes{{"stroke", json::Value(sh::merged(sh::stroke_defaults(), v.stroke->stored,
                                                             {{std::move(key), std::move(value)}}))}};
    };
    p.keyed_colour_row("shape-stroke", "Stroke colour", sh::STROKE_COLOUR, "Stroke colour",
                       valid_or(v.stroke->color, "#ffffff"), "shape-stroke-colour",
                       [&](const std::string& c) { return with("color", json::Value(c)); });
    // A stroke without a stored width shows 8. The slider starts at 1, so a stroke is hidden with
    // its switch or opacity, not with its weight.
    if (const auto w = p.slider("Weight", "", 1, 100, std::round(v.stroke->width.value_or(8)))) {
        p.set(with("width", sh::num(*w)), "shape-stroke-weight");
    }
    // Values that mean what an absent key means are written by removing the key.
    const auto without = [&](std::string key) {
        return sh::Changes{{"stroke", json::Value(sh::merged(sh::stroke_defaults(), v.stroke->stored,
                                                             {{std::move(key), std::nullopt}}))}};
    };
    // For the style, choosing "dashed" writes the key, while "solid" removes it because a missing
    // style already reads as solid.
    const auto choice = [&](std::string_view key, std::string_view value, std::string_view absent) {
        return value == absent ? without(std::string(key)) : with(std::string(key), json::Value(value));
    };
    static constexpr std::array<SegOption, 3> STYLES = {
        {{"solid", "Solid"}, {"dashed", "Dashed"}, {"dotted", "Dotted"}}};
    if (const auto style = p.seg("Style", STYLES, v.stroke->style.value_or("solid"))) {
        p.set(choice("style", *style, "solid"));
    }
    const double opacity = std::round(v.stroke->opacity.value_or(1) * 100);
    if (const auto o = p.slider("Stroke \u00b7 Opacity", "%", 0, 100, opacity)) {
        // The same rule as for the choices: 100 percent removes the key, 40 percent stores 0.4.
        p.set(*o >= 100 ? without("opacity") : with("opacity", sh::num(*o / 100)), "shape-stroke-opacity");
    }
    // Only an open path has two ends to cap; a closed outline stops here.
    if (!v.open_path) return;
    static constexpr std::array<SegOption, 3> CAPS = {{{"none", "None"}, {"round", "Round"}, {"arrow", "Arrow"}}};
    // Both cap rows offer the same options, so the indent is used to make room for a label that
    // tells them apart.
    if (const auto cap = p.seg("Start cap", CAPS, v.stroke->start.value_or("none"), 96)) {
        p.set(choice("start", *cap, "none"));
    }
    if (const auto cap = p.seg("End cap", CAPS, v.stroke->end.value_or("none"), 96)) {
        p.set(choice("end", *cap, "none"));
    }
}

[[gnu::noinline]] void radius_row(Page& p, const View& v, double w, double h) {
    // Half the shorter side is the largest radius that fits: a 200 by 80 rectangle gives 40. The
    // floor of 1 keeps the division below from meeting zero for an empty or tiny shape.
    const double maxr = std::max(std::min(w, h) * 0.5, 1.0);
    // With that maximum of 40, a stored radius of 10 shows as 25 percent. A radius larger than the
    // maximum, as after the shape was shrunk, shows as 100.
    if (const auto pc = p.slider("Corner radius", "%", 0, 100, std::round(std::min(v.radius, maxr) / maxr * 100))) {
        // Stored as a length, so 50 percent of 40 is written as 20, and resizing the shape later
        // changes the percentage shown.
        p.set({{"radius", sh::num(*pc / 100 * maxr)}}, "shape-radius");
    }
}

[[gnu::noinline]] void shadow_section(Page& p, const View& v) {
    const bool on = v.shadow.has_value();
    if (p.head_switch("Shadow", on, true)) {
        p.set({{"shadow", on ? std::nullopt : std::optional(json::Value(sh::shadow_defaults()))}});
    }
    if (!on) return;
    const auto with = [&](std::string key, json::Value value) {
        return sh::Changes{{"shadow", json::Value(sh::merged(sh::shadow_defaults(), v.shadow->stored,
                                                             {{std::move(key), std::move(value)}}))}};
    };
    if (const auto c = p.colour("shape-shadow", "Shadow colour", valid_or(v.shadow->color, "#000000"))) {
        p.set(with("color", json::Value(*c)), "shape-shadow-colour");
    }
    // One number row of the shadow; `key` names both the stored value and, as part of the merge
    // name, the gesture.
    struct Row {
        std::string_view label, unit, key;
        // Selects the field of the shadow that the row reads, which lets one loop serve all the
        // rows.
        std::optional<double> sg::Shadow::*stored;
        // `max` is in displayed units and `scale` is displayed units per stored unit, so opacity
        // runs to 100 on screen and to 1 in the graphic.
        double max, scale;
    };
    static constexpr Row ROWS[] = {{"Shadow \u00b7 Opacity", "%", "opacity", &sg::Shadow::opacity, 100, 100},
                                   {"Shadow \u00b7 Angle", "\u00b0", "angle", &sg::Shadow::angle, 360, 1},
                                   {"Distance", "", "distance", &sg::Shadow::distance, 100, 1},
                                   {"Blur", "", "blur", &sg::Shadow::blur, 100, 1}};
    for (const Row& r : ROWS) {
        // A stored opacity of 0.35 shows as 35 and is divided back to 0.35 on writing; a missing
        // value shows as 0.
        const double shown = std::round(((*v.shadow).*r.stored).value_or(0) * r.scale);
        if (const auto n = p.slider(r.label, r.unit, 0, r.max, shown)) {
            p.set(with(std::string(r.key), sh::num(*n / r.scale)), fmt::format("shape-shadow-{}", r.key));
        }
    }
}

// The shape card of a live shape (or of a shape picture, shown as the live shape it becomes); the height used.
float shape_section(const ui::Ui& ui, const tokens::Ed& ed, Session& state, TextUi& text_ui, std::uint32_t shift_step,
                    std::string_view id, float x, float y, float w) {
    // A shape picture shows the values it takes as a live shape on its first change.
    std::optional<std::pair<kavro_core::overlays::Overlay, json::Value>> live;
    for (const auto& o : state.doc.overlays) {
        if (o.id == id) {
            live = sh::as_live(o, state.doc.frame());
            break;
        }
    }
    // Nothing is drawn for an unknown id or an overlay with no live form, and the height of 0
    // tells the caller so.
    if (!live || !live->second.is_object()) return 0;
    const auto [stored_w, stored_h] = kavro_core::model::stored_size(live->first.visual);
    // `v` keeps pointing into the object held by `live`, which is therefore declared outside the
    // loop and lasts until the function returns.
    const View v = view_of(live->second.get_object());
    const ui::Ui inner = ui.child(fmt::format("ed-shape-panel-{}", id));
    Page page(inner, ed, state, text_ui, shift_step, id, x, w);
    page.y = y;
    if (!v.open_path) fill_section(page, v);
    stroke_section(page, v);
    // A shape with no stored size counts as 1 by 1, where radius_row's floor sets the maximum.
    if (v.rect) radius_row(page, v, stored_w.value_or(1), stored_h.value_or(1));
    shadow_section(page, v);
    // Written once, after the card is drawn, so the card shows the change from the next frame on.
    if (page.pending) (void)sh::change_shape(state, id, page.pending->changes, page.pending->merge);
    return page.y - y;
}

}  // namespace

// Begin and end must enclose the page: the card's height is known only after its content has been
// laid out, and end is given the content's bottom edge. The content is inset by 14 on both sides,
// hence 28 off the width. Returns the height used.
float motion_card(const ui::Ui& ui, const tokens::Ed& ed, Session& state, const MotionParts& motion,
                  const Target& target, float x, float y, float width) {
    const inspector::Colours c = kit_colours(ed);
    const float first = inspector::cards::begin(ui, x, y, width);
    const float h = motion_page(ui, ed, state, motion, target, x + 14, first, width - 28);
    return inspector::cards::end(ui, c, first + h) - y;
}

// Stacks the cards by adding each one's returned height to `y`, and returns the sum.
float layer_sections(const ui::Ui& ui, const tokens::Ed& ed, Session& state, std::uint32_t shift_step,
                     std::string_view id, std::uint64_t number, float x, float y, float width) {
    const Target target = Layer{std::string(id)};
    // Read once for all three cards, so an edit made by one of them shows in the others from the
    // next frame. A target without extra values reads as an empty object.
    const kavro_core::json::Object values = state.target_extra(target).value_or(kavro_core::json::Object{});
    const inspector::Colours c = kit_colours(ed);
    const float top = y;
    y += inspector::cards::wrap(ui, c, x, y, width, [&](const ui::Ui& in, float cx, float cy, float cw) {
        return transform_section(in, ed, state, shift_step, target, values, number, cx, cy, cw);
    });
    y += inspector::cards::wrap(ui, c, x, y, width, [&](const ui::Ui& in, float cx, float cy, float cw) {
        return blend_section(in, ed, state, shift_step, target, values, number, cx, cy, cw);
    });
    y += inspector::cards::wrap(ui, c, x, y, width, [&](const ui::Ui& in, float cx, float cy, float cw) {
        return inspector::cards::smooth(
            in, "mblur", id, cx, cy, cw, [&](const ui::Ui& s, float sx, float sy, float sw) {
                return animation_tab::motion_blur_section(s, ed, state, shift_step, target, values, sx, sy, sw);
            });
    });
    return y - top;
}

void shape_panel(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& rect, Session& state,
                 const MotionParts& motion, std::size_t& layer_tab, TextUi& text_ui, std::string_view id,
                 std::uint64_t number) {
    // The caller's tab index may be higher than this panel's last tab; a 3 shows as 1. The clamped
    // value is not written back, so the caller's choice stands until a tab is picked here.
    const std::size_t tab = std::min<std::size_t>(layer_tab, 1);
    if (const auto picked = inspector::tabs(ui, kit_colours(ed), rect, LAYER_TABS, tab)) {
        // Takes effect in the next frame, as `tab` was read before and the page below still uses
        // it.
        layer_tab = *picked;
    }
    const ui::Rect area{rect.min_x, rect.min_y + 40, rect.max_x, rect.max_y};
    // The layer's id and the tab are both in the name, so each page of each shape has a scroll
    // state of its own.
    const auto scroll = ui::begin_scroll(ui, fmt::format("ed-shape-page-{}-{}", id, tab), area);
    const float x = scroll.left + 14, w = area.width() - 36;
    float y = scroll.top + 8;
    if (tab == 0) {
        y += inspector::cards::wrap(scroll.ui, kit_colours(ed), x, y, w,
                                    [&](const ui::Ui& in, float cx, float cy, float cw) {
                                        return shape_section(in, ed, state, text_ui, motion.shift_step, id, cx, cy, cw);
                                    });
        y += layer_sections(scroll.ui, ed, state, motion.shift_step, id, number, x, y, w);
    } else if (sh::shape_graphic(state, id)) {
        // A live shape moves as text does: the titles' Motion page, written into the shape's own motion slots.
        y += text::motion::motion_tab(scroll.ui, ed, state, text_ui, motion.shift_step, id, x, y, w);
    } else {
        // Reached by a shape picture that has not been turned into a live shape yet.
        y += motion_card(scroll.ui, ed, state, motion, Layer{std::string(id)}, x, y, w);
    }
    // Closes the scroll area with the full content height plus 24 of space at the bottom, so it
    // has to come after the last card.
    ui::end_scroll(y - scroll.top + 24);
}

}  // namespace kavro_editor::editor::details
