/*
 * Draws one frame of a glitch from the seed and a step number, so times within one step give the
 * same frame and no state is kept between calls. The strength is settled first, because slices and
 * jump scale with it and a resting frame draws neither. Slices that are skipped or unused keep -1
 * in their four floats.
 */
#include "kavro_qm/effects/glitch.h"

#include <algorithm>
#include <cmath>

#include "kavro_qm/effects/registry.h"

namespace kavro_qm::effects::glitch {

GlitchFrame glitch_frame(const GlitchOptions& o, double seed, double t) {
    GlitchFrame f;
    f.slices.fill(-1);
    const double s = step_number(t, o.rate);
    // Steps 4 to 7 share one draw, as floor(s / 4) is 1 for them, so a rest lasts for a group of
    // steps.
    const bool resting = o.bursts > 0 && rand({std::floor(s * 0.25), 77}, seed) < 0.7 * o.bursts;
    f.active = resting ? 0 : (0.55 + 0.45 * rand({s, 91}, seed)) * o.intensity;
    const double rounded = std::floor(o.slices + 0.5);
    // Casting NaN or infinity to int is undefined, so such a count gives 0 slices.
    const int n = std::isfinite(rounded) ? static_cast<int>(std::clamp(rounded, 0.0, 12.0)) : 0;
    if (f.active > 0) {
        for (int j = 0; j < n; ++j) {
            const double jd = j;
            if (rand({s, jd, 1}, seed) > 0.85 * f.active + 0.15) continue;
            const double y0 = rand({s, jd, 2}, seed), h = rand({s, jd, 3}, seed);
            const double size = rand({s, jd, 4}, seed) > 0.7 ? 1 : 0.25;
            const auto at = static_cast<std::size_t>(j) * 4;
            f.slices[at] = static_cast<float>(y0);
            f.slices[at + 1] = static_cast<float>(std::min(y0 + 0.008 + 0.11 * h * h, 1.0));
            f.slices[at + 2] = static_cast<float>((2 * rand({s, jd, 5}, seed) - 1) * o.offset * f.active * size);
            f.slices[at + 3] = static_cast<float>(rand({s, jd, 6}, seed) * o.rgb * f.active);
        }
    }
    if (f.active > 0.5 && rand({s, 12}, seed) > 0.8) f.jump = (2 * rand({s, 13}, seed) - 1) * 0.04 * f.active;
    const double key = std::fmod(seed + 7 * s, 9973.0);
    f.key = std::isfinite(key) ? key : 0;
    return f;
}

}  // namespace kavro_qm::effects::glitch
