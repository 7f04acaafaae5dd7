/*
 * Builds the plan for one frame of a project. plan_frame finds the cut under the frame, plans
 * either that cut or the transition that covers the frame, lays the overlays above it and collects
 * the effect passes for "main" and "all". The steps fill one FramePlan and their order matters:
 * the canvas ground comes first because a cut or transition takes it over, and layers are listed
 * from bottom to top. Ranges of frames are half open, with times in seconds turned into frame
 * indices by frame_grid.
 */
#include "kavro_render/plan/planner.h"

#include "kavro_core/keyframes.h"

#include "kavro_core/frame_grid.h"
#include "kavro_core/motion_blur.h"
#include "kavro_core/speed.h"
#include "kavro_core/transitions.h"
#include "kavro_render/keys/values.h"
#include "kavro_render/lab/library.h"
#include "kavro_render/plan/cut.h"
#include "kavro_render/plan/overlay.h"
#include "kavro_render/plan/transition.h"
#include "kavro_render/screen.h"

#include <algorithm>
#include <cmath>

namespace kavro_render::plan {

namespace model = kavro_core::model;
namespace frame_grid = kavro_core::frame_grid;
namespace transitions = kavro_core::transitions;

namespace {

// The last frame is excluded, so clips that meet at a time never share a frame: a range of 30 to
// 60 shows on 59 but not on 60. A clip whose two ends fall on the same frame index is not shown at
// all.
bool shown_at(double start, double end, std::int64_t frame, double rate) {
    const auto [first, last] = frames_of(start, end, rate);
    return first <= frame && frame < last;
}

// The project canvas as the ground under every cut that does not lay its own.
Ground canvas_ground(const std::optional<kavro_core::looks::Canvas>& canvas, Media& media, double W, double H) {
    // Each failure on the way, from an absent canvas to an unreadable image or a file that is not
    // there, ends in black, so the plan always has a ground.
    if (!canvas) return GroundBlack{};
    if (const auto* c = std::get_if<kavro_core::looks::CanvasColour>(&*canvas)) return GroundColor{c->r, c->g, c->b};
    if (const auto* image = std::get_if<kavro_core::looks::CanvasImage>(&*canvas)) {
        auto visual = model::read_visual(json::Object(image->image));
        if (!visual) return GroundBlack{};
        const auto file = media.file(*visual);
        if (!file) return GroundBlack{};
        // An image of unknown size is treated as being the size of the frame.
        return GroundImage{Source{PictureSource{Path{*file}}}, media.size(*file, *visual).value_or(Pair{W, H})};
    }
    return GroundBlack{};
}

bool same_file(const Path& a, const Path& b) { return a.path == b.path || a == b; }

// Keeps two uses of one video file in a transition decoded apart.
void mark_apart(TransitionPlan& t) {
    // Both sides must show a video clip for this to matter. When one recording is split and joined
    // by a transition, its two halves need different moments of the same file in the same frame;
    // marking the incoming side alone is enough to tell them apart.
    if (!t.from.layer || !t.to.layer) return;
    const auto* from = std::get_if<ClipSource>(&t.from.layer->source.v);
    auto* to = std::get_if<ClipSource>(&t.to.layer->source.v);
    if (from && to && same_file(from->path, to->path)) to->apart = true;
}

// Draws the cut before w.cut and w.cut itself at the same frame, so w.cut must be at least 1.
std::unique_ptr<TransitionPlan> plan_transition(const PlanDoc& doc, Media& media, FramePlan& plan,
                                                const transitions::TransitionWindow& w,
                                                const std::optional<kavro_core::looks::Canvas>& canvas,
                                                std::int64_t frame, double rate, double W, double H) {
    // The ground moves out of the plan, leaving black there, because each side of the transition
    // is drawn with it separately.
    const Ground ground = std::exchange(plan.ground, GroundBlack{});
    // Each cut gets the span of its own, while the frame in the clock is the same for both.
    auto clock_of = [&](std::size_t i) {
        const transitions::CutSpan span = transitions::cut_span(doc.items, i, rate, doc.duration);
        return CutClock{span.first, span.end, static_cast<double>(frame), rate};
    };
    CutDraw from = cut_drawn(doc, media, canvas, ground, w.cut - 1, clock_of(w.cut - 1), W, H);
    CutDraw to = cut_drawn(doc, media, canvas, ground, w.cut, clock_of(w.cut), W, H);
    auto [mix, easing] = transition_mix(w.transition, model::transition_params(doc.items[w.cut]));
    // Measured at the middle of the frame, so a transition never sits exactly on either end: with
    // 10 frames starting at 100, frame 100 gives 0.05 and frame 109 gives 0.95.
    const double raw = (static_cast<double>(frame - w.first) + 0.5) / static_cast<double>(w.frames);
    auto t = std::make_unique<TransitionPlan>();
    t->cut = w.cut;
    t->kind = w.transition;
    // An easing curve may overshoot, so its result is brought back into 0 to 1.
    t->progress = std::clamp(easing(raw), 0.0, 1.0);
    t->mix = std::move(mix);
    t->from = side_of(std::move(from), plan.missing);
    t->to = side_of(std::move(to), plan.missing);
    // Has to come after both sides are filled in, since it compares their sources.
    mark_apart(*t);
    return t;
}

// The overlay without what its motion-blur samples must not repeat: the blur itself, and the opacity and blend
// that apply to the blurred whole.
Overlay sample_overlay(const Overlay& o) {
    Overlay copy = o;
    copy.extra.erase("motionBlur");
    copy.extra.erase("opacity");
    copy.extra.erase("blend");
    // Opacity keys would bring the value back at each sample's time, so they are removed along
    // with the plain value. whole_opacity reads both from the untouched overlay.
    kavro_core::keyframes::drop_list(copy.extra, "opacity");
    return copy;
}

// The opacity is read once, at the frame's own time, and not per sample; an overlay without keys
// uses its stored look directly.
double whole_opacity(const Overlay& o, double t) {
    if (!kavro_core::looks::look(o.extra).keyed) return kavro_core::looks::look(o.extra).opacity;
    return kavro_core::looks::opacity_of(keys::at_time(o.extra, t - o.start, keys::KeepKeys::No));
}

// Plans the overlay again at several moments around the frame and hangs the results on the layer
// as its samples. The samples come from overlay_layer, which adds no blur, so this does not call
// itself again.
void add_motion_blur(Layer& l, const Overlay& o, const kavro_core::motion_blur::MotionBlur& blur, Media& media,
                     std::int64_t frame, double rate, double W, double H) {
    const Overlay plain = sample_overlay(o);
    // An amount of 100 spreads the samples over two frames, so 50 at 30 fps gives 1/30 s, one
    // frame. That stretch is centred on the frame for Both, begins at it for Forward and ends at
    // it otherwise.
    const double span = blur.amount / 100 * 2 / rate;
    const double first = blur.direction == kavro_core::motion_blur::Direction::Both      ? -span / 2
                         : blur.direction == kavro_core::motion_blur::Direction::Forward ? 0.0
                                                                                         : -span;
    auto samples = std::make_unique<Samples>();
    for (std::uint32_t i = 0; i < blur.samples; ++i) {
        // Both ends of the stretch are included: five samples in direction Both lie at -1/2, -1/4,
        // 0, 1/4 and 1/2 of the span.
        const double d = first + span * i / (blur.samples - 1);
        // The offset is in seconds, so it is turned into frames before it is added; the resulting
        // frame is usually fractional.
        Planned p = overlay_layer(plain, media, static_cast<double>(frame) + d * rate, rate, W, H);
        auto* sample = std::get_if<Layer>(&p);
        // A moment that plans to no layer is skipped, so there can be fewer samples than
        // blur.samples.
        if (sample == nullptr) continue;
        if (auto* live = std::get_if<LiveSource>(&sample->source.v); live && live->draw) {
            // A live layer is drawn at each sample's own time, under its own key.
            auto draw = std::make_shared<live::LiveDraw>(*live->draw);
            draw->id += "#mb" + std::to_string(i);
            live->draw = std::move(draw);
        } else {
            // The samples of a picture or video share the source of the frame itself, so they
            // differ in placement and look but not in the moment of the file they show.
            sample->source = l.source;
        }
        samples->layers.push_back(std::move(*sample));
    }
    samples->opacity = whole_opacity(o, static_cast<double>(frame) / rate);
    samples->blend = kavro_core::looks::look(o.extra).blend;
    l.samples = std::move(samples);
}

// The device frame under a main-track screen recording and its pointer and keys over it.
void add_cut_extras(const PlanDoc& doc, Media& media, FramePlan& plan, std::size_t cut, double W, double H) {
    // Relies on the cut's layer being the last one in the plan, so plan_frame calls this right
    // after adding it and before the overlays. A cut whose file is missing may leave no layer, and
    // then there is nothing to frame.
    if (plan.layers.empty()) return;
    const model::Item& item = doc.items[cut];
    const model::Visual* visual = item.shot().visual ? &*item.shot().visual : nullptr;
    if (visual == nullptr) return;
    const std::string id = "cut" + std::to_string(cut);
    const auto base = model::shown(item);
    if (screen::is_recording(*visual)) {
        const auto& screen_look = props_of(item.extra).screen;
        if (screen_look) {
            // The file is looked up only when the layer really plays a clip; otherwise the device
            // is made without a track and at time 0.
            const auto* clip = std::get_if<ClipSource>(&plan.layers.back().source.v);
            const auto file = clip ? media.file(*visual) : std::nullopt;
            const auto track = file ? screen::track_for(*file) : nullptr;
            // Inserting just before the end puts the device under the recording and leaves the
            // recording last, where the extras below expect to find it.
            if (auto device =
                    screen::device_layer(*screen_look, plan.layers.back(), id, W, H, track.get(), clip ? clip->at : 0))
                plan.layers.insert(plan.layers.end() - 1, std::move(*device));
        }
    }
    // The extras are complete before the first is added, so growing the list does not disturb the
    // layer they were worked out from.
    for (Layer& e : screen::recording_extras(base, *visual, plan.layers.back(), media, W, H, id))
        plan.layers.push_back(std::move(e));
}

// The zoom weight at `t` of the screen recording a camera recording belongs to.
std::optional<double> recording_zoom_weight(const PlanDoc& doc, Media& media, std::string_view recording, double t) {
    const auto zoom_of = [&](const model::Shown& clip, const model::Visual& visual) -> std::optional<double> {
        const auto& look = props_of(clip.extra()).screen;
        if (!look) return std::nullopt;
        const auto file = media.file(visual);
        const auto track = file ? screen::track_for(*file) : nullptr;
        // Zooms are looked up by the position in the recording and not on the timeline: the clip's
        // offset into its video plus the way covered since its start at the clip's speed.
        const double at = clip.video_offset() + kavro_core::speed::clip_offset_at(clip, t - clip.start());
        return kavro_core::recording::zoom::state_at(look->zooms, track.get(), at).amount;
    };
    // The camera clip carries the same recording name as the screen clip, so the "screen" entry in
    // the extra is what picks out the screen's own clip.
    const auto belongs = [&](const model::Shown& clip, const model::Visual* visual) {
        return visual != nullptr && json::str_of(visual->extra, "recording") == recording &&
               clip.extra().get().contains("screen");
    };
    // The main track is searched before the overlays, and the first match decides, even when it
    // has no screen look and so gives no weight.
    for (const model::Item& item : doc.items) {
        const auto shown = model::shown(item);
        const model::Visual* visual = item.shot().visual ? &*item.shot().visual : nullptr;
        if (item.start <= t && t < item.end && belongs(shown, visual)) return zoom_of(shown, *visual);
    }
    for (const Overlay& o : doc.overlays) {
        const auto shown = model::shown(o);
        if (belongs(shown, &o.visual)) return zoom_of(shown, o.visual);
    }
    return std::nullopt;
}

// A camera bubble recorded with a screen recording grows smaller and moves to its corner while the screen is
// zoomed in.
void shrink_bubble(const PlanDoc& doc, Media& media, const Overlay& o, Layer& l, double t, double W, double H) {
    const auto camera = kavro_core::recording::screen::camera_of(o.extra);
    if (!camera || !camera->shrink || !screen::is_recording(o.visual)) return;
    const auto recording = json::str_of(o.visual.extra, "recording");
    const auto w = recording_zoom_weight(doc, media, *recording, t);
    if (!w) return;
    // A full zoom shrinks the bubble to 0.6 of its size, and a weight of 0.5 to 0.8.
    const double k = 1 - 0.4 * *w;
    // Written as a negation so that a factor that is not a number stops here as well, along with
    // one that is practically 1.
    if (!(k < 0.999999999)) return;
    l.scale = {l.scale.first * k, l.scale.second * k};
    // Pulls a centre towards the nearer edge by the same factor as the scale, so the gap to the
    // edge shrinks in step with the bubble. In a width of 1920 with k = 0.6, a centre at 1600 lies
    // 320 from the right edge and moves to 1728.
    const auto toward = [k](double c, double size) {
        const double a = c < size / 2 ? 0 : size;
        return a + (c - a) * k;
    };
    l.centre = {toward(l.centre.first, W), toward(l.centre.second, H)};
}

void plan_overlays(const PlanDoc& doc, Media& media, FramePlan& plan, std::int64_t frame, double rate, double W,
                   double H) {
    const std::vector<const Overlay*> shown = overlays_on_frame(doc.overlays, frame, rate);
    // Layers are large records: growing the list step by step moved each of a 100-layer frame about twice and
    // cost more than planning them (2.4 ms against 0.15 ms when the allocator had to fetch fresh pages).
    plan.layers.reserve(plan.layers.size() + shown.size());
    for (const Overlay* o : shown) {
        Planned planned = overlay_layer(*o, media, static_cast<double>(frame), rate, W, H);
        // An overlay with a missing file adds its name to the plan and no layer; the others are
        // still planned.
        if (auto* missing = std::get_if<PlannedMissing>(&planned)) {
            plan.missing.push_back(std::move(missing->name));
            continue;
        }
        auto* l = std::get_if<Layer>(&planned);
        if (l == nullptr) continue;
        const double t = static_cast<double>(frame) / rate;
        shrink_bubble(doc, media, *o, *l, t, W, H);
        if (const auto& blur = kavro_core::looks::look(o->extra).motion_blur)
            add_motion_blur(*l, *o, *blur, media, frame, rate, W, H);
        // Must be worked out before the layer is moved into the plan. The extras then follow it
        // directly, above their own overlay but below the next one.
        std::vector<Layer> extras = screen::recording_extras(model::shown(*o), o->visual, *l, media, W, H, o->id);
        plan.layers.push_back(std::move(*l));
        for (Layer& e : extras) plan.layers.push_back(std::move(e));
    }
}

}  // namespace

std::pair<std::int64_t, std::int64_t> frames_of(double start, double end, double rate) {
    return {frame_grid::frame_index(start, rate), frame_grid::frame_index(end, rate)};
}

std::int64_t frame_count(double duration, double rate) { return frame_grid::frame_count(duration, rate); }

// Finds the cut by binary search, so items must be in order of start. For start frames 0, 50 and
// 90 and frame 60, the search tries 50 and moves up, tries 90 and moves down, and returns 1. When
// several cuts start on one frame, the last of them is returned. An empty track or a frame outside
// the duration gives nothing.
std::optional<std::size_t> cut_at_frame(const Items& items, std::int64_t frame, double rate, double duration) {
    const std::size_t n = items.size();
    if (n == 0 || frame < 0 || frame >= frame_count(duration, rate)) return std::nullopt;
    auto start_frame = [&](std::size_t i) -> std::int64_t {
        // The first cut counts as starting at frame 0 whatever its stored start, so the search
        // always has a valid lower end.
        return i == 0 ? 0 : frame_grid::frame_index(items[i].start, rate);
    };
    // The last cut whose start frame is at or before the frame; on a track in order its range holds the frame.
    std::size_t lo = 0, hi = n;  // start_frame(lo) <= frame < start_frame(hi), hi == n meaning the end
    while (hi - lo > 1) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (start_frame(mid) <= frame) {
            lo = mid;
        } else {
            hi = mid;
        }
    }
    return lo;
}

