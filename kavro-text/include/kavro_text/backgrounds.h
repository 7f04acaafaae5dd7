// The built-in picture backgrounds (solid colours, gradients, radial glows and simple patterns) and their painter,
// which draws any of them at any size. It knows nothing of files or projects: a look and a size give pixels.
#pragma once

#include "kavro_text/canvas/color.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace kavro_text::backgrounds {

/// One flat colour (a CSS colour text).
struct Solid {
    std::string_view colour;
};
/// A linear gradient at a CSS angle (degrees: 0 points up, 90 right, 180 down), its stops evenly spaced.
struct Linear {
    double angle = 0;
    std::vector<std::string_view> stops;
};
/// A radial gradient from the centre out to the corners, its stops evenly spaced.
struct Radial {
    std::vector<std::string_view> stops;
};
enum class PatternKind { Dots, Grid, Stripes, Checker };
/// A ground colour with a mark repeated over it in the ink colour.
struct Pattern {
    PatternKind kind = PatternKind::Dots;
    std::string_view ground;
    std::string_view ink;
};
using BackgroundLook = std::variant<Solid, Linear, Radial, Pattern>;

struct LibraryBackground {
    BackgroundLook look;
    std::string_view id;    ///< lower case with hyphens: "chroma-green"
    std::string_view name;  ///< shown to the user: "Chroma green"
};

/// The built-in set, in the order the library shows it. Read it after static initialisation.
extern const std::vector<LibraryBackground> LIBRARY;

/// The entry of `id`, or the first entry ("black") when the set has no such id.
[[nodiscard]] const LibraryBackground& find(std::string_view id);

/// Gradient stops for colour texts: stop i of n at offset i / (n − 1) (0 when n < 2), an unreadable colour taken as
/// opaque black.
[[nodiscard]] std::vector<std::pair<float, canvas::color::Rgba>> stops(const std::vector<std::string_view>& colours);

/// The look drawn at width × height pixels (a side of 0 is drawn 1 pixel wide): RGBA rows from the top, straight
/// alpha. Empty only when the size is beyond what a canvas can hold.
[[nodiscard]] std::vector<std::uint8_t> draw(const BackgroundLook& look, std::uint32_t width, std::uint32_t height);

}  // namespace kavro_text::backgrounds
