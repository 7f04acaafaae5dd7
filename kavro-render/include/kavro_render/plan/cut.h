// Main-track cut layers: one cut planned at one frame becomes its layer (natural size, fit or cover, photo motion,
// focus crop, crop, flip, look), the name of media the host could not give, and the ground under it.
#pragma once

#include "kavro_core/looks.h"
#include "kavro_render/plan.h"
#include "kavro_render/plan/planner.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace kavro_render::plan {

/// One planned main-track cut.
struct CutDraw {
    std::optional<Layer> layer;          ///< absent for a gap, a cut that is off, no visual or missing media
    std::optional<std::string> missing;  ///< what to report when the host had no file for the cut's visual
    Ground ground = GroundBlack{};       ///< what lies under the cut
    bool blank = true;                   ///< true until the cut's layer is complete
    bool framed = false;                 ///< a screen recording shown in its frame look
    bool canvas = false;                 ///< a canvas applies to the cut, its own or the project's
    bool operator==(const CutDraw&) const = default;
};

/// What the caller knows about time for a cut.
struct CutClock {
    std::int64_t first = 0;  ///< the cut's first frame (0 with the end when unknown)
    std::int64_t end = 0;    ///< the frame just past the cut
    double frame = 0;        ///< the frame being planned (fractional for motion-blur samples)
    double rate = 30;        ///< frames per second
};

/// Cut `index` (an existing cut) at the clock's frame, with its motion-blur samples. `project_canvas` is the
/// project's canvas setting as read by `kavro_core::looks::canvas_of`; `ground` the ground the cut starts from.
[[nodiscard]] CutDraw cut_drawn(const PlanDoc& doc, Media& media,
                                const std::optional<kavro_core::looks::Canvas>& project_canvas, const Ground& ground,
                                std::size_t index, const CutClock& clock, double W, double H);

/// The same at timeline time `t`, without motion-blur samples.
[[nodiscard]] CutDraw cut_draw(const PlanDoc& doc, Media& media,
                               const std::optional<kavro_core::looks::Canvas>& project_canvas, const Ground& ground,
                               std::size_t index, const CutClock& clock, double W, double H, double t);

}  // namespace kavro_render::plan
