// The chroma and luma key cards of a clip's Picture page, the colour pipette that the chroma card and the HSL and
// curves pages start, and what a colour clicked on the picture does for each kind of request.
#include <fmt/format.h>

#include <array>
#include <cmath>

#include "kavro_core/key_values/props.h"
#include "kavro_core/keying.h"
#include "kavro_editor/editor/colour/colour_tab.h"
#include "kavro_editor/editor/details/key_controls.h"
#include "kavro_editor/editor/details/kit.h"
#include "kavro_editor/editor/playback.h"
#include "kavro_editor/editor/player.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/inspector/cards.h"
#include "kavro_editor/inspector/fields.h"
#include "kavro_editor/inspector/slider.h"
#include "kavro_editor/widgets.h"
#include "kavro_render/colour/grade.h"

namespace kavro_editor::editor::colour {
namespace {

namespace json = kavro_core::json;
namespace keying = kavro_core::keying;
using details::Cut;
using details::Layer;

// The key a green screen takes, and every new key but its colour.
keying::ChromaKey green_screen() { return {"#00B140", 35, 20, 10, false}; }
constexpr std::string_view BLUE_SCREEN_COLOUR = "#0047BB";

std::uint64_t lane_of(const Session& session, const Target& target) {
    if (const auto* layer = std::get_if<Layer>(&target)) {
        for (const auto& o : session.doc.overlays) {
            if (o.id == layer->id) return o.lane;
        }
    }
    return 0;
}

std::string chroma_label(const Session& session, const Target& target) {
    if (const auto* cut = std::get_if<Cut>(&target)) return fmt::format("Chroma key of cut {}", cut->index + 1);
    return fmt::format("Chroma key of the overlay on Overlay {}", lane_of(session, target) + 1);
}

std::string luma_label(const Session& session, const Target& target) {
    if (const auto* cut = std::get_if<Cut>(&target)) return fmt::format("Luma key of cut {}", cut->index + 1);
    return fmt::format("Luma key of the layer on track {}", lane_of(session, target) + 1);
}

void write_chroma(Session& session, const Target& target, std::string_view merge,
                  const std::optional<keying::ChromaKey>& key) {
    session.change_extra(target, chroma_label(session, target), merge,
                         [key](json::Object& v) { keying::set_chroma(v, key); });
}

void write_luma(Session& session, const Target& target, std::string_view merge,
                const std::optional<keying::LumaKey>& key) {
    session.change_extra(target, luma_label(session, target), merge,
                         [key](json::Object& v) { keying::set_luma(v, key); });
}

// Every main-track cut with a picture that is not a gap gets `change`, as one step.
void on_every_cut(Session& session, std::string_view label, const std::function<void(json::Object&)>& change) {
    session.edit({.label = label}, [change](Snapshot s) {
        for (std::size_t i = 0; i < s.items.size(); ++i) {
            const auto& item = s.items[i];
            if (!item.shot().visual || kavro_core::model::is_gap(item)) continue;
            json::Object extra = item.extra;
            change(extra);
            if (extra != item.extra) s.items.edit(i).extra = std::move(extra);
        }
        return s;
    });
}

// What tells the heads of the two key cards apart.
struct KeyHead {
    std::string_view icon;
    std::string_view title;
    std::string_view guide_id;
    float guide_w;
    std::string_view guide;
    std::string_view on_label;
    std::string_view reset_label;
    std::string_view on_merge;
    std::string_view reset_merge;
};

// A key card's head: its title and guide, the on switch and the remove button; `write(merge, key)` writes the key
// switched on or off, or none.
template <class Key, class Write>
void key_head(const ui::Ui& ui, const tokens::Ed& ed, const inspector::Colours& c, const KeyHead& head,
              const std::optional<Key>& key, float x, float y, float w, const Write& write) {
    inspector::cards::card_title(ui, c, head.icon, head.title, x, y);
    inspector::cards::guide(ui, {x, y - 2, x + head.guide_w, y + 18}, head.guide_id, head.guide);
    if (key && inspector::switch_busy(ui, c, {x + w - 118, y - 8, x + w - 30, y + 26}, head.on_label, !key->off,
                                      std::nullopt, false)) {
        Key next = *key;
        next.off = !next.off;
        write(head.on_merge, std::optional<Key>(next));
    }
    if (view::icon_btn(ui, ed, {x + w - 22, y - 3, x + w, y + 19}, "rotate-ccw", head.reset_label, ed.text_muted, 13,
                       key.has_value())
            .clicked) {
        write(head.reset_merge, std::optional<Key>());
    }
}

ui::Color colour_of(std::string_view hex) {
    const auto digit = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
    const auto at = [&](std::size_t i) { return static_cast<std::uint8_t>(digit(hex[i]) * 16 + digit(hex[i + 1])); };
    return keying::is_hex(hex) ? ui::Color{at(1), at(3), at(5), 255} : ui::Color{0, 0, 0, 255};
}

// The chroma key's colour swatch, its picker button and the green and blue screen buttons.
void chroma_buttons(const ui::Ui& ui, const tokens::Ed& ed, Session& session, ColourUi& cu, const Target& target,
                    const std::optional<keying::ChromaKey>& key, float x, float y) {
    float bx = x;
    if (key) {
        const ui::Rect sw{x, y + 28, x + 24, y + 52};
        ui::fill_rect(ui, sw, colour_of(key->color), 5);
        widgets::readable(ui, sw, fmt::format("Colour {}", key->color));
        bx = x + 32;
    }
    const bool picking = cu.pick && cu.pick->kind == ColourPick::Kind::Chroma && cu.pick->target == target;
    const float pick_w = picking ? 104 : 96;
    if (view::btn(ui, ed, {bx, y + 26, bx + pick_w, y + 54}, picking ? "Stop picking" : "Pick colour", "pipette",
                  "ed-chroma-pick-btn")
            .clicked) {
        if (picking) {
            cu.pick.reset();
        } else {
            cu.pick = ColourPick{ColourPick::Kind::Chroma, 0, target};
        }
    }
    bx += pick_w + 6;
    if (view::btn(ui, ed, {bx, y + 26, bx + 100, y + 54}, "Green screen", std::nullopt, "Green screen").clicked) {
        write_chroma(session, target, "chroma-quick", green_screen());
    }
    bx += 106;
    if (view::btn(ui, ed, {bx, y + 26, bx + 100, y + 54}, "Blue screen", std::nullopt, "Blue screen").clicked) {
        keying::ChromaKey blue = green_screen();
        blue.color = std::string(BLUE_SCREEN_COLOUR);
        write_chroma(session, target, "chroma-quick", blue);
    }
}

// The chroma key's sliders with their keyframe controls, from `cy` down; the y below them.
float chroma_sliders(const ui::Ui& ui, const tokens::Ed& ed, Session& session, const Parts& parts, const Target& target,
                     const json::Object& values, const keying::ChromaKey& key, float x, float cy, float w) {
    const inspector::Colours c = details::kit_colours(ed);
    const auto shown = session.shown_extra(target);
    const keying::ChromaKey now = (shown ? keying::chroma_of(*shown) : std::nullopt).value_or(key);
    struct Row {
        std::string_view label, field;
        double keying::ChromaKey::*member;
    };
    constexpr std::array<Row, 3> ROWS = {{{"Intensity", "intensity", &keying::ChromaKey::intensity},
                                          {"Shadow", "shadow", &keying::ChromaKey::shadow},
                                          {"Feather edge", "feather", &keying::ChromaKey::feather}}};
    for (const Row& row : ROWS) {
        const std::string path = fmt::format("chroma.{}", row.field);
        const std::string merge = fmt::format("chroma-{}", row.field);
        const inspector::SliderSpec spec = details::slider_spec(parts.mask.shift_step, row.label, "", 0, 0, 100, 1);
        if (const auto v = inspector::slider_with(ui, c, spec, x, cy, w - 58, now.*row.member); v && !key.off) {
            if (!kavro_core::key_values::keys_of(values, path).empty()) {
                const std::pair<std::string, double> write{path, *v};
                session.write_values(target, {&write, 1}, "Chroma key", merge);
            } else {
                keying::ChromaKey next = key;
                next.*row.member = *v;
                write_chroma(session, target, merge, next);
            }
        }
        details::key_controls(ui.child(fmt::format("chroma-key-{}", path)), ed, {x + w - 54, cy + 4, x + w, cy + 30},
                              session, target, path, row.label);
        cy += 38;
    }
    return cy;
}

}  // namespace

float chroma_section(const ui::Ui& ui, const tokens::Ed& ed, Session& session, const Parts& parts, const Target& target,
                     const json::Object& values, float x, float y, float w) {
    const inspector::Colours c = details::kit_colours(ed);
    const auto key = keying::chroma_of(values);
    key_head(ui, ed, c,
             {"pipette", "Chroma key", "chroma", 90,
              "Removes one colour \u2014 a green or blue screen \u2014 so what is under it shows. On the main track "
              "the removed colour shows black.",
              "Chroma key on", "Remove the chroma key", "chroma-on", "chroma-reset"},
             key, x, y, w, [&](std::string_view merge, const std::optional<keying::ChromaKey>& next) {
                 write_chroma(session, target, merge, next);
             });
    chroma_buttons(ui, ed, session, parts.tab, target, key, x, y);
    if (!key) return 62;
    const float cy = chroma_sliders(ui, ed, session, parts, target, values, *key, x, y + 62, w);
    if (!std::holds_alternative<Cut>(target)) return cy - y;
    if (view::btn(ui, ed, {x, cy + 4, x + 96, cy + 32}, "Apply to all", std::nullopt, "ed-chroma-apply-all").clicked) {
        const keying::ChromaKey copy = *key;
        on_every_cut(session, "Chroma key on every cut", [copy](json::Object& v) { keying::set_chroma(v, copy); });
    }
    return cy + 38 - y;
}

float luma_section(const ui::Ui& ui, const tokens::Ed& ed, Session& session, const Parts& parts, const Target& target,
                   const json::Object& values, float x, float y, float w) {
    const inspector::Colours c = details::kit_colours(ed);
    const auto key = keying::luma_of(values);
    key_head(ui, ed, c,
             {"sun", "Luma key", "luma", 80,
              "Removes the dark or the light parts \u2014 a logo on black, a drawing on white. On the main track "
              "the removed parts show black.",
              "Luma key on", "Remove the luma key", "luma-on", "luma-reset"},
             key, x, y, w, [&](std::string_view merge, const std::optional<keying::LumaKey>& next) {
                 write_luma(session, target, merge, next);
             });
    for (const bool light : {false, true}) {
        const float bx = x + (light ? 114.0f : 0.0f);
        const ui::Rect r{bx, y + 26, bx + 108, y + 54};
        const bool current = key && key->light == light;
        if (current) ui::stroke_rect(ui, {r.min_x - 1, r.min_y - 1, r.max_x + 1, r.max_y + 1}, ed.accent, 7, 1.5f);
        if (view::btn(ui, ed, r, light ? "Remove light" : "Remove dark", std::nullopt,
                      light ? "ed-luma-light" : "ed-luma-dark")
                .clicked &&
            !current) {
            keying::LumaKey next = key.value_or(keying::LumaKey{30, 20, light, false});
            next.light = light;
            next.off = false;
            write_luma(session, target, "luma-mode", next);
        }
    }
    if (!key) return 62;
    float cy = y + 62;
    for (const bool soft : {false, true}) {
        const inspector::SliderSpec spec =
            details::slider_spec(parts.mask.shift_step, soft ? "Softness" : "Level", "", 0, 0, 100, 1);
        if (const auto v = inspector::slider_with(ui, c, spec, x, cy, w, soft ? key->soft : key->level);
            v && !key->off) {
            keying::LumaKey next = *key;
            (soft ? next.soft : next.level) = *v;
            write_luma(session, target, soft ? "luma-soft" : "luma-level", next);
        }
        cy += 34;
    }
    if (!std::holds_alternative<Cut>(target)) return cy - y;
    if (view::btn(ui, ed, {x, cy + 4, x + 96, cy + 32}, "Apply to all", std::nullopt, "ed-luma-apply-all").clicked) {
        const keying::LumaKey copy = *key;
        on_every_cut(session, "Luma key on every cut", [copy](json::Object& v) { keying::set_luma(v, copy); });
    }
    return cy + 38 - y;
}

void picked(Session& session, ColourUi& tab, const ColourPick& pick, std::array<std::uint8_t, 3> colour) {
    switch (pick.kind) {
        case ColourPick::Kind::Chroma: {
            const auto values = session.target_extra(pick.target);
            if (!values) return;
            keying::ChromaKey next = keying::chroma_of(*values).value_or(green_screen());
            next.color = fmt::format("#{:02X}{:02X}{:02X}", colour[0], colour[1], colour[2]);
            next.off = false;
            write_chroma(session, pick.target, "chroma-pick", next);
            return;
        }
        case ColourPick::Kind::Band: {
            if (const auto band = kavro_render::colour::grade::nearest_band(colour[0], colour[1], colour[2])) {
                tab.hsl_band = *band;
            }
            return;
        }
        case ColourPick::Kind::Curve: {
            const auto values = session.target_extra(pick.target);
            if (!values || pick.channel > 3) return;
            const auto grade = kavro_core::grade::grade_of(*values).value_or(kavro_core::grade::Grade{});
            const auto points = kavro_render::colour::grade::curve_point_for(static_cast<int>(pick.channel), colour,
                                                                             curve_points(grade, pick.channel));
            if (!points) return;
            const std::size_t channel = pick.channel;
            session.change_extra(pick.target, adjust_label(session, pick.target), fmt::format("curve-pick-{}", channel),
                                 [channel, points](json::Object& v) {
                                     kavro_core::grade::Grade g =
                                         kavro_core::grade::grade_of(v).value_or(kavro_core::grade::Grade{});
                                     g.curves[channel] = *points;
                                     store_grade(v, g);
                                 });
            return;
        }
    }
}

bool pipette(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& picture, Session& session, const Parts& parts) {
    ColourUi& cu = parts.tab;
    if (!cu.pick) return false;
    const auto keys = ui.gui().window().pressed_keys();
    if (parts.mask.playback.playing || std::find(keys.begin(), keys.end(), "Escape") != keys.end()) {
        cu.pick.reset();
        return false;
    }
    const ui::Response r =
        widgets::hit(ui, picture, ui.id_of("ed-pipette"), "Pick a colour on the picture", widgets::Sense::Click);
    const std::string_view banner = cu.pick->kind == ColourPick::Kind::Chroma
                                        ? "Click the colour to remove \u2014 Esc cancels"
                                        : "Click the picture to pick a colour \u2014 Esc to stop";
    const ui::Rect band{picture.center_x() - 160, picture.min_y + 18, picture.center_x() + 160, picture.min_y + 44};
    ui::fill_rect(ui, band, ui::Color{0, 0, 0, 180}, 8);
    view::text(ui, widgets::CENTER, banner, 510, ui::Color::hex(0xFFFFFF), band.center_x(), band.center_y(), 11.5f);
    const auto p = ui::pointer();
    if (!r.clicked || !p) return true;
    const auto pixels = parts.player.shown();
    const auto [fw, fh] = parts.player.shown_size();
    const double fx = (p->first - picture.min_x) / picture.width();
    const double fy = (p->second - picture.min_y) / picture.height();
    if (!pixels || fw == 0 || fh == 0 || !(fx >= 0 && fx < 1 && fy >= 0 && fy < 1)) {
        session.say("That point isn\u2019t on the picture \u2014 click on it.");
        return true;
    }
    const auto px = static_cast<std::size_t>(fx * fw), py = static_cast<std::size_t>(fy * fh);
    const std::size_t i = (py * fw + px) * 4;
    if (i + 2 >= pixels->size()) return true;
    const ColourPick pick = *cu.pick;
    cu.pick.reset();
    picked(session, cu, pick, {(*pixels)[i], (*pixels)[i + 1], (*pixels)[i + 2]});
    (void)ed;
    return true;
}

}  // namespace kavro_editor::editor::colour
