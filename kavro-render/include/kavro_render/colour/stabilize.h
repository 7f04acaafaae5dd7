// Steadying a clip along its analysed camera path: the path smoothed, the correction of every analysed frame (the
// smoothed path less the measured one) and one zoom for the whole clip that hides the moved edges. The settings
// themselves are a record of the core.
#pragma once

#include "kavro_core/stabilize.h"
#include "kavro_render/colour/motion.h"

#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace kavro_render::colour::stabilize {

using kavro_core::stabilize::Stabilize;
using kavro_core::stabilize::stabilize_json;
using kavro_core::stabilize::stabilize_of;
using kavro_core::stabilize::StabilizePath;

/// The correction of one analysed frame: dx and dy (fractions of the analysed width and height), the angle
/// (radians) and the scale (factor).
struct Correction {
    double dx = 0;
    double dy = 0;
    double angle = 0;
    double scale = 1;
    bool operator==(const Correction&) const = default;
};

/// One correction per analysed frame (one more than the path's motions) and the zoom of the clip, 1..1.5.
struct Made {
    std::vector<Correction> corrections;
    double zoom = 1;
};

/// The path of `motions` at `fps` from source time `t0` for `width` × `height` pictures: each motion's dx, dy,
/// angle and ln scale (0 for a scale of 0 or less) rounded to 4 decimals.
[[nodiscard]] StabilizePath pack_path(std::span<const motion::Motion> motions, double fps, double t0, double width,
                                      double height);

/// `values` smoothed by a Gaussian of `sigma` samples, mirrored through the end points.
[[nodiscard]] std::vector<double> smooth(std::span<const double> values, double sigma);

/// The corrections and zoom of `settings`. The last eight distinct settings are kept for the process, so each
/// drawn frame of a steadied clip costs a lookup. Any thread.
[[nodiscard]] std::shared_ptr<const Made> made(const Stabilize& settings);

/// The correction of the analysed frame shown at source time `t` (the first before the path, the last after it).
[[nodiscard]] Correction correction_at(const Stabilize& settings, double t);

}  // namespace kavro_render::colour::stabilize
