/*
 * Looks up compositing operations by name for Canvas::set_composite and tells the drawing code
 * which of them change the target even where nothing is drawn.
 */
#include "kavro_text/canvas/composite.h"

#include <array>
#include <utility>

namespace kavro_text::canvas {

// The match is exact, with no trimming or case folding. Clear, Destination and Modulate, which the
// drawing code also handles, have no name here.
std::optional<Composite> blend_of(std::string_view name) {
    static constexpr std::array<std::pair<std::string_view, Composite>, 26> NAMES{{
        {"copy", Composite::Copy},
        {"source-over", Composite::SourceOver},
        {"destination-over", Composite::DestinationOver},
        {"source-in", Composite::SourceIn},
        {"destination-in", Composite::DestinationIn},
        {"source-out", Composite::SourceOut},
        {"destination-out", Composite::DestinationOut},
        {"source-atop", Composite::SourceAtop},
        {"destination-atop", Composite::DestinationAtop},
        {"xor", Composite::Xor},
        {"lighter", Composite::Lighter},
        {"screen", Composite::Screen},
        {"overlay", Composite::Overlay},
        {"darken", Composite::Darken},
        {"lighten", Composite::Lighten},
        {"color-dodge", Composite::ColorDodge},
        {"color-burn", Composite::ColorBurn},
        {"hard-light", Composite::HardLight},
        {"soft-light", Composite::SoftLight},
        {"difference", Composite::Difference},
        {"exclusion", Composite::Exclusion},
        {"multiply", Composite::Multiply},
        {"hue", Composite::Hue},
        {"saturation", Composite::Saturation},
        {"color", Composite::Color},
        {"luminosity", Composite::Luminosity},
    }};
    for (const auto& [n, c] : NAMES) {
        if (n == name) {
            return c;
        }
    }
    return std::nullopt;
}

// With these, a pixel the source does not cover loses what it held: source-in, for one, multiplies
// by a source alpha of 0. draw::widened sends them through a tile instead of painting directly; it
// tests Clear separately, as Clear is not listed here.
bool reaches_outside(Composite c) {
    return c == Composite::Copy || c == Composite::SourceIn || c == Composite::DestinationIn ||
           c == Composite::SourceOut || c == Composite::DestinationAtop;
}

}  // namespace kavro_text::canvas
