// Camera and recorder screens: a recording frame, a tape camcorder, a film camera's date imprint, a timecode box,
// a stills viewfinder, a security camera, a film leader countdown and film edge codes.

#include <cmath>

#include <fmt/format.h>

#include "detail/text.h"
#include "kavro_qm/effects/prims/painters.h"

namespace kavro_qm::effects::prims::painters {

// Margins, text and strokes are multiples of u, which comes from the height, so the layout keeps
// its proportions at other sizes.
void paint_rec(Canvas& canvas, const Cx& cx, double w, double h) {
    const double u = unit(cx, h), m = 5 * u, t = cx.time();
    const std::string white = colour(cx, 1);
    corners(canvas, white, m, m, w - 2 * m, h - 2 * m, 7 * u, 0.5 * u);
    // The dot shows for the first 0.55 of each unit of time. It spans 8.4u to 11.6u and the text
    // starts at 13u, so REC stays put while it blinks.
    if (frac(t) < 0.55) {
        canvas.set_fill_color(colour_text(cx, "accent", {1, 0.23, 0.19}, 1));
        canvas.begin_path();
        circle(canvas, 2 * m, m + 5.2 * u, 1.6 * u);
        canvas.fill(FillRule::NonZero);
    }
    label(canvas, "REC", white, TextAlign::Left, m + 8 * u, m + 3.2 * u, 4 * u);
    label(canvas, timecode(t, cx.input.seed, 30), white, TextAlign::Right, w - m - 3 * u, m + 3.2 * u, 3.6 * u);
    battery(canvas, white, w - m - 10 * u, h - m - 7 * u, 3 * u, 0.7);
    label(canvas, "1080p · 30", white, TextAlign::Left, m + 3 * u, h - m - 7 * u, 2.8 * u);
}

void paint_camcorder(Canvas& canvas, const Cx& cx, double w, double h) {
    const double u = unit(cx, h), t = cx.time();
    const std::string white = colour(cx, 1);
    // Two spaces keep the letters in place while the dot is off.
    label(canvas, frac(0.8 * t) < 0.55 ? "● REC" : "  REC", colour_text(cx, "accent", {1, 0.23, 0.19}, 1),
          TextAlign::Left, 6 * u, 6 * u, 4.2 * u);
    label(canvas, "SP", white, TextAlign::Right, w - 6 * u, 6 * u, 4 * u);
    // Minutes and seconds come from the same whole second, so they turn over together: 75.4 reads
    // 1:15. Minutes are not carried into hours, and 3700 reads 61:40.
    const double whole = std::floor(t);
    (void)seven_seg(canvas, fmt::format("{}:{}", std::floor(whole / 60), digits(std::fmod(whole, 60.0), 2)), white,
                    w - 28 * u, 13 * u, 5 * u, 0);
    // The calendar depends on the seed alone, so the date and time printed below stand still while
    // the tape counter runs.
    const Calendar cal = calendar(cx.input.seed);
    label(canvas, fmt::format("{}. {} {}", month_name(cal.month), cal.day, cal.year), white, TextAlign::Left, 6 * u,
          h - 17 * u, 4 * u);
    // Hours 0 and 12 both give 0 here and are printed as 12; 15 becomes 3 PM.
    const double h12 = std::fmod(cal.hour, 12.0);
    label(canvas, fmt::format("{}:{} {}", h12 == 0 ? 12 : h12, digits(cal.minute, 2), cal.hour < 12 ? "AM" : "PM"),
          white, TextAlign::Left, 6 * u, h - 12 * u, 4 * u);
    canvas.set_stroke_color(white);
    canvas.set_line_width(static_cast<float>(0.4 * u));
    canvas.stroke_rect(w - 32 * u, h - 11 * u, 22 * u, 1.6 * u);
    canvas.set_fill_color(white);
    // The zoom knob drifts between 0.1 and 0.6 of the 22u track, so it stays inside the outline.
    canvas.fill_rect(w - 32 * u + 22 * u * (0.35 + 0.25 * std::sin(0.5 * t)), h - 11.6 * u, 0.8 * u, 2.8 * u);
    label(canvas, "W", white, TextAlign::Left, w - 35 * u, h - 11.6 * u, 2.8 * u);
    label(canvas, "T", white, TextAlign::Left, w - 8.6 * u, h - 11.6 * u, 2.8 * u);
}

void paint_date_stamp(Canvas& canvas, const Cx& cx, double w, double h) {
    const double u = unit(cx, h);
    const std::string c = colour_text(cx, "accent", {1, 0.55, 0.15}, 0.95);
    const Calendar cal = calendar(cx.input.seed);
    const std::string text =
        fmt::format("'{} {} {}", digits(std::fmod(cal.year, 100.0), 2), digits(cal.month, 2), digits(cal.day, 2));
    // Counts characters, not bytes, because the width below is reckoned per character.
    const auto n = static_cast<double>(detail::code_points(text));
    // Works back from the right edge with 0.62 of the size per character. The nine characters of
    // '24 03 07 take about 29u, so x lands near w - 36u and leaves a 7u margin.
    const double size = 5.2 * u, x = w - 7 * u - 0.62 * size * n, y = h - 7 * u - size;
    (void)seven_seg(canvas, text, c, x, y, size, 1.2 * u);
    // A variant above 0 adds the time in smaller digits, aligned with the date's left edge and
    // placed above it.
    if (cx.num("variant", 0) > 0) {
        (void)seven_seg(canvas, fmt::format("{}:{}", digits(cal.hour, 2), digits(cal.minute, 2)), c, x,
                        h - 7 * u - 2.3 * size, 0.8 * size, u);
    }
}

void paint_timecode(Canvas& canvas, const Cx& cx, double w, double h) {
    const double u = unit(cx, h), s = 4.6 * u;
    const std::string text = timecode(cx.time(), cx.input.seed, 30);
    // The font must be set before measuring, since the box width depends on it. The size is
    // rounded to a whole pixel.
    canvas.set_font(fmt::format("{} {}px {}", 700, std::floor(s + 0.5), MONO));
    const double width = canvas.measure(text);
    canvas.set_fill_color("rgba(0,0,0,0.6)");
    // The box is centred and 2u wider than the text on either side, and is filled first so that
    // the text lands on top.
    canvas.fill_rect(w / 2 - width / 2 - 2 * u, h - 13 * u, width + 4 * u, 7.5 * u);
    label(canvas, text, colour(cx, 1), TextAlign::Center, w / 2, h - 11.6 * u, s);
}

void paint_viewfinder(Canvas& canvas, const Cx& cx, double w, double h) {
    const double u = unit(cx, h), t = cx.time();
    canvas.set_stroke_color(colour(cx, 0.35));
    // The grid line is held at one pixel or more so it does not fade out on small canvases.
    canvas.set_line_width(static_cast<float>(std::max(0.25 * u, 1.0)));
    canvas.begin_path();
    for (const double f : {0.3333333333333333, 0.6666666666666666}) {
        canvas.move_to(w * f, 0);
        canvas.line_to(w * f, h);
        canvas.move_to(0, h * f);
        canvas.line_to(w, h * f);
    }
    canvas.stroke();
    const std::string soft = colour(cx, 0.9);
    corners(canvas, soft, 6 * u, 6 * u, w - 12 * u, h - 12 * u, 6 * u, 0.45 * u);
    // Focus hunts until progress passes 0.45, then locks for the rest of the effect.
    const bool locked = cx.input.progress > 0.45;
    const std::string box = locked ? std::string("rgba(77,255,115,1)") : soft;
    // While hunting, the box wanders up to 4u sideways and 3u up or down around the centre;
    // locking snaps it to the exact middle.
    const double bx = locked ? w / 2 : w / 2 + 4 * u * std::sin(3.1 * t);
    const double by = locked ? h / 2 : h / 2 + 3 * u * std::cos(2.3 * t);
    // The half width breathes between 16u and 28u, and the locked box takes the smallest of these.
    const double e = locked ? 16 * u : u * (6 * std::sin(7 * t) + 22);
    // bx and by are the box's centre, so the corner is moved back by the half width and by 0.75 of
    // it for the height.
    corners(canvas, box, bx - e, by - 0.75 * e, 2 * e, 1.5 * e, 3 * u, 0.5 * u);
    label(canvas, "AF-C", soft, TextAlign::Left, 8 * u, 8 * u, 3 * u);
    label(canvas, "ISO 400   f/2.8   1/60", soft, TextAlign::Center, w / 2, h - 11 * u, 3 * u);
    battery(canvas, soft, w - 15 * u, 8 * u, 2.6 * u, 0.8);
}

void paint_cctv(Canvas& canvas, const Cx& cx, double w, double h) {
    const double u = unit(cx, h), t = cx.time();
    const std::string c = colour(cx, 0.92);
    const Calendar cal = calendar(cx.input.seed);
    // Picks a number from the seed, so a camera keeps its number through the effect: a draw of 0.5
    // gives floor(4) + 1 = 5.
    const double camera = std::floor(8 * effects::rand({701}, cx.input.seed)) + 1;
    label(canvas, fmt::format("CAM {}", digits(camera, 2)), c, TextAlign::Left, 5 * u, 4 * u, 4.4 * u);
    // The minutes run on from the calendar's and wrap at 60 without carrying into the hour.
    const double running = cal.minute * 60 + std::floor(t);
    // Minute 59 with 75 seconds elapsed runs to 3615, which prints as minute 00 and second 15
    // beside an unchanged hour.
    label(canvas,
          fmt::format("{}-{}-{}  {}:{}:{}", cal.year, digits(cal.month, 2), digits(cal.day, 2), digits(cal.hour, 2),
                      digits(std::floor(std::fmod(running / 60, 60.0)), 2),
                      digits(std::floor(std::fmod(running, 60.0)), 2)),
          c, TextAlign::Right, w - 5 * u, 4 * u, 3.8 * u);
    if (frac(t) < 0.55) {
        canvas.set_fill_color(colour_text(cx, "accent", {1, 0.2, 0.2}, 1));
        canvas.begin_path();
        circle(canvas, 7 * u, h - 7.5 * u, 1.4 * u);
        canvas.fill(FillRule::NonZero);
    }
    label(canvas, "REC", c, TextAlign::Left, 10 * u, h - 9.5 * u, 3.6 * u);
}

void paint_countdown(Canvas& canvas, const Cx& cx, double w, double h) {
    // The whole part of c counts the numbers already gone and the fraction drives the sweep.
    // Progress 0.5 gives 1.5: the digit 2 with half a turn swept.
    const double c = 3 * cx.input.progress;
    // At progress 1 the subtraction reaches 0; the floor of 1 keeps the last digit on screen.
    const double shown = std::max(3 - std::floor(c), 1.0);
    const double r = 0.36 * h;
    // Saved so that the colours and line width set for the leader do not carry over to the digit
    // or to later drawing.
    canvas.save();
    canvas.set_fill_color("rgba(20,20,20,0.82)");
    // The dark sheet covers the whole canvas, so it has to come before the rings, cross and sweep.
    canvas.fill_rect(0, 0, w, h);
    canvas.set_stroke_color("rgba(235,235,225,0.9)");
    canvas.set_line_width(static_cast<float>(0.006 * h));
    canvas.begin_path();
    circle(canvas, w / 2, h / 2, r);
    circle(canvas, w / 2, h / 2, 0.82 * r);
    canvas.move_to(0, h / 2);
    canvas.line_to(w, h / 2);
    canvas.move_to(w / 2, 0);
    canvas.line_to(w / 2, h);
    canvas.stroke();
    canvas.set_fill_color("rgba(235,235,225,0.22)");
    canvas.begin_path();
    canvas.move_to(w / 2, h / 2);
    // The wedge starts at twelve o'clock, hence the -PI / 2, and turns clockwise. Its radius of
    // 1.6r reaches well past the outer ring.
    canvas.ellipse(w / 2, h / 2, 1.6 * r, 1.6 * r, 0, -PI / 2, (c - std::trunc(c)) * 2 * PI - PI / 2, false);
    canvas.close_path();
    canvas.fill(FillRule::NonZero);
    canvas.restore();
    // The digit is 0.4h high and starts 0.2h above the middle, which centres it on the cross.
    label_with(canvas, fmt::format("{}", shown), "rgba(250,250,240,0.95)", TextAlign::Center, DISPLAY, 900, w / 2,
               h / 2 - 0.2 * h, 0.4 * h);
}

void paint_film_edge(Canvas& canvas, const Cx& cx, double w, double h) {
    const double u = unit(cx, h);
    const std::string c = colour_text(cx, "accent", {1, 0.62, 0.2}, 0.8);
    // Frames are counted at 24 per unit of time; g is the place within the current 24 and drives
    // the scroll, while the full count is printed.
    const double frames = std::floor(24 * cx.time()), g = std::fmod(frames, 24.0);
    for (const double side : {-1.0, 1.0}) {
        // The start at -1 puts one label above the top edge, ready to scroll in as the others move
        // down.
        for (int i = -1; i <= 3; ++i) {
            // Saved and restored per label, because translate and rotate would otherwise pile up
            // from one to the next.
            canvas.save();
            // Labels sit 0.3 of the height apart and move 1/80 per frame. After 24 frames they
            // have moved exactly one spacing, so g falling back to 0 puts a label where its
            // neighbour would have arrived.
            const double j = std::fmod(g / 80 + 0.3 * i, 1.2);
            canvas.translate(side < 0 ? 3 * u : w - 3 * u, h * j);
            // Turns the text a quarter turn along the edge, in opposite directions on the two
            // sides.
            canvas.rotate(side * PI / 2);
            // The code runs from 10 up and depends on i and the seed, not on the side or time, so
            // both edges show the same one.
            const double code = std::floor(90 * effects::rand({double(i)}, cx.input.seed)) + 10;
            label(canvas, fmt::format("{} ▸ {}", digits(code, 2), digits(std::floor(frames + 7 * i), 5)), c,
                  TextAlign::Center, 0, -1.2 * u, 2.2 * u);
            canvas.restore();
        }
    }
}

}  // namespace kavro_qm::effects::prims::painters
