#pragma once
// Tile previews drawn off the UI thread on a tile shelf, with the previews' own GPU renderer (kept between batches,
// so its pipelines are built once). The Effects tab draws engine presets over a demo picture; other tabs give their
// own drawing.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kavro_core/json.h"
#include "kavro_editor/editor/tile_shelf.h"
#include "kavro_editor/ui.h"

namespace kavro_render::gpu {
class Renderer;
}

namespace kavro_editor::editor::effects {

/// Previews are drawn at this size in pixels (16 : 9).
inline constexpr std::uint32_t PREVIEW_W = 160;
inline constexpr std::uint32_t PREVIEW_H = 90;
/// Previews one job draws before it reports.
inline constexpr std::size_t PREVIEW_BATCH = 6;
/// Textures made in one frame at most.
inline constexpr std::size_t PREVIEW_UPLOADS_PER_FRAME = 6;

/// Before an engine filter preset's id, the key of its preview (an effect and a filter may share an id).
inline constexpr std::string_view FILTER_PREVIEW = "qmf:";

/// The demo photos effects are previewed on; any other name reads as the first.
inline constexpr std::array<std::string_view, 4> DEMO_PHOTOS{"street", "city", "landscape", "face"};
/// The size of a demo photo written for the player.
inline constexpr std::uint32_t DEMO_PHOTO_W = 384;
inline constexpr std::uint32_t DEMO_PHOTO_H = 216;

/// The name among `DEMO_PHOTOS` that `photo` reads as.
[[nodiscard]] std::string_view photo_name(std::string_view photo);
/// A demo photo drawn at `width` × `height` (at least 1 × 1): a street, a city at dusk, a landscape at evening or a
/// face; straight-alpha RGBA, opaque.
[[nodiscard]] std::vector<std::uint8_t> demo_picture(std::string_view photo = DEMO_PHOTOS.front(),
                                                     std::uint32_t width = PREVIEW_W, std::uint32_t height = PREVIEW_H);
/// The demo photo of an effect group: "face" for "part", "retro", "party" and "glitch", "landscape" for "light" and
/// "frame", else "street".
[[nodiscard]] std::string_view photo_of(std::string_view group);
/// The demo photo an effect (or a filter after `FILTER_PREVIEW`) is previewed on: an engine effect's preset's own
/// ("landscape" when the library does not hold it), a library effect's by its group, a filter's "street".
[[nodiscard]] std::string photo_for(std::string_view effect);
/// An effect's demo photo at `DEMO_PHOTO_W` × `DEMO_PHOTO_H` as a PNG file in the system's temporary folder
/// ("kavro-fx-demo/{photo}.png"), written once and reused by later runs, for the effect tried in the player over a
/// frame with nothing to show; none when it cannot be written.
[[nodiscard]] std::optional<std::filesystem::path> demo_photo(std::string_view effect);
/// Previews show an effect as a clip of it at 30 frames a second, as long as `preview_seconds` gives (an engine
/// preset's own length, else `PREVIEW_CLIP_SECONDS`): a tile's still at `still_seconds`; the tile under the pointer
/// plays the clip through in pictures `HOVER_FPS` a second (`HOVER_FRAMES` for a 2 s clip), and again.
inline constexpr double PREVIEW_CLIP_SECONDS = 2;
inline constexpr double STILL_SECONDS = 0.4;
inline constexpr std::size_t HOVER_FRAMES = 24;
inline constexpr double HOVER_FPS = 12;
/// The shortest and the longest preview clip.
inline constexpr double PREVIEW_CLIP_MIN_SECONDS = 0.5;
inline constexpr double PREVIEW_CLIP_MAX_SECONDS = 8;

/// How long effect `effect`'s preview clip is: an engine preset's own length (its duration, else 2 s for a one-shot
/// and 4 s for any other timing), held within `PREVIEW_CLIP_MIN_SECONDS` … `PREVIEW_CLIP_MAX_SECONDS`;
/// `PREVIEW_CLIP_SECONDS` for any other effect, a filter or a preset the library no longer holds.
[[nodiscard]] double preview_seconds(std::string_view effect);

/// The mask a tile of library group `group` is previewed with: the default part mask for "part", else none.
[[nodiscard]] std::optional<kavro_core::json::Object> tile_mask(std::string_view group);
/// Where the mask of a tile of `group` lies over its `square` when a `width` × `height` preview is painted to cover
/// the square: its rectangle, clipped to the square; none for a group previewed without a mask.
[[nodiscard]] std::optional<ui::Rect> part_outline(std::string_view group, std::uint32_t width, std::uint32_t height,
                                                   const ui::Rect& square);

/// One effect drawn over the demo picture at `seconds` into its preview clip (`preview_seconds`): an engine preset (an
/// effect, or a filter after `FILTER_PREVIEW`), or a library (shader) effect as a new clip of it starts; empty when
/// it cannot be drawn (no such effect, nothing drawn, no GPU). Blocks: for the previews' job.
struct Drawer;
[[nodiscard]] std::vector<std::uint8_t> draw_preview(Drawer& drawer, std::string_view effect,
                                                     double seconds = STILL_SECONDS);
/// A drawer of its own, for drawing previews outside a shelf.
[[nodiscard]] std::shared_ptr<Drawer> make_drawer();
/// The drawer's renderer, made on first use on the calling (job) thread; null when there is no GPU, which is then
/// remembered.
[[nodiscard]] kavro_render::gpu::Renderer* renderer_of(Drawer& drawer);

/// When a tile's still shows effect `effect`: an engine preset's thumbnail time, else 0.4 of its length (its
/// duration, or 2 s for a one-shot and 4 s for any other timing); `STILL_SECONDS` for any other effect or a preset
/// the library no longer holds. A moment past the preview's clip is shown at the clip's last frame.
[[nodiscard]] double still_seconds(std::string_view effect);

/// What one effect preview shows: effect `id` (a filter after `FILTER_PREVIEW`) at `seconds` into its clip; a
/// filter over `base` (a square picture, straight-alpha RGBA) when one is given, known by `base_key`.
struct FxShot {
    std::string id;
    double seconds = STILL_SECONDS;
    std::string base_key;
    std::shared_ptr<const std::vector<std::uint8_t>> base;
    bool operator==(const FxShot& o) const { return id == o.id && seconds == o.seconds && base_key == o.base_key; }
};
/// A filter preset (its id without `FILTER_PREVIEW`) drawn at its default strength over the square picture `base` (side
/// × side × 4 bytes); empty when it cannot be drawn. Blocks: for the previews' job.
[[nodiscard]] std::vector<std::uint8_t> draw_filter_over(Drawer& drawer, std::string_view filter,
                                                         const std::vector<std::uint8_t>& base, std::uint32_t side);
/// The pictures of the hover preview of a clip `length` seconds long: one every 1 / `HOVER_FPS` s, at least one.
[[nodiscard]] std::size_t hover_pictures(double length = PREVIEW_CLIP_SECONDS);
/// The picture of the hover preview of a clip `length` seconds long shown `seconds` after the pointer arrived, and
/// when picture `k` is taken in the clip (the middle of its step).
[[nodiscard]] std::size_t hover_frame(double seconds, double length = PREVIEW_CLIP_SECONDS);
[[nodiscard]] double hover_seconds(std::size_t k, double length = PREVIEW_CLIP_SECONDS);

/// The previews' shelf: a tile's still under the effect's id, and the pictures of the tile under the pointer under
/// keys of their own, drawn again for the next tile hovered.
class FxShelf : public tile_shelf::Shelf<FxShot> {
  public:
    FxShelf();

