/*
 * Renders the small pictures that effect and filter tiles show, and works out which moment of an
 * effect each one depicts. A shelf's draw callback receives a shot and sends it to
 * draw_filter_over when it carries a base picture, else to draw_preview, which separates library
 * effects from engine effects and filter presets. These paths share one Drawer, whose renderer is
 * created on first need. An empty pixel buffer is the common answer for "nothing drawn". The
 * timing helpers must agree with each other, since hover pictures are requested by index and drawn
 * by time.
 */
#include "kavro_editor/editor/effects/previews.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iterator>
#include <map>

#include "kavro_core/edits/effects.h"
#include "kavro_core/effects.h"
#include "kavro_core/looks/mask.h"
#include "kavro_qm/effects/resolve.h"
#include "kavro_qm/library.h"
#include "kavro_render/effects.h"
#include "kavro_render/frames/overlay_canvas.h"
#include "kavro_render/gpu/renderer.h"
#include "kavro_render/lab/library.h"
#include "kavro_render/plan/overlay.h"
#include "kavro_render/plan/planner.h"

namespace kavro_editor::editor::effects {

// The previews' own renderer, made on the job's thread at the first preview and kept for the next batches; only one
// job runs at a time, so one thread uses it at a time. The demo photos are drawn when first used.
struct Drawer {
    std::unique_ptr<kavro_render::gpu::Renderer> renderer;
    // Set once making the renderer has failed; renderer_of then returns null without trying again
    // for this Drawer.
    bool failed = false;
    // The transparent comparator lets a string_view be looked up without building a string. Shared
    // ownership lets a render hold the pixels without copying them.
    std::map<std::string, std::shared_ptr<const std::vector<std::uint8_t>>, std::less<>> photos;

