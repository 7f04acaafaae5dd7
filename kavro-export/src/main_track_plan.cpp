/*
 * Turns a frame number into a drawing plan for the main track, without decoding or drawing
 * anything itself. The constructor works out the transition windows once, and each planning call
 * first looks for a window holding the frame, then falls back to the single cut shown at that
 * time. Both routes build their layers with the same helper, which asks the media host for files
 * and sizes and notes files it cannot find. A separate check reports overlays and effects that
 * these plans leave out.
 */
#include "detail/main_track_plan.h"

#include "kavro_core/speed.h"

#include <algorithm>
#include <cmath>

namespace kavro_export::detail {

namespace plan = kavro_render::plan;
namespace model = kavro_core::model;

namespace {

// The cut shown at `t`: the last one starting at or before it that has not ended.
const model::Item* cut_at(const std::vector<model::Item>& items, double t, std::size_t& index) {
    // Needs the cuts sorted by start. The search finds the first cut starting after `t`, so the
    // one before it is the candidate, and of cuts with equal starts the last wins.
    auto it = std::upper_bound(items.begin(), items.end(), t,
                               [](double time, const model::Item& item) { return time < item.start; });
    if (it == items.begin()) return nullptr;
    --it;
    // The end is exclusive: at a shared boundary the later cut shows, and past the candidate's end
    // no earlier cut is tried.
    if (!(t < it->end)) return nullptr;
    index = static_cast<std::size_t>(it - items.begin());
    return &*it;
}

// The cut's picture as a layer fitted inside the frame over black; none for a gap or a cut without a visual.
std::optional<plan::Layer> cut_layer(const model::Item& cut, std::size_t index, double t, double w, double h,
                                     plan::Media& host, std::vector<std::string>& missing) {
    if (!cut.visual || model::is_gap(cut)) return std::nullopt;
    const model::Visual& visual = *cut.visual;
    const auto file = host.file(visual);
    if (!file) {
        // A missing file is reported by its local path if it has one, else by the visual's id.
        const auto local = model::str_of(visual.extra, "localPath");
        missing.emplace_back(local ? std::string(*local) : visual.id);
        return std::nullopt;
    }
    plan::Layer layer;
    layer.who = plan::WhoCut{index};
    const auto shown = model::shown(cut);
    if (visual.kind == "video") {
        plan::ClipSource clip;
        clip.path = {*file};
        // Time since the cut's start goes through its speed first, then counts from the cut's
        // offset into the file.
        clip.at = cut.video_offset + kavro_core::speed::clip_offset_at(shown, t - cut.start);
        layer.source.v = std::move(clip);
    } else {
        layer.source.v = plan::PictureSource{{*file}};
    }
    layer.size = host.size(*file, visual).value_or(plan::Pair{w, h});
    layer.box_w = w;
    layer.box_h = h;
    layer.centre = {w / 2, h / 2};
    // The smaller ratio keeps the whole picture visible: 1080x1080 in a 1920x1080 frame gives
    // scale 1 and 420 pixels free on each side. The floor of 1 avoids dividing by zero.
    const double s = std::min(w / std::max(layer.size.first, 1.0), h / std::max(layer.size.second, 1.0));
    const double pw = layer.size.first * s, ph = layer.size.second * s;
    layer.picture = {(w - pw) / 2, (h - ph) / 2, pw, ph};
    layer.kept = {0, 0, w, h};
    layer.underlay = true;
    return layer;
}

}  // namespace

MainTrackPlanner::MainTrackPlanner(const kavro_core::editor_doc::EditorDoc& doc, double fps)
    : doc_(doc),
      fps_(fps),
      windows_(kavro_core::transitions::transition_windows(doc.project.items, fps, doc.project.duration)) {}

plan::FramePlan MainTrackPlanner::plan(std::int64_t frame, std::uint32_t width, std::uint32_t height,
                                       plan::Media& host) const {
    plan::FramePlan p;
    p.width = width;
    p.height = height;
    p.frame = frame;
    const double t = static_cast<double>(frame) / fps_, w = width, h = height;
    const auto& items = doc_.project.items;

    // Finds the first window ending after this frame, which relies on windows ordered by end; the
    // frame may still lie before its start.
    const auto window = std::upper_bound(windows_.begin(), windows_.end(), frame,
                                         [](std::int64_t f, const auto& win) { return f < win.end; });
    if (window != windows_.end() && window->first <= frame && window->cut >= 1 && window->cut < items.size()) {
        auto tp = std::make_unique<plan::TransitionPlan>();
        tp->cut = window->cut;
        tp->kind = window->transition;
        // Half a frame is added to sample mid-frame: a 10-frame window runs from 0.05 to 0.95.
        tp->progress = std::clamp((static_cast<double>(frame - window->first) + 0.5) /
                                      static_cast<double>(std::max<std::int64_t>(window->frames, 1)),
                                  0.0, 1.0);
        tp->mix = plan::MixClassic{};
        tp->from.ground = plan::GroundBlack{};
        tp->to.ground = plan::GroundBlack{};
        tp->from.layer = cut_layer(items[window->cut - 1], window->cut - 1, t, w, h, host, p.missing);
        tp->to.layer = cut_layer(items[window->cut], window->cut, t, w, h, host, p.missing);
        p.transition = std::move(tp);
        return p;
    }
    std::size_t index = 0;
    if (const model::Item* cut = cut_at(items, t, index)) {
        if (auto layer = cut_layer(*cut, index, t, w, h, host, p.missing)) p.layers.push_back(std::move(*layer));
    }
    return p;
}

std::optional<std::string> MainTrackPlanner::left_out(double from, double to) const {
    // Spans that only touch the range's edge do not count, nor do overlays switched off.
    const bool layers = std::any_of(doc_.overlays.begin(), doc_.overlays.end(), [&](const auto& o) {
        return !model::shown(o).is_off() && o.start < to && o.end > from;
    });
    const bool effects = std::any_of(doc_.effects.begin(), doc_.effects.end(),
                                     [&](const auto& e) { return e.start < to && e.end > from; });
    if (!layers && !effects) return std::nullopt;
    return "This build draws the main track only: the project's layers and effects cannot be exported yet.";
}

}  // namespace kavro_export::detail