// The result points into the given list, which must outlive it and stay unchanged meanwhile.
std::vector<const EffectClip*> effects_on_frame(const EffectClips& effects, std::int64_t frame,
                                                std::string_view apply_to, double rate) {
    std::vector<const EffectClip*> out;
    for (const EffectClip& e : effects) {
        if (!e.off && e.apply_to == apply_to && shown_at(e.start, e.end, frame, rate)) out.push_back(&e);
    }
    // Being stable, the sort keeps clips of the same lane in their document order, so passes are
    // applied in the same order on every frame.
    std::stable_sort(out.begin(), out.end(),
                     [](const EffectClip* a, const EffectClip* b) { return a->lane < b->lane; });
    return out;
}

// As with the effects, the pointers refer to the caller's list, and the order within a lane is
// that of the document. A higher lane comes later and so lies on top.
std::vector<const Overlay*> overlays_on_frame(const Overlays& overlays, std::int64_t frame, double rate) {
    std::vector<const Overlay*> out;
    for (const Overlay& o : overlays) {
        if (model::shown(o).is_off() || !shown_at(o.start, o.end, frame, rate) || o.lyric_hidden()) continue;
        out.push_back(&o);
    }
    std::stable_sort(out.begin(), out.end(), [](const Overlay* a, const Overlay* b) { return a->lane < b->lane; });
    return out;
}

