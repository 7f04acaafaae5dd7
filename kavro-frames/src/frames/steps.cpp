// Planning a frame and fetching its pictures.
#include "kavro_render/frames/steps.h"

#include "kavro_core/buffers.h"

#include "kavro_render/frames/cpu_draw.h"
#include "kavro_render/frames/cpu_grade.h"
#include "kavro_render/gpu/device.h"

#include "cpu_parts.h"
#include "texels.h"

#include <algorithm>
#include <chrono>
#include <map>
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

// Whether a still's RGBA picture is opaque: the renderer premultiplies what it uploads, and the scaling here reads
// colours as they stand. A still is the same picture at every frame it shows: its answer is kept while it is.
bool opaque_still(const Pixels& still) {
    thread_local std::shared_ptr<const std::vector<std::uint8_t>> last;
    thread_local bool last_opaque = false;
    if (still.bytes == last) return last_opaque;
    last = still.bytes;
    last_opaque = true;
    for (std::size_t i = 3; i < still.bytes->size() && last_opaque; i += 4) last_opaque = (*still.bytes)[i] == 255;
    return last_opaque;
}

// A picture coloured by its layer's look, as the renderer's look passes colour it once it is sampled into the layer's
// box; a picture whose layer has no look comes as it is. None when the look is not one the CPU draws.
std::optional<Pixels> colour_by_look(Pixels px, const plan::Layer& layer, const kavro_media::yuv::Space& space) {
    if (!layer.look || !px.bytes) return px;
    const auto table = CodeGrade::of(*layer.look, px.format, space);
    if (!table) return std::nullopt;
    if (px.bytes.use_count() == 1) {
        // A picture scaled for this frame alone and held nowhere else is coloured in its own bytes: its copy cost a
        // millisecond a 1080p frame in RGBA.
        if (!table->apply(*const_cast<std::vector<std::uint8_t>*>(px.bytes.get()), px.width, px.height))
            return std::nullopt;
        return px;
    }
    auto& buffers = kavro_core::buffers::pictures();
    std::vector<std::uint8_t> bytes = buffers.take(px.bytes->size());
    std::copy(px.bytes->begin(), px.bytes->end(), bytes.begin());
    if (!table->apply(bytes, px.width, px.height)) return std::nullopt;
    px.bytes = buffers.share(std::move(bytes));
    return px;
}

