// Festive borders and decorations: string lights, hearts around the border, bunting, streamers, bats, carved
// pumpkins and a comic panel with its sound word.

#include <array>
#include <cmath>

#include <fmt/format.h>

#include "kavro_qm/effects/prims/painters.h"

namespace kavro_qm::effects::prims::painters {

namespace {

constexpr std::array<std::string_view, 5> LIGHTS{"#ff4d4d", "#ffd23f", "#3ddc84", "#4da3ff", "#ff7ad9"};
constexpr std::array<std::string_view, 5> PARTY{"#ff595e", "#ffca3a", "#8ac926", "#1982c4", "#6a4c93"};

// More hearts than this would only come from a unit too small to see; the border is then left bare.
constexpr double MOST_HEARTS = 4096;

// The square is never negative, so a curve built on it leaves its base line to one side only and
// the caller's sign picks the side.
double sin2(double x) { return std::sin(x) * std::sin(x); }

// Two numbers key each draw together with the seed: callers pass the item's index and a second
// number that tells its draws apart. No time goes in.
double r2(const Cx& cx, double a, double b) { return effects::rand({a, b}, cx.input.seed); }

}  // namespace

void paint_lights(Canvas& canvas, const Cx& cx, double w, double h) {
    const double u = unit(cx, h), t = cx.time();
    for (int s = 0; s < 2; ++s) {
        // d turns the bottom string into a mirror image of the top one: the cord sags and the
        // bulbs hang towards the middle of the canvas in both cases.
        const double base = s == 0 ? 4 * u : h - 4 * u, d = s == 0 ? 1 : -1, sag = 5 * u * d;
        canvas.set_stroke_color("rgba(30,40,30,0.9)");
        canvas.set_line_width(static_cast<float>(0.4 * u));
        canvas.begin_path();
        canvas.move_to(0, base);
        // sin2 over three half turns is zero at 0, 1/3, 2/3 and 1 of the width, which gives three
        // equal swags that meet on the base line. The bulbs below use the same formula, so a
        // change here must be made there too.
        for (int j = 1; j <= 14; ++j) canvas.line_to(w * j / 14, base + sag * sin2(3 * PI * j / 14));
        canvas.stroke();
        for (int j = 0; j < 28; ++j) {
            const double at = (j + 0.5) / 28;
            // Adding s shifts the bottom string by one colour, so bulbs above each other differ.
            const std::string_view c = LIGHTS[std::size_t((s + j) % 5)];
            // Runs between 0.1 and 1, which makes the alpha 0.64 to 1 and the glow 0.4u to 4u. The
            // draw sets the pace, from 2 radians a second at a draw of 0 to 5 at a draw of 1, and
            // j shifts the phase.
            const double bright = 0.55 + 0.45 * std::sin(j + t * (3 * r2(cx, j, s) + 2));
            // Saved for each bulb, so its alpha and glow do not carry over to the next bulb or to
            // the second cord.
            canvas.save();
            canvas.set_alpha(0.6 + 0.4 * bright);
            canvas.set_shadow(c, std::max(4 * u * bright, 0.0), 0, 0);
            canvas.set_fill_color(c);
            canvas.begin_path();
            canvas.ellipse(w * at, base + sag * sin2(3 * PI * at) + d * 1.8 * u, 1.1 * u, 1.7 * u, 0, 0, TAU, false);
            canvas.fill(FillRule::NonZero);
            canvas.restore();
        }
    }
}

void paint_love(Canvas& canvas, const Cx& cx, double w, double h) {
    const double u = unit(cx, h), t = cx.time();
    const std::string c = colour_text(cx, "accent", {1, 0.3, 0.5}, 0.85);
    const double perimeter = 2 * (w + h);
    // One heart for about every 9u of border, rounded. At 160 by 100 with u = 1 the perimeter is
    // 520, 520 / 9 is 57.8, and 58 hearts are drawn.
    const double n = std::max(std::floor(perimeter / (9 * u) + 0.5), 0.0);
    // Written as a negation so that NaN also returns. A zero unit gives infinity and stops at the
    // upper limit, so the cast to int below only sees small whole numbers.
    if (!(n >= 1) || n > MOST_HEARTS) return;
    canvas.set_fill_color(c);
    for (int i = 0; i < int(n); ++i) {
        // Dividing by n and not by 9u spreads the rounding over all hearts, so the last one is as
        // far from the first as from its neighbour.
        const double along = perimeter * i / n;
        double x = 0, y = 0;
        // Walks clockwise from the top left corner: top, right, bottom, left, each 3u inside the
        // edge. At 160 by 100 and u = 1, along = 300 leaves e = 140 and e2 = 40, which is the
        // bottom edge at x = 120, y = 97. Names declared in an if condition stay visible in the
        // branches after it.
        if (along < w) {
            x = along, y = 3 * u;
        } else if (const double e = along - w; e < h) {
            x = w - 3 * u, y = e;
        } else if (const double e2 = e - h; e2 < w) {
            x = w - e2, y = h - 3 * u;
        } else {
            x = 3 * u, y = h - (e2 - w);
        }
        // The phase grows with i as well as t, so the beat travels round the border. Only the
        // positive half swells a heart, by up to 15%; it rests at its plain size for the other
        // half.
        const double beat = std::sin(0.6 * i + 6 * t);
        const double s = (0.15 * std::max(beat, 0.0) + 1) * u * (1.5 * r2(cx, i, 7) + 3.2);
        // heart_path takes the top of the heart and reaches down to y + s, so half the size is
        // taken off to centre it. It begins its own path.
        heart_path(canvas, x, y - 0.5 * s, s);
        canvas.fill(FillRule::NonZero);
    }
}

void paint_bunting(Canvas& canvas, const Cx& cx, double w, double h) {
    const double u = unit(cx, h), t = cx.time();
    (void)h;
    for (int i = 0; i < 12; ++i) {
        // Both top corners of a flag use the height of the cord at the flag's left end: 3u for the
        // first flag, 9u for the seventh. Only the tip gets the sway, one radian apart from flag
        // to flag.
        const double y = 3 * u + 6 * u * std::sin(PI * i / 12), sway = 0.8 * u * std::sin(2 * t + i);
        canvas.set_fill_color(PARTY[std::size_t(i % 5)]);
        canvas.begin_path();
        // The u taken off at each end leaves a gap of 2u between neighbouring flags.
        canvas.move_to(w * i / 12 + u, y);
        canvas.line_to(w * (i + 1) / 12 - u, y);
        canvas.line_to((w * i / 12 + w * (i + 1) / 12) / 2 + sway, y + 10 * u);
        canvas.close_path();
        canvas.fill(FillRule::NonZero);
    }
    // The cord comes after the flags so that it lies over their top edges. It follows the same
    // sine as the flags' height. Nothing is saved in this painter, so its colours and line width
    // stay set on the canvas.
    canvas.set_stroke_color("rgba(255,255,255,0.8)");
    canvas.set_line_width(static_cast<float>(0.35 * u));
    canvas.begin_path();
    canvas.move_to(0, 3 * u);
    for (int j = 1; j <= 40; ++j) canvas.line_to(w * j / 40, 3 * u + 6 * u * std::sin(PI * j / 40));
    canvas.stroke();
}

void paint_streamers(Canvas& canvas, const Cx& cx, double w, double h) {
    const double u = unit(cx, h), t = cx.time();
    for (int i = 0; i < 9; ++i) {
        canvas.set_stroke_color(PARTY[std::size_t(i % 5)]);
        canvas.set_line_width(static_cast<float>(1.2 * u));
        // Each streamer hangs from the middle of one of nine equal columns. Its length is a
        // quarter of the height at a draw of 0 and 0.55 of it at a draw of 1.
        const double x0 = w * (i + 0.5) / 9, length = h * (0.3 * r2(cx, i, 1) + 0.25);
        canvas.begin_path();
        canvas.move_to(x0, 0);
        for (int j = 1; j <= 30; ++j) {
            const double f = j / 30.0;
            // The factor f pins the streamer at the top edge and lets the swing grow to 2.4u at
            // its end. The 10 * f term bends it into a wave that runs upwards as t grows.
            canvas.line_to(x0 + f * 2.4 * u * std::sin(2 * t + 10 * f + i), length * f);
        }
        canvas.stroke();
    }
}

void paint_bats(Canvas& canvas, const Cx& cx, double w, double h) {
    const double u = unit(cx, h), t = cx.time();
    canvas.set_fill_color("rgba(12,8,14,0.92)");
    for (int g = 0; g < 9; ++g) {
        std::array<double, 5> r{};
        // Five separate draws for each bat, used in turn for speed, starting point, height, size
        // and wing rate.
        for (int k = 0; k < 5; ++k) r[std::size_t(k)] = r2(cx, g, k + 1);
        const double course = std::fmod(t * (0.12 * r[0] + 0.08) + r[1], 1.2);
        // As course goes from 0 to 1.2, x goes from -0.1w to 1.22w. The jump back to the start
        // thus happens while the bat's centre is outside the canvas.
        const double x = w * course * 1.1 - 0.1 * w;
        const double y = 3 * u * std::sin(2 * t + g) + h * (0.45 * r[2] + 0.1);
        const double s = u * (4 * r[3] + 3);
        // Lift enters only the wing tips and the upper curves, so the wings flap while the body
        // and the inner lower edge keep their shape.
        const double lift = 0.35 * s * std::sin(t * (6 * r[4] + 10) + g);
        canvas.begin_path();
        canvas.move_to(x, y);
        // The outline runs from the head over the left wing, along the lower edge and back over
        // the right wing. Each offset on the left has its mirror on the right, so change them in
        // pairs.
        canvas.quad_to(x - 0.4 * s, y - 0.3 * s - lift, x - s, y - 0.1 * s - lift);
        canvas.quad_to(x - 0.75 * s, y + 0.05 * s, x - 0.6 * s, y + 0.15 * s);
        canvas.quad_to(x - 0.4 * s, y + 0.05 * s, x - 0.15 * s, y + 0.2 * s);
        canvas.line_to(x, y + 0.12 * s);
        canvas.line_to(x + 0.15 * s, y + 0.2 * s);
        canvas.quad_to(x + 0.4 * s, y + 0.05 * s, x + 0.6 * s, y + 0.15 * s);
        canvas.quad_to(x + 0.75 * s, y + 0.05 * s, x + s, y - 0.1 * s - lift);
        canvas.quad_to(x + 0.4 * s, y - 0.3 * s - lift, x, y);
        canvas.close_path();
        canvas.fill(FillRule::NonZero);
    }
}

void paint_pumpkins(Canvas& canvas, const Cx& cx, double w, double h) {
    const double u = unit(cx, h), t = cx.time(), cy = h - 10 * u, lobe = 9 * u;
    for (int i = 0; i < 2; ++i) {
        const double x = i == 0 ? 16 * u : w - 16 * u;
        canvas.save();
        canvas.set_fill_color("#ff7a1a");
        // The middle lobe comes last so that it covers the inner sides of the outer two.
        for (const double dx : {-0.55, 0.55, 0.0}) {
            canvas.begin_path();
            canvas.ellipse(x + dx * lobe, cy, 0.62 * lobe, 0.8 * lobe, 0, 0, TAU, false);
            canvas.fill(FillRule::NonZero);
        }
        canvas.set_fill_color("#3b7d2a");
        canvas.fill_rect(x - u, cy - 0.95 * lobe, 2 * u, 3 * u);
        // The product of two sines of different rates flickers unevenly, within 0.5 to 1. The
        // green part therefore moves between 105 and 210 and the alpha between 0.45 and 0.9; 3 * i
        // puts the two pumpkins out of step.
        const double f = 0.75 + 0.25 * std::sin(3 * i + 9 * t) * std::sin(5.3 * t);
        canvas.set_fill_color(fmt::format("rgba(255,{},60,{})", std::floor(210 * f + 0.5), 0.9 * f));
        // Set only after the body and stem, so just the eyes and mouth glow. The restore at the
        // end of the loop clears it before the second body is filled.
        canvas.set_shadow("#ffcf4a", std::max(4 * u * f, 0.0), 0, 0);
        for (const double ex : {x - 0.35 * lobe, x + 0.35 * lobe}) {
            canvas.begin_path();
            canvas.move_to(ex - 1.6 * u, cy - 1.2 * u);
            canvas.line_to(ex + 1.6 * u, cy - 1.2 * u);
            canvas.line_to(ex, cy - 3.6 * u);
            canvas.close_path();
            canvas.fill(FillRule::NonZero);
        }
        const double x0 = x - 0.5 * lobe;
        canvas.begin_path();
        canvas.move_to(x0, cy + 1.5 * u);
        // Odd points dip to 3.6u and even ones stay at 1.5u, which leaves three teeth hanging into
        // the mouth. The two lines after it close the shape along the bottom.
        for (int k = 0; k <= 6; ++k) canvas.line_to(x0 + lobe * k / 6, k % 2 == 1 ? cy + 3.6 * u : cy + 1.5 * u);
        canvas.line_to(x + 0.5 * lobe, cy + 4.5 * u);
        canvas.line_to(x0, cy + 4.5 * u);
        canvas.close_path();
        canvas.fill(FillRule::NonZero);
        canvas.restore();
    }
}

void paint_comic(Canvas& canvas, const Cx& cx, double w, double h) {
    const double u = unit(cx, h), t = cx.time();
    canvas.save();
    canvas.set_fill_color("#ffffff");
    canvas.begin_path();
    canvas.rect(0, 0, w, h);
    canvas.rect(3 * u, 3 * u, w - 6 * u, h - 6 * u);
    // With even-odd the inner rectangle cancels the outer one, so only a white frame 3u wide is
    // filled and the picture stays visible.
    canvas.fill(FillRule::EvenOdd);
    canvas.set_stroke_color("#111");
    canvas.set_line_width(static_cast<float>(1.2 * u));
    canvas.stroke_rect(3 * u, 3 * u, w - 6 * u, h - 6 * u);
    canvas.restore();
    static constexpr std::array<std::string_view, 4> WORDS{"POW!", "BOOM!", "WHAM!", "ZAP!"};
    // The word changes every 1.25 seconds and the seed shifts the start. At t = 2 and a draw of
    // 0.5, 1.6 + 2 floors to 3, which is "ZAP!".
    const double k = std::floor(0.8 * t + 4 * effects::rand({1}, cx.input.seed));
    // The remainder is taken before the cast, so the index stays within 0..3 however large k gets.
    // Negative and non-finite values take the first word.
    const std::string_view word = WORDS[std::isfinite(k) && k > 0 ? std::size_t(std::fmod(k, 4.0)) : 0];
    const double pulse = 1 + 0.12 * std::max(std::sin(5 * t), 0.0);
    canvas.save();
    // The star is built around the origin, so it must be moved first, then turned and scaled; it
    // then tilts and pulses about its own centre.
    canvas.translate(0.78 * w, 0.22 * h);
    canvas.rotate(-0.15);
    canvas.scale(pulse, pulse);
    canvas.set_fill_color(colour_text(cx, "accent", {1, 0.84, 0.1}, 1));
    canvas.begin_path();
    for (int i = 0; i < 24; ++i) {
        // Alternating radii over 24 points make a star of 12 spikes, stretched to 1.4 times its
        // height below.
        const double a = TAU * i / 24, r = i % 2 == 0 ? 14 * u : 9 * u;
        if (i == 0)
            canvas.move_to(1.4 * r * std::cos(a), r * std::sin(a));
        else
            canvas.line_to(1.4 * r * std::cos(a), r * std::sin(a));
    }
    canvas.close_path();
    canvas.fill(FillRule::NonZero);
    canvas.set_stroke_color("#111");
    canvas.set_line_width(static_cast<float>(0.7 * u));
    canvas.stroke();
    canvas.restore();
    // Drawn after the restore, so the word stays upright; it pulses through its font size instead.
    // The y given is the top of the text, so 3.6u, about half of the 7u size, centres it.
    label_with(canvas, word, "#d6132b", TextAlign::Center, COMIC, 400, 0.78 * w, 0.22 * h - 3.6 * u, 7 * u * pulse);
}

}  // namespace kavro_qm::effects::prims::painters
