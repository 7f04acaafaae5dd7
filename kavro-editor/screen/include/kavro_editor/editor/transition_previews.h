#pragma once
// Transition tile pictures: a transition caught between a demo picture ("A") and a warm card ("B"), drawn on the
// tile previews' job and cached under keys made here. A tile shows its still; the tile under the pointer and the
// transition's panel play `PREVIEW_FRAMES` pictures in a loop.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kavro_editor/editor/effects/previews.h"

namespace kavro_editor::editor::transitions::preview {

/// Pictures of one played preview, and how many are shown a second.
inline constexpr std::size_t PREVIEW_FRAMES = 12;
inline constexpr double PREVIEW_FPS = 12;

/// The key of a tile's still picture.
[[nodiscard]] std::string still_key(std::string_view id);
/// The key of picture `k` (0 … `PREVIEW_FRAMES` − 1) of the played preview.
[[nodiscard]] std::string frame_key(std::string_view id, std::size_t k);
/// The transition id and raw progress (0..1, before the transition's easing) of a key; none for any other text.
[[nodiscard]] std::optional<std::pair<std::string, double>> shot_of(std::string_view key);
/// The picture of the played preview `seconds` after it started, looping.
[[nodiscard]] std::size_t frame_at(double seconds);

/// Draws a key's picture: the transition's mix at the key's progress from side A to side B.
[[nodiscard]] std::vector<std::uint8_t> draw(effects::Drawer& drawer, std::string_view key);

}  // namespace kavro_editor::editor::transitions::preview
