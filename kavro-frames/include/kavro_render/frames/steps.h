// The two steps of every exported or previewed frame: `prepare` plans the frame and fetches its pictures (the
// source stage of the export pipeline), `compose` draws them on the CPU when the plan allows it, else on the GPU
// renderer, or the picture at the bottom on the CPU and the layers over it on the GPU (the drawing stage). The frame
// drawer runs both on one thread.
#pragma once

#include "kavro_media/yuv.h"
#include "kavro_render/frames/cpu_draw.h"
#include "kavro_render/frames/gpu_draw.h"
#include "kavro_render/plan.h"
#include "kavro_render/plan/captions.h"
#include "kavro_render/plan/planner.h"
#include "kavro_render/sources.h"

#include <tl/expected.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kavro_render::frames {

/// A planned frame with its pictures.
struct Prepared {
    kavro_render::plan::FramePlan plan;
    std::vector<Fetched> pictures;                  ///< CPU frames: the pictures `cpu_sources` lists
    std::map<std::string, sources::Pixels> by_key;  ///< GPU frames: every readable source's picture by source key
    bool gpu = false;                               ///< drawn whole by the GPU renderer
    /// Frames drawn in two parts: the 4:2:0 picture at the bottom from `pictures` on the CPU, the layers over it
    /// from `by_key` on the GPU.
    std::optional<Split> split;
    sources::Pixels::Format format = sources::Pixels::Format::Rgba;
    kavro_media::yuv::Space space;  ///< of 4:2:0 pictures
    double read = 0, planned = 0;
};

/// Plans `frame` at `rate` for the sources' picture size, with the layers of the shown caption tracks on top, and
/// fetches its pictures; in 4:2:0 in the space `planes` names, when it names one and every picture of a CPU frame
/// comes that way. A frame whose layers over a plain picture need the GPU is split when that picture comes in
/// 4:2:0 (`split_plan`). With `clear` the frame keeps its transparency: a black ground becomes clear, no layer gets
/// a black underlay, and the frame is drawn on the GPU. A file the planner found that gives no picture (damaged,
/// or shorter than its cut) leaves its layer out and joins the plan's `missing` under its file name.
[[nodiscard]] Prepared prepare(const kavro_render::plan::PlanDoc& doc,
                               const std::vector<kavro_render::captions::ShownLayout>& captions,
                               sources::FrameSources& media, std::int64_t frame, std::uint32_t width,
                               std::uint32_t height, double rate, const std::optional<kavro_media::yuv::Space>& planes,
                               bool clear = false);

/// The plan step of `prepare` alone: the frame planned, no picture fetched yet.
[[nodiscard]] Prepared planned(const kavro_render::plan::PlanDoc& doc,
                               const std::vector<kavro_render::captions::ShownLayout>& captions,
                               sources::FrameSources& media, std::int64_t frame, std::uint32_t width,
                               std::uint32_t height, double rate, bool clear = false);
/// The fetch step of `prepare` alone, for a frame `planned` made with the same `clear`.
void fetch(Prepared& p, sources::FrameSources& media, const std::optional<kavro_media::yuv::Space>& planes,
           bool clear = false);

/// Whether a frame `planned` made, fetched with the same `planes` and `clear`, will be drawn by the GPU renderer in
/// whole or in part, as far as its plan tells (a CPU frame whose pictures do not all come as it needs them is drawn
/// by the GPU too): known before its pictures are fetched, to start the renderer meanwhile (`GpuDraw::warm`).
[[nodiscard]] bool wants_gpu(const Prepared& p, const std::optional<kavro_media::yuv::Space>& planes,
                             bool clear = false);

/// Draws a prepared frame: on the CPU when its plan allows, else through `gpu`, or split between the two. The GPU's
/// whole frames are premultiplied RGBA; the CPU's, and split frames, are opaque. Counts CPU, plane and split frames
/// in `timing`.
[[nodiscard]] tl::expected<sources::Pixels, RenderError> compose(const Prepared& p, GpuDraw& gpu, Timing& timing);
/// `compose` of a prepared frame whose pictures are handed over (its plan stays): a scaled picture that nothing else
/// holds takes what is laid over it in place, where `compose` lays that over a copy of it.
[[nodiscard]] tl::expected<sources::Pixels, RenderError> compose(Prepared&& p, GpuDraw& gpu, Timing& timing);

}  // namespace kavro_render::frames
