#pragma once
// Transition pictures: a transition caught between its two sides, the pictures of the cuts either side of a cut
// point (a blue card "A" and an orange card "B" for a side without one), drawn on the previews' job. Each place that
// shows a transition asks under its own keys: a tile its still, the tile under the pointer, the transition's panel
// and the player's demonstration the pictures of a preview played from A to B and back, `PREVIEW_FRAMES` pictures
// each way. A key asked for with other sides or another transition is drawn again into its own texture.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kavro_core/json.h"
#include "kavro_editor/editor/effects/previews.h"
#include "kavro_editor/editor/tile_shelf.h"

namespace kavro_media::picture {
struct Picture;
}

namespace kavro_editor::editor::transitions::preview {

/// Pictures of one played preview, and how many are shown a second.
inline constexpr std::size_t PREVIEW_FRAMES = 12;
inline constexpr double PREVIEW_FPS = 12;

/// One side of a preview: a cut's thumbnail, by its source text.
struct Side {
    std::string name;
    std::shared_ptr<const kavro_media::picture::Picture> picture;
    /// Names equal, and the same picture or pictures of equal size and pixels.
    bool operator==(const Side& other) const;
};
/// The outgoing side "A" and the incoming side "B"; a side without a picture shows its lettered card.
struct Sides {
    std::optional<Side> a;
    std::optional<Side> b;
    bool operator==(const Sides&) const = default;
};

/// Which way a played preview runs: from side A to side B, or back from B to A.
enum class Way : std::uint8_t { AToB, BToA };
/// What one picture shows: transition `id` with its stored settings `params` (none: its defaults) between `sides`
/// at `progress` (0..1, before the transition's easing), `width` × `height` pixels.
struct Shot {
    std::string id;
    Sides sides;
    std::optional<kavro_core::json::Object> params;
    double progress = 0;
    Way way = Way::AToB;
    std::uint32_t width = effects::PREVIEW_W;
    std::uint32_t height = effects::PREVIEW_H;
    bool operator==(const Shot&) const = default;
};

/// The key of a tile's still picture.
[[nodiscard]] std::string still_key(std::string_view id);
/// The key of picture `k` (0 … `PREVIEW_FRAMES` − 1) of the played preview running `way` that `owner` ("tile",
/// "panel", "demo") shows.
[[nodiscard]] std::string frame_key(std::string_view owner, std::size_t k, Way way = Way::AToB);
/// A still: the transition at the moment its tile shows.
[[nodiscard]] Shot still_shot(std::string_view id, Sides sides,
                              std::optional<kavro_core::json::Object> params = std::nullopt);
/// Picture `k` of the played preview running `way`: the middle of the k-th of `PREVIEW_FRAMES` equal steps.
[[nodiscard]] Shot frame_shot(std::string_view id, Sides sides, std::size_t k, Way way = Way::AToB,
                              std::optional<kavro_core::json::Object> params = std::nullopt);

/// The picture a played preview of a transition `length` seconds long shows `seconds` after it started: side A
/// still for 0.8 s, A turning into B over the length, side B still for 0.8 s, B turning back into A, and again.
struct Moment {
    std::size_t k = 0;
    Way way = Way::AToB;
    bool operator==(const Moment&) const = default;
};
[[nodiscard]] Moment moment_at(double seconds, double length);

/// The lettered card of side 0 ("A": blue) or 1 ("B": orange), `width` × `height`: a gradient from the top-left
/// corner to the bottom-right one under the side's letter in white (in the text world's fonts; without any, no
/// letter), straight-alpha RGBA. Any thread.
[[nodiscard]] std::shared_ptr<const std::vector<std::uint8_t>> side_picture(std::size_t index,
                                                                            std::uint32_t width = effects::PREVIEW_W,
                                                                            std::uint32_t height = effects::PREVIEW_H);

/// Draws a shot: the transition's mix from its side A to its side B (from B to A running back); empty when it
/// cannot be drawn. Blocks: for the previews' job.
[[nodiscard]] std::vector<std::uint8_t> draw(effects::Drawer& drawer, const Shot& shot);

/// The transition pictures of the Transitions tab, the transition panel and the player's demonstration.
class Previews : public tile_shelf::Shelf<Shot> {
  public:
    Previews();
};

}  // namespace kavro_editor::editor::transitions::preview
