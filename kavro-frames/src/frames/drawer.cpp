// Drawing single frames of a project.
#include "kavro_render/frames.h"

#include "kavro_core/frame_grid.h"
#include "kavro_qm/effects/past.h"
#include "kavro_render/effects.h"
#include "kavro_render/frames/gpu_draw.h"
#include "kavro_render/frames/steps.h"
#include "kavro_render/gpu/renderer.h"
#include "kavro_render/sources.h"
#include "kavro_text/captions/burn.h"
#include "kavro_text/live.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <string>
#include <type_traits>

namespace kavro_render::frames {

namespace {

// Pictures and decoders not used within this many fetches are let go.
constexpr std::uint64_t FORGET_AFTER = 200;

// The most earlier frames drawn before a frame that came after a seek (3 s at 30 frames a second).
constexpr std::int64_t MOST_WARMING = 90;

// The first frame of the project whose input an engine effect of the plan reads to draw frame `frame` (echoes and
// other looks at earlier moments); none when no effect of the plan does.
std::optional<std::int64_t> first_needed(const kavro_render::plan::FramePlan& plan, std::int64_t frame) {
    std::optional<std::int64_t> first;
    for (const auto* passes : {&plan.main_looks, &plan.all_looks}) {
        for (const auto& pass : *passes) {
            const auto* draw = std::get_if<kavro_render::effects::QmDraw>(&pass);
            if (!draw) continue;
            const auto item = kavro_render::effects::qm_item(*draw);
            if (!item) continue;
            const auto past = kavro_qm::effects::past::past_plan(item->layers, draw->length, draw->fps);
            if (!past) continue;
            const auto now = static_cast<std::int64_t>(kavro_core::frame_grid::frames(draw->t, draw->fps));
            for (const auto& [kept, until] : *past) {
                if (kept >= now || until < now) continue;
                first = std::min(first.value_or(frame), frame - (now - kept));
                break;
            }
        }
    }
    return first;
}

bool opaque(const std::vector<std::uint8_t>& rgba) {
    for (std::size_t i = 3; i < rgba.size(); i += 4)
        if (rgba[i] != 255) return false;
    return true;
}

// The host's kept drawing of an equal plan, as the frame.
Drawn kept_frame(std::shared_ptr<const std::vector<std::uint8_t>> pixels, std::uint32_t width, std::uint32_t height,
                 Alpha alpha, plan::FramePlan plan) {
    Drawn out;
    out.rgba = std::move(pixels);
    out.width = width;
    out.height = height;
    out.alpha = alpha;
    out.kept = true;
    out.plan = std::move(plan);
    return out;
}

// The drawn picture as the frame, in the alpha asked for, naming each missing file once.
Drawn drawn_frame(sources::Pixels picture, Alpha alpha, bool on_gpu, bool stand_in, plan::FramePlan plan) {
    Drawn out;
    out.width = picture.width;
    out.height = picture.height;
    out.alpha = alpha;
    out.gpu = on_gpu;
    out.stand_in = stand_in;
    // CPU frames are opaque, and so is most of what the GPU draws: those read the same either way, uncopied.
    out.rgba = alpha == Alpha::Straight && on_gpu && !opaque(*picture.bytes)
                   ? std::make_shared<const std::vector<std::uint8_t>>(unpremultiplied(*picture.bytes))
                   : std::move(picture.bytes);
    for (const auto& m : plan.missing)
        if (std::find(out.missing.begin(), out.missing.end(), m) == out.missing.end()) out.missing.push_back(m);
    out.plan = std::move(plan);
    return out;
}

}  // namespace

Project Project::of(const kavro_core::editor_doc::EditorDoc& doc, Burn burn) {
    Project p{doc.project.items,    doc.overlays, doc.effects, doc.project.options.canvas,
              doc.project.duration, doc.folder,   {}};
    // Captions have nothing to be drawn with before the fonts are loaded. A project without caption words does not
    // wait for fonts still being loaded: its first clip pictures are decoded meanwhile.
    if (burn != Burn::Captions || !kavro_text::captions::burn::any_words_to_burn(doc.project)) return p;
    if (const auto world = kavro_text::live::world(); world && world->fonts)
        p.captions = kavro_text::captions::burn::shown_layouts(doc.project);
    return p;
}

Project Project::of(const kavro_core::editor_doc::EditorDoc& doc, Burn burn,
                    const kavro_core::timeline::scene::TrackSet& hidden) {
    using Kind = kavro_core::timeline::scene::TrackId::Kind;
    const bool no_captions = hidden.contains(kavro_core::timeline::scene::TrackId{Kind::Captions, 0});
    Project p = of(doc, no_captions ? Burn::None : burn);
    p.leave_out(hidden);
    return p;
}

void Project::leave_out(const kavro_core::timeline::scene::TrackSet& hidden) {
    using kavro_core::timeline::scene::TrackId;
    if (hidden.empty()) return;
    if (hidden.contains(TrackId{TrackId::Kind::Captions, 0})) captions.clear();
    if (hidden.contains(TrackId{TrackId::Kind::Main, 0})) items = {};
    const auto keep = [&](auto& list, TrackId::Kind kind) {
        std::remove_cvref_t<decltype(list)> shown;
        for (std::size_t i = 0; i < list.size(); ++i)
            if (!hidden.contains(TrackId{kind, list[i].lane})) shown.push_back_from(list, i);
        if (shown.size() != list.size()) list = std::move(shown);
    };
    keep(overlays, TrackId::Kind::Overlay);
    keep(effects, TrackId::Kind::Effects);
}

kavro_render::plan::PlanDoc Project::plan_doc() const {
    return kavro_render::plan::PlanDoc{items, overlays, effects, canvas ? &*canvas : nullptr, duration};
}

FrameDrawer::FrameDrawer(std::uint32_t width, std::uint32_t height, sources::Ahead ahead)
    : width_(width), height_(height), draw_w_(width), draw_h_(height), ahead_(ahead) {}

void FrameDrawer::draw_at(std::uint32_t width, std::uint32_t height) {
    draw_w_ = std::max(width, 1u);
    draw_h_ = std::max(height, 1u);
}

FrameDrawer::~FrameDrawer() = default;

void FrameDrawer::cancel() { cancels_.fetch_add(1); }

void FrameDrawer::set_scaling(kavro_media::decode::Scaling scaling) {
    scaling_ = scaling;
    if (media_) media_->set_scaling(scaling_);
}

void FrameDrawer::set_decoding(kavro_media::decode::Decoding decoding) {
    decoding_ = decoding;
    if (media_) media_->set_decoding(decoding_);
}

void FrameDrawer::set_read_paths(std::shared_ptr<sources::ReadPaths> paths) {
    read_paths_ = std::move(paths);
    if (media_) media_->set_read_paths(read_paths_);
}

tl::expected<Drawn, DrawError> FrameDrawer::draw(const Project& project, std::int64_t frame, double rate, Alpha alpha,
                                                 const Kept& kept, sources::Pictures pictures) {
    const std::uint64_t cancels = cancels_.load();
    auto cancelled = [&] { return cancels_.load() != cancels; };
    if (!media_ || folder_ != project.folder) {
        media_ = std::make_unique<sources::FrameSources>(project.folder, width_, height_, ahead_);
        media_->set_read_paths(read_paths_);
        media_->set_scaling(scaling_);
        media_->set_decoding(decoding_);
        folder_ = project.folder;
        last_.reset();
    }
    media_->set_frame(frame);
    const kavro_render::plan::PlanDoc doc = project.plan_doc();
    Prepared prepared = planned(doc, project.captions, *media_, frame, draw_w_, draw_h_, rate);
    timing_.plan += prepared.planned;
    if (auto pixels = kept ? kept(prepared.plan) : nullptr) {
        return kept_frame(std::move(pixels), draw_w_, draw_h_, alpha, std::move(prepared.plan));
    }
    // After a seek, the frames an engine effect looks back at are drawn first, in order, as playback would have
    // drawn them: the effect then finds the same earlier frames kept and draws this frame as playback does.
    if (!warming_ && drawn_frame_ != frame - 1) {
        if (const auto first = first_needed(prepared.plan, frame); first && *first < frame) {
            warming_ = true;
            for (auto k = std::max(*first, frame - MOST_WARMING); k < frame && !cancelled(); ++k)
                if (!draw(project, k, rate, alpha)) break;
            warming_ = false;
            media_->set_frame(frame);
        }
    }
    media_->set_pictures(pictures);
    media_->set_stop(cancelled);
    fetch(prepared, *media_, std::nullopt);
    media_->set_stop(nullptr);
    const bool stand_in = media_->stood_in();
    media_->forget_older(FORGET_AFTER);
    timing_.read += prepared.read;
    if (cancelled()) return tl::make_unexpected(DrawError::cancelled());
    if (last_ && last_->alpha == alpha && last_->plan == prepared.plan) return *last_;

    if (!gpu_) gpu_ = std::make_unique<GpuDraw>();
    // A picture the processor scales into the frame (a zoomed recording, a clip placed smaller) may leave the GPU the
    // frame under its corners or around it (a zoom moving off the frame's edges): the renderer is made meanwhile, not
    // in the middle of playback by the first such frame (half a second on the software device).
    if (!prepared.gpu && prepared.split && prepared.split->scaled) gpu_->warm();
    const auto t0 = std::chrono::steady_clock::now();
    const bool on_gpu = prepared.gpu;
    // Its pictures handed over: the scaled one takes what is laid over it (a recording's pointer and keys) in place.
    auto picture = compose(std::move(prepared), *gpu_, timing_);
    timing_.draw += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (!picture) return tl::make_unexpected(DrawError::failed(picture.error().message));
    drawn_frame_ = frame;
    if (cancelled()) return tl::make_unexpected(DrawError::cancelled());
    ++timing_.frames;

    Drawn out = drawn_frame(std::move(*picture), alpha, on_gpu, stand_in, std::move(prepared.plan));
    if (!stand_in) last_ = out;
    return out;
}

std::optional<std::array<std::uint8_t, 3>> FrameDrawer::sample_plain(const kavro_render::plan::FramePlan& shown,
                                                                     const SampleTarget& target, double x, double y) {
    if (!media_) return std::nullopt;  // nothing was ever drawn: no picture is at hand
    auto plain = plain_plan(shown, target);
    if (!plain) return std::nullopt;
    const double fx = std::floor(x);
    const double fy = std::floor(y);
    if (!(fx >= 0 && fx < plain->width && fy >= 0 && fy < plain->height)) return std::nullopt;
    media_->set_pictures(sources::Pictures::Ready);
    auto picture = media_->pixels(plain->layers.front().source, std::nullopt);
    media_->set_pictures(sources::Pictures::Exact);
    if (!picture || !picture->bytes) return std::nullopt;
    // Every source of the reduced plan is drawn from that one picture.
    std::map<std::string, sources::Pixels> by_key;
    for (const auto* source : plain->sources()) by_key.emplace(source->key(), *picture);
    if (!gpu_) gpu_ = std::make_unique<GpuDraw>();
    Timing timing;
    auto drawn = gpu_->draw(*plain, by_key, timing);
    // The renderer now holds this picture's drawing: the frame on screen is drawn anew next time.
    last_.reset();
    if (!drawn || !drawn->bytes) return std::nullopt;
    return pixel_at(*drawn->bytes, plain->width, plain->height, x, y);
}

std::vector<std::uint8_t> unpremultiplied(const std::vector<std::uint8_t>& rgba) {
    return kavro_render::gpu::unpremultiplied(rgba);
}

}  // namespace kavro_render::frames
