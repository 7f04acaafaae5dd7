#include "kavro_editor/editor/transition_previews.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <memory>
#include <mutex>

#include "kavro_core/transitions.h"
#include "kavro_render/gpu/renderer.h"
#include "kavro_render/plan/overlay.h"
#include "kavro_render/plan/transition.h"
#include "kavro_text/canvas.h"
#include "kavro_text/canvas/color.h"
#include "kavro_text/live.h"

namespace kavro_editor::editor::transitions::preview {
namespace {

namespace plan = kavro_render::plan;
using effects::PREVIEW_H;
using effects::PREVIEW_W;

constexpr std::string_view STILL = "s";
constexpr std::string_view BACK = "r";  // before the picture number of a preview running back from B to A

using Pixels = std::shared_ptr<const std::vector<std::uint8_t>>;

// A side card: a gradient from the top-left corner to the bottom-right one with the side's letter in the middle,
// drawn in `fonts` (none: the gradient alone).
Pixels card(std::string_view letter, std::string_view from, std::string_view to,
            const kavro_text::canvas::BookPtr& fonts) {
    namespace tc = kavro_text::canvas;
    auto canvas = tc::Canvas::create(PREVIEW_W, PREVIEW_H, fonts);
    if (!canvas) return std::make_shared<const std::vector<std::uint8_t>>(std::size_t{PREVIEW_W} * PREVIEW_H * 4, 0);
    auto& c = *canvas;
    const float w = PREVIEW_W, h = PREVIEW_H;
    c.set_fill(tc::Linear{0, 0, w, h, {{0.0f, *tc::color::parse_color(from)}, {1.0f, *tc::color::parse_color(to)}}});
    c.fill_rect(0, 0, w, h);
    c.set_fill_color("rgb(255 255 255 / 0.85)");
    c.set_font(fmt::format("700 {}px Inter, system-ui, sans-serif", std::lround(h * 0.42)));
    c.state.text_align = tc::TextAlign::Center;
    c.state.text_baseline = tc::TextBaseline::Middle;
    c.fill_text(letter, w / 2, h / 2);
    return std::make_shared<const std::vector<std::uint8_t>>(c.rgba());
}

}  // namespace

std::shared_ptr<const std::vector<std::uint8_t>> side_picture(std::size_t index) {
    // Made again only when the text world's fonts change; asked for from the previews' job and the UI thread.
    static std::mutex guard;
    static std::optional<kavro_text::canvas::BookPtr> made_with;
    static std::array<Pixels, 2> cards;
    const auto world = kavro_text::live::world();
    kavro_text::canvas::BookPtr fonts = world ? world->fonts : nullptr;
    const std::scoped_lock lock(guard);
    if (made_with != fonts) {
        cards = {card("A", "#1e3a8a", "#0f172a", fonts), card("B", "#b45309", "#78350f", fonts)};
        made_with = std::move(fonts);
    }
    return cards[index == 0 ? 0 : 1];
}

namespace {

plan::Source source_of(std::size_t index) {
    return plan::Source{plan::PictureSource{plan::Path{fmt::format("preview:{}:{}x{}", index, PREVIEW_W, PREVIEW_H)}}};
}

plan::Side side(std::size_t index) {
    const double w = PREVIEW_W, h = PREVIEW_H;
    return plan::Side{std::nullopt, plan::picture_layer(source_of(index), w, h, w, h)};
}

}  // namespace

std::string still_key(std::string_view id) { return fmt::format("{}:{}", STILL, id); }

std::string frame_key(std::string_view id, std::size_t k, Way way) {
    return fmt::format("{}{}:{}", way == Way::BToA ? BACK : "", k, id);
}

std::optional<Shot> shot_of(std::string_view key) {
    const std::size_t colon = key.find(':');
    if (colon == std::string_view::npos || colon + 1 >= key.size()) return std::nullopt;
    std::string_view head = key.substr(0, colon);
    std::string id(key.substr(colon + 1));
    if (head == STILL) return Shot{std::move(id), kavro_core::transitions::CLASSIC_THUMB, Way::AToB};
    const bool back = head.starts_with(BACK);
    if (back) head.remove_prefix(BACK.size());
    std::size_t k = 0;
    const auto [end, ec] = std::from_chars(head.data(), head.data() + head.size(), k);
    if (head.empty() || ec != std::errc() || end != head.data() + head.size() || k >= PREVIEW_FRAMES)
        return std::nullopt;
    return Shot{std::move(id), (static_cast<double>(k) + 0.5) / PREVIEW_FRAMES, back ? Way::BToA : Way::AToB};
}

Moment moment_at(double seconds, double length) {
    constexpr double HOLD = 0.8;
    const double l = std::max(length, 0.05);
    const double cycle = 2 * (l + HOLD);
    double s = std::fmod(seconds, cycle);
    if (s < 0) s += cycle;
    const auto picture = [&](double from) {
        const auto k = static_cast<std::size_t>(std::floor((s - from) / l * PREVIEW_FRAMES));
        return std::min(k, PREVIEW_FRAMES - 1);
    };
    if (s < HOLD) return {0, Way::AToB};
    if (s < l + HOLD) return {picture(HOLD), Way::AToB};
    if (s < l + 2 * HOLD) return {0, Way::BToA};
    return {picture(l + 2 * HOLD), Way::BToA};
}

std::vector<std::uint8_t> draw(effects::Drawer& drawer, std::string_view key) {
    const auto shot = shot_of(key);
    kavro_render::gpu::Renderer* renderer = shot ? effects::renderer_of(drawer) : nullptr;
    if (renderer == nullptr) return {};
    auto [mix, easing] = plan::transition_mix(shot->id, nullptr);
    plan::FramePlan frame;
    frame.width = PREVIEW_W;
    frame.height = PREVIEW_H;
    frame.transition = std::make_unique<plan::TransitionPlan>();
    frame.transition->cut = 1;
    frame.transition->kind = shot->id;
    frame.transition->progress = std::clamp(easing(shot->progress), 0.0, 1.0);
    frame.transition->mix = std::move(mix);
    const bool back = shot->way == Way::BToA;
    frame.transition->from = side(back ? 1 : 0);
    frame.transition->to = side(back ? 0 : 1);
    const auto provider = [](const plan::Source& source) -> std::optional<kavro_render::gpu::Picture> {
        for (std::size_t index : {0u, 1u}) {
            if (source == source_of(index)) {
                return kavro_render::gpu::Picture{index + 1, side_picture(index), PREVIEW_W, PREVIEW_H, std::nullopt};
            }
        }
        return std::nullopt;
    };
    auto drawn = renderer->render(frame, provider);
    if (!drawn || drawn->rgba.size() != std::size_t{PREVIEW_W} * PREVIEW_H * 4) return {};
    return std::move(drawn->rgba);
}

}  // namespace kavro_editor::editor::transitions::preview