    /// The texture of effect `id`'s still when it is drawn; otherwise queues it and gives none.
    [[nodiscard]] std::optional<ui::Texture> preview(std::string_view id) {
        return tile(id, FxShot{std::string(id), still_seconds(id), {}, nullptr});
    }
    /// The texture of picture `k` of effect `id`'s hover preview once it is drawn; asking for another effect's
    /// queues it.
    [[nodiscard]] std::optional<ui::Texture> hover(std::string_view id, std::size_t k);
    /// The texture of engine filter `id` drawn over the base picture `base` (known by `base_key`) once it is; a new
    /// base draws it again, the picture over the base before showing meanwhile.
    [[nodiscard]] std::optional<ui::Texture> filter_over(std::string_view id, std::string base_key,
                                                         std::shared_ptr<const std::vector<std::uint8_t>> base);
};

/// The library's own preview pictures of tiles, read from their files on the shelf's job.
class PictureShelf : public tile_shelf::Shelf<std::filesystem::path> {
  public:
    PictureShelf();

    /// The texture of tile `id`'s picture file `file` once it is read (none inside when it does not read); null
    /// while it is being read.
    [[nodiscard]] std::optional<ui::Texture> picture(std::string_view id, const std::filesystem::path& file) {
        return tile(id, file);
    }
};

}  // namespace kavro_editor::editor::effects
