// Planning a frame, fetching its pictures and drawing it.
#include "detail/frame_steps.h"

#include "detail/cpu_draw.h"

#include <chrono>

namespace kavro_export::detail {

namespace plan = kavro_render::plan;
using sources::Pixels;
using Clock = std::chrono::steady_clock;

namespace {

double since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// The file behind a source that is read from disk; none for pictures drawn by the host.
const plan::Path* file_of(const plan::Source& s) {
    if (const auto* c = std::get_if<plan::ClipSource>(&s.v)) return &c->path;
    if (const auto* p = std::get_if<plan::PictureSource>(&s.v)) return &p->path;
    return nullptr;
}

// Black grounds become clear and black underlays go, in the frame and on both sides of its transition.
void make_clear(plan::FramePlan& p) {
    const auto clear_ground = [](plan::Ground& g) {
        if (std::holds_alternative<plan::GroundBlack>(g)) g = plan::GroundClear{};
    };
    clear_ground(p.ground);
    for (auto& layer : p.layers) layer.underlay = false;
    for (auto& layer : p.top) layer.underlay = false;
    if (p.transition) {
        for (plan::Side* side : {&p.transition->from, &p.transition->to}) {
            if (side->ground) clear_ground(*side->ground);
            if (side->layer) side->layer->underlay = false;
        }
    }
}

}  // namespace

Prepared planned(const plan::PlanDoc& doc, const std::vector<kavro_render::captions::ShownLayout>& captions,
                 sources::FrameSources& media, std::int64_t frame, std::uint32_t width, std::uint32_t height,
                 double rate, bool clear) {
    Prepared p;
    const auto t0 = Clock::now();
    p.plan = plan::plan_frame(doc, media, frame, width, height, rate);
    for (const auto& shown : captions) plan::add_captions_as(p.plan, shown.layout, shown.id, rate);
    if (clear) make_clear(p.plan);
    p.planned = since(t0);
    return p;
}

void fetch(Prepared& p, sources::FrameSources& media, bool planes, bool clear) {
    const std::uint32_t width = p.plan.width, height = p.plan.height;
    const auto t0 = Clock::now();
    // The CPU draws opaque frames only.
    decltype(cpu_sources(p.plan)) wanted;
    if (!clear) wanted = cpu_sources(p.plan);
    if (wanted) {
        // Pictures laid on top (caption pages) go over 4:2:0 planes a band of whole chroma rows at a time.
        const std::size_t below = wanted->size() - p.plan.top.size();
        const bool even = width % 2 == 0 && height % 2 == 0;
        p.format = planes && (p.plan.top.empty() || even) ? Pixels::Format::Yuv420 : Pixels::Format::Rgba;
        bool complete = true;
        for (int attempt = 0; attempt < 2 && complete; ++attempt) {
            p.pictures.clear();
            bool mixed = false;
            for (std::size_t i = 0; i < wanted->size() && complete; ++i) {
                auto px = media.pixels(*(*wanted)[i], p.format == Pixels::Format::Yuv420);
                if (!px && i >= below) {
                    // A page that shows nothing lays nothing over the frame.
                    px = Pixels{Pixels::Format::Rgba, std::make_shared<const std::vector<std::uint8_t>>(), 0, 0, {}};
                }
                if (!px) {
                    complete = false;
                    break;
                }
                mixed = mixed || (i < below && px->format != p.format);
                p.pictures.push_back(std::move(*px));
            }
            if (!mixed) break;
            p.format = Pixels::Format::Rgba;  // one picture came as RGBA: take them all as RGBA
        }
        p.gpu = !complete;
    } else {
        p.gpu = true;
    }
    if (p.gpu) {
        // The renderer draws each layer whose picture came; a file the planner found but that gives no picture
        // (damaged, or shorter than its cut) leaves its layer out and is listed with the missing files.
        p.pictures.clear();
        p.format = Pixels::Format::Rgba;
        for (const plan::Source* src : p.plan.sources()) {
            std::string key = src->key();
            if (p.by_key.contains(key)) continue;
            if (auto px = media.pixels(*src, false)) {
                p.by_key.emplace(std::move(key), std::move(*px));
            } else if (const plan::Path* file = file_of(*src)) {
                p.plan.missing.push_back(file->path.filename().string());
            }
        }
    }
    p.read = since(t0);
}

Prepared prepare(const plan::PlanDoc& doc, const std::vector<kavro_render::captions::ShownLayout>& captions,
                 sources::FrameSources& media, std::int64_t frame, std::uint32_t width, std::uint32_t height,
                 double rate, bool planes, bool clear) {
    Prepared p = planned(doc, captions, media, frame, width, height, rate, clear);
    fetch(p, media, planes, clear);
    return p;
}

tl::expected<Pixels, std::string> compose(const Prepared& p, GpuDraw& gpu, job::Timing& timing,
                                          kavro_media::planes::Bands* bands) {
    if (p.gpu) return gpu.draw(p.plan, p.by_key, timing);
    auto picture = cpu_draw(p.plan, p.pictures, p.format, bands);
    if (!picture) return tl::make_unexpected(std::string("A clip of the project could not be read."));
    ++timing.cpu_frames;
    if (picture->format == Pixels::Format::Yuv420) ++timing.plane_frames;
    return std::move(*picture);
}

}  // namespace kavro_export::detail
