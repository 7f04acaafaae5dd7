#include "kavro_qm/effects/prims/distort.h"

#include <cmath>

#include "detail/codes.h"

namespace kavro_qm::effects::prims::distort {

std::vector<PassSpec> pixelate(const Cx& cx) {
    const double size = cx.num("size", 0) * env_of(cx.input);
    if (!(size >= 0.0015)) return {};
    PassSpec pass{"pixelate", std::nullopt, {}, {}, {}};
    pass.u("uSize", size).u("uShape", cx.idx("shape")).u("uGap", cx.num("gap", 0)).u("uLevels", cx.num("levels", 0));
    return {std::move(pass)};
}

std::vector<PassSpec> chroma(const Cx& cx) {
    const double w = cx.num("wobble", 0), rate = cx.num("wobbleRate", 2);
    const double g = noise1(cx.input.seed, rate * cx.time()), h = noise1(cx.input.seed + 7, 0.7 * rate * cx.time());
    const double amount = cx.num("amount", 0) * env_of(cx.input) * (1 + w * g);
    if (!(std::abs(amount) >= 5e-5)) return {};
    const double phi = (cx.num("angle", 0) + 40 * w * h) * 0.017453292519943295;
    PassSpec pass{"chroma", std::nullopt, {}, {}, {}};
    pass.u("uMode", cx.idx("mode")).u("uAmount", amount).uv("uDir", {std::cos(phi), std::sin(phi)});
    return {std::move(pass)};
}

}  // namespace kavro_qm::effects::prims::distort

namespace kavro_qm::detail {

std::vector<effects::Code> distort_codes() {
    namespace d = effects::prims::distort;
    return {{"pixelate", d::pixelate, {}, {}}, {"chroma", d::chroma, {}, {}}};
}

}  // namespace kavro_qm::detail
