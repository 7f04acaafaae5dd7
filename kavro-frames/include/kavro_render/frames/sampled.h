// Frames drawn for something other than the preview: one clip's own picture as it is before its look, mask, opacity
// and blend (for picking a colour off the picture), and a given picture run through a colour adjustment (for
// measuring frames with the adjustment applied). Planning is pure; drawing goes through the GPU renderer, so it
// belongs on a drawing thread, never on the UI thread.
#pragma once

#include "kavro_core/json.h"
#include "kavro_render/frames/gpu_draw.h"
#include "kavro_render/plan.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

namespace kavro_render::frames {

/// Which clip a colour is picked from: a main-track cut by index, or a layer by id.
using SampleTarget = std::variant<plan::WhoCut, plan::WhoOverlay>;

/// The plan of `plan` that draws only the layers of `target`, the first of them without its look and mask, at full
/// opacity and with the normal blend, over plain black and with no main-track or whole-frame looks. Everything else
/// (the target's other layers, the top layers, the transition) stays as planned. None when no layer is the target's.
[[nodiscard]] std::optional<plan::FramePlan> plain_plan(const plan::FramePlan& plan, const SampleTarget& target);

/// The red, green and blue bytes of the RGBA pixel under (x, y) in frame pixels of a `width` × `height` frame
/// (x and y floored); none when the point lies outside the frame or `rgba` is too short for it.
[[nodiscard]] std::optional<std::array<std::uint8_t, 3>> pixel_at(const std::vector<std::uint8_t>& rgba,
                                                                  std::uint32_t width, std::uint32_t height, double x,
                                                                  double y);

/// The source path of the picture a looked frame is made from.
inline constexpr std::string_view LOOKED_SOURCE = "/kavro-auto-adjust/frame";

/// The plan that draws a `width` × `height` picture (source `LOOKED_SOURCE`) whole over black through the look of
/// the colour adjustment `adjust` (a clip's "adjust" value); none when the adjustment makes no look (LUT files of
/// the project are not read). Pure.
[[nodiscard]] std::optional<plan::FramePlan> looked_plan(std::uint32_t width, std::uint32_t height,
                                                         const kavro_core::json::Value& adjust);

/// `rgba` (straight, `width` × `height`) run through the adjustment on `gpu`; none when the adjustment makes no look,
/// the picture is empty or not of that size, or the GPU cannot draw. Each call hands the renderer a picture of its
/// own, so equal pixels of two calls are never taken for the same upload. On the calling (drawing) thread.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> looked_frame(GpuDraw& gpu, const std::vector<std::uint8_t>& rgba,
                                                                    std::uint32_t width, std::uint32_t height,
                                                                    const kavro_core::json::Value& adjust);

}  // namespace kavro_render::frames
