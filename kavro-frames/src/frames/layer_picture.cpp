// A layer's picture as the CPU lays it in the frame before the frame is drawn: scaled into the frame as the layer
// places it, coloured by its look, read as the renderer reads its texels where it is mixed, laid on black or on the
// ground it leaves showing. A still that stays in place is made once for the frames of its cut.
#include "layer_picture.h"

#include "kavro_core/buffers.h"

#include "kavro_render/frames/cpu_grade.h"

#include "cpu_parts.h"
#include "texels.h"
#include "thread_keep.h"

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kavro_render::frames {

namespace plan = kavro_render::plan;
using sources::Pixels;

namespace {

// Whether a still's RGBA picture is opaque: the renderer premultiplies what it uploads, and the scaling here reads
// colours as they stand. A still is the same picture at every frame it shows: its answer is kept while it is.
bool opaque_still(const Pixels& still) {
    thread_local ThreadKeep<MadeOf, bool, 1> opaque;
    return *opaque.of(MadeOf(still.bytes), [&] {
        for (std::size_t i = 3; i < still.bytes->size(); i += 4)
            if ((*still.bytes)[i] != 255) return false;
        return true;
    });
}

// A picture coloured by its layer's look, as the renderer's look passes colour it once it is sampled into the layer's
// box; a picture whose layer has no look comes as it is. None when the look is not one the CPU draws.
std::optional<Pixels> colour_by_look(Pixels px, const plan::Layer& layer, const kavro_media::yuv::Space& space) {
    if (!layer.look || !px.bytes) return px;
    const auto table = CodeGrade::of(*layer.look, px.format, space);
    if (!table) return std::nullopt;
    auto& buffers = kavro_core::buffers::pictures();
    // A picture scaled for this frame alone and held nowhere else is coloured in its own bytes: its copy cost a
    // millisecond a 1080p frame in RGBA.
    std::vector<std::uint8_t> bytes;
    if (auto own = kavro_core::buffers::Recycler::taken_alone(px.bytes)) {
        bytes = std::move(*own);
    } else {
        bytes = buffers.take(px.bytes->size());
        std::copy(px.bytes->begin(), px.bytes->end(), bytes.begin());
    }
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
    thread_local ThreadKeep<std::pair<std::uint32_t, std::uint32_t>, Pixels, 1> blacks;
    const Pixels& black = *blacks.of({w, h}, [&] {
        std::vector<std::uint8_t> bytes(std::size_t{w} * h * 4, 0);
        for (std::size_t i = 3; i < bytes.size(); i += 4) bytes[i] = 255;
        return Pixels{Pixels::Format::Rgba, std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes)), w, h,
                      std::nullopt};
    });
    auto& buffers = kavro_core::buffers::pictures();
    std::vector<std::uint8_t> bytes = buffers.take(scaled.bytes->size());
    std::copy(scaled.bytes->begin(), scaled.bytes->end(), bytes.begin());
    if (!mix_with_under(bytes, w, h, scaled.format, space, layer, black)) return std::nullopt;
    return Pixels{scaled.format, buffers.share(std::move(bytes)), w, h, std::nullopt};
}

// All a still was laid with, besides its picture: its layer as the frame places it (its place, crop, flips, opacity
// and look), the box its look colours, the frame's size and form, and the ground it was laid on. A still that stays in
// place gives the same picture at every frame of its cut: it is made once, where it was scaled, coloured and laid again
// for every frame (a 1920 x 1280 photo placed at half its size took 16 ms a frame of the reading's time, and at an
// opacity 18 ms more of the drawing's to lay the black under it).
struct LaidOf {
    plan::Layer layer;
    std::optional<Boxed> box;
    std::optional<kavro_media::yuv::Space> planes;
    std::uint32_t w = 0, h = 0;
    Scaling scaling = Scaling::Pictures;
    std::optional<plan::FramePlan> ground;
    bool in_transition = false;  // a side of a dissolve, read as the renderer reads what it mixes
    bool operator==(const LaidOf&) const = default;
};

// A still's picture and all it was laid with: what was made of a still its sources let go goes with it.
struct StillLaid {
    MadeOf still;
    LaidOf laid;
    bool operator==(const StillLaid&) const = default;
    [[nodiscard]] bool gone() const { return still.gone(); }
};

// What `make` makes of a layer's picture `px` as `laid`: for a still, made again only when its picture or anything of
// `laid` changed; for a clip, at every frame.
template <class Make>
std::optional<Made> made_once(const Pixels& px, const plan::Layer& layer, LaidOf laid, const Make& make) {
    if (!std::holds_alternative<plan::PictureSource>(layer.source.v) || !px.bytes) return make();
    thread_local ThreadKeep<StillLaid, Made, STILLS_KEPT> stills;
    const Made* made = stills.of(StillLaid{MadeOf(px.bytes), std::move(laid)}, make);
    if (made == nullptr) return std::nullopt;
    return *made;
}

// The picture `px` of a layer below the top ones as the CPU lays it in the frame (`laid_once`), made at each call.
std::optional<Fetched> as_laid(Pixels px, const plan::Layer& layer, const plan::FramePlan& plan,
                               const std::optional<kavro_media::yuv::Space>& planes, Scaling scaling) {
    const rects::Rect frame{0, 0, double(plan.width), double(plan.height)};
    const kavro_media::yuv::Space space = planes.value_or(kavro_media::yuv::Space{});
    const auto fit = scaled_fit(layer, frame.w, frame.h, scaling);
    const auto placed = fit ? laid_in_frame(layer, frame.w, frame.h) : std::nullopt;
    const auto box = fit ? boxed(layer, frame.w, frame.h) : std::nullopt;
    bool as_read = !(placed && (box || px.width != plan.width || px.height != plan.height || placed->picture != frame ||
                                placed->flip != std::pair{false, false}));
    // Mixed with the other side of a dissolve or the black its mask or its place leaves showing, or coloured once it is
    // scaled, a picture is read as the renderer reads its texels, its codes then mixed at a weight between with the
    // other side of a dissolve or at an opacity, or the frame's. Clamped, a picture is no longer the one read: a
    // frame that falls back to the renderer fetches it again.
    const std::optional<Feeds> texels =
        planes ? read_as_texels({.mixed = plan.transition || layer.mask || fit == Fit::OnBlack,
                                 .scaled = !as_read,
                                 .coloured = layer.look.has_value(),
                                 .weighed = plan.transition || layer.opacity < 1})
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

}  // namespace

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

std::optional<Made> scaled_bottom(const Pixels& px, const Split& split,
                                  const std::optional<kavro_media::yuv::Space>& planes, sources::FrameSources& media) {
    const std::uint32_t w = split.below.width, h = split.below.height;
    // Laid over what shows around or through it, or coloured once scaled, the picture is read as the renderer reads its
    // texels.
    const std::optional<Feeds> texels = read_as_texels({.mixed = split.under || split.boxed,
                                                        .scaled = true,
                                                        .coloured = split.scaled->look.has_value(),
                                                        .weighed = split.scaled->opacity < 1});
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

}  // namespace kavro_render::frames
