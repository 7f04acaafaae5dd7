// Frames drawn by the GPU renderer, which is made on first use: exports of plain footage never need it.
#pragma once

#include "kavro_render/error.h"
#include "kavro_render/frames/timing.h"
#include "kavro_render/plan.h"
#include "kavro_render/sources.h"

#include <tl/expected.hpp>

#include <functional>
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

    /// Starts making the renderer on a thread of its own, unless it is made or being made already, so that the first
    /// frame that needs it waits for less of its start (the device, the compiled programs), or none. May be called
    /// from another thread than the one that draws.
    void warm();

    /// Draws the plan from the pictures of its sources (by source key) and reads it back; adds the renderer's
    /// upload, GPU and copy times to `timing`. Pictures in 4:2:0 are taken as planes in `planes` and made into
    /// RGBA on the GPU (left out when no space is given). The device's own sentence when it cannot start, or the
    /// renderer's when the device is lost twice in one frame.
    [[nodiscard]] tl::expected<sources::Pixels, RenderError> draw(
        const plan::FramePlan& plan, const std::map<std::string, sources::Pixels>& by_key, Timing& timing,
        const std::optional<kavro_media::yuv::Space>& planes = std::nullopt);

    /// `draw` for a plan of layers alone, the layers a split frame lays over its picture (no passes, no
    /// transition): the renderer keeps nothing of such a plan for later frames, so the same plan from pictures of
    /// the same bytes as the last one gives its picture again, undrawn (a still title and a picture held in place
    /// cost one drawing).
    [[nodiscard]] tl::expected<sources::Pixels, RenderError> draw_layers(
        const plan::FramePlan& plan, const std::map<std::string, sources::Pixels>& by_key, Timing& timing);

    /// The frame under a scaled or framed picture that shows only around it (`Split::under`), kept apart from the
    /// layers over it: drawn on the CPU when it is its ground and the picture's shadow (`cpu_under`), else by the
    /// renderer (counted in `Timing::ground_frames`); the same plan from pictures of the same bytes as the last one
    /// gives its picture again, undrawn (a zoom held in a corner costs one drawing of its device and backdrop).
    [[nodiscard]] tl::expected<sources::Pixels, RenderError> draw_under(
        const plan::FramePlan& plan, const std::map<std::string, sources::Pixels>& by_key, Timing& timing);

  private:
    // The last plan drawn, the pictures it was drawn from and what it gave.
    struct Layers {
        plan::FramePlan plan;
        std::map<std::string, sources::Pixels> pictures;
        sources::Pixels drawn;
    };
    // `make`, or what `last` gave when the plan and its pictures are those it was drawn from.
    using Make = std::function<tl::expected<sources::Pixels, RenderError>()>;
    tl::expected<sources::Pixels, RenderError> draw_kept(std::optional<Layers>& last, const plan::FramePlan& plan,
                                                         const std::map<std::string, sources::Pixels>& by_key,
                                                         const Make& make);
    std::optional<Layers> last_layers_;
    std::optional<Layers> last_under_;
    // The bytes last handed over for each source key, with the content key they were given: a still picture
    // fetched again comes with the same bytes and is not uploaded again.
    struct Given {
        std::shared_ptr<const std::vector<std::uint8_t>> bytes;
        std::uint64_t key = 0;
    };
    std::unique_ptr<kavro_render::gpu::Renderer> renderer_;
    // The renderer being made by `warm`, until the first drawing takes it.
    struct Making;
    std::unique_ptr<Making> making_;
    std::map<std::string, Given> given_;
    std::uint64_t serial_ = 0;
};

}  // namespace kavro_render::frames
