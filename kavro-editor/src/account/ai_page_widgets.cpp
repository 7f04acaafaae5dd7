// The row widgets of the assistant's settings pages: a value shown in a box, a slider with its value, and a card
// with a "Reset" button.
#include "ai_page_widgets.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "kavro_editor/account/prefs_widgets.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/widgets.h"

namespace kavro_editor::account::ai_pages::detail {
namespace {

using ui::Rect;

}  // namespace

void value_box(const ui::Ui& ui, const theme::Palette& p, std::string_view text, std::string_view label, float right,
               float middle, float width) {
    const Rect r{right - width, middle - 15, right, middle + 15};
    ui::fill_rect(ui, r, p.field, 8);
    ui::stroke_rect(ui, r, p.line, 8, 1);
    widgets::text(ui, widgets::LEFT_CENTER, text, fonts::sf(400, 12.5f), p.text, r.min_x + 10, middle, width - 20);
    widgets::readable(ui, r, fmt::format("{}: {}", label, text));
}

bool slider(const ui::Ui& ui, const theme::Palette& p, std::string_view name, double& value, double low, double high,
            std::string_view unit, float right, float middle) {
    const Rect track{right - SLIDER_W, middle - 10, right, middle + 10};
    const ui::Response hit = widgets::hit(ui, track, ui.id_of("ai-slider", name), name, widgets::Sense::Click);
    bool changed = false;
    if ((hit.pressed || hit.dragged || hit.clicked) && ui::pointer()) {
        const double at = std::clamp((ui::pointer()->first - track.min_x - 6) / (track.width() - 12), 0.0f, 1.0f);
        const double next = std::round((low + at * (high - low)) * 100) / 100;
        changed = std::abs(next - value) > 1e-9;
        value = next;
    }
    const double part = high > low ? std::clamp((value - low) / (high - low), 0.0, 1.0) : 0.0;
    const float knob = track.min_x + 6 + static_cast<float>(part) * (track.width() - 12);
    ui::fill_rect(ui, {track.min_x + 6, middle - 2, track.max_x - 6, middle + 2}, p.control, 2);
    ui::fill_rect(ui, {track.min_x + 6, middle - 2, knob, middle + 2}, p.accent, 2);
    ui::fill_rect(ui, {knob - 7, middle - 7, knob + 7, middle + 7}, p.text, 7);
    const std::string shown = fmt::format("{:.2f}{}", value, unit);
    const float w = widgets::text_width(ui, shown, fonts::sf(510, 12.5f));
    widgets::text(ui, widgets::LEFT_CENTER, shown, fonts::sf(510, 12.5f), p.muted, track.min_x - 10 - w, middle, 0);
    widgets::readable(ui, {track.min_x - 10 - w, middle - 8, track.min_x - 10, middle + 8},
                      fmt::format("{}: {}", name, shown));
    return changed;
}

float reset_card(const ui::Ui& ui, const theme::Palette& p, std::string_view label, std::string_view second,
                 bool& clicked, float x, float y, float width) {
    return prefs_pages::group(
        ui, p, "", "",
        [&](const ui::Ui& u, float cx, float cy, float cw) {
            clicked = small(u, p, "Reset", label, 1, cx + cw, cy + 12).first;
            return std::max(prefs_pages::label_tip(u, p, label, second, "", cx, cy, cw), prefs_pages::BUTTON_ROW);
        },
        x, y, width);
}

}  // namespace kavro_editor::account::ai_pages::detail