bool kept_anim(std::string_view name) { return lab::library()->clips.contains(std::string(name)); }

// The lookup holds a reference to media and must not be used after it is gone.
LutLookup lut_lookup(Media& media) {
    return [&media](std::string_view name) { return media.lut(name); };
}

FramePlan plan_frame(const PlanDoc& doc, Media& media, std::int64_t frame, std::uint32_t width, std::uint32_t height,
                     double rate) {
    FramePlan plan;
    plan.width = width;
    plan.height = height;
    plan.frame = frame;
    const double W = width, H = height;
    const std::optional<kavro_core::looks::Canvas> canvas = kavro_core::looks::canvas_of(doc.canvas);
    plan.ground = canvas_ground(canvas, media, W, H);

    // Only the transitions into the cut at the frame and into the next one can hold the frame.
    const std::optional<std::size_t> cut = cut_at_frame(doc.items, frame, rate, doc.duration);
    std::optional<transitions::TransitionWindow> window;
    if (cut) {
        for (std::size_t k : {*cut, *cut + 1}) {
            auto w = transitions::transition_window(doc.items, k, rate, doc.duration);
            // The first window that has not ended yet settles the matter, whether it has begun or
            // not. With a window of frames 95 to 105 around a cut at 100, frame 102 finds it
            // through the cut itself, and frame 97, which is still in the cut before, through the
            // next one.
            if (w && w->end > frame) {
                if (w->first <= frame) window = std::move(w);
                break;
            }
        }
    }
    if (window) {
        plan.transition = plan_transition(doc, media, plan, *window, canvas, frame, rate, W, H);
    } else if (cut) {
        const transitions::CutSpan span = transitions::cut_span(doc.items, *cut, rate, doc.duration);
        CutDraw drawn = cut_drawn(doc, media, canvas, plan.ground, *cut,
                                  CutClock{span.first, span.end, static_cast<double>(frame), rate}, W, H);
        if (drawn.missing) plan.missing.push_back(std::move(*drawn.missing));
        // Replaces the canvas ground with the one the cut settled on, which may be its own.
        plan.ground = std::move(drawn.ground);
        if (drawn.layer) plan.layers.push_back(std::move(*drawn.layer));
        add_cut_extras(doc, media, plan, *cut, W, H);
    }
    // Runs for transitions and for frames without a cut as well, so overlays appear even where the
    // main track is empty.
    plan_overlays(doc, media, plan, frame, rate, W, H);
    const LutLookup luts = lut_lookup(media);
    // The two scopes go into separate lists, each in lane order; a clip whose apply_to is neither
    // "main" nor "all" lands in neither. Clips that give no pass are left out.
    for (const EffectClip* e : effects_on_frame(doc.effects, frame, "main", rate)) {
        if (auto pass = frame_pass(*e, frame, rate, luts)) plan.main_looks.push_back(std::move(*pass));
    }
    for (const EffectClip* e : effects_on_frame(doc.effects, frame, "all", rate)) {
        if (auto pass = frame_pass(*e, frame, rate, luts)) plan.all_looks.push_back(std::move(*pass));
    }
    return plan;
}

}  // namespace kavro_render::plan
