#pragma once
// The pictures of look tiles: a look applied to a small square of the picture the user has picked, or to a drawn
// scene when no picture is at hand. The base picture of a picked clip is read once, off the UI thread, and kept by
// its visual's id; each (base, look) preview becomes one texture.

#include <cstdint>
#include <filesystem>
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
#include "kavro_media/picture.h"
#include "kavro_render/colour/lut.h"

namespace kavro_editor::editor {
class Session;
}

namespace kavro_editor::editor::colour {

/// The side of a base picture in pixels.
inline constexpr int TILE_SIDE = 96;
/// Preview textures kept before the map is emptied.
inline constexpr std::size_t MAX_TILE_TEXTURES = 64;

/// A base picture: its key (a visual's id, or "scene") and `TILE_SIDE` × `TILE_SIDE` RGBA pixels, rows from the top.
struct BasePicture {
    std::string key;
    std::vector<std::uint8_t> pixels;
    bool operator==(const BasePicture&) const = default;
};

/// The drawn scene looks are previewed on without a picture: a sky, a sun, a green ground and a grey ramp.
[[nodiscard]] BasePicture scene();
/// The centred square of `picture` reduced to `TILE_SIDE` × `TILE_SIDE` by box averaging; a cell without source
/// pixels is transparent black.
[[nodiscard]] std::vector<std::uint8_t> centred_square(const kavro_media::picture::Picture& picture);
/// The base pixels through `lut` (each channel clamped to 0–1 and rounded to 8 bits; alpha kept), or a copy of them
/// without one.
[[nodiscard]] std::vector<std::uint8_t> through_lut(const std::vector<std::uint8_t>& pixels,
                                                    const kavro_render::colour::lut::Lut* lut);

/// What the look tiles keep while a project is open: the preview textures by key ("{base key}|{look id}"), the
/// last base picture read from a clip, and the read under way.
class LookTileCache {
  public:
    LookTileCache() = default;
    LookTileCache(const LookTileCache&) = delete;
    LookTileCache& operator=(const LookTileCache&) = delete;
    ~LookTileCache();

    /// The base picture: the single picked overlay's visual, else the single picked cut's, read from its local
    /// file; the scene for a video, for nothing picked, and while the picture is being read or when it cannot be.
    /// A read that ended is taken here; a new one is started for a visual not read yet (one at a time).
    [[nodiscard]] BasePicture tile_base(ui::Gui& gui, const Session& session);
    /// The texture of look `look` over `base`, made once per key (through `lut` when given); none when the window
    /// cannot load it.
    [[nodiscard]] std::optional<ui::Texture> look_tile(ui::Gui& gui, const BasePicture& base, std::string_view look,
                                                       const kavro_render::colour::lut::Lut* lut);
    /// Waits for a read under way (tests).
    void finish();
    /// How many preview textures are kept.
    [[nodiscard]] std::size_t textures() const { return textures_.size(); }
    /// The texture kept under a preview key ("{base key}|{look id}"), if any.
    [[nodiscard]] std::optional<ui::Texture> kept(std::string_view key) const {
        const auto at = textures_.find(std::string(key));
        return at == textures_.end() ? std::nullopt : std::optional(at->second);
    }

  private:
    struct Read {
        std::string visual;
        std::optional<std::vector<std::uint8_t>> pixels;  // none: the picture could not be read
    };
    std::map<std::string, ui::Texture> textures_;
    std::vector<std::pair<std::uint64_t, kavro_os::window::TextureId>> retired_;  // freed a frame after leaving
    std::optional<BasePicture> base_;                                             // the last picture read
    std::set<std::string> unreadable_;  // visuals whose file did not give a picture
    std::string reading_;               // the visual being read
    kavro_core::work::Channel<Read> reads_;
    kavro_core::work::Job job_;
};

}  // namespace kavro_editor::editor::colour
