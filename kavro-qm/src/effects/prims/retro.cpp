#include "kavro_qm/effects/prims/retro.h"

#include <cmath>

#include "detail/codes.h"

namespace kavro_qm::effects::prims::retro {

double bucket(double t, double rate) {
    const double step = std::floor(t * std::max(rate, 0.000001) + 1e-9);
    return std::isfinite(step) ? std::fmod(step, 4096.0) : 0;
}

std::vector<PassSpec> grain(const Cx& cx) {
    PassSpec pass{"grain", std::nullopt, {}, {}, {}};
    pass.u("uAmount", cx.num("amount", 0))
        .u("uSize", cx.num("size", 0))
        .u("uColor", cx.idx("kind"))
        .u("uResponse", cx.idx("response"))
        .u("uBucket", bucket(cx.time(), cx.num("rate", 24)));
    return {std::move(pass)};
}

}  // namespace kavro_qm::effects::prims::retro

namespace kavro_qm::detail {

std::vector<effects::Code> retro_codes() { return {{"grain", effects::prims::retro::grain, {}, {}}}; }

}  // namespace kavro_qm::detail
