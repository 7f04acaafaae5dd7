// The Colour wheel page: the wheel mode, the intensity and four wheels, each a puck that pushes the colour toward
// a hue and a bar that sets its brightness. A puck drag keeps the level it had at the press and ends its undo step
// when the pointer is let go.
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "kavro_editor/editor/colour/colour_tab.h"
#include "kavro_editor/editor/details/kit.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/inspector/slider.h"
#include "kavro_editor/widgets.h"

namespace kavro_editor::editor::colour {
namespace {

namespace json = kavro_core::json;
namespace grade = kavro_core::grade;

// In the order of Grade's wheels: the same index picks the label, the stored value and the undo
// key.
constexpr std::array<std::string_view, 4> WHEEL_LABELS = {"Shadows", "Midtones", "Highlights", "Offset"};
// Index 1 stands for log_wheels being true, both when drawing the switch and when reading a pick.
constexpr std::array<std::string_view, 2> MODES = {"Primary", "Log"};
constexpr double DEG = std::numbers::pi / 180;

double round2(double v) { return std::floor(v * 100 + 0.5) / 100; }
double round2_away(double v) { return v < 0 ? -std::floor(-v * 100 + 0.5) / 100 : std::floor(v * 100 + 0.5) / 100; }

// The form in which a wheel is kept: each channel held to -1 to 1, then rounded to two places.
// drag_wheel also compares in this form, to tell a real change from one that rounding would
// swallow.
std::array<double, 3> stored(const std::array<double, 3>& v) {
    return {round2(std::clamp(v[0], -1.0, 1.0)), round2(std::clamp(v[1], -1.0, 1.0)),
            round2(std::clamp(v[2], -1.0, 1.0))};
}

// The grade is read from the item being edited, not from the one on screen, so only what `change`
// touches differs. The callback holds `change` by reference, so it must not be kept beyond this
// call.
void commit_wheels(Session& session, const Target& target, std::string_view key,
                   const std::function<void(grade::Grade&)>& change) {
    session.change_extra(target, adjust_label(session, target), key, [&change](json::Object& v) {
        grade::Grade g = grade::grade_of(v).value_or(grade::Grade{});
        change(g);
        store_grade(v, g);
    });
}

// Works each channel out from its distance to the hue, between 0.9 and 0.135 of full scale, so the
// ring is slightly muted. Hue 0 gives k = 5 for red and so 229, while green and blue get 34.
ui::Color ring_colour(double hue) {
    auto channel = [&](double n) {
        const double k = std::fmod(n + hue / 60, 6);
        return static_cast<std::uint8_t>(std::trunc(255 * (0.9 - 0.765 * std::clamp(std::min(k, 4 - k), 0.0, 1.0))));
    };
    return ui::Color{channel(5), channel(3), channel(1), 255};
}

// The wheel's colour ring and its face, centred on (`cx`, `cy`) with radius `r`, and its knob at `polar`.
void paint_wheel(const ui::Ui& ui, const tokens::Ed& ed, const WheelPolar& polar, float cx, float cy, float r) {
    for (int s = 0; s < 72; ++s) {
        const double a0 = 5.0 * s * DEG, a1 = 5.0 * (s + 1) * DEG;
        // The ring runs against the hue so that its colours agree with wheel_offset: 300 degrees
        // clockwise from the top (s = 60) is hue 0, red, and a puck pushed there raises red the
        // most. Adding 360 keeps the fmod argument positive for the last segments.
        const ui::Color col = ring_colour(std::fmod(300 - 5.0 * s + 360, 360));
        const double am = (a0 + a1) / 2;
        // Each segment is one short radial stroke at its middle angle, a little wider than its 5
        // degrees of arc so that neighbours leave no gaps.
        ui::line(ui, cx + static_cast<float>((r - 6) * std::sin(am)), cy - static_cast<float>((r - 6) * std::cos(am)),
                 cx + static_cast<float>(r * std::sin(am)), cy - static_cast<float>(r * std::cos(am)), col,
                 std::max(2.0f, r * 5 * static_cast<float>(DEG) + 1));
    }
    ui::fill_rect(ui, {cx - (r - 7), cy - (r - 7), cx + (r - 7), cy + (r - 7)}, ed.field, r - 7);
    // Full amount sits at 0.8 of the radius, the same factor drag_wheel divides by; the two must
    // change together or the knob would leave the pointer. With r = 54 an amount of 0.5 puts it
    // 21.6 from the centre.
    const double d = 0.8 * polar.amount * r;
    const float kx = cx + static_cast<float>(d * std::sin(polar.hue * DEG));
    const float ky = cy - static_cast<float>(d * std::cos(polar.hue * DEG));
    ui::fill_rect(ui, {kx - 5, ky - 5, kx + 5, ky + 5}, ui::Color::hex(0xFFFFFF), 5);
    ui::stroke_rect(ui, {kx - 5, ky - 5, kx + 5, ky + 5}, ui::Color{0, 0, 0, 160}, 5, 1);
}

// A press and drag on the wheel sets its colour's hue and amount, keeping the brightness it had when the drag began.
void drag_wheel(const ui::Ui& ui, Session& session, ColourUi& cu, const Target& target, std::size_t i,
                const std::array<double, 3>& value, double level, const std::string& label, float cx, float cy,
                float r) {
    const ui::Rect square{cx - r, cy - r, cx + r, cy + r};
    const auto hit =
        widgets::hit(ui, square, ui.id_of("ed-wheel", i), fmt::format("{}: colour", label), widgets::Sense::Click);
    const auto pointer = ui::pointer();
    // The level is frozen at the press because stored values are clamped, which shifts their mean.
    // Level 0.8 with amount 1 toward red gives (1.8, 0.3, 0.3), stored as (1, 0.3, 0.3) with a
    // mean of about 0.53; reading the level back on each frame would let the brightness drift.
    if (hit.pressed && ui::pointer_pressed() && !cu.wheel_drag) cu.wheel_drag = WheelDrag{i, level};
    const bool mine = cu.wheel_drag && cu.wheel_drag->wheel == i;
    if (mine && (hit.pressed || hit.dragged || hit.clicked) && pointer) {
        const double dx = pointer->first - cx, dy = pointer->second - cy;
        // Angles run clockwise from the top, and screen y grows downward, hence -dy: a pointer
        // straight right of the centre gives 90, one straight left gives -90, turned into 270.
        const double hue = std::fmod(std::atan2(dx, -dy) / DEG + 360, 360);
        const double amount = std::min(std::hypot(dx, dy) / (0.8 * r), 1.0);
        const auto next = wheel_offset(cu.wheel_drag->level, amount, hue);
        // A pointer held still, or moved by less than the rounding shows, makes no edit.
        if (stored(next) != stored(value)) {
            commit_wheels(session, target, fmt::format("wheel-{}", i),
                          [i, next](grade::Grade& g) { g.wheels[i] = stored(next); });
        }
    }
    // This comes after the commit above, so a last move in the same frame still joins the drag's
    // step. Clearing the merge key keeps the next drag of this wheel, which uses the same key, out
    // of that step.
    if (mine && !hit.pressed && !hit.dragged) {
        cu.wheel_drag.reset();
        session.editing.merge_key.reset();
    }
}

// The brightness bar under the wheel in `bar`: a press or drag sets the wheel's level.
void wheel_brightness(const ui::Ui& ui, const tokens::Ed& ed, Session& session, const Target& target, std::size_t i,
                      const WheelPolar& polar, const std::string& label, const ui::Rect& bar) {
    const auto bar_hit =
        widgets::hit(ui, bar, ui.id_of("ed-wheel-lum", i), fmt::format("{}: brightness", label), widgets::Sense::Click);
    ui::fill_rect(ui, {bar.min_x, bar.center_y() - 2, bar.max_x, bar.center_y() + 2}, ed.control, 2);
    // Level -1 is the left end, 0 the middle and 1 the right end.
    const float knob = bar.min_x + bar.width() * std::clamp(static_cast<float>((polar.level + 1) / 2), 0.0f, 1.0f);
    ui::fill_rect(ui, {knob - 5, bar.center_y() - 5, knob + 5, bar.center_y() + 5}, ui::Color::hex(0xFFFFFF), 5);
    const auto pointer = ui::pointer();
    if ((bar_hit.pressed || bar_hit.dragged || bar_hit.clicked) && pointer) {
        const double t = std::clamp((pointer->first - bar.min_x) / bar.width(), 0.0f, 1.0f);
        // The inverse of the knob's place: three quarters along the bar gives 2 * 0.75 - 1 = 0.5.
        const double level = round2_away(std::clamp(2 * t - 1, -1.0, 1.0));
        if (std::abs(level - polar.level) > 1e-9) {
            // Hue and amount are carried over, so the bar moves all three channels by the same
            // step until one is clamped.
            const auto next = wheel_offset(level, polar.amount, polar.hue);
            commit_wheels(session, target, fmt::format("wheel-lum-{}", i),
                          [i, next](grade::Grade& g) { g.wheels[i] = stored(next); });
        }
    }
}

float wheel(const ui::Ui& ui, const tokens::Ed& ed, Session& session, const Parts& parts, const Target& target,
            std::size_t i, const std::array<double, 3>& value, float xl, float yt, float c) {
    ColourUi& cu = parts.tab;
    const std::string label(WHEEL_LABELS[i]);
    const std::string tip = fmt::format("Reset {}", label);
    const std::array<HeadingButton, 1> reset = {{{"rotate-ccw", tip, value != std::array<double, 3>{}}}};
    if (heading(ui, ed, label, reset, xl, yt, c, 11.5f)) {
        commit_wheels(session, target, fmt::format("wheel-reset-{}", i), [i](grade::Grade& g) { g.wheels[i] = {}; });
    }
    // The radius follows the cell up to 54: a cell of 100 gives 46, one of 120 would give 56 and
    // is held at 54.
    const float r = std::min((c - 8) / 2, 54.0f);
    const float cx = xl + c / 2;
    const float cy = yt + 24 + r;
    // Taken from the value as it was before this frame's input; an edit made below shows when the
    // tab is next drawn.
    const WheelPolar polar = wheel_polar(value);
    paint_wheel(ui, ed, polar, cx, cy, r);
    drag_wheel(ui, session, cu, target, i, value, polar.level, label, cx, cy, r);
    const ui::Rect bar{xl + 6, cy + r + 8, xl + c - 6, cy + r + 22};
    wheel_brightness(ui, ed, session, target, i, polar, label, bar);
    view::text(ui, widgets::CENTER, fmt::format("R {:.2f}  G {:.2f}  B {:.2f}", value[0], value[1], value[2]), 400,
               ed.text_muted, cx, bar.min_y + 26, 10.5f);
    return c + 72;
}

}  // namespace

// The three cosines lie 120 degrees apart and add up to zero, so the mean of the channels is
// `level` whatever the amount. Level 0.1, amount 0.5 and hue 300 give (0.6, -0.15, -0.15).
std::array<double, 3> wheel_offset(double level, double amount, double hue) {
    const double theta = (300 - hue) * DEG;
    return {level + amount * std::cos(theta), level + amount * std::cos(theta - 2.0943951023931953),
            level + amount * std::cos(theta - 4.1887902047863905)};
}

// Undoes wheel_offset: the mean is the level, and what remains is projected onto two axes whose
// length is the amount and whose angle is the hue. (0.6, -0.15, -0.15) gives m = 0.1, x = 0.5, y =
// 0, and so amount 0.5 and hue 300. Values that were clamped give the polar form of what was
// stored, not of what was asked for.
WheelPolar wheel_polar(const std::array<double, 3>& rgb) {
    const auto [r, g, b] = rgb;
    const double m = (r + g + b) / 3;
    const double x = (r - m - 0.5 * (g - m) - 0.5 * (b - m)) / 1.5;
    const double y = (g - b) * 0.8660254037844386 / 1.5;
    const double a = std::hypot(x, y);
    // Equal channels have no direction, so the hue is set to 0 instead of being read from rounding
    // noise. The two fmod steps bring the rest into 0 up to 360.
    const double h = a > 1e-9 ? std::fmod(std::fmod(300 - std::atan2(y, x) / DEG, 360) + 360, 360) : 0;
    return {m, a, h};
}

float wheels_section(const ui::Ui& ui, const tokens::Ed& ed, Session& session, const Parts& parts, const Target& target,
                     const grade::Grade& g, float x, float y, float w) {
    const std::array<HeadingButton, 1> reset = {{{"rotate-ccw", "Reset Colour wheel", g.has_wheels()}}};
    if (heading(ui, ed, "Colour wheel", reset, x, y, w, 13)) {
        // Puts back the wheels, their intensity and the mode; the other parts of the grade stay.
        commit_wheels(session, target, "wheels-reset", [](grade::Grade& next) {
            next.wheels = {};
            next.wheel_amount = 100;
            next.log_wheels = false;
        });
    }
    if (const auto m = seg(ui, ed, MODES, g.log_wheels ? 1 : 0, "ed-wheel-mode", x, y + 28, w)) {
        const bool log = *m == 1;
        if (log != g.log_wheels) {
            commit_wheels(session, target, "wheels-mode", [log](grade::Grade& next) { next.log_wheels = log; });
        }
    }
    const inspector::Colours c = details::kit_colours(ed);
    const inspector::SliderSpec spec = details::slider_spec(parts.mask.shift_step, "Intensity", "", 0, 0, 100, 1);
    // The slider is drawn in any case, but its value is taken only once a wheel has been moved.
    if (const auto v = inspector::slider_with(ui, c, spec, x, y + 64, w, g.wheel_amount); v && g.has_wheels()) {
        const double amount = *v;
        commit_wheels(session, target, "wheels-amount", [amount](grade::Grade& next) { next.wheel_amount = amount; });
    }
    const float y0 = y + 104;
    const float cell = (w - 12) / 2;
    // Two by two: i % 2 is the column and i / 2 the row. A width of 252 gives cells of 120 and
    // rows 192 apart, so the section is 104 + 2 * 192 = 488 high.
    for (std::size_t i = 0; i < 4; ++i) {
        wheel(ui, ed, session, parts, target, i, g.wheels[i], x + static_cast<float>(i % 2) * (cell + 12),
              y0 + static_cast<float>(i / 2) * (cell + 72), cell);
    }
    return y0 + 2 * (cell + 72) - y;
}

}  // namespace kavro_editor::editor::colour