    // The returned reference stays valid as more photos are added, because std::map does not move
    // its entries.
    const std::shared_ptr<const std::vector<std::uint8_t>>& photo(std::string_view name) {
        auto it = photos.find(name);
        if (it == photos.end())
            it = photos.emplace(name, std::make_shared<const std::vector<std::uint8_t>>(demo_picture(name))).first;
        return it->second;
    }
};

namespace {

constexpr double PREVIEW_FPS = 30;

// A library (shader) effect's tile over the demo picture, `seconds` into its loop; empty when the effect draws
// nothing or there is no GPU.
std::vector<std::uint8_t> draw_library_preview(Drawer& drawer, std::string_view effect, double seconds) {
    namespace plan = kavro_render::plan;
    // An effect for part of the picture shows where it acts: over the part its tiles are drawn with.
    const auto* kept = kavro_render::lab::library()->effect(effect);
    std::optional<kavro_core::looks::Mask> mask;
    // An effect the lab library does not know is given an empty group, which yields no mask.
    if (auto part = tile_mask(kept ? std::string_view(kept->group) : std::string_view{})) {
        kavro_core::json::Object item;
        // mask_of reads a mask out of an item, so the bare mask is wrapped in a temporary one
        // under "mask".
        item["mask"] = std::move(*part);
        mask = kavro_core::looks::mask_of(item);
    }
    const auto draw = kavro_render::effects::tile_draw(effect, mask, seconds);
    // The renderer is requested after the draw is known to exist, so an effect that draws nothing
    // does not start the GPU.
    kavro_render::gpu::Renderer* renderer = draw ? renderer_of(drawer) : nullptr;
    if (renderer == nullptr) {
        return {};
    }
    // This path is just a label that ties the layer to the provider below; the pixels come from
    // the demo photo in memory.
    const plan::Source source{plan::PictureSource{plan::Path{"preview:demo"}}};
    plan::FramePlan frame;
    frame.width = PREVIEW_W;
    frame.height = PREVIEW_H;
    frame.layers.push_back(plan::picture_layer(source, PREVIEW_W, PREVIEW_H, PREVIEW_W, PREVIEW_H));
    frame.all_looks.push_back(plan::FramePass{*draw});
    const auto picture = drawer.photo(photo_for(effect));
    const auto provider = [&](const plan::Source& wanted) -> std::optional<kavro_render::gpu::Picture> {
        if (wanted != source) return std::nullopt;
        return kavro_render::gpu::Picture{1, picture, PREVIEW_W, PREVIEW_H, std::nullopt};
    };
    auto drawn = renderer->render(frame, provider);
    // The buffer must be exactly four bytes a pixel at preview size, as the shelf callback reports
    // PREVIEW_W by PREVIEW_H whatever comes back.
    if (!drawn || drawn->rgba.size() != std::size_t{PREVIEW_W} * PREVIEW_H * 4) {
        return {};
    }
    return std::move(drawn->rgba);
}

}  // namespace

std::optional<kavro_core::json::Object> tile_mask(std::string_view group) {
    if (group != "part") return std::nullopt;
    return kavro_core::effects::part_mask();
}

// Finds where the mask lies inside a square tile that shows the picture cropped to cover it.
// Returns nothing for other groups, a zero-sized picture, an unreadable mask or a mask wholly
// outside the square.
std::optional<ui::Rect> part_outline(std::string_view group, std::uint32_t width, std::uint32_t height,
                                     const ui::Rect& square) {
    auto mask = tile_mask(group);
    if (!mask || width == 0 || height == 0) return std::nullopt;
    kavro_core::json::Object item;
    item["mask"] = std::move(*mask);
    const auto read = kavro_core::looks::mask_of(item);
    if (!read) return std::nullopt;
    const auto m = kavro_core::looks::mask_params(*read, width, height);
    // The preview is scaled to cover the square and centred on it.
    const double scale = std::max(square.width() / width, square.height() / height);
    // A 160 by 90 picture in a 90 point square has scale max(90/160, 90/90) = 1, so 35 points hang
    // over at each side. A mask centred at x = 80 lands on the square's centre, and one at x = 40
    // lands 40 points left of it.
    const double cx = square.center_x() + (m.centre.first - width / 2.0) * scale;
    const double cy = square.center_y() + (m.centre.second - height / 2.0) * scale;
    const double hx = m.half.first * scale, hy = m.half.second * scale;
    const ui::Rect r{static_cast<float>(std::max<double>(cx - hx, square.min_x)),
                     static_cast<float>(std::max<double>(cy - hy, square.min_y)),
                     static_cast<float>(std::min<double>(cx + hx, square.max_x)),
                     static_cast<float>(std::min<double>(cy + hy, square.max_y))};
    // Clamping can turn the box inside out when the mask lies in the cropped part, giving a
    // negative size. The negated tests reject NaN as well.
    if (!(r.width() > 0) || !(r.height() > 0)) return std::nullopt;
    return r;
}

// Sends names that are neither filter previews nor engine names to the library path. The rest are
// drawn by the qm renderer, from a tile draw for an engine effect or a packed grade for a filter.
std::vector<std::uint8_t> draw_preview(Drawer& drawer, std::string_view effect, double seconds) {
    if (!effect.starts_with(FILTER_PREVIEW) && !kavro_render::effects::is_engine_name(effect)) {
        return draw_library_preview(drawer, effect, seconds);
    }
    const auto library = kavro_qm::library::library();
    // A filter preset's preview is asked for by its id after `FILTER_PREVIEW`; its grade is drawn at full strength.
    const bool filter = effect.starts_with(FILTER_PREVIEW);
    // At most one of draw and packed is set, and the later conditionals rely on it: a set draw
    // means an engine effect, otherwise packed holds the filter.
    const auto draw = filter ? std::nullopt : kavro_render::effects::qm_tile_draw(effect, seconds);
    const auto packed = filter ? library->packed(effect.substr(FILTER_PREVIEW.size()), 1) : nullptr;
    kavro_render::gpu::Renderer* renderer = draw || packed ? renderer_of(drawer) : nullptr;
    if (renderer == nullptr) {
        return {};
    }
    std::optional<kavro_qm::effects::ResolvedItem> item =
        draw ? kavro_render::effects::qm_item(*draw) : kavro_qm::grade::pack::filter_item(packed);
    if (!item) {
        return {};
    }
    // An engine draw brings its own time, length and frame rate; a filter takes the caller's time,
    // the preview length and PREVIEW_FPS.
    auto drawn = renderer->qm_picture(*drawer.photo(photo_for(effect)), PREVIEW_W, PREVIEW_H, {std::move(*item)},
                                      draw ? draw->t : seconds, draw ? draw->length : preview_seconds(effect),
                                      draw ? draw->fps : PREVIEW_FPS);
    return drawn ? std::move(*drawn) : std::vector<std::uint8_t>{};
}

// Grades the caller's own square RGBA picture instead of a demo photo. Bad sizes, an unknown
// filter and a failed render all give an empty buffer.
std::vector<std::uint8_t> draw_filter_over(Drawer& drawer, std::string_view filter,
                                           const std::vector<std::uint8_t>& base, std::uint32_t side) {
    // Widening side before multiplying keeps the product out of 32-bit arithmetic, where a side of
    // 40000 would wrap.
    if (side == 0 || base.size() != std::size_t{side} * side * 4) return {};
    const auto library = kavro_qm::library::library();
    const auto preset = library->filter(filter);
    if (!preset) return {};
    // At the strength the filter starts with on a clip.
    const double strength =
        std::isfinite(preset->default_intensity) ? std::clamp(preset->default_intensity / 100, 0.0, 1.0) : 1.0;
    // The stored intensity is a percentage: 80 packs at 0.8, 150 is held to 1, and a value that is
    // not finite counts as full strength.
    const auto packed = library->packed(filter, strength);
    kavro_render::gpu::Renderer* renderer = packed ? renderer_of(drawer) : nullptr;
    if (renderer == nullptr) return {};
    auto item = kavro_qm::grade::pack::filter_item(packed);
    // A grade that changes nothing leaves the picture as it is.
    if (!item) return base;
    auto drawn = renderer->qm_picture(base, side, side, {std::move(*item)}, 0, 4, PREVIEW_FPS);
    return drawn ? std::move(*drawn) : std::vector<std::uint8_t>{};
}

std::shared_ptr<Drawer> make_drawer() { return std::make_shared<Drawer>(); }

// Returns the Drawer's renderer, making it on the first call. The pointer is borrowed: the Drawer
// owns the renderer, and callers must handle null.
kavro_render::gpu::Renderer* renderer_of(Drawer& drawer) {
    if (!drawer.renderer && !drawer.failed) {
        auto gpu = kavro_render::gpu::Gpu::shared();
        auto made = gpu ? kavro_render::gpu::Renderer::make(*gpu) : tl::make_unexpected(gpu.error());
        if (!made) {
            drawer.failed = true;
            return nullptr;
        }
        drawer.renderer = std::move(*made);
        // Installed once, right after creation, so later users of this renderer get it with the
        // canvas maker in place.
        drawer.renderer->set_canvas_maker(kavro_render::frames::overlay_canvases());
    }
    return drawer.renderer.get();
}

namespace {

// An engine preset's own length: its duration, else 2 s for a one-shot and 4 s for any other timing.
std::optional<double> preset_seconds(std::string_view effect) {
    if (!kavro_render::effects::is_engine_name(effect)) return std::nullopt;
    const auto preset = kavro_qm::library::library()->effect(effect);
    if (!preset) return std::nullopt;
    // A preset with no duration gets 2 if its timing is "one-shot", else 4; a stated duration wins
    // over both.
    return preset->duration ? *preset->duration : preset->timing == "one-shot" ? 2 : 4;
}

}  // namespace

// Gives the loop length that the hover pictures and the still are placed in. Names without a
// preset, or with a length that is not finite, fall back to PREVIEW_CLIP_SECONDS.
double preview_seconds(std::string_view effect) {
    // A library effect's tile loops as its draw does.
    if (!effect.starts_with(FILTER_PREVIEW) && !kavro_render::effects::is_engine_name(effect) &&
        kavro_render::lab::library()->effect(effect) != nullptr) {
        return kavro_render::effects::TILE_LOOP_SECONDS;
    }
    const auto own = preset_seconds(effect);
    if (!own || !std::isfinite(*own)) return PREVIEW_CLIP_SECONDS;
    return std::clamp(*own, PREVIEW_CLIP_MIN_SECONDS, PREVIEW_CLIP_MAX_SECONDS);
}

// Picks the moment for a tile's still: the preset's thumbnail time, else a share of its length,
// else STILL_SECONDS. A one-shot with neither duration nor thumbnail time gives 0.4 * 2 = 0.8 s
// before the clamp.
double still_seconds(std::string_view effect) {
    constexpr double SHARE = 0.4;  // of an engine preset's length, without a thumbnail time
    double at = STILL_SECONDS;
    if (const auto length = preset_seconds(effect)) {
        const auto preset = kavro_qm::library::library()->effect(effect);
        at = preset && preset->thumb.time ? *preset->thumb.time : SHARE * *length;
    }
    // The upper bound is one frame before the loop's end, so the still cannot land on the wrap.
    // The clamp needs a preview length of at least one frame.
    return std::clamp(std::isfinite(at) ? at : STILL_SECONDS, 0.0, preview_seconds(effect) - 1 / PREVIEW_FPS);
}

// Never returns zero, which hover_frame and hover_seconds depend on when they divide by the count.
std::size_t hover_pictures(double length) {
    const double n = std::round(std::max(length, 0.0) * HOVER_FPS);
    return n >= 1 ? static_cast<std::size_t>(n) : 1;
}

// Maps time since the hover began to a picture index, wrapping at the loop's end. If HOVER_FPS
// were 10, a 2 s loop would have 20 pictures, and 2.35 s would give 23 mod 20 = 3.
std::size_t hover_frame(double seconds, double length) {
    const double picture = std::floor(std::max(seconds, 0.0) * HOVER_FPS);
    return static_cast<std::size_t>(std::fmod(picture, static_cast<double>(hover_pictures(length))));
}

double hover_seconds(std::size_t k, double length) {
    const std::size_t n = hover_pictures(length);
    return (static_cast<double>(std::min(k, n - 1)) + 0.5) * length / static_cast<double>(n);
}

std::optional<ui::Texture> FxShelf::filter_over(std::string_view id, std::string base_key,
                                                std::shared_ptr<const std::vector<std::uint8_t>> base) {
    return shot(fmt::format("{}{}", FILTER_PREVIEW, id),
                FxShot{fmt::format("{}{}", FILTER_PREVIEW, id), 0, std::move(base_key), std::move(base)},
                tile_shelf::Stale::Keep);
}

// The name holds the index but not the effect, so different tiles ask under the same names, and
// the shot's id and seconds tell them apart.
std::optional<ui::Texture> FxShelf::hover(std::string_view id, std::size_t k) {
    return shot(fmt::format("hover:{}", k),
                FxShot{std::string(id), hover_seconds(k, preview_seconds(id)), {}, nullptr});
}

// Both lambdas hold the same Drawer by shared pointer, so the renderer and photos live on from one
// batch to the next and as long as a draw function still exists.
FxShelf::FxShelf()
    : Shelf(
          [drawer = make_drawer()]() -> std::optional<Draw> {
              return Draw([drawer](std::string_view, const FxShot& shot) {
                  if (shot.base) {
                      // The side is recovered from the byte count: 16384 / 4 = 4096 pixels, whose
                      // root is 64. A buffer that is not square fails the size check in
                      // draw_filter_over.
                      const auto side = static_cast<std::uint32_t>(std::lround(std::sqrt(shot.base->size() / 4.0)));
                      return tile_shelf::Picture{
                          side, side,
                          draw_filter_over(*drawer, std::string_view(shot.id).substr(FILTER_PREVIEW.size()), *shot.base,
                                           side)};
                  }
                  return tile_shelf::Picture{PREVIEW_W, PREVIEW_H, draw_preview(*drawer, shot.id, shot.seconds)};
              });
          },
          "fx-", {PREVIEW_BATCH, PREVIEW_UPLOADS_PER_FRAME}) {}

PictureShelf::PictureShelf()
    : Shelf(
          []() -> std::optional<Draw> {
              // A file that cannot be read becomes an empty picture rather than an error.
              return Draw([](std::string_view, const std::filesystem::path& file) {
                  // Tiles are at most about 100 points wide: twice that is sharp on a dense screen.
                  return tile_shelf::file_picture(file, 2 * PREVIEW_W).value_or(tile_shelf::Picture{});
              });
          },
          "fx-picture-", {PREVIEW_BATCH, PREVIEW_UPLOADS_PER_FRAME}) {}

}  // namespace kavro_editor::editor::effects
