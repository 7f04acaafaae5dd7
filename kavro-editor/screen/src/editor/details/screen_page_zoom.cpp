// The Screen page's ZOOM section: a row per zoom of the recording and the picked zoom's editor (its place,
// easing and scale), with the notes on zooms left out or not zoomed.
#include "editor/details/screen_page_rows.h"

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

namespace kavro_editor::editor::details::screen_tab {

std::string clock_text(double t) {
    t = std::max(t, 0.0);
    const double minutes = std::floor(t / 60);
    return fmt::format("{}:{:04.1f}", static_cast<long long>(minutes), t - minutes * 60);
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

namespace {

// One zoom's row: its scale, its times and its delete button; a click picks it and moves the playhead to its start.
// False when the zoom was deleted.
bool zoom_row(Page& p, const zoom::Zoom& z, bool is_picked) {
    const ui::Rect row{p.cx(), p.y, p.right(), p.y + 32};
    const std::string range = clock_text(z.start) + " – " + clock_text(z.end);
    const std::string label = fmt::format("Zoom {:.2f}× {}", z.scale, range);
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
            const double f = kavro_core::frame_grid::usable_rate(p.session.doc.project.options.frame_rate.value_or(30));
            p.session.seek(std::floor(*t * f + 0.5) / f);
        }
    }
    return true;
}

}  // namespace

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
        if (!zoom_row(p, z, picked == z.id)) return false;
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

}  // namespace kavro_editor::editor::details::screen_tab
