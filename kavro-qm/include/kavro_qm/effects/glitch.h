#pragma once
// The schedule of the glitch primitive: which bands of the frame tear, how far, and when the glitch rests. It
// changes a set number of times a second and follows from the values, the seed and the time alone, so any frame
// draws the same alone as in playback.

#include <array>

namespace kavro_qm::effects::glitch {

struct GlitchOptions {
    double rate = 10;  ///< changes per second
    double intensity = 0;
    double slices = 0;  ///< torn bands, rounded and kept to 0..12
    double offset = 0;  ///< largest tear, in frame widths
    double bursts = 0;  ///< 0 never rests, 1 rests through seven windows of four steps in ten
    double rgb = 0;     ///< largest split of a band, in frame widths
};

struct GlitchFrame {
    /// Twelve bands of four: top and bottom (0 at the bottom of the frame, 1 at its top), shift and split in frame
    /// widths; a band left out holds −1 in all four.
    std::array<float, 48> slices{};
    double active = 0;  ///< how strongly the glitch acts in this step; 0 while it rests
    double jump = 0;    ///< a vertical jump of the frame, in frame heights
    double key = 0;     ///< a number of the step that reseeds the block and noise-line patterns
};

/// The glitch at time `t` seconds for a layer seed.
[[nodiscard]] GlitchFrame glitch_frame(const GlitchOptions& options, double seed, double t);

}  // namespace kavro_qm::effects::glitch
