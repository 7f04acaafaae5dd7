// The thirteen procedural textures a text look may lay over its letters: 256 × 256 tiles made from the id alone
// (no random source, no files), so the same id gives the same pixels everywhere. Made on first request and kept
// for the life of the process.
#pragma once

#include "kavro_text/canvas.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace kavro_text::engine::textures {

inline constexpr std::uint32_t TILE = 256;

/// The shared tile of a texture id ("grain", "halftone" …); none for an id that names no texture. Any thread.
[[nodiscard]] canvas::PixmapPtr texture_tile(std::string_view id, const canvas::BookPtr& book);
/// Makes a tile without the cache.
[[nodiscard]] canvas::PixmapPtr paint(std::string_view id, const canvas::BookPtr& book);
/// A tile filled by calling `f` for every pixel (straight RGBA), rows from the top.
[[nodiscard]] canvas::PixmapPtr pixels(const std::function<std::array<std::uint8_t, 4>(int x, int y)>& f);
/// Smooth value noise in [0, 1) over `cells` lattice cells per tile, repeating every 256 pixels.
[[nodiscard]] double value_noise(double x, double y, double cells, double seed);
/// The hash behind every pseudo-random choice of the textures, in [0, 1).
[[nodiscard]] double texture_hash(double n);

}  // namespace kavro_text::engine::textures
