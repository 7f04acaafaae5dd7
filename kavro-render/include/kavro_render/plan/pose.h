// Clip animations on planned layers: the pose of an animated cut or overlay at a frame, laid on its layer.
#pragma once

#include "kavro_core/animation.h"
#include "kavro_core/json.h"
#include "kavro_core/looks.h"
#include "kavro_render/plan.h"

#include <cstdint>
#include <optional>

namespace kavro_render::plan {

/// Lays a pose on a layer: the layer turns and scales about its centre, then moves by the offset; its opacity and
/// blur follow the pose, and an unfinished reveal is kept. `transform` is the main-track cut's transform (the
/// identity when it has none), which measures the reveal on the frame; overlays pass none and their reveal is
/// measured in their own box.
void apply_pose(Layer& layer, const kavro_core::animation::ClipPose& pose,
                const std::optional<kavro_core::looks::Transform>& transform, double W, double H);

/// Whether an animation may be drawn now: a built-in one always, a library one while the library holds it.
[[nodiscard]] bool animation_ready(std::string_view id);

/// Animates a main-track cut's layer from the cut's kept keys (its "animation"), on the frames [first, end).
void animate_cut(Layer& layer, const kavro_core::json::Kept& keys,
                 const std::optional<kavro_core::looks::Transform>& transform, std::int64_t first, std::int64_t end,
                 double frame, double rate, double W, double H);

/// Animates an overlay's media layer; the overlay spans start..end seconds on the timeline.
void animate_overlay(Layer& layer, const kavro_core::json::Kept& keys,
                     const std::optional<kavro_core::looks::Transform>& transform, double start, double end,
                     double frame, double rate, double W, double H);

}  // namespace kavro_render::plan
