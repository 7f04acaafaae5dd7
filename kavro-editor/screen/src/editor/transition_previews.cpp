/*
 * Draws the small pictures that preview a transition between two sides, each side a clip's
 * thumbnail or a lettered card. Elapsed time becomes a frame number and a direction, those become
 * a Shot, and the renderer turns the Shot into RGBA bytes, or into an empty vector when it can't.
 * Previews hands that last step to its Shelf as the drawing job. The finished cards are kept in
 * one cache shared between threads under a mutex.
 */
#include "kavro_editor/editor/transition_previews.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>

#include "kavro_core/transitions.h"
#include "kavro_media/picture.h"
#include "kavro_render/gpu/renderer.h"
#include "kavro_render/plan/overlay.h"
#include "kavro_render/plan/transition.h"
#include "kavro_text/canvas.h"
#include "kavro_text/canvas/color.h"
#include "kavro_text/live.h"

namespace kavro_editor::editor::transitions::preview {
namespace {

namespace plan = kavro_render::plan;

using Pixels = std::shared_ptr<const std::vector<std::uint8_t>>;

// A side card: a gradient from the top-left corner to the bottom-right one with the side's letter in the middle,
// drawn in `fonts` (none: the gradient alone).
Pixels card(std::string_view letter, std::string_view from, std::string_view to, std::uint32_t width,
            std::uint32_t height, const kavro_text::canvas::BookPtr& fonts) {
    namespace tc = kavro_text::canvas;
    auto canvas = tc::Canvas::create(width, height, fonts);
    // Without a canvas the card is all zero bytes but still full size, so it fits the width and
    // height it is handed on with.
    if (!canvas) return std::make_shared<const std::vector<std::uint8_t>>(std::size_t{width} * height * 4, 0);
    auto& c = *canvas;
    const auto w = static_cast<float>(width), h = static_cast<float>(height);
    // Both colours are dereferenced unchecked, so `from` and `to` must be strings that parse.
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

// Names are compared first and shared pointers next, so the byte-by-byte comparison of pixels runs
// only for equal names on two separate pictures. Two absent pictures are equal, one absent and one
// present are not.
bool Side::operator==(const Side& other) const {
    if (name != other.name) return false;
    if (picture == other.picture) return true;
    return picture && other.picture && *picture == *other.picture;
}

std::shared_ptr<const std::vector<std::uint8_t>> side_picture(std::size_t index, std::uint32_t width,
                                                              std::uint32_t height) {
    // Made again only when the text world's fonts change; asked for from the previews' job and the UI thread. Only
    // a few sizes are shown at a time (the tiles' and the player's), so the cards of older sizes are let go.
    constexpr std::size_t KEPT_CARDS = 8;
    static std::mutex guard;
    // The outer optional tells "nothing made yet" from "made without fonts", as the book itself
    // may be null.
    static std::optional<kavro_text::canvas::BookPtr> made_with;
    static std::map<std::tuple<std::size_t, std::uint32_t, std::uint32_t>, Pixels> cards;
    const auto world = kavro_text::live::world();
    kavro_text::canvas::BookPtr fonts = world ? world->fonts : nullptr;
    const std::size_t side = index == 0 ? 0 : 1;
    width = std::max(width, 1u);
    height = std::max(height, 1u);
    const std::scoped_lock lock(guard);
    // Once the limit is reached the whole map is emptied, not just the oldest card. A caller still
    // holding a card keeps it alive through its shared pointer.
    if (made_with != fonts || cards.size() >= KEPT_CARDS) {
        cards.clear();
        made_with = fonts;
    }
    // A missing card is inserted as null and filled in while the lock is still held, so two
    // threads never draw the same one twice.
    auto& made = cards[{side, width, height}];
    if (!made) {
        made = side == 0 ? card("A", "#1e3a8a", "#0f172a", width, height, fonts)
                         : card("B", "#b45309", "#78350f", width, height, fonts);
    }
    return made;
}

std::string still_key(std::string_view id) { return fmt::format("still:{}", id); }

// For owner "tile" frame 3 is "tile:3" forwards and "tile:r3" backwards, so the two directions
// never share a key. The transition's id is only in the Shot.
std::string frame_key(std::string_view owner, std::size_t k, Way way) {
    return fmt::format("{}:{}{}", owner, way == Way::BToA ? "r" : "", k);
}

Shot still_shot(std::string_view id, Sides sides, std::optional<kavro_core::json::Object> params) {
    return Shot{std::string(id), std::move(sides), std::move(params), kavro_core::transitions::CLASSIC_THUMB};
}

// Takes the middle of the frame's slot, (k + 0.5) / PREVIEW_FRAMES, so no frame falls on a bare 0
// or 1, where one side would normally stand alone. A `k` past the end gives the last frame.
Shot frame_shot(std::string_view id, Sides sides, std::size_t k, Way way,
                std::optional<kavro_core::json::Object> params) {
    const double progress = (static_cast<double>(std::min(k, PREVIEW_FRAMES - 1)) + 0.5) / PREVIEW_FRAMES;
    return Shot{std::string(id), std::move(sides), std::move(params), progress, way};
}

// The loop holds A, plays to B, holds B, then plays back. With a length of 1 the cycle is 3.6 s: A
// holds until 0.8, A to B runs until 1.8, B holds until 2.6, and B to A fills the rest. So 5 s
// wraps to 1.4, which is 0.6 of the way to B.
Moment moment_at(double seconds, double length) {
    constexpr double HOLD = 0.8;
    const double l = std::max(length, 0.05);
    const double cycle = 2 * (l + HOLD);
    double s = std::fmod(seconds, cycle);
    // fmod keeps the sign of its dividend, so a negative time is brought back into the cycle.
    if (s < 0) s += cycle;
    const auto picture = [&](double from) {
        const auto k = static_cast<std::size_t>(std::floor((s - from) / l * PREVIEW_FRAMES));
        // Rounding can put the quotient at exactly 1, which would be one frame too many.
        return std::min(k, PREVIEW_FRAMES - 1);
    };
    if (s < HOLD) return {0, Way::AToB};
    if (s < l + HOLD) return {picture(HOLD), Way::AToB};
    // B at rest is frame 0 of the way back, so the hold needs no picture of its own.
    if (s < l + 2 * HOLD) return {0, Way::BToA};
    return {picture(l + 2 * HOLD), Way::BToA};
}

namespace {

// What the renderer is given for one side: its picture under a path of its own and the key its uploads are kept
// under (a thumbnail's by its name, a card's by its size and letter).
struct SideDraw {
    plan::Source source;
    kavro_render::gpu::Picture picture;
};

SideDraw side_draw(std::size_t index, const std::optional<Side>& side, std::uint32_t w, std::uint32_t h) {
    const auto& thumb = side ? side->picture : nullptr;
    // A thumbnail counts only if its bytes match its stated size exactly; otherwise the lettered
    // card stands in.
    if (thumb && thumb->width > 0 && thumb->height > 0 &&
        thumb->rgba.size() == std::size_t{thumb->width} * thumb->height * 4) {
        // The top bit keeps thumbnail keys apart from card keys, which are far too small to reach
        // it.
        const std::uint64_t key = std::hash<std::string_view>{}(side->name) | (std::uint64_t{1} << 63);
        // The pixels are not copied: the aliasing pointer refers to the thumbnail's bytes while
        // keeping the whole thumbnail alive. The index in the path keeps the two sides' sources
        // distinct even when both show the same picture.
        return {
            plan::Source{plan::PictureSource{plan::Path{fmt::format("preview:{}:{}x{}:{:x}", index, w, h, key)}}},
            kavro_render::gpu::Picture{key, Pixels(thumb, &thumb->rgba), thumb->width, thumb->height, std::nullopt}};
    }
    const char letter = index == 0 ? 'A' : 'B';
    // For a 100x100 card, A gives 3100 + 100 + 7919 * 65 = 517935 and B gives 525854.
    const std::uint64_t key = std::uint64_t{w} * 31 + h + 7919 * static_cast<std::uint64_t>(letter);
    return {plan::Source{plan::PictureSource{plan::Path{fmt::format("preview:{}:{}x{}:card", index, w, h)}}},
            kavro_render::gpu::Picture{key, side_picture(index, w, h), w, h, std::nullopt}};
}

}  // namespace

std::vector<std::uint8_t> draw(effects::Drawer& drawer, const Shot& shot) {
    if (shot.width == 0 || shot.height == 0) return {};
    kavro_render::gpu::Renderer* renderer = effects::renderer_of(drawer);
    if (renderer == nullptr) return {};
    const std::uint32_t w = shot.width, h = shot.height;
    const kavro_core::json::Value params = shot.params ? kavro_core::json::Value(*shot.params) : nullptr;
    auto [mix, easing] = plan::transition_mix(shot.id, shot.params ? &params : nullptr);
    const std::array<SideDraw, 2> sides = {side_draw(0, shot.sides.a, w, h), side_draw(1, shot.sides.b, w, h)};
    const auto layer = [&](const SideDraw& side) {
        return plan::Side{std::nullopt,
                          plan::picture_layer(side.source, side.picture.width, side.picture.height, w, h)};
    };
    plan::FramePlan frame;
    frame.width = w;
    frame.height = h;
    frame.transition = std::make_unique<plan::TransitionPlan>();
    frame.transition->cut = 1;
    frame.transition->kind = shot.id;
    // The renderer gets a progress within 0 to 1 whatever the easing returns.
    frame.transition->progress = std::clamp(easing(shot.progress), 0.0, 1.0);
    frame.transition->mix = std::move(mix);
    // Going back swaps the sides and leaves progress rising, so the transition is played from B to
    // A, not rewound.
    const bool back = shot.way == Way::BToA;
    frame.transition->from = layer(sides[back ? 1 : 0]);
    frame.transition->to = layer(sides[back ? 0 : 1]);
    // Finds a side's pixels by the same source its layer was planned with, so both must come from
    // the one `sides` array.
    const auto provider = [&](const plan::Source& source) -> std::optional<kavro_render::gpu::Picture> {
        for (const SideDraw& side : sides) {
            if (source == side.source) return side.picture;
        }
        return std::nullopt;
    };
    auto drawn = renderer->render(frame, provider);
    if (!drawn || drawn->rgba.size() != std::size_t{w} * h * 4) return {};
    return std::move(drawn->rgba);
}

// The drawer is made once, along with the Previews, and the job keeps its own handle to it. A
// failed draw still yields a Picture of the shot's size, with no bytes in it.
Previews::Previews()
    : Shelf(
          [drawer = effects::make_drawer()]() -> std::optional<Draw> {
              return Draw([drawer](std::string_view, const Shot& shot) {
                  return tile_shelf::Picture{shot.width, shot.height, draw(*drawer, shot)};
              });
          },
          "tr-", {effects::PREVIEW_BATCH, effects::PREVIEW_UPLOADS_PER_FRAME}) {}

}  // namespace kavro_editor::editor::transitions::preview
