#include "kavro_editor/editor/details/shape_panel.h"

#include <fmt/format.h>

#include <array>
#include <cmath>
#include <optional>
#include <string>

#include "kavro_core/shape_graphic.h"
#include "kavro_editor/editor/details/kit.h"
#include "kavro_editor/editor/shapes/edits.h"
#include "kavro_editor/editor/state.h"
#include "kavro_editor/editor/text/colour.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/inspector/fields.h"
#include "kavro_editor/inspector/slider.h"
#include "kavro_editor/inspector/tabs.h"
#include "kavro_editor/widgets.h"

namespace kavro_editor::editor::details {
namespace {

namespace json = kavro_core::json;
namespace sh = shapes;
namespace sg = kavro_core::shape_graphic;
using text::colour::ColourPick;

// The one change of this frame and the gesture it belongs to.
struct Pending {
    sh::Changes changes;
    std::optional<std::string> merge;
};

std::string valid_or(std::optional<std::string_view> s, std::string_view fallback) {
    if (s && s->size() == 7) {
        if (const auto rgb = text::colour::parse_hex(*s)) return text::colour::hex_of(*rgb);
    }
    return std::string(fallback);
}

// What the page shows of a shape graphic.
struct View {
    bool open_path = false;
    bool rect = false;
    std::string mode;  // "none", "solid" or "gradient"
    std::string a, b;
    double angle = 90;
    double fill_opacity = 1;
    std::optional<sg::Stroke> stroke;
    std::optional<sg::Shadow> shadow;
    double radius = 0;
};

View view_of(const json::Object& g) {
    View v;
    const sg::LiveShape s = sg::live_shape_of(g);
    v.open_path = s.shape == std::optional<std::string_view>("path") && !s.closed;
    v.rect = s.shape == std::optional<std::string_view>("rect");
    const sg::Paint paint = s.paint.value_or(sg::Paint{});
    const std::string kind(paint.kind);
    v.mode = kind == "solid" || kind == "none" ? kind : "gradient";
    v.stroke = s.stroke;
    v.shadow = s.shadow;
    const bool stops = kind == "linear" || kind == "radial";
    const std::optional<sg::Stop> first = stops ? paint.first_stop : std::nullopt;
    const std::optional<sg::Stop> last = stops ? paint.last_stop : std::nullopt;
    if (kind == "solid") {
        v.a = valid_or(paint.color, "#ffffff");
    } else {
        v.a = valid_or(first ? first->color : v.stroke ? v.stroke->color : std::nullopt, "#ffffff");
    }
    v.b = valid_or(last ? last->color : std::nullopt, "#000000");
    if (kind == "linear") v.angle = paint.angle.value_or(90);
    v.fill_opacity = s.fill_opacity.value_or(1);
    v.radius = s.radius.value_or(0);
    return v;
}

class Page {
  public:
    Page(const ui::Ui& ui, const tokens::Ed& ed, EditorState& state, std::string_view id, float x, float w)
        : ui_(ui), ed_(ed), c_(kit_colours(ed)), state_(state), id_(id), x_(x), w_(w) {}

    void heading(std::string_view words) {
        view::text(ui_, widgets::LEFT_CENTER, words, 590, ed_.text_strong, x_, y + 17, 12);
        y += PANEL_ROW;
    }

    // A choice of one of `options` (value, shown word); the chosen value when it changed.
    template <std::size_t N>
    std::optional<std::string_view> seg(std::string_view key,
                                        const std::array<std::pair<std::string_view, std::string_view>, N>& options,
                                        std::string_view current) {
        std::optional<std::string_view> out;
        const float cell = w_ / static_cast<float>(N);
        for (std::size_t i = 0; i < N; ++i) {
            const auto& [value, word] = options[i];
            const ui::Rect r{x_ + cell * static_cast<float>(i), y + 4, x_ + cell * static_cast<float>(i + 1) - 2,
                             y + 30};
            const bool on = value == current;
            const auto hit = widgets::hit(ui_, r, ui_.id_of("ed-shape-seg", key, value), word, widgets::Sense::Click);
            ui::fill_rect(ui_, r, on ? ed_.accent_soft : hit.hovered ? ed_.control_hover : ed_.field, 6);
            view::text(ui_, widgets::CENTER, word, 510, on ? ed_.accent_text : ed_.text, r.center_x(), r.center_y(),
                       12);
            if (hit.clicked && !on) out = value;
        }
        y += PANEL_ROW;
        return out;
    }

