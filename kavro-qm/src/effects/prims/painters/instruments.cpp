// Instruments: a radar disc, a frame counter, a scanning frame, a head-up display, a target lock and a telescopic
// sight.

#include <array>
#include <cmath>

#include <fmt/format.h>

#include "kavro_qm/effects/prims/painters.h"

namespace kavro_qm::effects::prims::painters {

namespace {

// The fraction of a turn by which angle a lies ahead of angle s, 0..1.
double ahead(double a, double s) { return std::fmod(std::fmod(a - s, TAU) + TAU, TAU) / TAU; }

// Turns a colour text back into four numbers of 0..1. R, G and B are divided by 255, while the
// alpha is already a fraction. A text that does not give all four numbers becomes transparent
// black.
std::array<double, 4> rgba_of(const std::string& css) {
    // The colour texts made here are always "rgba(R,G,B,A)".
    double r = 0, g = 0, b = 0, a = 0;
    if (std::sscanf(css.c_str(), "rgba(%lf,%lf,%lf,%lf)", &r, &g, &b, &a) != 4) return {0, 0, 0, 0};
    auto unit = [](double v) { return std::clamp(v / 255, 0.0, 1.0); };
    return {unit(r), unit(g), unit(b), std::clamp(a, 0.0, 1.0)};
}

// The radar's sweep as a premultiplied picture of the canvas size: a wedge whose alpha grows from c0 at the start
// angle s to c1 at 0.19 of a turn and falls to c2 within the next 0.001. Only pixels of the disc's box are worked
// out: the picture is only ever seen through the disc.
std::vector<std::uint8_t> sweep(std::uint32_t w, std::uint32_t h, double cx, double cy, double r, double s,
                                const std::array<std::array<double, 4>, 3>& c) {
    // Starts fully transparent, which is what pixels outside the disc's box keep. The product is
    // formed in size_t so that it does not wrap at 32 bits.
    std::vector<std::uint8_t> px(std::size_t{w} * h * 4, 0);
    // Clamps to 0..n before the cast, so a disc partly outside the canvas cannot lead to an index
    // outside the picture.
    const auto lo = [](double v, std::uint32_t n) {
        return static_cast<std::uint32_t>(std::clamp(std::floor(v), 0.0, double(n)));
    };
    // The box has a pixel of margin, and its upper bounds are exclusive. For a centre of 140, a
    // radius of 14 and a width of 160, x runs from 125 up to but not including 156.
    const std::uint32_t x0 = lo(cx - r - 1, w), x1 = lo(cx + r + 2, w), y0 = lo(cy - r - 1, h), y1 = lo(cy + r + 2, h);
    auto byte = [](double v) { return static_cast<std::uint8_t>(std::min(std::round(v * 255), 255.0)); };
    for (std::uint32_t y = y0; y < y1; ++y) {
        for (std::uint32_t x = x0; x < x1; ++x) {
            // The half pixel aims at the pixel's centre. With y pointing down, growing angles turn
            // clockwise on the screen.
            const double f = ahead(std::atan2(y + 0.5 - cy, x + 0.5 - cx), s);
            std::array<double, 4> col = c[2];
            if (f < 0.19) {
                // Blends evenly along the wedge: at f = 0.095, halfway, alphas of 0 and 0.45 give
                // 0.225.
                for (int k = 0; k < 4; ++k) col[k] = c[0][k] + (c[1][k] - c[0][k]) * f / 0.19;
            } else if (f < 0.191) {
                // The short fall gives the bright edge a steep ramp in place of a hard step.
                for (int k = 0; k < 4; ++k) col[k] = c[1][k] + (c[2][k] - c[1][k]) * (f - 0.19) / (0.191 - 0.19);
            }
            const double a = std::clamp(col[3], 0.0, 1.0);
            std::uint8_t* p = &px[(std::size_t{y} * w + x) * 4];
            // Colours are multiplied by the alpha before rounding, so no colour byte exceeds the
            // alpha byte. Full green at alpha 0.45 is stored as 115 with an alpha of 115.
            for (int k = 0; k < 3; ++k) p[k] = byte(std::clamp(col[k], 0.0, 1.0) * a);
            p[3] = byte(a);
        }
    }
    return px;
}

}  // namespace

void paint_radar(Canvas& canvas, const Cx& cx, double w, double h) {
    // The disc is tied to the bottom right corner, its centre 20u from both edges and its rim 6u
    // from them.
    const double u = unit(cx, h), t = cx.time(), r = 14 * u, x = w - 20 * u, y = h - 20 * u;
    auto col = [&](double a) { return colour_text(cx, "color", {0.3, 1, 0.5}, a); };
    canvas.save();
    canvas.set_fill_color("rgba(0,20,8,0.55)");
    canvas.begin_path();
    circle(canvas, x, y, r);
    canvas.fill(FillRule::NonZero);
    canvas.set_stroke_color(col(0.6));
    canvas.set_line_width(static_cast<float>(0.3 * u));
    for (const double k : {1.0, 0.66, 0.33}) {
        canvas.begin_path();
        circle(canvas, x, y, k * r);
        canvas.stroke();
    }
    // Rounded up to cover a fractional last pixel, and at least 1 so that the picture is never
    // empty. The sizes passed to set_fill_picture must be those the sweep was built with.
    const auto pw = static_cast<std::uint32_t>(std::max(std::ceil(w), 1.0));
    const auto ph = static_cast<std::uint32_t>(std::max(std::ceil(h), 1.0));
    // The wedge peaks 0.19 of a turn, about 1.19 radians, after its start, so starting at 1.6 * t
    // - 1.2 puts the bright edge at nearly 1.6 * t. The blips below measure from that angle;
    // change the speed or offset in both places.
    canvas.set_fill_picture(
        sweep(pw, ph, x, y, r, 1.6 * t - 1.2, {rgba_of(col(0)), rgba_of(col(0.45)), rgba_of(col(0))}), pw, ph);
    canvas.begin_path();
    circle(canvas, x, y, r);
    canvas.fill(FillRule::NonZero);
    for (int i = 0; i < 5; ++i) {
        const double a = TAU * effects::rand({double(i), 31}, cx.input.seed);
        // Keeps each blip between 0.2 and 0.9 of the radius for draws of 0 to 1, clear of the
        // centre and the rim.
        const double d = r * (0.7 * effects::rand({double(i), 32}, cx.input.seed) + 0.2);
        // How far the bright edge has turned since it passed the blip, wrapped to 0 up to a full
        // turn even when the difference is negative.
        const double e = std::fmod(std::fmod(1.6 * t - a, TAU) + TAU, TAU);
        // A blip is brightest as the edge passes, half as bright at e = 1.5 and gone from e = 3,
        // just under two seconds later.
        canvas.set_fill_color(col(std::max(1 - e / 3, 0.0)));
        canvas.begin_path();
        circle(canvas, x + d * std::cos(a), y + d * std::sin(a), 0.8 * u);
        canvas.fill(FillRule::NonZero);
    }
    canvas.restore();
}

void paint_counter(Canvas& canvas, const Cx& cx, double w, double h) {
    const double u = unit(cx, h);
    // Counts thirtieths of a second from the effect's time, not frames really drawn: 2.5 seconds
    // reads 000075.
    const std::string text = digits(std::floor(30 * cx.time()), 6);
    // The width uses the real text length, as digits lets long numbers grow past six places.
    // seven_seg moves 0.704 of the height for each digit, so 0.75 leaves a little room.
    const double n = double(text.size()), g = 9 * u, x0 = w / 2 - (0.75 * g * n) / 2;
    canvas.set_fill_color("rgba(0,0,0,0.55)");
    canvas.fill_rect(x0 - 3 * u, h - 20 * u, 0.75 * g * n + 6 * u, g + 6 * u);
    (void)seven_seg(canvas, text, colour_text(cx, "accent", {1, 0.25, 0.2}, 1), x0, h - 17 * u, g, 1.5 * u);
}

void paint_scanner(Canvas& canvas, const Cx& cx, double w, double h) {
    const double u = unit(cx, h), m = 8 * u, t = cx.time();
    const std::string strong = colour(cx, 0.9), faint = colour(cx, 0.35);
    corners(canvas, strong, m, m, w - 2 * m, h - 2 * m, 8 * u, 0.6 * u);
    // The fractional part takes the line from the top of the frame to the bottom once in about 2.9
    // seconds and then starts again: at t = 4, 1.4 becomes 0.4.
    const double ys = m + (h - 2 * m) * (0.35 * t - std::trunc(0.35 * t));
    // The gradient ends at the line and fades out upwards, so it trails behind the downward
    // movement.
    canvas.set_fill_linear(0, ys - m, 0, ys, {{0, colour(cx, 0)}, {1, faint}});
    canvas.fill_rect(m, ys - m, w - 2 * m, m);
    canvas.set_fill_color(strong);
    // At least one pixel thick, so the line stays visible at a small unit; the ticks below do the
    // same.
    canvas.fill_rect(m, ys, w - 2 * m, std::max(0.35 * u, 1.0));
    for (int i = 0; i <= 20; ++i) {
        canvas.set_fill_color(faint);
        // There are 21 ticks, both ends included, and every fifth one is twice as long.
        canvas.fill_rect(m - 2.5 * u, m + (h - 2 * m) * i / 20, i % 5 == 0 ? 2 * u : u, std::max(0.25 * u, 1.0));
    }
    label(canvas, fmt::format("SCANNING… {}%", std::min(std::floor(100 * cx.input.progress), 100.0)), strong,
          TextAlign::Left, m + 2 * u, h - m - 6 * u, 3.2 * u);
    // The format {:X} needs an integer, hence the cast. A draw of 0 gives 10000, shown as 2710,
    // and a draw of 0.5 gives 55000, shown as D6D8.
    const auto id = static_cast<long long>(std::floor(90000 * effects::rand({9}, cx.input.seed)) + 10000);
    label(canvas, fmt::format("ID {:X}", id), strong, TextAlign::Right, w - m - 2 * u, m + 2 * u, 3 * u);
}

void paint_hud(Canvas& canvas, const Cx& cx, double w, double h) {
    const double u = unit(cx, h), t = cx.time(), x = w / 2, y = h / 2;
    const std::string c = colour(cx, 0.85);
    canvas.save();
    canvas.set_stroke_color(c);
    canvas.set_line_width(static_cast<float>(0.4 * u));
    // Each pair is a radius in units and a turning speed; a negative speed turns the ring the
    // other way.
    for (const auto& [radius, turn] : {std::pair{12.0, 0.4}, std::pair{19.0, -1.2}, std::pair{26.0, 1.2}}) {
        for (int k = 0; k < 3; ++k) {
            // Three arcs of 1.4 radians start a third of a turn, about 2.09, apart, which leaves
            // gaps of about 0.69.
            const double from = turn * t + k * TAU / 3;
            canvas.begin_path();
            canvas.ellipse(x, y, radius * u, radius * u, 0, from, from + 1.4, false);
            canvas.stroke();
        }
    }
    for (int i = 0; i < 48; ++i) {
        // Every fourth tick is long, 12 of the 48. They all start at 36u and grow outwards, so the
        // inner circle stays even.
        const double a = i / 48.0 * TAU, len = i % 4 == 0 ? 2.5 * u : 1.2 * u;
        canvas.begin_path();
        canvas.move_to(x + 36 * u * std::cos(a), y + 36 * u * std::sin(a));
        canvas.line_to(x + (36 * u + len) * std::cos(a), y + (36 * u + len) * std::sin(a));
        canvas.stroke();
    }
    canvas.begin_path();
    canvas.move_to(x - 4 * u, y);
    canvas.line_to(x + 4 * u, y);
    canvas.move_to(x, y - 4 * u);
    canvas.line_to(x, y + 4 * u);
    canvas.stroke();
    canvas.restore();
    // The swing is rounded before the base is added, so the reading is a whole number between 1120
    // and 1280.
    label(canvas, fmt::format("ALT {}", std::floor(80 * std::sin(0.7 * t) + 0.5) + 1200), c, TextAlign::Left, 6 * u,
          h / 2 - 2 * u, 3 * u);
    label(canvas, fmt::format("SPD {:.1f}", 42 + 6 * std::sin(t)), c, TextAlign::Right, w - 6 * u, h / 2 - 2 * u,
          3 * u);
    label_with(canvas, "SYSTEM ONLINE", c, TextAlign::Center, DISPLAY, 700, w / 2, h - 10 * u, 3 * u);
}

void paint_target(Canvas& canvas, const Cx& cx, double w, double h) {
    const double u = unit(cx, h), t = cx.time(), p = cx.input.progress;
    const bool locked = p > 0.7;
    const std::string c = locked ? colour_text(cx, "accent", {1, 0.2, 0.2}, 1) : colour(cx, 1);
    const double r1 = effects::rand({11}, cx.input.seed), r2 = effects::rand({12}, cx.input.seed);
    // Falls from 1 to 0 as progress reaches 0.7, the same limit that sets locked, so the drift and
    // the shrinking have ended when the lock appears. Change both numbers together.
    const double q = 1 - std::min(p / 0.7, 1.0);
    const double x = w * (0.3 * (r1 - 0.5) + 0.5) + 8 * u * q * std::sin(5 * t);
    const double y = h * (0.3 * (r2 - 0.5) + 0.5) + 6 * u * q * std::cos(4 * t);
    // Half the side of the frame, from 40u down to 14u. The cube makes it close fast and then
    // settle: at progress 0.35, q is 0.5 and j is already 17.25u.
    const double j = u * (40 - 26 * (1 - q * q * q));
    corners(canvas, c, x - j, y - j, 2 * j, 2 * j, 0.35 * j, 0.6 * u);
    canvas.set_stroke_color(c);
    canvas.set_line_width(static_cast<float>(0.4 * u));
    canvas.begin_path();
    circle(canvas, x, y, 0.35 * j);
    canvas.stroke();
    // The searching text stays on, while the locked text blinks three times a second, visible for
    // 55% of each blink.
    if (!locked) {
        label_with(canvas, "ACQUIRING…", c, TextAlign::Center, DISPLAY, 700, x, y + j + 2 * u, 3.2 * u);
    } else if (frac(3 * t) < 0.55) {
        label_with(canvas, "TARGET LOCKED", c, TextAlign::Center, DISPLAY, 700, x, y + j + 2 * u, 3.2 * u);
    }
}

void paint_scope(Canvas& canvas, const Cx& cx, double w, double h) {
    const double u = unit(cx, h), t = cx.time();
    const double x = w / 2 + 2 * u * std::sin(0.8 * t), y = h / 2 + 1.5 * u * std::cos(0.6 * t), r = 0.42 * h;
    canvas.save();
    canvas.set_fill_color("rgba(0,0,0,1)");
    canvas.begin_path();
    canvas.rect(0, 0, w, h);
    canvas.ellipse(x, y, r, r, 0, 0, TAU, true);
    // Even-odd opens the round hole in the black sheet, whichever way the circle runs.
    canvas.fill(FillRule::EvenOdd);
    // Clear up to three quarters of the radius, then darker towards the rim, so the edge of the
    // view looks shaded.
    canvas.set_fill_radial(x, y, r, {{0.75, "rgba(0,0,0,0)"}, {1, "rgba(0,0,0,0.75)"}});
    canvas.begin_path();
    circle(canvas, x, y, r);
    canvas.fill(FillRule::NonZero);
    canvas.set_stroke_color("rgba(10,10,10,0.95)");
    canvas.set_line_width(static_cast<float>(0.35 * u));
    canvas.begin_path();
    canvas.move_to(x - r, y);
    canvas.line_to(x + r, y);
    canvas.move_to(x, y - r);
    canvas.line_to(x, y + r);
    canvas.stroke();
    // Zero is left out because both arms would put a dot on the crossing. The rest sit at every
    // tenth of the radius, up to 0.4 each way, and each pass draws one dot on either arm.
    for (const int j : {-4, -3, -2, -1, 1, 2, 3, 4}) {
        canvas.begin_path();
        circle(canvas, x + 0.1 * j * r, y, 0.5 * u);
        circle(canvas, x, y + 0.1 * j * r, 0.5 * u);
        canvas.set_fill_color("rgba(10,10,10,0.95)");
        canvas.fill(FillRule::NonZero);
    }
    canvas.restore();
}

}  // namespace kavro_qm::effects::prims::painters
