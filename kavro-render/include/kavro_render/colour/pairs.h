// Frame pairs of one clip: two neighbouring decoded frames blended by where the wanted time lies between them, and
// temporal noise removal by a bilateral filter over the 3 × 3 neighbourhood of a pixel and the same pixel of the
// neighbouring frame. Frames are 8-bit RGBA, width × height × 4 bytes, rows from the top.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kavro_render::colour::pairs {

/// `frame` with its noise removed at `strength` (0 to 1), the pixel of `second` at the same place (same size) taking
/// part when given. Alpha is kept. Works in bands of rows on up to 12 threads.
[[nodiscard]] std::vector<std::uint8_t> denoise_frame(std::span<const std::uint8_t> frame,
                                                      std::optional<std::span<const std::uint8_t>> second,
                                                      std::uint32_t width, std::uint32_t height, double strength);

/// Frame `a` blended towards `b` by `amount` (0 to 1; every byte, alpha included) when `blend` is set and `b` given,
/// then denoised at `denoise` (0 to 1; `b` takes part in the denoise only when not blending); a copy of `a` when
/// neither applies.
[[nodiscard]] std::vector<std::uint8_t> mix_pair(std::span<const std::uint8_t> a,
                                                 std::optional<std::span<const std::uint8_t>> b, std::uint32_t width,
                                                 std::uint32_t height, bool blend, double amount, double denoise);

}  // namespace kavro_render::colour::pairs
