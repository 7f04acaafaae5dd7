// Planning one frame: the project at a frame number becomes a `FramePlan` — the ground from the canvas, the
// main-track cut or the transition between two cuts, the overlays in lane order with their motion-blur samples,
// and the effect passes. A pure function of the project, the frame, the host's answers and the shared libraries.
#pragma once

#include "kavro_core/editor_doc.h"
#include "kavro_core/json.h"
#include "kavro_core/looks.h"
#include "kavro_render/colour/filter.h"
#include "kavro_render/plan.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace kavro_render::plan {

namespace json = kavro_core::json;
using Items = decltype(kavro_core::model::Project::items);
using Overlays = decltype(kavro_core::editor_doc::EditorDoc::overlays);
using EffectClips = decltype(kavro_core::editor_doc::EditorDoc::effects);
using kavro_core::effects::EffectClip;
using kavro_core::model::Item;
using kavro_core::overlays::Overlay;

/// The planner's read-only view of the project for one call; the lists are borrowed and must outlive it.
struct PlanDoc {
    const Items& items;                   ///< the main-track cuts, in track order
    const Overlays& overlays;             ///< the layers above the main track, in document order
    const EffectClips& effects;           ///< the effect clips to draw
    const json::Value* canvas = nullptr;  ///< the project's "canvas" option; null when it has none
    double duration = 0;                  ///< the project's length in seconds
};

/// The frame at `frame` of a `width` x `height` picture at `rate` frames per second. Never fails: a file the host
/// cannot give is listed in `missing` and its layer left out. Frame n lies at n / rate seconds.
[[nodiscard]] FramePlan plan_frame(const PlanDoc& doc, Media& media, std::int64_t frame, std::uint32_t width,
                                   std::uint32_t height, double rate);

/// The first and end frame (not included) of a clip from `start` to `end` seconds.
[[nodiscard]] std::pair<std::int64_t, std::int64_t> frames_of(double start, double end, double rate);

/// The project's frame count: the frames before its end on the frame grid (`frame_grid::frame_count`).
[[nodiscard]] std::int64_t frame_count(double duration, double rate);

/// The main-track cut shown at a frame: cut 0 from frame 0, each later cut from its start frame, each up to the
/// next cut's start frame and the last up to the project's frame count; none before frame 0, at or past the
/// frame count and for an empty track. A binary search over the start frames of a track in order.
[[nodiscard]] std::optional<std::size_t> cut_at_frame(const Items& items, std::int64_t frame, double rate,
                                                      double duration);

/// The effect clips to draw at a frame for an apply-to text ("main" or "all", exactly): not switched off and shown
/// at the frame, by lane, ties in document order.
[[nodiscard]] std::vector<const EffectClip*> effects_on_frame(const EffectClips& effects, std::int64_t frame,
                                                              std::string_view apply_to, double rate);

/// The overlays shown at a frame: not switched off, not a hidden lyric line, by lane, ties in document order.
[[nodiscard]] std::vector<const Overlay*> overlays_on_frame(const Overlays& overlays, std::int64_t frame, double rate);

/// Answers a LUT by filter name; what the layer looks get instead of the whole host.
using LutLookup = colour::filter::LutLookup;
[[nodiscard]] LutLookup lut_lookup(Media& media);

/// The whole-frame pass of one effect clip at a frame: an adjustment look, or a kept library effect with its
/// uniforms, progress and mask; none when the clip has nothing to draw.
[[nodiscard]] std::optional<FramePass> frame_pass(const EffectClip& clip, std::int64_t frame, double fps,
                                                  const LutLookup& luts);

/// True when the shared library of kept effects and transitions holds an animation clip of that name.
[[nodiscard]] bool kept_anim(std::string_view name);

}  // namespace kavro_render::plan
