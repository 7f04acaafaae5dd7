// Engine effects drawn on the CPU: an effect made of gaussian blurs and vignettes alone is worked out on the frame's
// own pixels (in 4:2:0 on its planes: both are affine in the colour, so they act alike on codes and on levels), at the
// size the renderer's passes would use, instead of uploading the frame and running its full-frame passes on the GPU.
#pragma once

#include "kavro_media/yuv.h"
#include "kavro_render/effects.h"
#include "kavro_render/sources.h"

#include <array>
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

namespace kavro_render::frames {

class CpuEffect {
  public:
    /// One-dimensional gaussian passes along the picture's axes, worked out at `scale` of the frame's size.
    struct Blur {
        double scale = 1;
        /// Per pass: true along rows, false along columns; the radius as a fraction of the frame's height.
        std::vector<std::pair<bool, double>> passes;
        /// Each pair of neighbouring taps read as one between them (a blur worked out smaller).
        bool paired = false;
        bool operator==(const Blur&) const = default;
    };
    /// Each pixel mixed towards `colour` by how far it lies out from the centre (the renderer's "vignette" pass).
    struct Vignette {
        double amount = 0, size = 0, softness = 0, roundness = 0;
        std::array<double, 3> colour{0, 0, 0};  ///< straight R'G'B' levels 0..1
        std::array<double, 2> centre{0, 0};     ///< from the frame's middle, in heights
        bool operator==(const Vignette&) const = default;
    };
    using Step = std::variant<Blur, Vignette>;

    /// The draw over a `width` × `height` frame as CPU steps; none when a layer of its effect is anything else,
    /// reads earlier frames, paints, is mixed back over its input or masked, or its effect does not resolve.
    [[nodiscard]] static std::optional<CpuEffect> of(const effects::QmDraw& draw, std::uint32_t width,
                                                     std::uint32_t height);

    /// Draws the steps over an opaque `width` × `height` frame in `format` (4:2:0 in `space`), in place. False, with
    /// nothing changed, when `bytes` is too small for the size.
    bool apply(std::vector<std::uint8_t>& bytes, sources::Pixels::Format format, std::uint32_t width,
               std::uint32_t height, const kavro_media::yuv::Space& space) const;

    [[nodiscard]] const std::vector<Step>& steps() const { return steps_; }

  private:
    std::vector<Step> steps_;
};

}  // namespace kavro_render::frames
