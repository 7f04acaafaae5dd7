// The composite and blend operations a canvas paints with, and their canvas 2D names.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace kavro_text::canvas {

/// Porter–Duff operators and the separable and non-separable blend modes (composited source-over), plus
/// modulate: every premultiplied channel, alpha included, of source times destination.
enum class Composite : std::uint8_t {
    Clear,
    Copy,
    Destination,
    SourceOver,
    DestinationOver,
    SourceIn,
    DestinationIn,
    SourceOut,
    DestinationOut,
    SourceAtop,
    DestinationAtop,
    Xor,
    Lighter,
    Modulate,
    Screen,
    Overlay,
    Darken,
    Lighten,
    ColorDodge,
    ColorBurn,
    HardLight,
    SoftLight,
    Difference,
    Exclusion,
    Multiply,
    Hue,
    Saturation,
    Color,
    Luminosity,
};

/// The operation a canvas 2D composite-operation name stands for ("multiply"); exact and case-sensitive.
/// Clear, destination and modulate have no name.
[[nodiscard]] std::optional<Composite> blend_of(std::string_view name);

/// True for the operations that also change destination pixels the painted shape does not cover.
[[nodiscard]] bool reaches_outside(Composite c);

}  // namespace kavro_text::canvas
