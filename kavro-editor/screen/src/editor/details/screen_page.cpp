// The Screen page: ZOOM, POINTER, KEYSTROKES and FRAME AND BACKGROUND, each row copying the look read at the start
// of the draw, changing one thing and writing it back as one labelled step.
#include "kavro_editor/editor/details/screen_page.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <span>
#include <string>
#include <vector>

#include "kavro_core/frame_grid.h"
#include "kavro_core/style.h"
#include "kavro_editor/applog.h"
#include "kavro_editor/editor/details/kit.h"
#include "kavro_editor/editor/picture_import.h"
#include "kavro_editor/editor/screen_look.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/text/colour.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/inspector/fields.h"
#include "kavro_editor/inspector/slider.h"
#include "kavro_editor/widgets.h"
#include "kavro_render/screen.h"

namespace kavro_editor::editor::details {
// The page's own pieces, named apart from the other pages' (they share translation units).
namespace screen_tab {

namespace rs = kavro_core::recording::screen;
namespace zoom = kavro_core::recording::zoom;
using rs::ScreenLook;

constexpr float LABEL_COLUMN = 96;

// What one draw of the page works with.
struct Page {
    const ui::Ui& ui;
    const tokens::Ed& ed;
    Session& session;
    const Parts& parts;
    const Target& target;
    const ScreenLook& look;
    const kavro_core::recording::track::PointerTrack* track;
    float x, width;
    float y;

    [[nodiscard]] float cx() const { return x + 12; }
    [[nodiscard]] float cw() const { return width - 24; }
    [[nodiscard]] float right() const { return x + width - 12; }

    void put(std::string_view label, std::optional<std::string_view> key, const ScreenLook& changed) const {
        (void)screen_look::put_look(session, target, label, key, changed);
    }

    void heading(std::string_view text) {
        widgets::text(ui, widgets::LEFT_CENTER, text, fonts::sf(590, 11), ed.text_muted, x + 2, y + 11, 0);
        widgets::readable(ui, ui::Rect{x, y, x + width, y + 22}, text);
    }

    // A heading with an on/off switch at its right end; true when the switch was clicked.
    bool title(std::string_view text, bool on) {
        heading(text);
        std::string name(text.substr(0, 1));
        for (const char c : text.substr(1)) name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const ui::Rect sw{x + width - 46, y + 1, x + width - 12, y + 21};
        const auto r = widgets::hit(ui, sw, ui.id_of("ed-screen-title", text), name, widgets::Sense::Click);
        inspector::knob(ui, kit_colours(ed), sw, r, on, true);
        return r.clicked;
    }

    // A labelled row of chips; the chip clicked when it is not the current one.
    std::optional<std::size_t> chips(std::string_view label, std::string_view id,
                                     std::span<const std::string_view> texts, std::size_t current) {
        widgets::text(ui, widgets::LEFT_CENTER, label, fonts::sf(400, 12), ed.text_muted, cx(), y + 17, 0);
        widgets::readable(ui, ui::Rect{cx(), y + 4, cx() + LABEL_COLUMN - 4, y + 30}, label);
        const auto n = static_cast<float>(texts.size());
        const float chip = (cw() - LABEL_COLUMN - 6 * (n - 1)) / n;
        std::optional<std::size_t> out;
        for (std::size_t i = 0; i < texts.size(); ++i) {
            const float left = cx() + LABEL_COLUMN + static_cast<float>(i) * (chip + 6);
            const ui::Rect r{left, y + 4, left + chip, y + 30};
            const auto hit = widgets::hit(ui, r, ui.id_of(id, i), texts[i], widgets::Sense::Click);
            const bool now = i == current;
            ui::fill_rect(ui, r, now ? ed.control : hit.hovered ? ed.control_hover : ed.field, 13);
            if (now) ui::stroke_rect(ui, r, ed.line, 13, 1);
            widgets::text(ui, widgets::CENTER, texts[i], fonts::sf(now ? 590 : 400, 11.5f),
                          now ? ed.text_strong : ed.text_muted, r.center_x(), r.center_y(), 0);
            if (hit.clicked && !now) out = i;
        }
        y += 36;
        return out;
    }

