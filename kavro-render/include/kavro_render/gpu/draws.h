// The values the renderer draws with: colours and rectangles, the pictures a host hands it, textures and targets
// on the device, and one layer's draw record.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kavro_core/looks.h"
#include "kavro_core/looks/mask.h"
#include "kavro_core/style.h"
#include "kavro_qm/effects/types.h"
#include "kavro_render/plan.h"
#include "kavro_render/transition.h"

namespace kavro_render::gpu {

namespace vkx {
struct Image;
}

/// A colour as four numbers 0 to 1 (red, green, blue, alpha).
using Colour = std::array<double, 4>;
/// A rectangle (x, y, width, height) in pixels.
using Rect4 = std::array<double, 4>;
/// An affine map (a, b, c, d, e, f): x′ = a·x + c·y + e, y′ = b·x + d·y + f.
using Affine = std::array<double, 6>;

/// How the codes of a 4:2:0 picture become colours: row i of R', G', B' (levels 0–255) is
/// `to_rgb[i][0] · Y' + to_rgb[i][1] · Cb + to_rgb[i][2] · Cr + to_rgb[i][3]`, each chroma sample serving the 2 × 2
/// block of pixels it covers. The host makes it from its colour space's conversion.
struct PlanesMap {
    std::array<std::array<float, 4>, 3> to_rgb{};
    bool operator==(const PlanesMap&) const = default;
};

/// Bytes of a width × height picture as 8-bit 4:2:0 planes.
[[nodiscard]] std::size_t planes_bytes(std::uint32_t width, std::uint32_t height);

/// What a host hands the renderer for a source.
struct Picture {
    /// Identifies the content: while a source's picture keeps its key and size its pixels are taken as unchanged.
    std::uint64_t key = 0;
    /// Straight-alpha RGBA8 (premultiplied where `upload` is told so), rows from the top, width × 4 bytes per row.
    std::shared_ptr<const std::vector<std::uint8_t>> pixels;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    /// Where the top-left pixel sits in the frame, for pictures already laid out in frame space.
    std::optional<std::array<std::int32_t, 2>> origin;
    /// When set, `pixels` holds an opaque picture as 8-bit 4:2:0 planes (Y, then U and V at half width and height,
    /// rounded up, rows packed) whose codes become colours by this map: under half the bytes of RGBA to upload,
    /// turned into RGBA on the GPU.
    std::optional<PlanesMap> planes{};
};

/// How the colour bytes of a picture's pixels stand to its alpha.
enum class PictureAlpha : std::uint8_t { Straight, Premultiplied };

/// A texture the renderer keeps: 8-bit RGBA, premultiplied, with its mip levels.
struct Tex {
    /// The `Picture` key whose pixels it holds; 0 for solid colours and placeholders.
    std::uint64_t key = 0;
    std::shared_ptr<vkx::Image> texture;
    /// Every pixel has alpha 255 (known for uploaded pictures and solid colours).
    bool opaque = false;
    [[nodiscard]] std::uint32_t width() const;
    [[nodiscard]] std::uint32_t height() const;
    [[nodiscard]] std::uint32_t levels() const;
};

/// A render target: one 8-bit RGBA premultiplied texture.
struct Target {
    std::shared_ptr<vkx::Image> texture;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    /// The target as a picture to draw elsewhere.
    [[nodiscard]] Tex tex() const { return Tex{0, texture}; }
};

/// Everything `Renderer::draw` needs to put one picture into a target. Lengths in pixels.
struct LayerDraw {
    double box_w = 0;
    double box_h = 0;
    std::array<double, 2> centre{};
    std::array<double, 2> scale{1, 1};
    /// Degrees, clockwise on screen.
    double rotation = 0;
    /// The picture inside the box, in box pixels.
    Rect4 picture{};
    /// The part of the box that is kept (the crop).
    Rect4 kept{};
    double opacity = 1;
    /// Corner radius of the kept rectangle in box pixels.
    double radius = 0;
    kavro_core::looks::Blend blend = kavro_core::looks::Blend::Normal;
    bool flip_x = false;
    bool flip_y = false;
    /// Opaque black under the picture.
    bool underlay = false;
    bool additive = false;
    std::optional<Affine> pose;
    std::optional<Affine> stabilize;
    /// Stroke colour (straight) and width in box pixels.
    std::optional<std::pair<std::array<float, 4>, double>> stroke;
    /// Corner pin: three rows of three, from a point of the box (fractions) to the point of the picture it shows.
    std::optional<std::array<double, 9>> pin;
    /// The layer's mask; its shader numbers are taken for the box size. Drawn masks (pen, brush, text) are
    /// drawn from their coverage bitmap at the box size (`mask_texture`).
    std::optional<kavro_core::looks::Mask> mask;
    std::optional<plan::RevealDraw> reveal;
    /// Draw the layer's coverage in this one colour instead of its picture.
    std::optional<std::array<float, 4>> shadow;

    /// A record that lays a picture rectangle over a whole w × h target at opacity 1.
    [[nodiscard]] static LayerDraw frame_filling(double w, double h, const Rect4& picture);
};

}  // namespace kavro_render::gpu