    std::optional<std::string> colour(std::string_view box, std::string_view label, std::string_view hex) {
        view::text(ui_, widgets::LEFT_CENTER, label, 400, ed_.text_muted, x_, y + 17, 12);
        const std::string box_id = fmt::format("{}-{}", box, id_);
        const ColourPick pick = text::colour::colour_box(ui_, ed_, {x_ + w_ - 110, y + 4, x_ + w_, y + 30}, box_id,
                                                         label, hex, state_.text_ui, true);
        y += PANEL_ROW;
        if (pick.kind == ColourPick::Kind::None) return std::nullopt;
        const auto rgb = text::colour::parse_hex(pick.hex);
        if (!rgb) return std::nullopt;
        return text::colour::hex_of(*rgb);
    }

    std::optional<double> slider(std::string_view label, std::string_view unit, double min, double max, double value) {
        const auto spec = slider_spec(state_, label, unit, 0, min, max, 1);
        const auto v = inspector::slider_with(ui_, c_, spec, x_, y, w_, value);
        y += PANEL_ROW;
        if (!v) return std::nullopt;
        return std::round(*v);
    }

    bool head_switch(std::string_view title, bool on, bool enabled) {
        const bool clicked =
            inspector::switch_busy(ui_, c_, {x_, y, x_ + w_, y + PANEL_ROW}, title, on, std::nullopt, !enabled);
        y += PANEL_ROW;
        return clicked;
    }

    void set(sh::Changes changes, std::optional<std::string> merge = std::nullopt) {
        pending = Pending{std::move(changes), std::move(merge)};
    }

    float y = 0;
    std::optional<Pending> pending;

