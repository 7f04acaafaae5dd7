#pragma once
// Transition tile pictures: a transition caught between a blue card "A" and an orange card "B", drawn on the
// tile previews' job and cached under keys made here. A tile shows its still; the tile under the pointer and the
// transition's panel play it from A to B and back, `PREVIEW_FRAMES` pictures each way.

#include <cstddef>
#include <cstdint>
#include <memory>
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
/// Which way a played preview runs: from side A to side B, or back from B to A.
enum class Way : std::uint8_t { AToB, BToA };
/// The key of picture `k` (0 … `PREVIEW_FRAMES` − 1) of the played preview running `way`.
[[nodiscard]] std::string frame_key(std::string_view id, std::size_t k, Way way = Way::AToB);
/// The transition id, the raw progress (0..1, before the transition's easing) and the way of a key; none for any
/// other text. A still runs from A to B.
struct Shot {
    std::string id;
    double progress = 0;
    Way way = Way::AToB;
    bool operator==(const Shot&) const = default;
};
[[nodiscard]] std::optional<Shot> shot_of(std::string_view key);
/// The picture a played preview of a transition `length` seconds long shows `seconds` after it started: side A
/// still for 0.8 s, A turning into B over the length, side B still for 0.8 s, B turning back into A, and again.
struct Moment {
    std::size_t k = 0;
    Way way = Way::AToB;
    bool operator==(const Moment&) const = default;
};
[[nodiscard]] Moment moment_at(double seconds, double length);

/// The picture of side 0 ("A": a blue card) or 1 ("B": an orange card): a gradient from the top-left corner to the
/// bottom-right one under the side's letter in white (in the text world's fonts; without any, no letter),
/// `PREVIEW_W` × `PREVIEW_H` straight-alpha RGBA. Any thread.
[[nodiscard]] std::shared_ptr<const std::vector<std::uint8_t>> side_picture(std::size_t index);

/// Draws a key's picture: the transition's mix at the key's progress from side A to side B.
[[nodiscard]] std::vector<std::uint8_t> draw(effects::Drawer& drawer, std::string_view key);

}  // namespace kavro_editor::editor::transitions::preview
