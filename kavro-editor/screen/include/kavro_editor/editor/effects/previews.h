#pragma once
// Tile previews drawn off the UI thread on a tile shelf, with the previews' own GPU renderer (kept between batches,
// so its pipelines are built once). The Effects tab draws engine presets over a demo picture; other tabs give their
// own drawing.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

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

/// The demo picture previews are drawn over: an evening sky over hills, straight-alpha RGBA, `PREVIEW_W` ×
/// `PREVIEW_H`.
[[nodiscard]] std::vector<std::uint8_t> demo_picture();
/// The demo picture as a PNG file in the system's temporary folder ("kavro-fx-demo/evening.png"), written once and
/// reused by later runs, for an effect tried in the player over a frame with nothing to show; none when it cannot
/// be written.
[[nodiscard]] std::optional<std::filesystem::path> demo_photo();
/// One effect drawn over the demo picture at 0.5 s into a 2 s clip: an engine preset (an effect, or a filter after
/// `FILTER_PREVIEW`), or a library (shader) effect as a new clip of it starts; empty when it cannot be drawn (no such
/// effect, nothing drawn, no GPU). Blocks: for the previews' job.
struct Drawer;
[[nodiscard]] std::vector<std::uint8_t> draw_preview(Drawer& drawer, std::string_view effect);
/// A drawer of its own, for drawing previews outside a shelf.
[[nodiscard]] std::shared_ptr<Drawer> make_drawer();
/// The drawer's renderer, made on first use on the calling (job) thread; null when there is no GPU, which is then
/// remembered.
[[nodiscard]] kavro_render::gpu::Renderer* renderer_of(Drawer& drawer);

/// Draws the preview of one key: `PREVIEW_W` × `PREVIEW_H` straight-alpha RGBA, empty when it cannot be drawn.
/// Runs on the previews' job.
using DrawPreview = std::vector<std::uint8_t> (*)(Drawer& drawer, std::string_view key);

/// The previews' shelf: each tile is drawn from its key alone by a `DrawPreview` on the shelf's own drawer.
class FxShelf : public tile_shelf::Shelf<std::monostate> {
  public:
    /// `texture_prefix` starts the names of the textures made ("fx-" and the key).
    explicit FxShelf(DrawPreview draw = draw_preview, std::string_view texture_prefix = "fx-");

    /// The texture of effect `id` when it is drawn; otherwise queues it and gives none.
    [[nodiscard]] std::optional<ui::Texture> preview(std::string_view id) { return tile(id, std::monostate{}); }
};

}  // namespace kavro_editor::editor::effects
