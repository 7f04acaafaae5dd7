// Planning a frame and fetching its pictures.
#include "kavro_render/frames/steps.h"

#include "kavro_render/frames/cpu_draw.h"
#include "kavro_render/gpu/device.h"

#include "layer_picture.h"
#include "texels.h"

#include <chrono>
#include <memory>

namespace kavro_render::frames {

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

// Fetches the pictures a CPU-drawable plan needs (those `cpu_sources` lists), in 4:2:0 when `planes` names a space
// and every picture below the top layers comes that way, else all in RGBA: each below the top layers as the CPU lays
// it (`laid_once`). False when one does not come, or one below the top layers does not come at the frame's size.
bool fetch_cpu(const plan::FramePlan& plan, const std::vector<const plan::Source*>& wanted,
               sources::FrameSources& media, const std::optional<kavro_media::yuv::Space>& planes, Scaling scaling,
               Prepared& p) {
    const std::size_t below = wanted.size() - plan.top.size();
    p.format = planes ? Pixels::Format::Yuv420 : Pixels::Format::Rgba;
    if (planes) p.space = *planes;
    p.pictures.clear();
    bool mixed = false;
    const std::vector<const plan::Layer*> layers = frame_layers(plan);
    if (layers.size() < below) return false;
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        auto px = media.pixels(*wanted[i], planes);
        std::optional<Fetched> got;
        if (px) got = i < below ? laid_once(*px, *layers[i], plan, planes, scaling) : Fetched{std::move(*px)};
        if (!got && i >= below) {
            // A page that shows nothing lays nothing over the frame.
            got = Fetched{Pixels{Pixels::Format::Rgba, std::make_shared<const std::vector<std::uint8_t>>(), 0, 0, {}}};
        }
        if (!got) return false;
        // A picture below the top layers is drawn texel for pixel: at any other size the GPU scales it.
        if (i < below && (got->pixels.width != plan.width || got->pixels.height != plan.height)) return false;
        mixed = mixed || (i < below && got->pixels.format != p.format);
        p.pictures.push_back(std::move(*got));
    }
    if (!mixed) return true;
    // One picture came as RGBA: take them all as RGBA, fetching again only those that came as planes.
    p.format = Pixels::Format::Rgba;
    for (std::size_t i = 0; i < below; ++i) {
        if (p.pictures[i].pixels.format == Pixels::Format::Rgba) continue;
        auto px = media.pixels(*wanted[i], std::nullopt);
        auto got = px ? laid_once(*px, *layers[i], plan, std::nullopt, scaling) : std::nullopt;
        if (!got || got->pixels.width != plan.width || got->pixels.height != plan.height) return false;
        p.pictures[i] = std::move(*got);
    }
    return true;
}

// Fetches the picture of a split's scaled bottom layer (`scaled_bottom`), then the pictures laid on top as `fetch_cpu`
// does. False when it does not come so. A picture laid on its ground already leaves the split nothing under it.
bool fetch_scaled(Split& split, const std::vector<const plan::Source*>& wanted, sources::FrameSources& media,
                  const std::optional<kavro_media::yuv::Space>& planes, Prepared& p) {
    p.pictures.clear();
    p.format = planes ? Pixels::Format::Yuv420 : Pixels::Format::Rgba;
    if (planes) p.space = *planes;
    auto px = media.pixels(*wanted.front(), planes);
    auto made = px ? scaled_bottom(*px, split, planes, media) : std::nullopt;
    if (!made) return false;
    if (made->grounded) split.under.reset();
    p.pictures.push_back(std::move(made->picture));
    for (std::size_t i = 1; i < wanted.size(); ++i) {
        auto top = media.pixels(*wanted[i], std::nullopt);
        p.pictures.push_back(
            Fetched{top ? std::move(*top)
                        : Pixels{Pixels::Format::Rgba, std::make_shared<const std::vector<std::uint8_t>>(), 0, 0, {}}});
    }
    return true;
}

// Whether a split frame is a scaled picture the CPU draws in RGBA, but for the frame under its corners (drawn once
// while it stays): only pictures laid out in frame pixels lie over it.
bool drawn_scaled(const Split& split) {
    return split.scaled && split.above.layers.empty() && split.above.top.empty() && split.passes.empty();
}

// Whether the GPU at hand is a real one rather than the software device, which draws on the same processor.
bool real_gpu() {
    const auto gpu = kavro_render::gpu::Gpu::shared();
    return gpu && !(*gpu)->software();
}

// Whether clip pictures reach the GPU as the decoder's planes, made into RGBA there: under half the bytes to upload
// and no conversion on the CPU. Not on a software device, where that pass costs more processor time than the
// upload and the conversion it spares (a 1080p picture 24 ms against 9 with RGBA, measured on the software device).
bool gpu_takes_planes() { return real_gpu(); }

// Which pictures the CPU scales into the frame: a software device scales a clip of another size than the frame's
// no faster than the CPU and costs the same processor time besides (a 720p clip's 1080p frame 43 ms whole on it);
// a real GPU scales it as a matter of course.
Scaling scaling() { return real_gpu() ? Scaling::Recordings : Scaling::Pictures; }

// How a frame is drawn, as far as its plan tells, before any picture is fetched: whole on the CPU from the pictures
// `cpu_sources` lists, split between the CPU's picture at the bottom and the GPU's layers over it, or whole on the
// GPU (neither). A frame whose pictures do not all come as the CPU needs them goes to the GPU once they are fetched.
struct Drawing {
    std::optional<std::vector<const plan::Source*>> cpu;  // drawn whole on the CPU from these
    std::optional<Split> split;                           // else split so, its bottom from `below`
    std::vector<const plan::Source*> below;