// The picture `px` of `layer` (in frame pixels, `laid_in_frame`) scaled into the `w` × `h` frame as the layer places
// it and coloured by its look (where the look colours its box first, `box`, sampled into that box and coloured there,
// then the box scaled into the frame, as the renderer draws it), in 4:2:0 when `planes` names a space, else in RGBA. A
// picture that comes in RGBA alone (a still, or a clip whose colours are read in another space than the frame's) is
// scaled and coloured as the renderer samples and colours it, each pixel its own colour, and its frame then made into
// planes: coloured in planes, a colour edge within a 2 × 2 block would take the block's mean colour into each pixel's
// look (22 codes of luma off at the edges of a photo under a raised saturation).
std::optional<Pixels> scaled_into(const Pixels& px, const plan::Layer& layer, const std::optional<Boxed>& box,
                                  const std::optional<kavro_media::yuv::Space>& planes, std::uint32_t w,
                                  std::uint32_t h, std::optional<Feeds> texels) {
    if (!px.bytes) return std::nullopt;
    if (std::holds_alternative<plan::PictureSource>(layer.source.v) &&
        (px.format != Pixels::Format::Rgba || !opaque_still(px)))
        return std::nullopt;
    const kavro_media::yuv::Space space = planes.value_or(kavro_media::yuv::Space{});
    // A still's levels serve every frame it is drawn at, its place and look aside.
    const Serves serves =
        std::holds_alternative<plan::PictureSource>(layer.source.v) ? Serves::Frames : Serves::OneFrame;
    std::optional<Pixels> scaled;
    const rects::Rect frame{0, 0, double(w), double(h)};
    if (texels && !box && px.format == Pixels::Format::Yuv420 && px.width == w && px.height == h &&
        layer.picture == frame && layer.flip == std::pair{false, false}) {
        // Sampled texel for pixel, the picture is its own scaling: its colours read as texels are the frame's, or,
        // under a look, coloured from each pixel's colour clamped by the look itself (`CodeGrade`).
        scaled = layer.look ? colour_by_look(px, layer, space) : as_texels(px, space, *texels);
    } else if (box) {
        // Sampled into its box and coloured there, the picture's box is then sampled into the frame.
        auto in_box = zoom_into_frame(texels ? as_texels(px, space, *texels) : px, box->fill, box->w, box->h,
                                      Levels::AsDrawn, serves);
        if (in_box) in_box = colour_by_look(std::move(*in_box), box->fill, space);
        if (in_box) scaled = zoom_into_frame(*in_box, layer, w, h, Levels::Chain);
    } else {
        scaled = zoom_into_frame(texels ? as_texels(px, space, *texels) : px, layer, w, h, Levels::AsDrawn, serves);
        if (scaled) scaled = colour_by_look(std::move(*scaled), layer, space);
    }
    if (!scaled || !planes || scaled->format == Pixels::Format::Yuv420) return scaled;
    auto& buffers = kavro_core::buffers::pictures();
    std::vector<std::uint8_t> bytes = buffers.take(sources::yuv420_bytes(w, h));
    if (!planes_of_frame(*scaled->bytes, w, h, *planes, bytes)) return std::nullopt;
    return Pixels{Pixels::Format::Yuv420, buffers.share(std::move(bytes)), w, h, std::nullopt};
}

// A picture scaled into the frame (`scaled`, of the frame's size) that its layer (in frame pixels) leaves some of the
// frame around or through, on black: the black laid as the renderer lays the layer over a black ground.
std::optional<Pixels> on_black(const Pixels& scaled, const plan::Layer& layer, const kavro_media::yuv::Space& space) {
    const std::uint32_t w = scaled.width, h = scaled.height;
    // The same black frame at every frame: the black around the picture is then worked out once (`mix_with_under`).
    thread_local Pixels black;
    if (!black.bytes || black.width != w || black.height != h) {
        std::vector<std::uint8_t> bytes(std::size_t{w} * h * 4, 0);
        for (std::size_t i = 3; i < bytes.size(); i += 4) bytes[i] = 255;
        black = Pixels{Pixels::Format::Rgba, std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes)), w, h,
                       std::nullopt};
    }
    auto& buffers = kavro_core::buffers::pictures();
    std::vector<std::uint8_t> bytes = buffers.take(scaled.bytes->size());
    std::copy(scaled.bytes->begin(), scaled.bytes->end(), bytes.begin());
    if (!mix_with_under(bytes, w, h, scaled.format, space, layer, black)) return std::nullopt;
    return Pixels{scaled.format, buffers.share(std::move(bytes)), w, h, std::nullopt};
}

// A picture as the CPU lays it below the top layers, and whether it was laid on the ground its layer leaves showing
// (`Split::under`) too.
struct Made {
    Fetched picture;
    bool grounded = false;
};

// What a still gave the frame and all it was made from: the still's picture, its layer as the frame places it (its
// place, crop, flips, opacity and look), the box its look colours, the frame's size and form, and the ground it was
// laid on. A still that stays in place gives the same picture at every frame of its cut: it is made once, where it
// was scaled, coloured and laid again for every frame (a 1920 x 1280 photo placed at half its size took 16 ms a frame
// of the reading's time, and at an opacity 18 ms more of the drawing's to lay the black under it).
struct StillMade {
    struct Key {
        plan::Layer layer;
        std::optional<Boxed> box;
        std::optional<kavro_media::yuv::Space> planes;
        std::uint32_t w = 0, h = 0;
        Scaling scaling = Scaling::Pictures;
        std::optional<plan::FramePlan> ground;
        bool in_transition = false;  // a side of a dissolve, read as the renderer reads what it mixes
        bool operator==(const Key&) const = default;
    };
    // Not held here: a still its sources let go gives nothing again.
    std::weak_ptr<const std::vector<std::uint8_t>> still;
    Key key;
    Made made;
};