    std::optional<double> slider(std::string_view label, std::string_view unit, std::uint16_t decimals, double lo,
                                 double hi, double step, double value) {
        const auto spec = inspector::slider_spec(label, unit, decimals, lo, hi, step);
        const auto got = inspector::slider_with(ui, kit_colours(ed), spec, cx(), y, cw(), value);
        y += 34;
        return got;
    }

    bool toggle(std::string_view label, bool on) {
        const ui::Rect row{cx(), y, right(), y + 34};
        y += 34;
        return inspector::switch_busy(ui, kit_colours(ed), row, label, on, std::nullopt, false);
    }

    void rule() {
        ui::line(ui, cx(), y + 4, right(), y + 4, ed.line, 1);
        y += 9;
    }
};

std::string clock_text(double t) {
    t = std::max(t, 0.0);
    const double minutes = std::floor(t / 60);
    return fmt::format("{}:{:04.1f}", static_cast<long long>(minutes), t - minutes * 60);
}

std::size_t index_of(std::span<const std::string_view> values, std::string_view v) {
    const auto it = std::find(values.begin(), values.end(), v);
    return it == values.end() ? 0 : static_cast<std::size_t>(it - values.begin());
}

// Where a zoom that does not follow the pointer looks: a pad of the recording's shape with the zoomed window and
// its centre, dragged or clicked to a new centre.
template <class Put>
void place_pad(Page& p, const zoom::Zoom& z, Put&& put) {
    widgets::text(p.ui, widgets::LEFT_CENTER, "Place", fonts::sf(400, 12), p.ed.text_muted, p.cx(), p.y + 17, 0);
    widgets::readable(p.ui, ui::Rect{p.cx(), p.y + 6, p.cx() + LABEL_COLUMN - 4, p.y + 28}, "Place");
    const double w_px = p.track ? p.track->width : 16, h_px = p.track ? p.track->height : 9;
    const float left = p.cx() + LABEL_COLUMN, top = p.y + 6;
    const float w = std::min(p.cw() - LABEL_COLUMN, 200.0f);
    const auto h = static_cast<float>(w * h_px / std::max(w_px, 1.0));
    const ui::Rect pad{left, top, left + w, top + h};
    ui::fill_rect(p.ui, pad, p.ed.field, 6);
    ui::stroke_rect(p.ui, pad, p.ed.line, 6, 1);
    const float cx = left + w * static_cast<float>(z.x), cy = top + h * static_cast<float>(z.y);
    const float ww = w / static_cast<float>(std::max(z.scale, 1.0)),
                wh = h / static_cast<float>(std::max(z.scale, 1.0));
    const float wx = std::clamp(cx - ww / 2, left, left + w - ww), wy = std::clamp(cy - wh / 2, top, top + h - wh);
    ui::stroke_rect(p.ui, ui::Rect{wx, wy, wx + ww, wy + wh}, p.ed.accent, 3, 1.5f);
    ui::fill_rect(p.ui, ui::Rect{cx - 5, cy - 5, cx + 5, cy + 5}, p.ed.accent, 5);
    ui::stroke_rect(p.ui, ui::Rect{cx - 5, cy - 5, cx + 5, cy + 5}, ui::Color{255, 255, 255, 255}, 5, 1.5f);
    const auto r = widgets::hit(p.ui, pad, p.ui.id_of("ed-zoom-place", z.id), "Zoom place", widgets::Sense::Click);
    if (r.hovered) ui::tooltip(p.ui, "Drag the dot to where the zoom looks");
    if (r.dragged || r.clicked)
        if (const auto at = ui::pointer()) {
            const double x = std::clamp((at->first - left) / w, 0.0f, 1.0f);
            const double y = std::clamp((at->second - top) / std::max(h, 1.0f), 0.0f, 1.0f);
            if (std::abs(x - z.x) > 1e-9 || std::abs(y - z.y) > 1e-9) put(x, y);
        }
    p.y = pad.max_y + 10;
}

// The picked zoom's own rows; every change is labelled "Zoom" and makes the zoom one made by hand.
void zoom_editor(Page& p, const zoom::Zoom& z) {
    const auto change = [&](std::optional<std::string> key, auto&& edit) {
        ScreenLook copy = p.look;
        auto zooms = copy.zooms.list();
        for (auto& each : zooms) {
            if (each.id != z.id) continue;
            edit(each);
            each.automatic = false;
        }
        copy.zooms = std::move(zooms);
        p.put("Zoom", key ? std::optional<std::string_view>(*key) : std::nullopt, copy);
    };
    p.rule();
    if (const auto v = p.slider("Scale", "×", 2, 1.1, 5, 0.05, z.scale))
        change("zoom-scale-" + z.id, [&](zoom::Zoom& e) { e.scale = *v; });
    if (p.toggle("Follow the pointer", z.follow)) change(std::nullopt, [&](zoom::Zoom& e) { e.follow = !z.follow; });
    static constexpr std::array<std::string_view, 4> EASES{"spring", "smooth", "snappy", "linear"};
    static constexpr std::array<std::string_view, 4> EASE_WORDS{"Spring", "Smooth", "Snappy", "Linear"};
    if (const auto i = p.chips("Easing", "ed-zoom-ease", EASE_WORDS, index_of(EASES, z.ease)))
        change(std::nullopt, [&](zoom::Zoom& e) { e.ease = std::string(EASES[*i]); });
    if (p.toggle("Ramp by its scale", !z.ramp))
        change(std::nullopt, [&](zoom::Zoom& e) {
            if (z.ramp) {
                e.ramp.reset();
            } else {
                e.ramp = std::round(10 * zoom::ramp_for(z.scale)) / 10;
            }
        });
    if (z.ramp)
        if (const auto v = p.slider("Ramp", "s", 2, 0.2, 2.5, 0.05, *z.ramp))
            change("zoom-ramp-" + z.id, [&](zoom::Zoom& e) { e.ramp = *v; });
    static constexpr std::array<std::string_view, 3> TILT_WORDS{"Flat", "Left", "Right"};
    const std::size_t tilt = z.tilt == "left" ? 1 : z.tilt == "right" ? 2 : 0;
    if (const auto i = p.chips("3D tilt", "ed-zoom-tilt", TILT_WORDS, tilt))
        change(std::nullopt, [&](zoom::Zoom& e) {
            if (*i == 0) {
                e.tilt.reset();
            } else {
                e.tilt = *i == 1 ? "left" : "right";
            }
        });
    if (!z.follow)
        place_pad(p, z, [&](double x, double y) {
            change("zoom-place-" + z.id, [&](zoom::Zoom& e) {
                e.x = x;
                e.y = y;
            });
        });
}

// Automatic zooms leave some clicks out (too early, too late, or crowded by a zoom nearby): the page says how many,
// so that a recording of eight clicks with one zoom does not look broken.
void unzoomed_note(Page& p) {
    if (p.track == nullptr) return;
    const bool planned = p.track->auto_zoom || std::any_of(p.look.zooms.begin(), p.look.zooms.end(),
                                                           [](const auto& z) { return z.automatic; });
    if (!planned) return;
    const auto counts = zoom::clicks_zoomed(*p.track, p.look.zooms);
    if (counts.unzoomed == 0) return;
    const std::string text = fmt::format(
        "{} of {} click{} got no zoom: a zoom needs time to ease in and out, so clicks in the first seconds or the "
        "last second, and clicks too close to another zoom, get none.",
        counts.unzoomed, counts.clicks, counts.clicks == 1 ? "" : "s");
    p.y += widgets::paragraph(p.ui, text, fonts::sf(400, 11.5f), p.ed.text_muted, p.cx(), p.y, p.cw()) + 8;
}

// A look read without some of its zooms says so, on the page and once in the log; its edits are refused.
void left_out_note(Page& p) {
    const auto why = rs::too_many_zooms(p.look);
    if (!why) return;
    static std::string logged;  // the last look logged, so that a page drawn every frame logs it once
    const std::string key = fmt::format("{}:{}", p.look.zooms.empty() ? "" : p.look.zooms[0].id, p.look.zooms_left_out);
    if (key != logged) {
        logged = key;
        applog::record(applog::Level::Warn, "screen",
                       fmt::format("a screen look holds {} zooms past the {} read; they are left out and the look is "
                                   "not written back",
                                   p.look.zooms_left_out, zoom::MAX_ZOOMS));
    }
    p.y += widgets::paragraph(p.ui, *why, fonts::sf(400, 11.5f), p.ed.red_text, p.cx(), p.y, p.cw()) + 8;
}

// ZOOM: the two buttons, a row per zoom and the picked zoom's editor. False when a zoom was deleted (the draw
// ends there).
bool zoom_section(Page& p) {
    p.heading("ZOOM");
    const float half = (p.cw() - 8) / 2;
    const ui::Rect again{p.cx(), p.y + 38, p.cx() + half, p.y + 68};
    const ui::Rect add{p.cx() + half + 8, p.y + 38, p.right(), p.y + 68};
    if (view::btn(p.ui, p.ed, again, "Auto zoom again", "zoom-in", "ed-screen-autozoom").clicked)
        (void)screen_look::auto_zoom_again(p.session, p.target);
    if (view::btn(p.ui, p.ed, add, "Add zoom", "plus", "ed-screen-addzoom").clicked)
        (void)screen_look::add_zoom(p.session, p.target);
    p.y += 78;
    left_out_note(p);
    if (p.look.zooms.empty()) {
        widgets::text(p.ui, widgets::LEFT_CENTER, "No zooms yet", fonts::sf(400, 11.5f), p.ed.text_muted, p.cx(),
                      p.y + 10, 0);
        widgets::readable(p.ui, ui::Rect{p.cx(), p.y, p.right(), p.y + 20}, "No zooms yet");
        p.y += 24;
    }
    std::optional<std::string> picked;
    if (p.session.picked_zoom && p.session.picked_zoom->first == p.target) picked = p.session.picked_zoom->second;
    for (const auto& z : p.look.zooms) {
        const ui::Rect row{p.cx(), p.y, p.right(), p.y + 32};
        const std::string range = clock_text(z.start) + " – " + clock_text(z.end);
        const std::string label = fmt::format("Zoom {:.2f}× {}", z.scale, range);
        const bool is_picked = picked == z.id;
        // The row lies under its delete button, which takes the clicks on it.
        const auto hit = widgets::hit_below(p.ui, row, p.ui.id_of("ed-zoom-row", z.id), label);
        ui::fill_rect(p.ui, row, is_picked ? p.ed.control : hit.hovered ? p.ed.control_hover : p.ed.field, 8);
        if (is_picked) ui::stroke_rect(p.ui, row, p.ed.accent, 8, 1);
        const ui::Rect badge{p.cx() + 8, row.center_y() - 10, p.cx() + 56, row.center_y() + 10};
        ui::fill_rect(p.ui, badge, ui::Color{0x8B, 0x5C, 0xF6, 0xFF}, 5);
        widgets::text(p.ui, widgets::CENTER, fmt::format("{:.1f}×", z.scale), fonts::sf(590, 11),
                      ui::Color{255, 255, 255, 255}, badge.center_x(), badge.center_y(), 0);
        widgets::text(p.ui, widgets::LEFT_CENTER, range, fonts::sf(is_picked ? 590 : 400, 12), p.ed.text, p.cx() + 66,
                      row.center_y(), 0);
        if (z.automatic)
            widgets::text(p.ui, widgets::RIGHT_CENTER, "Auto", fonts::sf(510, 10.5f), p.ed.text_muted, p.right() - 36,
                          row.center_y(), 0);
        const ui::Rect del{p.right() - 30, row.min_y + 5, p.right() - 8, row.min_y + 27};
        // Each row's delete button is keyed by its zoom, so that two rows never share one.
        const ui::Ui row_ui = p.ui.child(z.id);
        if (view::icon_btn(row_ui, p.ed, del, "x", "Delete this zoom", p.ed.text_muted, 12, true).clicked) {
            (void)screen_look::delete_zoom(p.session, p.target, z.id);
            return false;
        }
        if (hit.clicked) {
            p.session.picked_zoom = std::pair{p.target, z.id};
            if (auto t = screen_look::to_timeline(p.session, p.target, z.start)) {
                const double f =
                    kavro_core::frame_grid::usable_rate(p.session.doc.project.options.frame_rate.value_or(30));
                p.session.seek(std::floor(*t * f + 0.5) / f);
            }
        }
        p.y += 38;
    }
    unzoomed_note(p);
    if (picked)
        for (const auto& z : p.look.zooms)
            if (z.id == *picked) {
                zoom_editor(p, z);
                break;
            }
    p.y += 6 + 18;
    return true;
}

void pointer_section(Page& p, bool own_pictures) {
    const auto& pl = p.look.pointer;
    const auto with = [&](auto&& edit) {
        ScreenLook copy = p.look;
        edit(copy.pointer);
        return copy;
    };
    if (p.title("POINTER", pl.show)) p.put("Pointer", std::nullopt, with([&](rs::Pointer& e) { e.show = !pl.show; }));
    if (!pl.show) {
        p.y += 36;
        return;
    }
    p.y += 32;
    if (own_pictures) {
        static constexpr std::array<std::string_view, 2> LOOKS{"Your own", "Kavro"};
        if (const auto i = p.chips("Look", "ed-screen-pointer-look", LOOKS, pl.own ? 0 : 1))
            p.put("Pointer look", std::nullopt, with([&](rs::Pointer& e) { e.own = *i == 0; }));
    }
    if (const auto v = p.slider("Size", "×", 2, 0.5, 4, 0.05, pl.size))
        p.put("Pointer size", "screen-pointer-size", with([&](rs::Pointer& e) { e.size = *v; }));
    if (const auto v = p.slider("Smoothing", "", 0, 0, 100, 1, pl.smooth))
        p.put("Pointer smoothing", "screen-pointer-smooth", with([&](rs::Pointer& e) { e.smooth = *v; }));
    p.rule();
    static constexpr std::array<std::string_view, 3> CLICKS{"ring", "bounce", "none"};
    static constexpr std::array<std::string_view, 3> CLICK_WORDS{"Ring", "Bounce", "None"};
    if (const auto i = p.chips("Clicks", "ed-screen-click", CLICK_WORDS, index_of(CLICKS, pl.effective_click())))
        p.put("Pointer clicks", std::nullopt, with([&](rs::Pointer& e) { e.click = std::string(CLICKS[*i]); }));
    if (p.toggle("Motion blur", pl.blur))
        p.put("Pointer motion blur", std::nullopt, with([&](rs::Pointer& e) { e.blur = !pl.blur; }));
    if (p.toggle("Sway as it moves", pl.sway))
        p.put("Pointer sway", std::nullopt, with([&](rs::Pointer& e) { e.sway = !pl.sway; }));
    p.rule();
    if (p.toggle("Hide when still", pl.hide_idle))
        p.put("Pointer hides when still", std::nullopt, with([&](rs::Pointer& e) { e.hide_idle = !pl.hide_idle; }));
    if (p.toggle("Hide while zoomed in", pl.hide_zoomed))
        p.put("Pointer hides while zoomed", std::nullopt,
              with([&](rs::Pointer& e) { e.hide_zoomed = !pl.hide_zoomed; }));
    if (p.toggle("Back to its start at the end", pl.loop_back))
        p.put("Pointer loop", std::nullopt, with([&](rs::Pointer& e) { e.loop_back = !pl.loop_back; }));
    p.rule();
    widgets::text(p.ui, widgets::LEFT_CENTER, "Click sounds", fonts::sf(400, 12), p.ed.text_muted, p.cx(), p.y + 17, 0);
    widgets::readable(p.ui, ui::Rect{p.cx(), p.y + 4, p.cx() + LABEL_COLUMN - 4, p.y + 30}, "Click sounds");
    const bool has = screen_look::has_click_sounds(p.session, p.target);
    const ui::Rect button{p.cx() + LABEL_COLUMN, p.y + 3, p.right(), p.y + 31};
    if (view::btn(p.ui, p.ed, button, has ? "Remove click sounds" : "Add click sounds", has ? "volume-x" : "volume-2",
                  "ed-screen-clicks")
            .clicked)
        (void)screen_look::toggle_click_sounds(p.session, p.target);
    p.y += 36 + 6 + 18;
}

void keys_section(Page& p, bool has_keys) {
    const auto& k = p.look.keys;
    const auto with = [&](auto&& edit) {
        ScreenLook copy = p.look;
        edit(copy.keys);
        return copy;
    };
    p.heading("KEYSTROKES");
    p.y += 32;
    if (!has_keys) {
        widgets::text(p.ui, widgets::LEFT_CENTER, "None recorded", fonts::sf(400, 11.5f), p.ed.text_muted, p.cx(),
                      p.y + 12, 0);
        widgets::readable(p.ui, ui::Rect{p.cx(), p.y, p.right(), p.y + 24}, "None recorded");
        p.y += 26 + 6 + 18;
        return;
    }
    static constexpr std::array<std::string_view, 3> SHOW{"Off", "Shortcuts", "All keys"};
    const std::size_t shown = k.show == rs::KeysMode::All ? 2 : k.show == rs::KeysMode::Shortcuts ? 1 : 0;
    if (const auto i = p.chips("Show", "ed-screen-keys", SHOW, shown))
        p.put("Keystrokes", std::nullopt, with([&](rs::Keys& e) {
                  e.show = *i == 2 ? rs::KeysMode::All : *i == 1 ? rs::KeysMode::Shortcuts : rs::KeysMode::Off;
              }));
    if (k.show != rs::KeysMode::Off) {
        if (const auto v = p.slider("Chip size", "×", 2, 0.5, 2, 0.05, k.size))
            p.put("Keystrokes size", "screen-keys-size", with([&](rs::Keys& e) { e.size = *v; }));
        static constexpr std::array<std::string_view, 2> PLACES{"Bottom", "Top"};
        if (const auto i = p.chips("Place", "ed-screen-keys-place", PLACES, k.place == "top" ? 1 : 0))
            p.put("Keystrokes place", std::nullopt, with([&](rs::Keys& e) { e.place = *i == 1 ? "top" : "bottom"; }));
        static constexpr std::array<std::string_view, 2> STYLES{"Dark", "Light"};
        if (const auto i = p.chips("Style", "ed-screen-keys-style", STYLES, k.style == "light" ? 1 : 0))
            p.put("Keystrokes style", std::nullopt, with([&](rs::Keys& e) { e.style = *i == 1 ? "light" : "dark"; }));
    }
    p.y += 6 + 18;
}

// The tile grids: six a row, two rows for each catalogue.
struct Tiles {
    float w = 0, h = 0;
};
Tiles tile_size(const Page& p) {
    const float w = (p.cw() - 40) / 6;
    return {w, std::round(w * 0.62f)};
}

ui::Rect tile_rect(const Page& p, const Tiles& t, float grid_top, std::size_t i) {
    const float left = p.cx() + static_cast<float>(i % 6) * (t.w + 8);
    const float top = grid_top + static_cast<float>(i / 6) * (t.h + 8);
    return {left, top, left + t.w, top + t.h};
}

// The ring around the current choice, or the outline of a hovered one.
void tile_ring(const Page& p, const ui::Rect& r, bool current, bool hovered, float radius) {
    if (current) {
        ui::stroke_rect(p.ui, ui::Rect{r.min_x - 2, r.min_y - 2, r.max_x + 2, r.max_y + 2}, p.ed.accent, radius + 2, 2);
    } else if (hovered) {
        ui::stroke_rect(p.ui, r, ui::Color{120, 120, 120, 255}, radius, 1);
    }
}

// The 96 × 54 picture of a wallpaper as a texture, made once per wallpaper and kept.
std::optional<ui::Texture> wallpaper_tile(const Page& p, std::string_view id) {
    auto& kept = p.parts.ui.wallpaper_tiles;
    if (const auto it = kept.find(id); it != kept.end()) return it->second;
    kavro_os::window::Image image;
    if (auto drawn = kavro_render::screen::raster_backdrop({std::string(id)}, 96, 54)) {
        image.width = static_cast<int>(drawn->width);
        image.height = static_cast<int>(drawn->height);
        image.rgba = std::move(drawn->rgba);
    } else {
        image.width = image.height = 1;
        image.rgba = {0, 0, 0, 255};
    }
    const auto texture = p.ui.gui().window().load_texture("ed-wallpaper-" + std::string(id), image);
    if (!texture) return std::nullopt;
    const ui::Texture made{*texture, image.width, image.height};
    kept.emplace(std::string(id), made);
    return made;
}

// A corner's colour of a gradient tile: the linear gradient's value at that corner.
ui::Color gradient_corner(const rs::Gradient& g, const ui::Rect& r, float px, float py) {
    const double theta = g.angle * std::numbers::pi / 180;
    const double half =
        std::max((r.width() * std::abs(std::cos(theta)) + r.height() * std::abs(std::sin(theta))) / 2, 1.0);
    const double t = std::clamp(
        0.5 + 0.5 * ((px - r.center_x()) * std::cos(theta) + (py - r.center_y()) * std::sin(theta)) / half, 0.0, 1.0);
    const auto mix = [&](std::uint8_t a, std::uint8_t b) {
        return static_cast<std::uint8_t>(std::min(std::round(a + t * (b - a)), 255.0));
    };
    return {mix(g.start.r, g.end.r), mix(g.start.g, g.end.g), mix(g.start.b, g.end.b), 255};
}

void backdrop_grids(Page& p) {
    const auto& f = p.look.frame;
    const auto put = [&](rs::Backdrop b) {
        ScreenLook copy = p.look;
        copy.frame.background = std::move(b);
        p.put("Frame background", std::nullopt, copy);
    };
    const auto words = [&](std::string_view text) {
        widgets::text(p.ui, widgets::LEFT_CENTER, text, fonts::sf(510, 11.5f), p.ed.text_muted, p.cx(), p.y + 8, 0);
        widgets::readable(p.ui, ui::Rect{p.cx(), p.y, p.right(), p.y + 16}, text);
    };
    const Tiles t = tile_size(p);
    words("Wallpapers");
    float grid = p.y + 20;
    const auto* wall = std::get_if<rs::BackdropWallpaper>(&f.background);
    for (std::size_t i = 0; i < rs::wallpapers().size(); ++i) {
        const auto& w = rs::wallpapers()[i];
        const ui::Rect r = tile_rect(p, t, grid, i);
        const auto hit = widgets::hit(p.ui, r, p.ui.id_of("ed-wallpaper", i), w.name, widgets::Sense::Click);
        if (const auto tex = wallpaper_tile(p, w.id)) ui::image(p.ui, *tex, r, 0, 0, 1, 1, {255, 255, 255, 255}, 5);
        const bool now = wall && wall->id == w.id;
        tile_ring(p, r, now, hit.hovered, 5);
        if (hit.clicked && !now) put(rs::BackdropWallpaper{std::string(w.id)});
    }
    p.y = grid + 2 * (t.h + 8) + 6;
    words("Gradients");
    grid = p.y + 20;
    const auto* grad = std::get_if<rs::BackdropGradient>(&f.background);
    for (std::size_t i = 0; i < rs::gradients().size(); ++i) {
        const auto& g = rs::gradients()[i];
        const ui::Rect r = tile_rect(p, t, grid, i);
        const auto hit = widgets::hit(p.ui, r, p.ui.id_of("ed-backdrop", i), g.name, widgets::Sense::Click);
        ui::gradient_rect(p.ui, r, gradient_corner(g, r, r.min_x, r.min_y), gradient_corner(g, r, r.max_x, r.min_y),
                          gradient_corner(g, r, r.max_x, r.max_y), gradient_corner(g, r, r.min_x, r.max_y));
        const bool now = grad && grad->id == g.id;
        tile_ring(p, r, now, hit.hovered, 5);
        if (hit.clicked && !now) put(rs::BackdropGradient{std::string(g.id)});
    }
    p.y = grid + 2 * (t.h + 8) + 4;
    const float cell = (p.cw() - 16) / 3;
    const auto cell_rect = [&](int i) {
        const float left = p.cx() + static_cast<float>(i) * (cell + 8);
        return ui::Rect{left, p.y, left + cell, p.y + 30};
    };
    const auto* colour = std::get_if<rs::RGB>(&f.background);
    const std::string hex =
        colour ? fmt::format("#{:02X}{:02X}{:02X}", colour->r, colour->g, colour->b) : std::string("#1E1F22");
    const ui::Rect box = cell_rect(0);
    const auto pick =
        text::colour::colour_box(p.ui, p.ed, box, "screen-backdrop", "Background colour", hex, p.parts.text, true);
    if (pick.kind == text::colour::ColourPick::Kind::Done)
        if (const auto rgb = kavro_core::style::hex_rgb(pick.hex)) {
            const auto byte = [](double c) { return static_cast<std::uint8_t>(std::min(std::round(c * 255), 255.0)); };
            const rs::RGB chosen{byte((*rgb)[0]), byte((*rgb)[1]), byte((*rgb)[2])};
            if (!colour || *colour != chosen) put(chosen);
        }
    tile_ring(p, box, colour != nullptr, false, 6);
    const ui::Rect picture = cell_rect(1);
    if (view::btn(p.ui, p.ed, picture, "Picture\u2026", "image", "ed-backdrop-picture").clicked)
        p.parts.ui.backdrop_picture = p.target;
    tile_ring(p, picture, std::holds_alternative<rs::BackdropImage>(f.background), false, 6);
    const ui::Rect blurred = cell_rect(2);
    const bool is_blur = std::holds_alternative<rs::BackdropBlur>(f.background);
    if (view::btn(p.ui, p.ed, blurred, "Blurred", "aperture", "ed-backdrop-blur").clicked && !is_blur)
        put(rs::BackdropBlur{});
    tile_ring(p, blurred, is_blur, false, 6);
    p.y += 40;
}

void frame_section(Page& p) {
    const auto& f = p.look.frame;
    const auto with = [&](auto&& edit) {
        ScreenLook copy = p.look;
        edit(copy.frame);
        return copy;
    };
    if (p.title("FRAME AND BACKGROUND", f.on)) p.put("Frame", std::nullopt, with([&](rs::Frame& e) { e.on = !f.on; }));
    if (!f.on) {
        p.y += 36;
        return;
    }
    p.y += 36;
    backdrop_grids(p);
    p.rule();
    static constexpr std::array<std::string_view, 4> DEVICES{"", "browser", "window", "laptop"};
    static constexpr std::array<std::string_view, 4> DEVICE_WORDS{"None", "Browser", "Window", "Laptop"};
    if (const auto i = p.chips("Device", "ed-screen-device", DEVICE_WORDS, index_of(DEVICES, f.device.value_or(""))))
        p.put("Frame device", std::nullopt, with([&](rs::Frame& e) {
                  if (*i == 0) {
                      e.device.reset();
                  } else {
                      e.device = std::string(DEVICES[*i]);
                  }
              }));
    if (const auto v = p.slider("Padding", "", 0, 0, 30, 1, f.padding))
        p.put("Frame padding", "screen-frame-padding", with([&](rs::Frame& e) { e.padding = *v; }));
    if (const auto v = p.slider("Corners", "", 0, 0, 100, 1, f.corners))
        p.put("Frame corners", "screen-frame-corners", with([&](rs::Frame& e) { e.corners = *v; }));
    if (const auto v = p.slider("Shadow", "", 0, 0, 100, 1, f.shadow))
        p.put("Frame shadow", "screen-frame-shadow", with([&](rs::Frame& e) { e.shadow = *v; }));
    p.y += 6;
}

}  // namespace screen_tab

float screen_page(const ui::Ui& ui, const tokens::Ed& ed, Session& session, const Parts& parts, const Target& target,
                  float x, float y, float width) {
    using namespace screen_tab;
    const auto look = screen_look::look_of(session, target);
    if (!look) return 0;
    const auto track = screen_look::track_of(session, target);
    Page p{ui, ed, session, parts, target, *look, track.get(), x, width, y};
    if (!zoom_section(p)) return p.y - y;
    pointer_section(p, track && !track->cursors.empty());
    keys_section(p, track && !track->keys.empty());
    if (std::holds_alternative<Cut>(target)) frame_section(p);
    return p.y - y;
}

void serve_backdrop_picture(const Services& host, Session& session, std::optional<Target>& request) {
    const auto asked = std::exchange(request, std::nullopt);
    if (!asked) return;
    auto look = screen_look::look_of(session, *asked);
    if (!look) return;
    const auto picture = picture_import::pick_picture(host, session);
    if (!picture || !picture->is_object()) return;
    look->frame.background = kavro_core::recording::screen::BackdropImage{picture->get_object()};
    (void)screen_look::put_look(session, *asked, "Frame background", std::nullopt, *look);
}

}  // namespace kavro_editor::editor::details
