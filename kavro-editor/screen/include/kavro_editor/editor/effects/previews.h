#pragma once
// Tile previews drawn off the UI thread: a tile asked for is queued, drawn by a job in batches on the previews' own
// GPU renderer (kept between batches, so its pipelines are built once), and uploaded as a texture a few per frame,
// so a screen full of new tiles never holds a frame up. A tile that cannot be drawn is remembered and shows its
// placeholder. The Effects tab draws engine presets over a demo picture; other tabs give their own drawing.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "kavro_core/work/channel.h"
#include "kavro_core/work/job.h"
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
/// One engine preset (an effect, or a filter after `FILTER_PREVIEW`) drawn over the demo picture at 0.5 s into a
/// 2 s clip; empty when it cannot be drawn (no such
/// preset, no GPU). Blocks: for the previews' job.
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

class FxShelf {
  public:
    /// `texture_prefix` starts the names of the textures made ("fx-" and the key).
    explicit FxShelf(DrawPreview draw = draw_preview, std::string_view texture_prefix = "fx-");
    FxShelf(const FxShelf&) = delete;
    FxShelf& operator=(const FxShelf&) = delete;
    /// Stops the drawing job and frees the textures made.
    ~FxShelf();

    /// The texture of effect `id` when it is drawn; otherwise queues it and gives none.
    [[nodiscard]] std::optional<ui::Texture> preview(std::string_view id);
    /// Once a frame, on the UI thread: takes drawn previews, makes at most `PREVIEW_UPLOADS_PER_FRAME` textures and
    /// starts the next batch when none is being drawn.
    void pump(ui::Gui& gui);
    /// Previews waiting to be drawn or uploaded.
    [[nodiscard]] std::size_t pending() const;
    /// Textures made so far.
    [[nodiscard]] std::size_t made() const;

  private:
    struct Drawn {
        std::string id;
        std::vector<std::uint8_t> rgba;
    };
    std::vector<std::string> wanted_;
    std::vector<Drawn> ready_;
    std::map<std::string, std::optional<ui::Texture>, std::less<>> made_;
    std::set<std::string, std::less<>> asked_;
    kavro_os::window::Context* window_ = nullptr;
    DrawPreview draw_;
    std::string prefix_;
    std::shared_ptr<Drawer> drawer_;
    std::shared_ptr<kavro_core::work::Channel<std::vector<Drawn>>> results_ =
        std::make_shared<kavro_core::work::Channel<std::vector<Drawn>>>();
    bool busy_ = false;
    kavro_core::work::Job job_;  // last: stopped before the rest goes
};

}  // namespace kavro_editor::editor::effects