    // Whether the GPU draws any of the frame: a split whose layers over the picture are all laid by the CPU (a
    // scaled picture alone) draws nothing on it.
    [[nodiscard]] bool on_gpu() const {
        if (cpu) return false;
        return !split || !split->above.layers.empty() || !split->above.top.empty();
    }
};

// The one answer to how a frame of `plan` is drawn. The CPU draws opaque frames only. A split is worth it only when
// the picture below stays in 4:2:0: the layers over it then change only the pixels they cover, and the GPU draws just
// those layers. A scaled picture with nothing but pictures laid out in frame pixels over it (the player's frame of a
// recording zoomed in) is drawn whole on the CPU in RGBA.
Drawing drawing_of(const plan::FramePlan& plan, const std::optional<kavro_media::yuv::Space>& planes, bool clear,
                   Scaling scales) {
    if (clear) return {};
    if (auto wanted = cpu_sources(plan, scales)) return {std::move(wanted), std::nullopt, {}};
    auto split = split_plan(plan, scales);
    if (!split || !(planes || drawn_scaled(*split))) return {};
    auto below = cpu_sources(split->below, scales);
    if (!below) return {};
    return {std::nullopt, std::move(split), std::move(*below)};
}

// The renderer draws each layer of `plan` whose picture came; a file the planner found but that gives no picture
// (damaged, or shorter than its cut) leaves its layer out and is listed with the missing files.
void fetch_gpu(const plan::FramePlan& plan, sources::FrameSources& media,
               const std::optional<kavro_media::yuv::Space>& planes, Prepared& p) {
    if (planes) p.space = *planes;
    for (const plan::Source* src : plan.sources()) {
        std::string key = src->key();
        if (p.by_key.contains(key)) continue;
        if (auto px = media.pixels(*src, planes)) {
            p.by_key.emplace(std::move(key), std::move(*px));
        } else if (const plan::Path* file = file_of(*src)) {
            p.plan.missing.push_back(file->path.filename().string());
        }
    }
}

// The pictures the renderer draws the ground under a split's scaled layer from (`Split::under`), and those of the
// layers laid over that ground. The blurred copy of a clip is made from its texels as the renderer's planes pass makes
// them.
void fetch_under(const Split& split, sources::FrameSources& media, const std::optional<kavro_media::yuv::Space>& planes,
                 Prepared& p) {
    if (!split.under) return;
    if (const auto* blur = std::get_if<plan::GroundBlur>(&split.under->ground); blur && planes)
        if (const auto px = media.pixels(blur->source, planes); px && px->format == Pixels::Format::Yuv420)
            p.by_key.emplace(blur->source.key(), rgba_as_texels(*px, *planes));
    fetch_gpu(*split.under, media, std::nullopt, p);
    plan::FramePlan laid;
    laid.top = split.under_laid;
    fetch_gpu(laid, media, std::nullopt, p);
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

void fetch(Prepared& p, sources::FrameSources& media, const std::optional<kavro_media::yuv::Space>& planes,
           bool clear) {
    const auto t0 = Clock::now();
    const Scaling scales = scaling();
    Drawing drawing = drawing_of(p.plan, planes, clear, scales);
    if (drawing.cpu) {
        p.gpu = !fetch_cpu(p.plan, *drawing.cpu, media, planes, scales, p);
    } else if (auto& split = drawing.split) {
        const auto& below = drawing.below;
        const bool fetched = split->scaled ? fetch_scaled(*split, below, media, planes, p)
                                           : fetch_cpu(split->below, below, media, planes, scales, p);
        if (fetched && (p.format == Pixels::Format::Yuv420 || !planes)) {
            fetch_under(*split, media, planes, p);
            fetch_gpu(split->above, media, std::nullopt, p);
            plan::FramePlan top;
            top.top = split->top;
            fetch_gpu(top, media, std::nullopt, p);
            p.split = std::move(split);
        } else {
            // Pictures that came in RGBA as they were read serve the renderer as they are; one scaled, coloured or
            // laid on black here is the layer's drawing, not its picture.
            if (fetched)
                for (std::size_t i = 0; i < below.size() && i < p.pictures.size(); ++i)
                    if (p.pictures[i].as_read) p.by_key.emplace(below[i]->key(), std::move(p.pictures[i].pixels));
            p.gpu = true;
        }
    } else {
        p.gpu = true;
    }
    if (p.gpu) {
        p.pictures.clear();
        p.format = Pixels::Format::Rgba;
        fetch_gpu(p.plan, media, planes && gpu_takes_planes() ? planes : std::nullopt, p);
    }
    p.read = since(t0);
}

bool wants_gpu(const Prepared& p, const std::optional<kavro_media::yuv::Space>& planes, bool clear) {
    return drawing_of(p.plan, planes, clear, scaling()).on_gpu();
}

Prepared prepare(const plan::PlanDoc& doc, const std::vector<kavro_render::captions::ShownLayout>& captions,
                 sources::FrameSources& media, std::int64_t frame, std::uint32_t width, std::uint32_t height,
                 double rate, const std::optional<kavro_media::yuv::Space>& planes, bool clear) {
    Prepared p = planned(doc, captions, media, frame, width, height, rate, clear);
    fetch(p, media, planes, clear);
    return p;
}

}  // namespace kavro_render::frames