// The stills made last on this thread, the latest first: a few, for the stills of a frame (a dissolve between two
// photos draws both at each frame).
constexpr std::size_t STILLS_KEPT = 2;

// What `make` makes of a layer's picture `px` for `key`: for a still, made again only when its picture or anything of
// `key` changed; for a clip, at every frame.
template <class Make>
std::optional<Made> made_once(const Pixels& px, const plan::Layer& layer, StillMade::Key key, const Make& make) {
    if (!std::holds_alternative<plan::PictureSource>(layer.source.v) || !px.bytes) return make();
    thread_local std::vector<StillMade> made;
    // What was made of stills let go goes with them.
    std::erase_if(made, [](const StillMade& m) { return m.still.expired(); });
    const auto kept = std::find_if(made.begin(), made.end(),
                                   [&](const StillMade& m) { return m.still.lock() == px.bytes && m.key == key; });
    if (kept != made.end()) {
        std::rotate(made.begin(), kept, kept + 1);
        return made.front().made;
    }
    auto out = make();
    if (!out) return out;
    if (made.size() == STILLS_KEPT) made.pop_back();
    made.insert(made.begin(), StillMade{px.bytes, std::move(key), *out});
    return out;
}

// The picture `px` of a layer below the top ones as the CPU lays it in the frame: scaled into the frame as the layer
// places it, and coloured by its look, where the CPU scales it and it comes at another size or place (`cpu_sources`
// took its layer so), and showing black where it leaves some of the frame. A picture that is none of these comes as it
// was read, and is coloured as the frame is drawn (`cpu_draw`), on the drawing's threads rather than the reading's.
std::optional<Fetched> as_laid(Pixels px, const plan::Layer& layer, const plan::FramePlan& plan,
                               const std::optional<kavro_media::yuv::Space>& planes, Scaling scaling) {
    const rects::Rect frame{0, 0, double(plan.width), double(plan.height)};
    const kavro_media::yuv::Space space = planes.value_or(kavro_media::yuv::Space{});
    const auto fit = scaled_fit(layer, frame.w, frame.h, scaling);
    const auto placed = fit ? laid_in_frame(layer, frame.w, frame.h) : std::nullopt;
    const auto box = fit ? boxed(layer, frame.w, frame.h) : std::nullopt;
    bool as_read = !(placed && (box || px.width != plan.width || px.height != plan.height || placed->picture != frame ||
                                placed->flip != std::pair{false, false}));
    // A picture mixed with anything (the other side of a dissolve, the black its mask or its place leaves showing) is
    // read as the renderer reads its texels, clamped into RGB, and so is one coloured once it is scaled; a picture
    // coloured at its own size has each pixel clamped by its look (`CodeGrade`). Clamped, a picture is no longer the
    // one read: a frame that falls back to the renderer fetches it again.
    const bool mixed = plan.transition || layer.mask || fit == Fit::OnBlack;
    // Its codes are then the frame's, or mixed at a weight between with the other side of a dissolve or at an opacity.
    const std::optional<Feeds> texels =
        planes && ((mixed && !layer.look) || (!as_read && layer.look))
            ? std::optional(plan.transition || layer.opacity < 1 ? Feeds::Mix : Feeds::Frame)
            : std::nullopt;
    const bool clamped = texels && as_read && px.format == Pixels::Format::Yuv420;
    if (clamped) px = as_texels(px, space, *texels);
    std::optional<Pixels> out =
        as_read ? std::optional(std::move(px)) : scaled_into(px, *placed, box, planes, plan.width, plan.height, texels);
    // The black around the picture is laid over its colours.
    if (out && placed && fit == Fit::OnBlack) {
        if (as_read) out = colour_by_look(std::move(*out), layer, space);
        as_read = false;
        if (out) out = on_black(*out, *placed, space);
    }
    if (!out) return std::nullopt;
    return Fetched{std::move(*out), as_read && !clamped};
}

