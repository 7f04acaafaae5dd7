// Drawn masks (pen outlines, brush strokes, texts) as coverage bitmaps of the layer's box, made on the CPU: one
// byte per pixel, 0 hidden to 255 shown, rows from the top, softened by the mask's feather. The renderer uploads
// them as one-channel textures; shape masks never come here (the layer shader draws those from numbers).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "kavro_core/looks/mask.h"

namespace kavro_render::bitmap {

/// width × height coverage bytes, byte i·width + j for column j of row i.
using Coverage = std::vector<std::uint8_t>;

/// Draws and measures text masks with the process's fonts. The text library installs it with its fonts; without
/// it, text masks give no bitmap and are measured by an estimate.
struct TextMasks {
    /// The hard coverage of a text mask on a W × H box (`custom_coverage`'s text step), or none.
    std::function<std::optional<Coverage>(const kavro_core::looks::Mask& mask, std::uint32_t w, std::uint32_t h)>
        coverage;
    /// The drawn width in pixels of one line of a text mask at font size `size_px`, or none when the font text
    /// does not parse.
    std::function<std::optional<double>(const kavro_core::looks::Mask& mask, double size_px, std::string_view line)>
        line_width;
};

/// Installs the process-wide text mask drawer (none removes it). Any thread.
void set_text_masks(std::shared_ptr<const TextMasks> masks);
/// The installed drawer, or none.
[[nodiscard]] std::shared_ptr<const TextMasks> text_masks();

/// The hard coverage of a "pen", "brush" or "text" mask on a W × H box; none for other shapes, a mask with nothing
/// drawn, a zero size, a box too large to draw, or a text mask without the text drawer.
[[nodiscard]] std::optional<Coverage> custom_coverage(const kavro_core::looks::Mask& mask, std::uint32_t w,
                                                      std::uint32_t h);

/// `custom_coverage` softened by the feather: a Gaussian of σ = r / 2 with r = min(W, H) · feather / 400 pixels
/// (edges fade: outside the box counts as hidden); feathers of r ≤ 0.5 pixel leave it hard.
[[nodiscard]] std::optional<Coverage> mask_bitmap(const kavro_core::looks::Mask& mask, std::uint32_t w,
                                                  std::uint32_t h);

/// The font size in pixels of a text mask on a W × H box: max(min(W, H) · w / 2, 1).
[[nodiscard]] double text_size_px(const kavro_core::looks::Mask& mask, double w, double h);

/// The width and height in pixels of a text mask's block of lines on a W × H box (for the mask editor's handles).
[[nodiscard]] std::pair<double, double> text_mask_size(const kavro_core::looks::Mask& mask, double w, double h);

/// Blurs a W × H coverage bitmap in place with the feather's Gaussian of standard deviation `sigma` pixels.
void feather(Coverage& coverage, std::uint32_t w, std::uint32_t h, double sigma);

}  // namespace kavro_render::bitmap
