#pragma once
// What the Motion page's tile grid shows and how its moving previews are drawn: the tiles of a side narrowed by a
// category, a search and a library chip; the grid's columns; the frame a tile shows; and the picture of a tile at
// a frame (the sample landscape or the clip's thumbnail, posed as the animation poses the clip). The pictures are
// drawn on the tile shelf's job, so nothing here touches the interface.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kavro_core/animation.h"
#include "kavro_editor/editor/tile_shelf.h"
#include "kavro_editor/inspector/tabs.h"
#include "kavro_media/picture.h"

namespace kavro_editor::editor::motion_tiles {

using kavro_core::animation::AnimEntry;
using kavro_core::animation::AnimSide;
using kavro_core::animation::ClipPose;
using tile_shelf::Picture;

/// The library chips, in order.
inline constexpr std::size_t CHIP_ALL = 0, CHIP_NEW = 1, CHIP_POPULAR = 2, CHIP_USED = 3, CHIP_FAVOURITES = 4,
                             CHIP_RECENT = 5;
/// The library chips as a pill row shows them, keyed by their place.
inline constexpr std::array<inspector::Pill, 6> CHIP_PILLS{
    {{"0", "All"}, {"1", "New"}, {"2", "Popular"}, {"3", "Used by me"}, {"4", "Favourites"}, {"5", "Recent"}}};

/// The places in `keys` that a library chip lists, in the chip's order: Favourites and Recent in their lists'
/// order, Used by me the recent ones in `keys`' order, New and Popular none while the library has no index; none at
/// all for the All chip, which keeps `keys`' order. Favourites and recents are keys, newest first.
[[nodiscard]] std::optional<std::vector<std::size_t>> chip_order(std::size_t chip, std::span<const std::string> keys,
                                                                 const std::vector<std::string>* favourites,
                                                                 const std::vector<std::string>* recent);

/// A category pill: its key ("" is every kind) and label.
struct Category {
    std::string_view key;
    std::string_view label;
};
/// The pills shown for a side, in order: "Every kind" always, then each category that one of the side's
/// animations has.
[[nodiscard]] std::vector<Category> categories(AnimSide side);

/// A tile's label: the entry's name, except the four slides, which name their edge ("From left", "To left").
[[nodiscard]] std::string tile_label(const AnimEntry& entry, AnimSide side);

/// What narrows the grid.
struct Filter {
    std::string_view category;  ///< "" for every kind
    std::string_view search;    ///< words that must all occur in the label or the name, in any case
    std::size_t chip = CHIP_ALL;
    const std::vector<std::string>* favourites = nullptr;  ///< newest first
    const std::vector<std::string>* recent = nullptr;      ///< newest first
};
/// The tiles of a side. With the All chip they keep catalogue order and a None tile comes first (`none`); the
/// other chips list their ids in the chip's order: Favourites and Recent in their lists' order, Used by me the
/// used (recent) ones in catalogue order, New and Popular nothing while the library has no index.
struct Tiles {
    bool none = false;
    std::vector<const AnimEntry*> entries;
};
[[nodiscard]] Tiles tiles(AnimSide side, const Filter& filter);
/// The line a chip shows when it has no tile.
[[nodiscard]] std::string_view empty_line(std::size_t chip, bool searching);

/// The grid's columns and tile side for a scroll area `width` wide: at least two columns of at least 80 points
/// with 8 between them inside 14 on each side.
[[nodiscard]] std::pair<std::size_t, float> grid(float width);

/// Preview frames run at 30 a second: 2 s of motion (frames 0 … 59), the last pose held for 0.5 s, repeated.
inline constexpr double PREVIEW_FPS = 30;
inline constexpr std::int64_t PREVIEW_FRAMES = 60;
/// The frame a hovered tile shows `seconds` after the pointer arrived on it.
[[nodiscard]] std::int64_t hover_frame(double seconds);
/// The frame a tile not under the pointer shows.
[[nodiscard]] std::int64_t still_frame(AnimSide side);
/// The pose animation `id` of `side` gives its 2 s preview clip at `frame`; none when it does not move there or is
/// not on this computer.
[[nodiscard]] std::optional<ClipPose> preview_pose(AnimSide side, std::string_view id, std::int64_t frame);
/// Whether an animation can be drawn here: built in, or a library animation kept on this computer.
[[nodiscard]] bool kept(std::string_view id);

/// The sample landscape previews show when the clip has no thumbnail: 144 × 144, opaque.
[[nodiscard]] const Picture& sample_picture();
/// The centred square of a picture (the longer side cut equally at both ends); empty for an empty picture.
[[nodiscard]] Picture centred_square(const kavro_media::picture::Picture& picture);

/// Side in pixels of a drawn tile picture.
inline constexpr std::uint32_t TILE_PIXELS = 96;
/// `square` (a square picture) posed in a `side` × `side` box: moved by the offsets (fractions of the box),
/// scaled, turned about the centre and stretched, its opacity multiplied in, only the revealed region kept; what
/// falls outside the box is cut. No pose draws the picture at rest.
[[nodiscard]] Picture posed(const Picture& square, const std::optional<ClipPose>& pose,
                            std::uint32_t side = TILE_PIXELS);

/// What one tile picture shows: an animation of a side at a frame, over the centred square of a thumbnail (the
/// sample when null or empty).
struct TileItem {
    AnimSide side = AnimSide::In;
    std::string id;
    std::int64_t frame = 0;
    std::shared_ptr<const kavro_media::picture::Picture> thumb;
};
/// The shelf key of a tile picture; `picture` names the picture shown ("" for the sample).
[[nodiscard]] std::string tile_key(AnimSide side, std::string_view id, std::int64_t frame, std::string_view picture);
/// Draws one tile picture (on the shelf's job).
[[nodiscard]] Picture draw_tile(const TileItem& item);

/// The Motion page's shelf of tile pictures.
using Shelf = tile_shelf::Shelf<TileItem>;
/// A shelf that draws with `draw_tile`, a frame's worth of pictures a batch.
[[nodiscard]] std::shared_ptr<Shelf> make_shelf();

}  // namespace kavro_editor::editor::motion_tiles