// `as_laid`, made once for as long as a still and its layer stay as they are.
std::optional<Fetched> laid_once(const Pixels& px, const plan::Layer& layer, const plan::FramePlan& plan,
                                 const std::optional<kavro_media::yuv::Space>& planes, Scaling scaling) {
    auto made = made_once(
        px, layer,
        {layer, std::nullopt, planes, plan.width, plan.height, scaling, std::nullopt, plan.transition != nullptr},
        [&]() -> std::optional<Made> {
            auto out = as_laid(px, layer, plan, planes, scaling);
            if (!out) return std::nullopt;
            return Made{std::move(*out)};
        });
    if (!made) return std::nullopt;
    return std::move(made->picture);
}

// Fetches the pictures a CPU-drawable plan needs (those `cpu_sources` lists), in 4:2:0 when `planes` names a space
// and every picture below the top layers comes that way, else all in RGBA: each below the top layers as the CPU lays
// it (`as_laid`). False when one does not come, or one below the top layers does not come at the frame's size.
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

// The ground a scaled layer leaves showing (`Split::under`) drawn by the CPU (`cpu_under`), from its pictures as
// `media` gives them; none when a picture does not come or the CPU does not draw it.
std::optional<Pixels> ground_on_cpu(const plan::FramePlan& under, sources::FrameSources& media) {
    std::map<std::string, Pixels> by_key;
    for (const plan::Source* src : under.sources()) {
        auto px = media.pixels(*src, std::nullopt);
        if (!px) return std::nullopt;
        by_key.emplace(src->key(), std::move(*px));
    }
    return cpu_under(under, by_key);
}

// The picture of a split's scaled bottom layer scaled into the frame (`scaled_into`). A still is laid on the ground it
// leaves showing as it is made, where the CPU draws that ground and nothing lies between (`Split::under_laid`): the
// two then stay as they are from frame to frame, made once, and `grounded` says so.
std::optional<Made> scaled_bottom(const Pixels& px, const Split& split,
                                  const std::optional<kavro_media::yuv::Space>& planes, std::optional<Feeds> texels,
                                  sources::FrameSources& media) {
    const std::uint32_t w = split.below.width, h = split.below.height;
    std::optional<plan::FramePlan> ground;
    if (std::holds_alternative<plan::PictureSource>(split.scaled->source.v) && split.under &&
        split.under_laid.empty()) {
        // The ground and the shadow under the layer do not change with the frame's number.
        ground = *split.under;
        ground->frame = 0;
    }
    return made_once(px, *split.scaled, {*split.scaled, split.boxed, planes, w, h, Scaling::Pictures, ground},
                     [&]() -> std::optional<Made> {
                         auto scaled = scaled_into(px, *split.scaled, split.boxed, planes, w, h, texels);
                         if (!scaled) return std::nullopt;
                         const auto under = ground ? ground_on_cpu(*ground, media) : std::nullopt;
                         if (!under) return Made{Fetched{std::move(*scaled), false}};
                         auto& buffers = kavro_core::buffers::pictures();
                         std::vector<std::uint8_t> bytes = buffers.take(scaled->bytes->size());
                         std::copy(scaled->bytes->begin(), scaled->bytes->end(), bytes.begin());
                         if (!mix_with_under(bytes, w, h, scaled->format, planes.value_or(kavro_media::yuv::Space{}),
                                             *split.scaled, *under))
                             return std::nullopt;
                         scaled->bytes = buffers.share(std::move(bytes));
                         return Made{Fetched{std::move(*scaled), false}, true};
                     });
}

