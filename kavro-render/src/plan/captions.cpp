#include "kavro_render/plan/captions.h"

#include "kavro_render/plan/layer.h"

#include <cmath>

namespace kavro_render::captions {

std::optional<std::size_t> CaptionLayout::page_at(double t) const {
    std::size_t lo = 0;
    std::size_t hi = pages_.size();  // one past the last candidate
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (t < pages_[mid].start)
            hi = mid;
        else if (t < pages_[mid].end)
            return mid;
        else
            lo = mid + 1;
    }
    return std::nullopt;
}

std::string track_id(std::size_t n, std::string_view language_code) {
    if (n == 0) return "captions";
    return language_code.empty() ? "captions:" + std::to_string(n) : "captions:" + std::string(language_code);
}

}  // namespace kavro_render::captions

namespace kavro_render::plan {

void add_captions_as(FramePlan& plan, const std::shared_ptr<const captions::CaptionLayout>& layout, std::string_view id,
                     double fps) {
    if (!layout || !(fps > 0) || plan.width == 0 || plan.height == 0) return;
    const double t = static_cast<double>(plan.frame) / fps;
    const auto page = layout->page_at(t);
    if (!page) return;
    const double W = plan.width;
    const double H = plan.height;
    auto draw = std::make_shared<live::LiveDraw>();
    draw->id = std::string(id);
    draw->what = live::LiveWhat{live::LiveKind::Captions, layout};
    draw->rest = {W, H};
    // A page that looks the same on every frame it is shown is drawn at one time, so its record keeps one serial
    // and is drawn once, not once a frame.
    draw->t = layout->draw_time(*page, t, plan.width, plan.height);
    draw->duration = 0;
    draw->box_w = W;
    draw->frame = {plan.width, plan.height};
    Layer l = layer(WhoCaptions{}, kavro_core::looks::Look{}, Source{LiveSource{std::move(draw)}}, {0, 0, W, H},
                    Underlay::No, {W, H}, W, H, W, H);
    plan.top.push_back(std::move(l));
}

}  // namespace kavro_render::plan
