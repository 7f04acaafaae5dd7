// An engine grade applied on the CPU: a grade that reads nothing but each pixel's colour is one function of the
// colour, worked out once at the nodes of a table over a picture's 8-bit codes and read between them for every
// pixel. In 4:2:0 the table goes from codes to codes, so the planes never pass through RGBA.
#pragma once

#include "kavro_media/yuv.h"
#include "kavro_render/colour/lut.h"
#include "kavro_render/effects.h"
#include "kavro_render/plan.h"
#include "kavro_render/sources.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace kavro_render::frames {

/// A level in 8-bit code units (0..255) rounded to the nearest code, clamped.
[[nodiscard]] inline std::uint8_t code_byte(float v) {
    return static_cast<std::uint8_t>(std::clamp(v + 0.5f, 0.0f, 255.0f));
}

/// Whether a look reads nothing but each pixel's own colour, so that it is one function of the colour: no key, no
/// adjustment that reads the pixels around (sharpen, clarity, HDR look, dehaze, backlight, soften, detail) or where a
/// pixel lies (vignette, grain), no grade mask, and an engine filter only when it is a colour-only grade.
[[nodiscard]] bool colour_look(const kavro_render::plan::LayerLook& look);

/// One opaque colour (R'G'B' levels 0..1) through a `colour_look` look as the renderer draws it: the engine grade
/// first, kept in bytes as the renderer's box keeps it, then the look pass's steps.
[[nodiscard]] std::array<float, 3> looked_colour(const kavro_render::plan::LayerLook& look, std::array<float, 3> c);

class CodeGrade {
  public:
    /// Nodes of the table along each of the three codes.
    static constexpr std::size_t NODES = 33;

    /// The table of a `kavro_qm::grade::pack::colour_only` grade for pictures in `format` (4:2:0 in `space`), made
    /// on first use and kept for the frames after (safe from any thread); none for a grade that is not colour-only.
    [[nodiscard]] static std::shared_ptr<const CodeGrade> of(const effects::Packed& grade,
                                                             sources::Pixels::Format format,
                                                             const kavro_media::yuv::Space& space);

    /// The table of a layer's look that reads nothing but each pixel's colour (the engine grade, the adjustments,
    /// the colour tools of a grade and the LUT filter, alone or together, as the renderer's look passes draw them),
    /// kept as `of` keeps grades; none for a look that reads more than a pixel's colour.
    [[nodiscard]] static std::shared_ptr<const CodeGrade> of(const kavro_render::plan::LayerLook& look,
                                                             sources::Pixels::Format format,
                                                             const kavro_media::yuv::Space& space);

    /// Grades a `width` × `height` picture of the table's format in place: in 4:2:0 each pixel's luma from its own
    /// codes and each 2 × 2 block's chroma the mean of its graded pixels'; in RGBA each pixel's straight colour,
    /// its alpha kept. False, with nothing changed, when `bytes` is too small for the size.
    bool apply(std::vector<std::uint8_t>& bytes, std::uint32_t width, std::uint32_t height) const;

    /// R'G'B' levels 0..1 to graded levels 0..1.
    using Colour = std::function<std::array<float, 3>(std::array<float, 3>)>;
    CodeGrade(const Colour& colour, sources::Pixels::Format format, const kavro_media::yuv::Space& space);

  private:
    void make_luma_curves();
    void make_chroma_columns();
    // Grades the rows of chroma blocks [first, end) and the luma rows they cover.
    void apply_planes(std::uint8_t* bytes, std::uint32_t width, std::uint32_t height, std::size_t first,
                      std::size_t end) const;
    void apply_rgba(std::uint8_t* bytes, std::size_t pixels) const;

    sources::Pixels::Format format_;
    // Three output codes per node, the third code of the input varying fastest (luma in 4:2:0, blue in RGBA); in 4:2:0
    // kept only while the curves and the chroma columns below are made from it.
    std::vector<float> table_;
    // In 4:2:0, the graded Cb and Cr of each node, side by side, luma varying fastest.
    std::vector<float> chroma_;
    // In 4:2:0, the graded luma of each luma code (fastest) at chroma levels a few codes apart (Cb, then Cr).
    std::vector<std::uint8_t> luma_;
};

}  // namespace kavro_render::frames