// Fetches the picture of a split's scaled bottom layer (`scaled_bottom`), then the pictures laid on top as `fetch_cpu`
// does. False when it does not come so. A picture laid on its ground already leaves the split nothing under it.
bool fetch_scaled(Split& split, const std::vector<const plan::Source*>& wanted, sources::FrameSources& media,
                  const std::optional<kavro_media::yuv::Space>& planes, Prepared& p) {
    p.pictures.clear();
    p.format = planes ? Pixels::Format::Yuv420 : Pixels::Format::Rgba;
    if (planes) p.space = *planes;
    auto px = media.pixels(*wanted.front(), planes);
    // Laid over what shows around or through it, or coloured once scaled, the picture is read as the renderer reads its
    // texels.
    const std::optional<Feeds> texels = split.under || split.boxed || split.scaled->look
                                            ? std::optional(split.scaled->opacity < 1 ? Feeds::Mix : Feeds::Frame)
                                            : std::nullopt;
    auto made = px ? scaled_bottom(*px, split, planes, texels, media) : std::nullopt;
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
    // The CPU draws opaque frames only.
    if (const auto wanted = clear ? std::nullopt : cpu_sources(p.plan, scales)) {
        p.gpu = !fetch_cpu(p.plan, *wanted, media, planes, scales, p);
    } else if (auto split = clear ? std::nullopt : split_plan(p.plan, scales);
               split && (planes || drawn_scaled(*split))) {
        // Worth it only when the picture below stays in 4:2:0: the layers over it then change only the pixels they
        // cover, and the GPU draws just those layers. A scaled picture with nothing but pictures laid out in frame
        // pixels over it (the player's frame of a recording zoomed in) is drawn whole on the CPU in RGBA.
        const auto below = cpu_sources(split->below, scales);
        const bool fetched = below && (split->scaled ? fetch_scaled(*split, *below, media, planes, p)
                                                     : fetch_cpu(split->below, *below, media, planes, scales, p));
        if (fetched && (p.format == Pixels::Format::Yuv420 || !planes)) {
            if (split->under) {
                // The blurred copy of a clip is made from its texels as the renderer's planes pass makes them.
                if (const auto* blur = std::get_if<plan::GroundBlur>(&split->under->ground); blur && planes)
                    if (const auto px = media.pixels(blur->source, planes); px && px->format == Pixels::Format::Yuv420)
                        p.by_key.emplace(blur->source.key(), rgba_as_texels(*px, *planes));
                fetch_gpu(*split->under, media, std::nullopt, p);
                plan::FramePlan laid;
                laid.top = split->under_laid;
                fetch_gpu(laid, media, std::nullopt, p);
            }
            fetch_gpu(split->above, media, std::nullopt, p);
            plan::FramePlan top;
            top.top = split->top;
            fetch_gpu(top, media, std::nullopt, p);
            p.split = std::move(split);
        } else {
            // Pictures that came in RGBA as they were read serve the renderer as they are; one scaled, coloured or
            // laid on black here is the layer's drawing, not its picture.
            if (fetched)
                for (std::size_t i = 0; i < below->size() && i < p.pictures.size(); ++i)
                    if (p.pictures[i].as_read) p.by_key.emplace((*below)[i]->key(), std::move(p.pictures[i].pixels));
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
    if (clear) return true;
    const Scaling scales = scaling();
    if (cpu_sources(p.plan, scales)) return false;
    // As `fetch` splits: a split whose layers over the picture are all laid by the CPU (a scaled picture alone)
    // draws nothing on the GPU.
    const auto split = planes ? split_plan(p.plan, scales) : std::nullopt;
    return !split || !split->above.layers.empty() || !split->above.top.empty();
}

Prepared prepare(const plan::PlanDoc& doc, const std::vector<kavro_render::captions::ShownLayout>& captions,
                 sources::FrameSources& media, std::int64_t frame, std::uint32_t width, std::uint32_t height,
                 double rate, const std::optional<kavro_media::yuv::Space>& planes, bool clear) {
    Prepared p = planned(doc, captions, media, frame, width, height, rate, clear);
    fetch(p, media, planes, clear);
    return p;
}

}  // namespace kavro_render::frames
