#include "kavro_editor/editor/effects/previews.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iterator>

#include "kavro_core/edits/effects.h"
#include "kavro_core/effects.h"
#include "kavro_media/picture.h"
#include "kavro_os/fs.h"
#include "kavro_qm/effects/resolve.h"
#include "kavro_qm/library.h"
#include "kavro_render/effects.h"
#include "kavro_render/frames/overlay_canvas.h"
#include "kavro_render/gpu/renderer.h"
#include "kavro_render/plan/overlay.h"
#include "kavro_render/plan/planner.h"

namespace kavro_editor::editor::effects {

// The previews' own renderer, made on the job's thread at the first preview and kept for the next batches; only one
// job runs at a time, so one thread uses it at a time.
struct Drawer {
    std::unique_ptr<kavro_render::gpu::Renderer> renderer;
    bool failed = false;
    std::vector<std::uint8_t> picture = demo_picture();
};

std::vector<std::uint8_t> demo_picture() {
    std::vector<std::uint8_t> out(static_cast<std::size_t>(PREVIEW_W) * PREVIEW_H * 4);
    const double w = PREVIEW_W, h = PREVIEW_H;
    for (std::uint32_t y = 0; y < PREVIEW_H; ++y) {
        for (std::uint32_t x = 0; x < PREVIEW_W; ++x) {
            const double u = x / w, v = y / h;
            // Sky from deep blue to warm orange, a sun, and two rows of hills.
            double r = 40 + 200 * v, g = 60 + 90 * v, b = 140 - 60 * v;
            const double sun = std::hypot(u - 0.68, v - 0.42);
            if (sun < 0.09) {
                r = 255, g = 226, b = 150;
            }
            const double far_hill = 0.62 + 0.06 * std::sin(u * 7.0);
            const double near_hill = 0.76 + 0.05 * std::sin(u * 11.0 + 1.3);
            if (v > near_hill) {
                r = 30 + 20 * u, g = 70, b = 45;
            } else if (v > far_hill) {
                r = 70, g = 105, b = 90;
            }
            auto* p = &out[(static_cast<std::size_t>(y) * PREVIEW_W + x) * 4];
            p[0] = static_cast<std::uint8_t>(std::clamp(r, 0.0, 255.0));
            p[1] = static_cast<std::uint8_t>(std::clamp(g, 0.0, 255.0));
            p[2] = static_cast<std::uint8_t>(std::clamp(b, 0.0, 255.0));
            p[3] = 255;
        }
    }
    return out;
}

std::optional<std::filesystem::path> demo_photo() {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path file = fs::temp_directory_path(ec) / "kavro-fx-demo" / "evening.png";
    if (ec) {
        return std::nullopt;
    }
    if (fs::is_regular_file(file, ec)) {
        return file;
    }
    fs::create_directories(file.parent_path(), ec);
    const auto png = kavro_media::picture::png(kavro_media::picture::Picture{demo_picture(), PREVIEW_W, PREVIEW_H});
    if (!png ||
        !kavro_os::atomic_write(file, std::string_view(reinterpret_cast<const char*>(png->data()), png->size()))) {
        return std::nullopt;
    }
    return file;
}

namespace {

constexpr double PREVIEW_FPS = 30;

// A library (shader) effect drawn as a new clip of it starts, over the demo picture, `seconds` into the preview's
// clip; empty when the effect draws nothing or there is no GPU.
std::vector<std::uint8_t> draw_library_preview(Drawer& drawer, std::string_view effect, double seconds) {
    namespace plan = kavro_render::plan;
    kavro_core::effects::EffectClip clip;
    clip.start = 0;
    clip.end = PREVIEW_CLIP_SECONDS;
    kavro_core::edits::effects::start_as(clip, effect);
    const auto pass = plan::frame_pass(clip, std::llround(seconds * PREVIEW_FPS), PREVIEW_FPS,
                                       [](std::string_view) { return nullptr; });
    kavro_render::gpu::Renderer* renderer = pass ? renderer_of(drawer) : nullptr;
    if (renderer == nullptr) {
        return {};
    }
    const plan::Source source{plan::PictureSource{plan::Path{"preview:demo"}}};
    plan::FramePlan frame;
    frame.width = PREVIEW_W;
    frame.height = PREVIEW_H;
    frame.layers.push_back(plan::picture_layer(source, PREVIEW_W, PREVIEW_H, PREVIEW_W, PREVIEW_H));
    frame.all_looks.push_back(*pass);
    const auto picture = std::make_shared<const std::vector<std::uint8_t>>(drawer.picture);
    const auto provider = [&](const plan::Source& wanted) -> std::optional<kavro_render::gpu::Picture> {
        if (wanted != source) return std::nullopt;
        return kavro_render::gpu::Picture{1, picture, PREVIEW_W, PREVIEW_H, std::nullopt};
    };
    auto drawn = renderer->render(frame, provider);
    if (!drawn || drawn->rgba.size() != std::size_t{PREVIEW_W} * PREVIEW_H * 4) {
        return {};
    }
    return std::move(drawn->rgba);
}

}  // namespace

std::vector<std::uint8_t> draw_preview(Drawer& drawer, std::string_view effect, double seconds) {
    if (!effect.starts_with(FILTER_PREVIEW) && !kavro_render::effects::is_engine_name(effect)) {
        return draw_library_preview(drawer, effect, seconds);
    }
    const auto library = kavro_qm::library::library();
    // A filter preset's preview is asked for by its id after `FILTER_PREVIEW`; its grade is drawn at full strength.
    const bool filter = effect.starts_with(FILTER_PREVIEW);
    const auto preset = filter ? nullptr : library->effect(effect);
    const auto packed = filter ? library->packed(effect.substr(FILTER_PREVIEW.size()), 1) : nullptr;
    kavro_render::gpu::Renderer* renderer = preset || packed ? renderer_of(drawer) : nullptr;
    if (renderer == nullptr) {
        return {};
    }
    std::optional<kavro_qm::effects::ResolvedItem> item;
    if (preset) {
        if (auto resolved = kavro_qm::effects::resolve::resolve_item(*preset, {}, "normal", 1, 1, 1)) {
            item = std::move(*resolved);
        }
    } else {
        item = kavro_qm::grade::pack::filter_item(packed);
    }
    if (!item) {
        return {};
    }
    auto drawn = renderer->qm_picture(drawer.picture, PREVIEW_W, PREVIEW_H, {std::move(*item)}, seconds,
                                      PREVIEW_CLIP_SECONDS, PREVIEW_FPS);
    return drawn ? std::move(*drawn) : std::vector<std::uint8_t>{};
}

std::shared_ptr<Drawer> make_drawer() { return std::make_shared<Drawer>(); }

kavro_render::gpu::Renderer* renderer_of(Drawer& drawer) {
    if (!drawer.renderer && !drawer.failed) {
        auto gpu = kavro_render::gpu::Gpu::shared();
        auto made = gpu ? kavro_render::gpu::Renderer::make(*gpu) : tl::make_unexpected(gpu.error());
        if (!made) {
            drawer.failed = true;
            return nullptr;
        }
        drawer.renderer = std::move(*made);
        drawer.renderer->set_canvas_maker(kavro_render::frames::overlay_canvases());
    }
    return drawer.renderer.get();
}

std::size_t hover_frame(double seconds) {
    const double picture = std::floor(std::max(seconds, 0.0) * HOVER_FPS);
    return static_cast<std::size_t>(std::fmod(picture, static_cast<double>(HOVER_FRAMES)));
}

double hover_seconds(std::size_t k) {
    return (static_cast<double>(std::min(k, HOVER_FRAMES - 1)) + 0.5) * PREVIEW_CLIP_SECONDS / HOVER_FRAMES;
}

std::optional<ui::Texture> FxShelf::hover(std::string_view id, std::size_t k) {
    return shot(fmt::format("hover:{}", k), FxShot{std::string(id), hover_seconds(k)});
}

FxShelf::FxShelf()
    : Shelf(
          [drawer = make_drawer()]() -> std::optional<Draw> {
              return Draw([drawer](std::string_view, const FxShot& shot) {
                  return tile_shelf::Picture{PREVIEW_W, PREVIEW_H, draw_preview(*drawer, shot.id, shot.seconds)};
              });
          },
          "fx-", {PREVIEW_BATCH, PREVIEW_UPLOADS_PER_FRAME}) {}

}  // namespace kavro_editor::editor::effects