  private:
    const ui::Ui& ui_;
    const tokens::Ed& ed_;
    inspector::Colours c_;
    EditorState& state_;
    std::string id_;
    float x_, w_;
};

void fill_section(Page& p, const View& v) {
    p.heading("Fill");
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 3> MODES = {
        {{"none", "None"}, {"solid", "Solid"}, {"gradient", "Gradient"}}};
    if (const auto mode = p.seg("Fill", MODES, v.mode)) {
        if (*mode == "none") {
            p.set({{"paint", json::Value(json::Object{{"kind", "none"}})}, {"texture", std::nullopt}});
        } else if (*mode == "solid") {
            p.set({{"paint", json::Value(json::Object{{"kind", "solid"}, {"color", v.a}})}, {"texture", std::nullopt}});
        } else {
            p.set(sh::gradient(v.a, v.b == v.a ? "#000000" : v.b, v.angle));
        }
    }
    if (v.mode == "solid") {
        if (const auto c = p.colour("shape-fill", "Colour", v.a)) {
            p.set({{"paint", json::Value(json::Object{{"kind", "solid"}, {"color", *c}})}}, "shape-fill");
        }
    } else if (v.mode == "gradient") {
        if (const auto c = p.colour("shape-grad-a", "Colour", v.a))
            p.set(sh::gradient(*c, v.b, v.angle), "shape-grad-a");
        if (const auto c = p.colour("shape-grad-b", "Second colour", v.b)) {
            p.set(sh::gradient(v.a, *c, v.angle), "shape-grad-b");
        }
        if (const auto a = p.slider("Angle", "\u00b0", 0, 360, std::round(v.angle))) {
            p.set(sh::gradient(v.a, v.b, *a), "shape-grad-angle");
        }
    }
    if (v.mode != "none") {
        if (const auto o = p.slider("Opacity", "%", 0, 100, std::round(v.fill_opacity * 100))) {
            p.set({{"fillOpacity", *o >= 100 ? std::nullopt : std::optional(sh::num(*o / 100))}}, "shape-fill-opacity");
        }
    }
}

void stroke_section(Page& p, const View& v) {
    const bool on = v.stroke.has_value();
    if (p.head_switch("Stroke", on, !v.open_path)) {
        p.set({{"stroke", on ? std::nullopt : std::optional(json::Value(sh::stroke_defaults()))}});
    }
    if (!on) return;
    const auto with = [&](std::string key, json::Value value) {
        return sh::Changes{{"stroke", json::Value(sh::merged(sh::stroke_defaults(), v.stroke->stored,
                                                             {{std::move(key), std::move(value)}}))}};
    };
    if (const auto c = p.colour("shape-stroke", "Stroke colour", valid_or(v.stroke->color, "#ffffff"))) {
        p.set(with("color", json::Value(*c)), "shape-stroke-colour");
    }
    if (const auto w = p.slider("Weight", "", 1, 100, std::round(v.stroke->width.value_or(8)))) {
        p.set(with("width", sh::num(*w)), "shape-stroke-weight");
    }
}

void radius_row(Page& p, const View& v, double w, double h) {
    const double maxr = std::max(std::min(w, h) * 0.5, 1.0);
    if (const auto pc = p.slider("Corner radius", "%", 0, 100, std::round(std::min(v.radius, maxr) / maxr * 100))) {
        p.set({{"radius", sh::num(*pc / 100 * maxr)}}, "shape-radius");
    }
}

void shadow_section(Page& p, const View& v) {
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
    struct Row {
        std::string_view label, unit, key;
        std::optional<double> sg::Shadow::*stored;
        double max, scale;
    };
    static constexpr Row ROWS[] = {{"Shadow \u00b7 Opacity", "%", "opacity", &sg::Shadow::opacity, 100, 100},
                                   {"Shadow \u00b7 Angle", "\u00b0", "angle", &sg::Shadow::angle, 360, 1},
                                   {"Distance", "", "distance", &sg::Shadow::distance, 100, 1},
                                   {"Blur", "", "blur", &sg::Shadow::blur, 100, 1}};
    for (const Row& r : ROWS) {
        const double shown = std::round(((*v.shadow).*r.stored).value_or(0) * r.scale);
        if (const auto n = p.slider(r.label, r.unit, 0, r.max, shown)) {
            p.set(with(std::string(r.key), sh::num(*n / r.scale)), fmt::format("shape-shadow-{}", r.key));
        }
    }
}

}  // namespace

void shape_panel(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& rect, EditorState& state,
                 std::string_view id) {
    const std::array<std::string_view, 1> tabs = {"Shape"};
    (void)inspector::tabs(ui, kit_colours(ed), rect, tabs, 0);
    // A shape picture shows the values it takes as a live shape on its first change.
    std::optional<std::pair<kavro_core::overlays::Overlay, json::Value>> live;
    for (const auto& o : state.doc.overlays) {
        if (o.id == id) {
            live = sh::as_live(o, state.doc.frame());
            break;
        }
    }
    if (!live || !live->second.is_object()) return;
    const json::Value* graphic = &live->second;
    const auto [stored_w, stored_h] = kavro_core::model::stored_size(live->first.visual);
    const double w = stored_w.value_or(1);
    const double h = stored_h.value_or(1);
    const View v = view_of(graphic->get_object());
    const ui::Rect area{rect.min_x, rect.min_y + 40, rect.max_x, rect.max_y};
    const auto scroll = ui::begin_scroll(ui, fmt::format("ed-shape-page-{}", id), area);
    const ui::Ui inner = scroll.ui.child(fmt::format("ed-shape-panel-{}", id));
    Page page(inner, ed, state, id, scroll.left + 14, area.width() - 36);
    page.y = scroll.top + 8;
    const float top = page.y;
    if (!v.open_path) fill_section(page, v);
    stroke_section(page, v);
    if (v.rect) radius_row(page, v, w, h);
    shadow_section(page, v);
    ui::end_scroll(page.y - top + 24);
    // Written once, after the page is drawn.
    if (page.pending) (void)sh::change_shape(state, id, page.pending->changes, page.pending->merge);
}

}  // namespace kavro_editor::editor::details
