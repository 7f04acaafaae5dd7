/*
 * Looks up a painter by name and runs it, and holds the drawing and text helpers that the painters
 * build on. Sizes start from unit, which ties them to the canvas height, and colours travel as CSS
 * texts made by colour_text. Values such as the calendar and the timecode's start come from the
 * seed. label_with, corners, battery and seven_seg save and restore the canvas, so their settings
 * do not leak. circle and heart_path only lay out a path, which the caller must fill or stroke.
 */
#include <array>
#include <cmath>
#include <utility>

#include <fmt/format.h>

#include "kavro_qm/effects/prims/painters.h"

#include "kavro_core/frame_grid.h"

namespace kavro_qm::effects::prims::painters {

namespace {

// In the order of the painter list of the primitive's "painter" parameter.
constexpr std::array<std::pair<std::string_view, Painter>, 26> PAINTERS{{
    {"rec", paint_rec},
    {"camcorder", paint_camcorder},
    {"date", paint_date_stamp},
    {"timecode", paint_timecode},
    {"viewfinder", paint_viewfinder},
    {"cctv", paint_cctv},
    {"countdown", paint_countdown},
    {"counter", paint_counter},
    {"scanner", paint_scanner},
    {"hud", paint_hud},
    {"target", paint_target},
    {"scope", paint_scope},
    {"radar", paint_radar},
    {"phone", paint_phone},
    {"story", paint_story},
    {"selfie", paint_selfie},
    {"no-signal", paint_no_signal},
    {"channel", paint_channel},
    {"love", paint_love},
    {"lights", paint_lights},
    {"bunting", paint_bunting},
    {"bats", paint_bats},
    {"pumpkins", paint_pumpkins},
    {"streamers", paint_streamers},
    {"comic", paint_comic},
    {"film-edge", paint_film_edge},
}};

// Segment masks a..g (bit 0 = a) of the digits and "-".
std::uint8_t segments_of(char c) {
    // Bit s of a mask switches on entry s of the bar list in seven_seg, so the two orders must
    // agree. The mask for 1 has bits 1 and 2 set, the two bars on the right.
    static constexpr std::array<std::uint8_t, 10> DIGITS{0b0111111, 0b0000110, 0b1011011, 0b1001111, 0b1100110,
                                                         0b1101101, 0b1111101, 0b0000111, 0b1111111, 0b1101111};
    if (c >= '0' && c <= '9') return DIGITS[std::size_t(c - '0')];
    return 0b1000000;
}

}  // namespace

// Names must match exactly, including case. An unknown name gives a null pointer, so a caller has
// to test the result before calling it.
Painter painter_of(std::string_view name) {
    for (const auto& [n, p] : PAINTERS) {
        if (n == name) return p;
    }
    return nullptr;
}

void paint(std::string_view name, Canvas& canvas, const Cx& cx, double w, double h) {
    // An unknown or empty name falls back to paint_rec, so something is drawn for any name.
    const Painter p = painter_of(name);
    (p ? p : paint_rec)(canvas, cx, w, h);
}

// One hundredth of the height times the "scale" parameter, which defaults to 1: a height of 1080
// gives 10.8. Width plays no part, so shapes keep their proportions on wide and tall canvases.
double unit(const Cx& cx, double h) { return h / 100 * cx.num("scale", 1); }

std::string colour_text(const Cx& cx, std::string_view key, const std::vector<double>& fallback, double alpha) {
    const auto c = cx.rgb(key, fallback);
    // Rounds to the nearest whole step, so 0.5 becomes 128. A colour with fewer than three parts
    // counts the rest as 0. The alpha is written as the fraction it is.
    auto part = [&](std::size_t i) { return i < c.size() ? std::floor(255 * c[i] + 0.5) : 0.0; };
    return fmt::format("rgba({},{},{},{})", part(0), part(1), part(2), alpha);
}

std::string colour(const Cx& cx, double alpha) { return colour_text(cx, "color", {1, 1, 1}, alpha); }

// The number is cut towards zero, not rounded, then padded: 7.9 at width 2 gives "07". A minus
// sign counts towards the width, so -5 at width 3 gives "-05". Longer numbers are not shortened,
// and non-finite ones become zeros.
std::string digits(double value, int width) {
    if (!std::isfinite(value)) return fmt::format("{:0>{}}", 0, width);
    // Past the range of a 64-bit integer the whole number is written as it stands.
    if (std::abs(value) >= 9e18) return fmt::format("{:.0f}", std::trunc(value));
    return fmt::format("{:0{}}", static_cast<long long>(value), width);
}

// Each field has its own salt, so all five are drawn separately from one seed. The day stops at
// 28, which exists in every month. The values must stay in the order of the struct's fields.
Calendar calendar(double seed) {
    auto r = [seed](double salt) { return effects::rand({salt}, seed); };
    return Calendar{1994 + std::floor(10 * r(601)), std::floor(12 * r(602)) + 1, std::floor(28 * r(603)) + 1,
                    std::floor(24 * r(604)), std::floor(60 * r(605))};
}

std::string_view month_name(double month) {
    static constexpr std::array<std::string_view, 12> NAMES{"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                                            "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    // Months count from 1, and a fraction is dropped, so 2.9 is FEB. Anything outside 1..12 gives
    // JAN.
    const auto i = static_cast<long long>(month) - 1;
    return i >= 0 && i < 12 ? NAMES[std::size_t(i)] : NAMES[0];
}

// Floor keeps the result from going negative: -0.25 gives 0.75.
double frac(double x) { return x - std::floor(x); }

// Adds to the current path without beginning one, so a caller can put several circles into one
// fill.
void circle(Canvas& canvas, double x, double y, double r) { canvas.ellipse(x, y, r, r, 0, 0, TAU, false); }

void label_with(Canvas& canvas, std::string_view text, std::string_view colour, TextAlign align,
                std::string_view family, std::uint32_t weight, double x, double y, double size) {
    canvas.save();
    // The size is rounded to whole pixels, so a text whose size is animated grows in steps.
    canvas.set_font(fmt::format("{} {}px {}", weight, std::floor(size + 0.5), family));
    canvas.set_fill_color(colour);
    canvas.set_text_align(align);
    // Makes y the top of the text; callers lay out their rows on that basis.
    canvas.set_text_top(true);
    const auto blur = static_cast<float>(std::max(0.2 * size, 0.0));
    // std::max passes a NaN first argument through, so a NaN size would reach the shadow without
    // this check.
    canvas.set_shadow("rgba(0,0,0,0.5)", std::isnan(blur) ? 0.0 : double(blur), 0, 0);
    canvas.fill_text(text, x, y);
    canvas.restore();
}

void label(Canvas& canvas, std::string_view text, std::string_view colour, TextAlign align, double x, double y,
           double size) {
    label_with(canvas, text, colour, align, MONO, 700, x, y, size);
}

void corners(Canvas& canvas, std::string_view colour, double x, double y, double w, double h, double length,
             double line_width) {
    const double l = length;
    canvas.save();
    canvas.set_stroke_color(colour);
    canvas.set_line_width(static_cast<float>(line_width));
    // Square caps lengthen both free ends of each bracket by half the line width.
    canvas.set_line_cap(LineCap::Square);
    canvas.begin_path();
    // Each row holds the end of one arm, the corner and the end of the other arm. All four
    // brackets go into one path and are stroked once.
    const std::array<std::array<double, 6>, 4> arms{{{x, y + l, x, y, x + l, y},
                                                     {x + w - l, y, x + w, y, x + w, y + l},
                                                     {x + w, y + h - l, x + w, y + h, x + w - l, y + h},
                                                     {x + l, y + h, x, y + h, x, y + h - l}}};
    for (const auto& a : arms) {
        canvas.move_to(a[0], a[1]);
        canvas.line_to(a[2], a[3]);
        canvas.line_to(a[4], a[5]);
    }
    canvas.stroke();
    canvas.restore();
}

void battery(Canvas& canvas, std::string_view colour, double x, double y, double s, double level) {
    canvas.save();
    canvas.set_stroke_color(colour);
    canvas.set_fill_color(colour);
    canvas.set_line_width(static_cast<float>(0.08 * s));
    canvas.stroke_rect(x, y, 1.8 * s, 0.9 * s);
    canvas.fill_rect(x + 1.8 * s, y + 0.28 * s, 0.14 * s, 0.34 * s);
    // Three cells stand for a full level, and at least one is drawn even at 0. Levels are expected
    // within 0..1: three cells end at 1.64s, inside the case of 1.8s.
    const double bars = std::max(std::floor(3 * level + 0.5), 1.0);
    // A NaN or infinite level must not reach the integer cast, so it shows one cell.
    const auto n = std::isfinite(bars) ? static_cast<long long>(bars) : 1;
    for (long long i = 0; i < n; ++i)
        canvas.fill_rect(x + 0.14 * s + 0.54 * s * double(i), y + 0.14 * s, 0.42 * s, 0.62 * s);
    canvas.restore();
}

std::string timecode(double t, double seed, double fps) {
    // Starts the clock one to two hours in, depending on the seed. The offset is whole seconds, so
    // it does not shift the position within a second.
    const double a = t + std::floor(3600 * effects::rand({501}, seed)) + 3600;
    namespace grid = kavro_core::frame_grid;
    const grid::Clock c = grid::clock_of(grid::shown_index(a, grid::whole_rate(fps)), fps);
    const auto part = [](std::int64_t v) { return digits(static_cast<double>(v), 2); };
    // Hours are not wrapped at 24; they keep counting.
    return fmt::format("{}:{}:{}:{}", part(c.seconds / 3600), part(c.seconds / 60 % 60), part(c.seconds % 60),
                       part(c.frame));
}

// Returns how far the pen moved, including the gap after the last character. Sizes all follow from
// h: a digit is 0.55h wide and a bar 0.11h thick.
double seven_seg(Canvas& canvas, std::string_view text, std::string_view colour, double x, double y, double h,
                 double glow) {
    canvas.save();
    canvas.set_fill_color(colour);
    if (glow > 0) canvas.set_shadow(colour, static_cast<float>(std::max(glow, 0.0)), 0, 0);
    const double dw = 0.55 * h, th = 0.11 * h;
    double pen = x;
    for (const char c : text) {
        // A UTF-8 continuation byte belongs to the character before it.
        if ((static_cast<unsigned char>(c) & 0xC0) == 0x80) continue;
        if (c == ' ') {
            pen += 0.6 * dw;
        } else if (c == '\'') {
            canvas.fill_rect(pen + 0.3 * th, y, th, 0.25 * h);
            pen += 2.6 * th;
        } else if (c == ':') {
            canvas.fill_rect(pen + 0.3 * th, y + 0.28 * h, th, th);
            canvas.fill_rect(pen + 0.3 * th, y + 0.66 * h, th, th);
            pen += 2.6 * th;
        } else {
            // A character with no shape draws nothing but still takes a digit's width, so the rest
            // of the text keeps its columns.
            if ((c >= '0' && c <= '9') || c == '-') {
                // Makes the upright bars meet the level ones without overlap. For h = 100 the
                // upper ones run from 11 to 44.5, the middle bar to 55.5 and the lower ones to 89.
                const double side = 0.5 * h - 1.5 * th;
                // In mask order: top, upper right, lower right, bottom, lower left, upper left,
                // middle.
                const std::array<std::array<double, 4>, 7> seg{{{pen + th, y, dw - 2 * th, th},
                                                                {pen + dw - th, y + th, th, side},
                                                                {pen + dw - th, y + 0.5 * h + 0.5 * th, th, side},
                                                                {pen + th, y + h - th, dw - 2 * th, th},
                                                                {pen, y + 0.5 * h + 0.5 * th, th, side},
                                                                {pen, y + th, th, side},
                                                                {pen + th, y + 0.5 * h - 0.5 * th, dw - 2 * th, th}}};
                const std::uint8_t lit = segments_of(c);
                for (std::size_t s = 0; s < seg.size(); ++s) {
                    if (lit & (1u << s)) canvas.fill_rect(seg[s][0], seg[s][1], seg[s][2], seg[s][3]);
                }
            }
            pen += dw + 1.4 * th;
        }
    }
    canvas.restore();
    return pen - x;
}

// Begins a new path, dropping one the caller had open. The curve starts in the notch at y + 0.3s,
// goes round the left side to the tip at y + s and returns as a mirror image. x is the centre
// line, and the sides reach 0.5s either way.
void heart_path(Canvas& canvas, double x, double y, double s) {
    canvas.begin_path();
    canvas.move_to(x, y + 0.3 * s);
    canvas.bezier_to(x, y, x - 0.5 * s, y, x - 0.5 * s, y + 0.3 * s);
    canvas.bezier_to(x - 0.5 * s, y + 0.6 * s, x, y + 0.75 * s, x, y + s);
    canvas.bezier_to(x, y + 0.75 * s, x + 0.5 * s, y + 0.6 * s, x + 0.5 * s, y + 0.3 * s);
    canvas.bezier_to(x + 0.5 * s, y, x, y, x, y + 0.3 * s);
    canvas.close_path();
}

}  // namespace kavro_qm::effects::prims::painters
