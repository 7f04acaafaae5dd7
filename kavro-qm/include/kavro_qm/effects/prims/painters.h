#pragma once
// The interface-overlay painters: recorder and camera screens, device frames, instruments and festive borders,
// each a pure function of the canvas, the moment and the frame size that paints the whole picture again, and the
// drawing pieces they share (labels, corner brackets, a battery, a running timecode, seven-segment digits, a heart).
//
// Lengths are in units u = H ÷ 100 × scale; colours are CSS texts made from the layer's "color" and "accent" values.

#include "kavro_qm/effects/canvas.h"
#include "kavro_qm/effects/registry.h"

#include <cstdint>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

namespace kavro_qm::effects::prims::painters {

/// A painter: paints on a transparent canvas of W × H pixels.
using Painter = void (*)(Canvas& canvas, const Cx& cx, double w, double h);

inline constexpr double PI = std::numbers::pi;
inline constexpr double TAU = 2 * std::numbers::pi;

inline constexpr std::string_view MONO = "\"JetBrains Mono\", ui-monospace, Menlo, monospace";
inline constexpr std::string_view DISPLAY = "Orbitron, \"JetBrains Mono\", ui-monospace, sans-serif";
inline constexpr std::string_view COMIC = "Bangers, Impact, sans-serif";

/// Runs the painter of that name (exact, case-sensitive); any other name paints "rec".
void paint(std::string_view name, Canvas& canvas, const Cx& cx, double w, double h);
/// The painter of a name, or none.
[[nodiscard]] Painter painter_of(std::string_view name);

/// The length unit: H ÷ 100 times the "scale" value (1 when missing or not a number).
[[nodiscard]] double unit(const Cx& cx, double h);
/// "rgba(R,G,B,a)" from the list value of `key` (or `fallback`), components 0..1 made 0..255 by rounding.
[[nodiscard]] std::string colour_text(const Cx& cx, std::string_view key, const std::vector<double>& fallback,
                                      double alpha);
/// `colour_text` of "color" with the fallback white.
[[nodiscard]] std::string colour(const Cx& cx, double alpha);
/// An integer written with at least `width` digits, zeros on the left.
[[nodiscard]] std::string digits(double value, int width);

/// The seeded date and time several painters show.
struct Calendar {
    double year = 1994, month = 1, day = 1, hour = 0, minute = 0;
};
[[nodiscard]] Calendar calendar(double seed);
/// "JAN" to "DEC" for months 1 to 12.
[[nodiscard]] std::string_view month_name(double month);

/// x − floor(x): with `frac(k × t) < 0.55` an element blinks k times a second, shown for 55 % of each blink.
[[nodiscard]] double frac(double x);
/// Adds a whole circle to the path.
void circle(Canvas& canvas, double x, double y, double r);

/// One label: the text in a font of the family, weight and size (pixels), placed by its top at (x, y) with the
/// alignment, with a soft dark halo.
void label_with(Canvas& canvas, std::string_view text, std::string_view colour, TextAlign align,
                std::string_view family, std::uint32_t weight, double x, double y, double size);
/// `label_with` in the mono family at weight 700.
void label(Canvas& canvas, std::string_view text, std::string_view colour, TextAlign align, double x, double y,
           double size);
/// Four corner brackets of the box (x, y, w, h), each arm `length` long.
void corners(Canvas& canvas, std::string_view colour, double x, double y, double w, double h, double length,
             double line_width);
/// A battery icon 1.8 s wide and 0.9 s high with max(round(3 × level), 1) bars.
void battery(Canvas& canvas, std::string_view colour, double x, double y, double s, double level);
/// "HH:MM:SS:FF" of a seeded start between one and two hours plus t seconds.
[[nodiscard]] std::string timecode(double t, double seed, double fps);
/// Seven-segment digits (and "-", ":", "'", spaces) h pixels high from (x, y); answers how far the pen moved.
double seven_seg(Canvas& canvas, std::string_view text, std::string_view colour, double x, double y, double h,
                 double glow);
/// Replaces the path by a closed heart spanning x − s/2 .. x + s/2 and y .. y + s.
void heart_path(Canvas& canvas, double x, double y, double s);

// Camera and recorder screens.
void paint_rec(Canvas& canvas, const Cx& cx, double w, double h);
void paint_camcorder(Canvas& canvas, const Cx& cx, double w, double h);
void paint_date_stamp(Canvas& canvas, const Cx& cx, double w, double h);
void paint_timecode(Canvas& canvas, const Cx& cx, double w, double h);
void paint_viewfinder(Canvas& canvas, const Cx& cx, double w, double h);
void paint_cctv(Canvas& canvas, const Cx& cx, double w, double h);
void paint_countdown(Canvas& canvas, const Cx& cx, double w, double h);
void paint_film_edge(Canvas& canvas, const Cx& cx, double w, double h);

// Screens and devices.
void paint_phone(Canvas& canvas, const Cx& cx, double w, double h);
void paint_story(Canvas& canvas, const Cx& cx, double w, double h);
void paint_selfie(Canvas& canvas, const Cx& cx, double w, double h);
void paint_channel(Canvas& canvas, const Cx& cx, double w, double h);
void paint_no_signal(Canvas& canvas, const Cx& cx, double w, double h);

// Instruments.
void paint_counter(Canvas& canvas, const Cx& cx, double w, double h);
void paint_scanner(Canvas& canvas, const Cx& cx, double w, double h);
void paint_hud(Canvas& canvas, const Cx& cx, double w, double h);
void paint_target(Canvas& canvas, const Cx& cx, double w, double h);
void paint_scope(Canvas& canvas, const Cx& cx, double w, double h);
void paint_radar(Canvas& canvas, const Cx& cx, double w, double h);

// Festive decorations.
void paint_love(Canvas& canvas, const Cx& cx, double w, double h);
void paint_lights(Canvas& canvas, const Cx& cx, double w, double h);
void paint_bunting(Canvas& canvas, const Cx& cx, double w, double h);
void paint_bats(Canvas& canvas, const Cx& cx, double w, double h);
void paint_pumpkins(Canvas& canvas, const Cx& cx, double w, double h);
void paint_streamers(Canvas& canvas, const Cx& cx, double w, double h);
void paint_comic(Canvas& canvas, const Cx& cx, double w, double h);

}  // namespace kavro_qm::effects::prims::painters
