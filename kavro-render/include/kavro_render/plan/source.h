// Where a planned layer comes from (`Who`) and where its picture comes from (`Source`): a picture file, a clip at
// a time, a live drawing or a sticker.
#pragma once

#include "kavro_render/effects.h"
#include "kavro_render/live.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace kavro_render::plan {

/// File paths compare component by component, so "a//b" equals "a/b".
struct Path {
    std::filesystem::path path;
    bool operator==(const Path& o) const { return path.lexically_normal() == o.path.lexically_normal(); }
};

// ---- Where a layer comes from ----

struct WhoCut {
    std::size_t index = 0;  ///< index into the main-track items
    bool operator==(const WhoCut&) const = default;
};
struct WhoOverlay {
    std::string id;
    bool operator==(const WhoOverlay&) const = default;
};
struct WhoGround {
    bool operator==(const WhoGround&) const = default;
};
struct WhoCaptions {
    bool operator==(const WhoCaptions&) const = default;
};
using Who = std::variant<WhoCut, WhoOverlay, WhoGround, WhoCaptions>;

// ---- Where a picture comes from ----

/// How a clip's frames are prepared before use.
struct Mix {
    bool blend = false;       ///< blend neighbouring source frames ("frameBlend")
    double denoise = 0;       ///< 0..1
    std::uint8_t cutout = 0;  ///< 0 none, 1 person cut-out, 2 the better cut-out
    bool operator==(const Mix&) const = default;
};

struct PictureSource {
    Path path;
    bool operator==(const PictureSource&) const = default;
};
struct ClipSource {
    Path path;
    double at = 0;  ///< seconds into the file
    std::optional<Mix> mix;
    bool apart = false;  ///< decode separately from any other use of the file in the frame
    bool operator==(const ClipSource&) const = default;
};
struct LiveSource {
    std::shared_ptr<const live::LiveDraw> draw;
    bool operator==(const LiveSource& o) const { return effects::same_shared(draw, o.draw); }
};
struct StickerSource {
    Path path;
    double at = 0;      ///< seconds into the animation
    bool once = false;  ///< play once instead of looping
    double start = 0;   ///< the sticker's start on the timeline (tells two uses of one file apart)
    bool operator==(const StickerSource&) const = default;
};

struct Source {
    std::variant<PictureSource, ClipSource, LiveSource, StickerSource> v;
    bool operator==(const Source&) const = default;

    /// The cache key of the source's texture and decoded picture; the time into a clip or sticker is not part
    /// of it, so one texture serves every frame of a use.
    [[nodiscard]] std::string key() const;
};

}  // namespace kavro_render::plan
