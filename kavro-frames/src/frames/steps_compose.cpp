// Drawing a fetched frame: on the GPU, on the CPU, or the CPU's picture with the GPU's layers laid over it.
#include "kavro_render/frames/steps.h"

#include "kavro_core/buffers.h"
#include "kavro_render/frames/cpu_draw.h"
#include "kavro_render/gpu/device.h"

#include "by_rows.h"
#include "cpu_parts.h"

#include <cstring>

namespace kavro_render::frames {

namespace plan = kavro_render::plan;
using sources::Pixels;

namespace {

constexpr std::string_view UNREADABLE = "A clip of the project could not be read.";

// The bytes of a picture copied as one part of its copy.
constexpr std::size_t COPIED_AT_ONCE = std::size_t{1} << 20;

// Whether a prepared frame is a picture that came scaled into the frame: the bottom of the frame as it is.
bool scaled_alone(const Prepared& p) { return !p.gpu && p.split && p.split->scaled && p.pictures.size() == 1; }

// `compose`, the scaled picture `taken` out of `p` when it was handed over: laid over in place when nothing else
// holds it.
tl::expected<Pixels, RenderError> composed(const Prepared& p, std::optional<Pixels> taken, GpuDraw& gpu,
                                           Timing& timing) {
    if (p.gpu) return gpu.draw(p.plan, p.by_key, timing, p.space);
    const plan::FramePlan& bottom = p.split ? p.split->below : p.plan;
    const bool scaled = scaled_alone(p);
    const bool own = taken.has_value();
    auto picture = !scaled ? cpu_draw(bottom, p.pictures, p.format, p.space)
                   : own   ? std::move(taken)
                           : std::optional(p.pictures.front().pixels);
    if (!picture || !picture->bytes) return tl::make_unexpected(RenderError{std::string(UNREADABLE)});
    const bool corners = scaled && p.split->under;
    const bool gpu_above = p.split && !(p.split->above.layers.empty() && p.split->above.top.empty());
    if (!p.split || (!corners && !gpu_above && p.split->passes.empty() && p.split->top.empty())) {
        ++timing.cpu_frames;
        if (picture->format == Pixels::Format::Yuv420) ++timing.plane_frames;
        return std::move(*picture);
    }
    auto& buffers = kavro_core::buffers::pictures();
    std::vector<std::uint8_t> planes;
    if (auto alone = scaled && own ? kavro_core::buffers::Recycler::taken_alone(picture->bytes) : std::nullopt) {
        // The scaled picture was made for this frame alone and nothing else holds it: what is laid over it goes
        // into its own bytes, which come back to the recycler with the frame.
        planes = std::move(*alone);
    } else {
        // One copy of the bottom picture takes all that is laid over it.
        planes = buffers.take(picture->bytes->size());
        // In a few parts at once: on one thread the copy of a 1080p RGBA frame (8 MB) was, after the scaling, the
        // largest step of the player's zoomed frame.
        const std::size_t bytes = planes.size();
        by_rows(
            bytes / COPIED_AT_ONCE + 1,
            [&](std::size_t first, std::size_t end) {
                const std::size_t from = first * COPIED_AT_ONCE, to = std::min(bytes, end * COPIED_AT_ONCE);
                if (from < to) std::memcpy(planes.data() + from, picture->bytes->data() + from, to - from);
            },
            1);
    }
    if (corners) {
        // The frame under the scaled picture shows through its rounded corners.
        const auto under = gpu.draw_under(*p.split->under, p.by_key, timing);
        if (!under) return tl::make_unexpected(under.error());
        // A picture laid under the scaled one that gives none lays nothing.
        std::vector<LaidUnder> laid;
        for (const auto& layer : p.split->under_laid)
            if (const auto pic = p.by_key.find(layer.source.key());
                pic != p.by_key.end() && pic->second.bytes && !pic->second.bytes->empty())
                laid.push_back({pic->second, laid_at(layer, pic->second, picture->width, picture->height)});
        if (!mix_with_under(planes, picture->width, picture->height, picture->format, p.space, *p.split->scaled, *under,
                            laid))
            return tl::make_unexpected(RenderError{std::string(UNREADABLE)});
    }
    if (gpu_above) {
        auto above = gpu.draw_layers(p.split->above, p.by_key, timing);
        if (!above) return tl::make_unexpected(above.error());
        if (!lay_over_planes(planes, picture->width, picture->height, p.space, *above, frames::Alpha::Premultiplied))
            return tl::make_unexpected(RenderError{std::string(UNREADABLE)});
    }
    if (!apply_passes(p.split->passes, planes, picture->width, picture->height, p.space))
        return tl::make_unexpected(RenderError{std::string(UNREADABLE)});
    // A page that gives no picture lays nothing over the frame.
    for (const auto& layer : p.split->top)
        if (const auto page = p.by_key.find(layer.source.key()); page != p.by_key.end() &&
                                                                 page->second.format == Pixels::Format::Rgba &&
                                                                 page->second.bytes && !page->second.bytes->empty()) {
            if (picture->format == Pixels::Format::Rgba)
                lay_over_frame(planes, picture->width, picture->height, page->second);
            else if (!lay_over_planes(planes, picture->width, picture->height, p.space, page->second,
                                      frames::Alpha::Straight))
                return tl::make_unexpected(RenderError{std::string(UNREADABLE)});
        }
    if (gpu_above) {
        ++timing.split_frames;
    } else {
        ++timing.cpu_frames;
        if (picture->format == Pixels::Format::Yuv420) ++timing.plane_frames;
    }
    picture->bytes = buffers.share(std::move(planes));
    return std::move(*picture);
}

}  // namespace

tl::expected<Pixels, RenderError> compose(const Prepared& p, GpuDraw& gpu, Timing& timing) {
    return composed(p, std::nullopt, gpu, timing);
}

tl::expected<Pixels, RenderError> compose(Prepared&& p, GpuDraw& gpu, Timing& timing) {
    std::optional<Pixels> taken;
    if (scaled_alone(p)) taken = std::move(p.pictures.front().pixels);
    return composed(p, std::move(taken), gpu, timing);
}

}  // namespace kavro_render::frames
