#include "kavro_qm/effects/prims/light.h"

#include "detail/codes.h"

namespace kavro_qm::effects::prims::light {

std::vector<PassSpec> light(const Cx& cx) {
    const double e = env_of(cx.input);
    PassSpec pass{"light", std::nullopt, {}, {}, {}};
    pass.u("uMode", cx.idx("mode"))
        .uv("uC1", cx.rgb("color1", {1, 1, 1}))
        .uv("uC2", cx.rgb("color2", {1, 1, 1}))
        .u("uIntensity", e * cx.num("intensity", 0))
        .u("uT", cx.num("speed", 0) * cx.time())
        .u("uAngle", cx.num("angle", 0) * DEG)
        .uv("uPos", {cx.num("x", 0), cx.num("y", 0)})
        .u("uSize", cx.num("size", 0))
        .u("uCount", cx.num("count", 4))
        .u("uThreshold", cx.num("threshold", 0))
        .u("uDarken", e * cx.num("darken", 0))
        .u("uBlend", cx.idx("blend"));
    return {std::move(pass)};
}

std::vector<PassSpec> energy(const Cx& cx) {
    PassSpec pass{"energy", std::nullopt, {}, {}, {}};
    pass.u("uMode", cx.idx("mode"))
        .uv("uC1", cx.rgb("color1", {1, 1, 1}))
        .uv("uC2", cx.rgb("color2", {1, 1, 1}))
        .u("uIntensity", cx.num("intensity", 0))
        .u("uT", cx.time() * cx.num("speed", 1))
        .u("uRawT", cx.time())
        .u("uCount", cx.num("count", 2))
        .u("uWidth", cx.num("width", 0))
        .uv("uPos", {cx.num("x", 0), cx.num("y", 0)})
        .u("uSize", cx.num("size", 0))
        .u("uRate", cx.num("rate", 1.2))
        .u("uDistort", cx.num("distort", 0));
    return {std::move(pass)};
}

}  // namespace kavro_qm::effects::prims::light

namespace kavro_qm::detail {

std::vector<effects::Code> light_codes() {
    namespace l = effects::prims::light;
    return {{"light", l::light, {}, {}}, {"energy", l::energy, {}, {}}};
}

}  // namespace kavro_qm::detail
