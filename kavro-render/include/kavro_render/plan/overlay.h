// Overlay layers: an overlay shown at a frame becomes its layer — a media overlay drawn from a file, or a text,
// shape or chart drawn on the CPU as a live layer — or the name of media the host could not give.
#pragma once

#include "kavro_core/overlays.h"
#include "kavro_render/plan.h"

#include <string>
#include <variant>

namespace kavro_render::plan {

struct PlannedMissing {
    std::string name;
    bool operator==(const PlannedMissing&) const = default;
};
struct PlannedNothing {
    bool operator==(const PlannedNothing&) const = default;
};
/// One planned overlay: its layer, the name of missing media, or nothing to draw at this frame.
using Planned = std::variant<Layer, PlannedMissing, PlannedNothing>;

/// The overlay at frame `frame` (fractional for motion-blur samples) of a W x H frame at `rate`.
[[nodiscard]] Planned overlay_layer(const kavro_core::overlays::Overlay& overlay, Media& media, double frame,
                                    double rate, double W, double H);

/// A plain layer of a picture that covers the whole frame, belonging to the ground.
[[nodiscard]] Layer picture_layer(Source source, double iw, double ih, double W, double H);

}  // namespace kavro_render::plan
