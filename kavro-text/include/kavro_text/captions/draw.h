// Drawing the caption page shown at a time: page entrance and exit, background boxes, outline, shadow and the
// template's word highlight (spoken word colour and scale, a box behind it, or a karaoke fill that sweeps each
// word as it is spoken).
#pragma once

#include "kavro_text/canvas.h"
#include "kavro_text/captions/layout.h"

namespace kavro_text::captions::draw {

/// A page's transition at a time: opacity 0 to 1, scale about the page's centre, downward offset in pixels.
struct PageAnimState {
    double opacity = 1;
    double scale = 1;
    double offset = 0;
    bool operator==(const PageAnimState&) const = default;
};

/// Which of the template's own page transitions play: a track animation may take a slot's place.
struct TemplatePhases {
    bool in = true, out = true;
};

/// The entrance and exit of the template at `t` (seconds) for a page, times the text style's opacity.
[[nodiscard]] PageAnimState page_anim(double t, const types::CaptionTemplate& look, const layout::LaidPage& page,
                                      TemplatePhases phases = {});

/// Draws the page of the layout shown at `t` onto the canvas, scaled from the layout's picture size to
/// `out_width` × `out_height`, with the layout's animations at that time. Draws nothing between pages; leaves
/// the canvas state as it found it.
void draw_captions(canvas::Canvas& canvas, const layout::CaptionLayout& layout, double t, double out_width,
                   double out_height);

/// Where a word of a line bent by a style's `curve` goes: the line follows a circle arc spanning `curve` × 90°
/// whose centre lies below the line's centre (above it for a negative curve).
struct Bend {
    bool on = false;  ///< false: the line is straight (no curve, an empty line or a negligible angle)
    double x = 0;     ///< where the word's centre goes on its baseline, pixels
    double drop = 0;  ///< how far the word goes down, pixels
    double turn = 0;  ///< radians the word turns about that point, clockwise on screen
    bool operator==(const Bend&) const = default;
};
[[nodiscard]] Bend bend_on_arc(double curve, double line_x, double line_width, double word_centre_x);

/// Fills a rounded rectangle with the canvas's current fill.
void rounded_rect(canvas::Canvas& canvas, double x, double y, double w, double h, double radius);

}  // namespace kavro_text::captions::draw
