// Screen and device frames: a phone, a story, a selfie camera, a television channel and a lost signal.

#include <array>
#include <cmath>

#include <fmt/format.h>

#include "kavro_qm/effects/prims/painters.h"

namespace kavro_qm::effects::prims::painters {

void paint_phone(Canvas& canvas, const Cx& cx, double w, double h) {
    const double u = unit(cx, h);
    canvas.save();
    canvas.set_fill_color("#0b0b0d");
    canvas.begin_path();
    canvas.rect(0, 0, w, h);
    canvas.round_rect(2.6 * u, 2.6 * u, w - 5.2 * u, h - 5.2 * u, 9 * u);
    // Even-odd leaves the rounded screen open inside the bezel.
    canvas.fill(FillRule::EvenOdd);
    canvas.restore();
    const std::string c = colour(cx, 1);
    const Calendar cal = calendar(cx.input.seed);
    // Both 0 and 12 leave a remainder of 0 and are shown as 12, while 15 becomes 3. The time comes
    // from the seed alone, so the clock stands still during the effect.
    const double h12 = std::fmod(cal.hour, 12.0);
    label(canvas, fmt::format("{}:{}", h12 == 0 ? 12 : h12, digits(cal.minute, 2)), c, TextAlign::Left, 9.6 * u,
          5.2 * u, 3.2 * u);
    canvas.set_fill_color("#0b0b0d");
    canvas.begin_path();
    // The corner radius is half the height, which makes the ends fully round; the bar at the
    // bottom does the same.
    canvas.round_rect(w / 2 - 9 * u, 4.2 * u, 18 * u, 4.2 * u, 2.1 * u);
    canvas.fill(FillRule::NonZero);
    canvas.set_fill_color(c);
    for (int i = 0; i < 4; ++i) {
        // Heights go 1, 1.7, 2.4 and 3.1 units. Taking the height off 8.2u keeps all the bars on
        // one base line.
        const double bar = u * (1 + 0.7 * i);
        canvas.fill_rect(w - 20.6 * u + 1.3 * u * i, 8.2 * u - bar, 0.9 * u, bar);
    }
    // The level of 0.75 shows as two of three cells, since battery rounds 2.25 to 2.
    battery(canvas, c, w - 13.6 * u, 5.7 * u, 2.4 * u, 0.75);
    canvas.set_fill_color(colour(cx, 0.75));
    canvas.begin_path();
    canvas.round_rect(w / 2 - 12 * u, h - 6.1 * u, 24 * u, 0.9 * u, 0.45 * u);
    canvas.fill(FillRule::NonZero);
}

void paint_story(Canvas& canvas, const Cx& cx, double w, double h) {
    const double u = unit(cx, h), p = cx.input.progress;
    // Four segments and three gaps fill the width between margins of 3u. At a width of 100u each
    // segment is 22.9u.
    const double gap = 0.8 * u, sw = (w - 6 * u - 3 * gap) / 4;
    for (int i = 0; i < 4; ++i) {
        const double x = 3 * u + i * (sw + gap);
        canvas.set_fill_color(colour(cx, 0.35));
        canvas.fill_rect(x, 3 * u, sw, 0.55 * u);
        canvas.set_fill_color(colour(cx, 1));
        // Each segment stands for a quarter of the progress. At p = 0.6, 4 * p is 2.4, so the
        // first two are full, the third is at 0.4 and the last, clamped from below, stays empty.
        canvas.fill_rect(x, 3 * u, sw * std::min(std::max(4 * p - i, 0.0), 1.0), 0.55 * u);
    }
    canvas.set_fill_color(colour_text(cx, "accent", {1, 0.4, 0.5}, 1));
    canvas.begin_path();
    circle(canvas, 6.5 * u, 8.5 * u, 2.6 * u);
    canvas.fill(FillRule::NonZero);
    label(canvas, "your.story", colour(cx, 1), TextAlign::Left, 10.5 * u, 6.6 * u, 3 * u);
    // A whole number of hours, from 1 for a draw of 0 up to 20 for draws just under 1.
    const double age = std::floor(20 * effects::rand({3}, cx.input.seed)) + 1;
    label(canvas, fmt::format("{}h", age), colour(cx, 0.6), TextAlign::Left, 32.5 * u, 6.6 * u, 3 * u);
    canvas.set_stroke_color(colour(cx, 1));
    canvas.set_line_width(static_cast<float>(0.4 * u));
    canvas.begin_path();
    // The box ends 19u from the right edge, which leaves room for the heart, whose left side is at
    // 15u.
    canvas.round_rect(3 * u, h - 9 * u, w - 22 * u, 5.5 * u, 2.75 * u);
    canvas.stroke();
    label_with(canvas, "Send message", colour(cx, 0.75), TextAlign::Left, MONO, 400, 6 * u, h - 7.6 * u, 2.7 * u);
    canvas.save();
    // The outline keeps the 0.4u line width set for the message box, because save does not reset
    // it. A change of width above also changes the heart.
    canvas.set_stroke_color(colour(cx, 1));
    heart_path(canvas, w - 13 * u, h - 8.8 * u, 4 * u);
    canvas.stroke();
    canvas.restore();
}

void paint_selfie(Canvas& canvas, const Cx& cx, double w, double h) {
    const double u = unit(cx, h);
    canvas.save();
    canvas.set_stroke_color(colour(cx, 1));
    canvas.set_line_width(static_cast<float>(0.7 * u));
    canvas.begin_path();
    // The inner side of this ring is at 5.15u and the disc below ends at 4.3u, so a clear gap of
    // 0.85u remains between them.
    circle(canvas, w / 2, h - 12 * u, 5.5 * u);
    canvas.stroke();
    canvas.set_fill_color(colour(cx, 0.9));
    canvas.begin_path();
    circle(canvas, w / 2, h - 12 * u, 4.3 * u);
    canvas.fill(FillRule::NonZero);
    canvas.restore();
    const std::string soft = colour(cx, 0.7);
    const double y = h - 23 * u;
    // The modes stand 13u apart, and the active one shares its centre with the shutter button.
    // Moving the button sideways means moving the whole row.
    label(canvas, "TIMER", soft, TextAlign::Center, w / 2 - 26 * u, y, 2.5 * u);
    label(canvas, "VIDEO", soft, TextAlign::Center, w / 2 - 13 * u, y, 2.5 * u);
    label(canvas, "PHOTO", colour_text(cx, "accent", {1, 0.8, 0.2}, 1), TextAlign::Center, w / 2, y, 2.5 * u);
    label(canvas, "PORTRAIT", soft, TextAlign::Center, w / 2 + 13 * u, y, 2.5 * u);
    canvas.save();
    canvas.set_stroke_color(colour(cx, 1));
    canvas.set_line_width(static_cast<float>(0.45 * u));
    for (const auto& [from, to] : {std::pair{0.6, 1.7 * PI}, std::pair{PI + 0.6, 2.7 * PI}}) {
        canvas.begin_path();
        canvas.ellipse(w - 14 * u, h - 12 * u, 3 * u, 3 * u, 0, from, to, false);
        canvas.stroke();
    }
    canvas.restore();
    label(canvas, "⚡", colour(cx, 1), TextAlign::Left, 6 * u, 5 * u, 4 * u);
}

void paint_channel(Canvas& canvas, const Cx& cx, double w, double h) {
    const double u = unit(cx, h);
    const std::string c = colour_text(cx, "accent", {0.3, 1, 0.3}, 1);
    // Draws of 0 up to just under 1 give channels 2 to 61, and digits pads the low ones, so 2
    // reads "CH 02".
    const double n = std::floor(60 * effects::rand({21}, cx.input.seed)) + 2;
    label(canvas, fmt::format("CH {}", digits(n, 2)), c, TextAlign::Right, w - 6 * u, 5 * u, 7 * u);
    label(canvas, "VOLUME", c, TextAlign::Left, 6 * u, h - 13 * u, 3.4 * u);
    // The volume swings between 10 and 20 of the 30 bars and begins at 15 when the time is 0.
    const double lit = std::floor((0.5 * std::sin(0.8 * cx.time()) + 0.5) * 10 + 10);
    for (int i = 0; i < 30; ++i) {
        // Both sides are made views so that the choice has one type and copies no text. The view
        // of c holds because c outlives the loop.
        canvas.set_fill_color(i < lit ? std::string_view(c) : std::string_view("rgba(80,80,80,0.6)"));
        canvas.fill_rect(6 * u + 2.2 * u * i, h - 8.5 * u, 1.4 * u, 3 * u);
    }
}

void paint_no_signal(Canvas& canvas, const Cx& cx, double w, double h) {
    const double u = unit(cx, h);
    // The colour bars are painted only for a variant above 0. By default the panel lies over
    // whatever the canvas already shows.
    if (cx.num("variant", 0) > 0) {
        static constexpr std::array<std::string_view, 7> BARS{"#c0c0c0", "#c0c000", "#00c0c0", "#00c000",
                                                              "#c000c0", "#c00000", "#0000c0"};
        for (std::size_t i = 0; i < BARS.size(); ++i) {
            canvas.set_fill_color(BARS[i]);
            // A pixel wider than its share, so no seam shows between bars.
            canvas.fill_rect(double(i) * w / 7, 0, w / 7 + 1, h);
        }
    }
    canvas.set_fill_color("rgba(0,0,0,0.75)");
    canvas.fill_rect(w / 2 - 26 * u, h / 2 - 6 * u, 52 * u, 12 * u);
    // Only the words blink, shown for 55% of a cycle of about 1.4 seconds; the dark panel behind
    // them stays.
    if (frac(0.7 * cx.time()) < 0.55)
        label(canvas, "NO SIGNAL", colour(cx, 1), TextAlign::Center, w / 2, h / 2 - 3.4 * u, 6.4 * u);
}

}  // namespace kavro_qm::effects::prims::painters
