#include "kavro_qm/effects/prims/retro.h"

#include <cmath>

#include "detail/codes.h"
#include "kavro_qm/effects/glitch.h"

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

std::vector<PassSpec> glitch(const Cx& cx) {
    const glitch::GlitchOptions options{cx.num("rate", 10),  cx.num("intensity", 0), cx.num("slices", 0),
                                        cx.num("offset", 0), cx.num("bursts", 0),    cx.num("rgb", 0)};
    const double seed = cx.input.seed;
    const auto frame = glitch::glitch_frame(options, seed, cx.time());
    const double s = glitch::step_of(cx.time(), options.rate);
    const double shake = cx.num("shake", 0);
    const double sideways =
        rand({s, 82}, seed) > 0.6 ? (2 * rand({s, 81}, seed) - 1) * 0.015 * shake * frame.active : 0.0;
    PassSpec pass{"glitch", std::nullopt, {}, {}, {}};
    pass.uniforms.emplace_back("uSlices", std::vector<float>(frame.slices.begin(), frame.slices.end()));
    pass.u("uActive", frame.active)
        .uv("uJump", {sideways, shake > 0 ? frame.jump : 0.0})
        .u("uKey", frame.key)
        .u("uRgb", cx.num("rgb", 0))
        .u("uBlocks", cx.num("blocks", 0))
        .u("uColorJump", cx.num("colorJump", 0))
        .u("uScanNoise", cx.num("scanNoise", 0));
    return {std::move(pass)};
}

}  // namespace kavro_qm::effects::prims::retro

namespace kavro_qm::detail {

std::vector<effects::Code> retro_codes() {
    namespace r = effects::prims::retro;
    return {{"grain", r::grain, {}, {}}, {"glitch", r::glitch, {}, {}}};
}

}  // namespace kavro_qm::detail
