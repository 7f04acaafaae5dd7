// Frames drawn by the GPU renderer, which is made on first use: exports of plain footage never need it.
#pragma once

#include "kavro_render/error.h"
#include "kavro_render/frames/timing.h"
#include "kavro_render/plan.h"
#include "kavro_render/sources.h"

#include <tl/expected.hpp>

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace kavro_render::gpu {
class Renderer;
}

namespace kavro_render::frames {

class GpuDraw {
  public:
    GpuDraw();
    ~GpuDraw();
    GpuDraw(const GpuDraw&) = delete;
    GpuDraw& operator=(const GpuDraw&) = delete;

    /// Draws the plan from the pictures of its sources (by source key) and reads it back; adds the renderer's
    /// upload, GPU and copy times to `timing`. Pictures in 4:2:0 are taken as planes in `planes` and made into
    /// RGBA on the GPU (left out when no space is given). The device's own sentence when it cannot start, or the
    /// renderer's when the device is lost twice in one frame.
    [[nodiscard]] tl::expected<sources::Pixels, RenderError> draw(
        const plan::FramePlan& plan, const std::map<std::string, sources::Pixels>& by_key, Timing& timing,
        const std::optional<kavro_media::yuv::Space>& planes = std::nullopt);

  private:
    // The bytes last handed over for each source key, with the content key they were given: a still picture
    // fetched again comes with the same bytes and is not uploaded again.
    struct Given {
        std::shared_ptr<const std::vector<std::uint8_t>> bytes;
        std::uint64_t key = 0;
    };
    std::unique_ptr<kavro_render::gpu::Renderer> renderer_;
    std::map<std::string, Given> given_;
    std::uint64_t serial_ = 0;
};

}  // namespace kavro_render::frames
