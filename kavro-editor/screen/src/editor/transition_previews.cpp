#include "kavro_editor/editor/transition_previews.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>

#include "kavro_core/transitions.h"
#include "kavro_render/gpu/renderer.h"
#include "kavro_render/plan/overlay.h"
#include "kavro_render/plan/transition.h"

namespace kavro_editor::editor::transitions::preview {
namespace {

namespace plan = kavro_render::plan;
using effects::PREVIEW_H;
using effects::PREVIEW_W;

constexpr std::string_view STILL = "s";
constexpr std::string_view BACK = "r";  // before the picture number of a preview running back from B to A

using Pixels = std::shared_ptr<const std::vector<std::uint8_t>>;

// Side B: a warm card, light at the top left and dark at the bottom right, so that whatever moves in reads
// against the demo picture of side A.
Pixels card() {
    auto out = std::make_shared<std::vector<std::uint8_t>>(std::size_t{PREVIEW_W} * PREVIEW_H * 4);
    for (std::uint32_t y = 0; y < PREVIEW_H; ++y) {
        for (std::uint32_t x = 0; x < PREVIEW_W; ++x) {
            const double t = (double(x) / PREVIEW_W + double(y) / PREVIEW_H) / 2;
            auto* p = &(*out)[(std::size_t{y} * PREVIEW_W + x) * 4];
            p[0] = static_cast<std::uint8_t>(0xb4 + (0x78 - 0xb4) * t);
            p[1] = static_cast<std::uint8_t>(0x53 + (0x35 - 0x53) * t);
            p[2] = static_cast<std::uint8_t>(0x09 + (0x0f - 0x09) * t);
            p[3] = 255;
        }
    }
    return out;
}

const Pixels& side_picture(std::size_t index) {
    static const Pixels a = std::make_shared<const std::vector<std::uint8_t>>(effects::demo_picture());
    static const Pixels b = card();
    return index == 0 ? a : b;
}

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
