#include "kavro_render/frames/gpu_draw.h"

#include "kavro_core/buffers.h"
#include "kavro_render/frames/cpu_draw.h"
#include "kavro_render/frames/overlay_canvas.h"
#include "kavro_render/gpu/renderer.h"

#include <algorithm>
#include <future>
#include <mutex>

namespace kavro_render::frames {

using sources::Pixels;

namespace {

// The map of codes to levels of `space`, read off its conversion: each row is the change of one level per code of
// Y', Cb and Cr, and its level at codes zero.
kavro_render::gpu::PlanesMap planes_map(const kavro_media::yuv::Space& space) {
    const kavro_media::yuv::Conversion convert(space);
    const auto at = [&](float y, float cb, float cr) { return convert.to_rgb(y, cb, cr); };
    const auto zero = at(0, 0, 0), y = at(1, 0, 0), cb = at(0, 1, 0), cr = at(0, 0, 1);
    kavro_render::gpu::PlanesMap map;
    for (std::size_t i = 0; i < 3; ++i) map.to_rgb[i] = {y[i] - zero[i], cb[i] - zero[i], cr[i] - zero[i], zero[i]};
    return map;
}

using MadeRenderer = tl::expected<std::unique_ptr<kavro_render::gpu::Renderer>, RenderError>;

MadeRenderer make_renderer() {
    auto gpu = kavro_render::gpu::Gpu::shared();
    if (!gpu) return tl::make_unexpected(gpu.error());
    auto made = kavro_render::gpu::Renderer::make(*gpu);
    if (!made) return tl::make_unexpected(made.error());
    (*made)->set_canvas_maker(overlay_canvases());
    return made;
}

}  // namespace

struct GpuDraw::Making {
    std::mutex mutex;
    bool started = false;
    std::future<MadeRenderer> renderer;
};

GpuDraw::GpuDraw() : making_(std::make_unique<Making>()) {}
// A renderer still being made is waited for, and released.
GpuDraw::~GpuDraw() = default;

void GpuDraw::warm() {
    const std::lock_guard lock(making_->mutex);
    if (making_->started) return;
    making_->started = true;
    making_->renderer = std::async(std::launch::async, make_renderer);
}

tl::expected<Pixels, RenderError> GpuDraw::draw(const plan::FramePlan& plan,
                                                const std::map<std::string, Pixels>& by_key, Timing& timing,
                                                const std::optional<kavro_media::yuv::Space>& planes) {
    if (!renderer_) {
        std::future<MadeRenderer> warming;
        {
            const std::lock_guard lock(making_->mutex);
            making_->started = true;
            warming = std::move(making_->renderer);
        }
        // MadeRenderer here when no warming started it; a start that failed is tried again by the next frame.
        auto made = warming.valid() ? warming.get() : make_renderer();
        if (!made) return tl::make_unexpected(made.error());
        renderer_ = std::move(*made);
    }
    const auto map = planes ? std::optional(planes_map(*planes)) : std::nullopt;
    auto provider = [&](const kavro_render::plan::Source& s) -> std::optional<kavro_render::gpu::Picture> {
        const auto it = by_key.find(s.key());
        if (it == by_key.end()) return std::nullopt;
        const bool yuv = it->second.format == Pixels::Format::Yuv420;
        if (yuv && !map) return std::nullopt;
        // New bytes are new content to the renderer's texture cache; the bytes held here cannot be freed and
        // reused, so the same pointer is the same picture.
        Given& given = given_[it->first];
        if (given.bytes != it->second.bytes) given = Given{it->second.bytes, ++serial_};
        return kavro_render::gpu::Picture{given.key,         it->second.bytes,  it->second.width,
                                          it->second.height, it->second.origin, yuv ? map : std::nullopt};
    };
    auto frame = renderer_->render(plan, provider);
    // Only the sources of this frame keep their bytes held.
    std::erase_if(given_, [&](const auto& g) { return !by_key.contains(g.first); });
    if (!frame) return tl::make_unexpected(frame.error());
    timing.upload += frame->spent.upload_secs;
    timing.gpu += frame->spent.gpu_secs;
    timing.copy += frame->spent.copy_secs;
    // Shared through the picture recycler: the buffer serves a later frame's read-back once every holder is done.
    return Pixels{Pixels::Format::Rgba, kavro_core::buffers::pictures().share(std::move(frame->rgba)), frame->width,
                  frame->height, std::nullopt};
}

tl::expected<Pixels, RenderError> GpuDraw::draw_layers(const plan::FramePlan& plan,
                                                       const std::map<std::string, Pixels>& by_key, Timing& timing) {
    return draw_kept(last_layers_, plan, by_key, [&] { return draw(plan, by_key, timing); });
}

tl::expected<Pixels, RenderError> GpuDraw::draw_under(const plan::FramePlan& plan,
                                                      const std::map<std::string, Pixels>& by_key, Timing& timing) {
    return draw_kept(last_under_, plan, by_key, [&]() -> tl::expected<Pixels, RenderError> {
        if (auto cpu = cpu_under(plan, by_key)) return std::move(*cpu);
        ++timing.ground_frames;
        return draw(plan, by_key, timing);
    });
}

tl::expected<Pixels, RenderError> GpuDraw::draw_kept(std::optional<Layers>& last, const plan::FramePlan& plan,
                                                     const std::map<std::string, Pixels>& by_key, const Make& make) {
    std::map<std::string, Pixels> pictures;
    for (const auto* source : plan.sources()) {
        const auto key = source->key();
        if (const auto it = by_key.find(key); it != by_key.end()) pictures.emplace(key, it->second);
    }
    const auto same = [](const Pixels& a, const Pixels& b) {
        return a.format == b.format && a.width == b.width && a.height == b.height && a.origin == b.origin &&
               (a.bytes == b.bytes || (a.bytes && b.bytes && *a.bytes == *b.bytes));
    };
    // The frame's number reaches only the looks of layers (grain): without them, the same layers at another frame
    // draw the same.
    plan::FramePlan kept = plan;
    if (std::none_of(plan.layers.begin(), plan.layers.end(), [](const auto& l) { return l.look || l.samples; }))
        kept.frame = 0;
    if (last && !plan.transition && plan.all_looks.empty() && plan.main_looks.empty() && last->plan == kept &&
        last->pictures.size() == pictures.size() &&
        std::equal(pictures.begin(), pictures.end(), last->pictures.begin(),
                   [&](const auto& a, const auto& b) { return a.first == b.first && same(a.second, b.second); }))
        return last->drawn;
    auto drawn = make();
    if (drawn && !plan.transition && plan.all_looks.empty() && plan.main_looks.empty())
        last = Layers{std::move(kept), std::move(pictures), *drawn};
    else
        last.reset();
    return drawn;
}

}  // namespace kavro_render::frames
