/*
 * Narrows a frame plan to one target's layers over black, reads one pixel's colour out of RGBA
 * bytes, and draws a loose RGBA picture through a set of adjustments. For the last, `looked_plan`
 * builds a one-layer plan whose source is only a key, and `looked_frame` supplies the pixels under
 * that key for the draw. Nothing is kept between calls, and input that gives nothing to work on is
 * answered with none.
 */
#include "kavro_render/frames/sampled.h"

#include "kavro_core/looks.h"
#include "kavro_render/plan/layer.h"

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <utility>

namespace kavro_render::frames {

namespace {

// Files are never looked up: an adjustment that names a project LUT makes no look of it here.
class NoFiles final : public plan::Media {
  public:
    std::optional<std::filesystem::path> file(const kavro_core::model::Visual&) override { return std::nullopt; }
    std::optional<plan::Pair> size(const std::filesystem::path&, const kavro_core::model::Visual&) override {
        return std::nullopt;
    }
    std::shared_ptr<const colour::lut::Lut> lut(std::string_view) override { return nullptr; }
};

// The target's alternative picks the type to look for: a layer whose `who` holds another type
// gives null and does not match, and one of the same type must also be equal.
bool drawn_for(const plan::Layer& layer, const SampleTarget& target) {
    return std::visit(
        [&](const auto& who) {
            using Who = std::decay_t<decltype(who)>;
            const auto* mine = std::get_if<Who>(&layer.who);
            return mine != nullptr && *mine == who;
        },
        target);
}

}  // namespace

std::optional<plan::FramePlan> plain_plan(const plan::FramePlan& plan, const SampleTarget& target) {
    plan::FramePlan out = plan;
    std::erase_if(out.layers, [&](const plan::Layer& l) { return !drawn_for(l, target); });
    // Checked before `front()` below, which is undefined on an empty vector.
    if (out.layers.empty()) {
        return std::nullopt;
    }
    plan::Layer& first = out.layers.front();
    first.look.reset();
    first.mask.reset();
    first.opacity = 1.0;
    first.blend = kavro_core::looks::Blend::Normal;
    out.ground = plan::GroundBlack{};
    out.main_looks.clear();
    out.all_looks.clear();
    return out;
}

std::optional<std::array<std::uint8_t, 3>> pixel_at(const std::vector<std::uint8_t>& rgba, std::uint32_t width,
                                                    std::uint32_t height, double x, double y) {
    // Floored before the range check: -0.5 becomes -1 and is refused, where a bare cast would cut
    // it to 0 and read the edge pixel.
    const double fx = std::floor(x);
    const double fy = std::floor(y);
    if (!(fx >= 0 && fx < width && fy >= 0 && fy < height)) {
        return std::nullopt;  // NaN fails here too
    }
    // Rows follow each other without padding: in a picture 4 wide, (2.7, 1.2) is pixel 2 + 4 · 1 =
    // 6, at byte 24.
    const std::size_t at = (static_cast<std::size_t>(fx) + std::size_t{width} * static_cast<std::size_t>(fy)) * 4;
    if (at + 4 > rgba.size()) {
        return std::nullopt;
    }
    return std::array<std::uint8_t, 3>{rgba[at], rgba[at + 1], rgba[at + 2]};
}

std::optional<plan::FramePlan> looked_plan(std::uint32_t width, std::uint32_t height,
                                           const kavro_core::json::Value& adjust) {
    // Wrapped as a clip's property, so that the adjustments are read by the same `read_props` as a
    // clip's.
    const kavro_core::json::Object clip{{"adjust", adjust}};
    NoFiles no_files;
    auto look = plan::look_of(plan::read_props(clip), no_files);
    if (!look || width == 0 || height == 0) {
        return std::nullopt;
    }
    const double w = width;
    const double h = height;
    plan::FramePlan out;
    out.width = width;
    out.height = height;
    out.ground = plan::GroundBlack{};
    plan::Layer l = plan::layer(plan::WhoGround{}, kavro_core::looks::Look{},
                                plan::Source{plan::PictureSource{plan::Path{std::string(LOOKED_SOURCE)}}}, {0, 0, w, h},
                                plan::Underlay::No, {w, h}, w, h, w, h);
    l.look = std::move(*look);
    out.layers.push_back(std::move(l));
    return out;
}

std::optional<std::vector<std::uint8_t>> looked_frame(GpuDraw& gpu, const std::vector<std::uint8_t>& rgba,
                                                      std::uint32_t width, std::uint32_t height,
                                                      const kavro_core::json::Value& adjust) {
    if (width == 0 || height == 0 || rgba.size() != std::size_t{width} * height * 4) {
        return std::nullopt;
    }
    auto plan = looked_plan(width, height, adjust);
    if (!plan) {
        return std::nullopt;
    }
    sources::Pixels picture;
    picture.bytes = std::make_shared<const std::vector<std::uint8_t>>(rgba);
    picture.width = width;
    picture.height = height;
    std::map<std::string, sources::Pixels> by_key;
    // The key comes from the plan's own layer, so the two cannot drift apart.
    by_key.emplace(plan->layers.front().source.key(), std::move(picture));
    Timing timing;
    auto drawn = gpu.draw(*plan, by_key, timing);
    // The byte count must be that of the RGBA given: 2 × 2 pixels take 16 bytes, while 4:2:0
    // planes of them would take 6 and be refused.
    if (!drawn || !drawn->bytes || drawn->bytes->size() != rgba.size()) {
        return std::nullopt;
    }
    return *drawn->bytes;
}

}  // namespace kavro_render::frames
