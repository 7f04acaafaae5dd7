/*
 * Maps parameters straight to uniforms for three single-pass effects that use no random draws.
 * Only the cycle and speed parameters bring in time, as a phase that grows with it, and the table
 * at the end hands the builders to the registry.
 */
#include "kavro_qm/effects/prims/stylize.h"

#include "detail/codes.h"

namespace kavro_qm::effects::prims::stylize {

std::vector<PassSpec> stylize(const Cx& cx) {
    PassSpec pass{"stylize", std::nullopt, {}, {}, {}};
    // The mode is sent as its position in the select's option list, so reordering those options
    // changes the number the shader receives for the same name.
    pass.u("uMode", cx.idx("mode"))
        .u("uStrength", cx.num("strength", 1))
        .u("uThreshold", cx.num("threshold", 0))
        .u("uLine", cx.num("lineWidth", 0))
        .u("uLevels", cx.num("levels", 5))
        .uv("uC1", cx.rgb("color1", {1, 1, 1}))
        .uv("uC2", cx.rgb("color2", {1, 1, 1}))
        .u("uRadius", cx.num("radius", 0))
        .u("uScale", cx.num("scale", 1))
        .u("uMix", cx.num("mix", 1))
        .u("uCycle", cx.num("cycle", 0) * cx.time());
    return {std::move(pass)};
}

std::vector<PassSpec> halftone(const Cx& cx) {
    PassSpec pass{"halftone", std::nullopt, {}, {}, {}};
    // Angles are given in degrees and converted here.
    pass.u("uMode", cx.idx("mode"))
        .u("uCellSize", cx.num("cell", 0))
        .u("uAngle", cx.num("angle", 0) * DEG)
        .uv("uInk", cx.rgb("ink", {1, 1, 1}))
        .uv("uPaper", cx.rgb("paper", {1, 1, 1}))
        .u("uContrast", cx.num("contrast", 1.2))
        .u("uMix", cx.num("mix", 1));
    return {std::move(pass)};
}

std::vector<PassSpec> texture(const Cx& cx) {
    PassSpec pass{"texture", std::nullopt, {}, {}, {}};
    // The phase is time times speed, so changing speed partway shifts the whole phase, not just
    // its pace from then on.
    pass.u("uMode", cx.idx("mode"))
        .u("uAmount", cx.num("amount", 0))
        .u("uScale", cx.num("scale", 1))
        .uv("uTint", cx.rgb("color", {1, 1, 1}))
        .u("uT", cx.time() * cx.num("speed", 0))
        .u("uAngle", cx.num("angle", 0) * DEG);
    return {std::move(pass)};
}

}  // namespace kavro_qm::effects::prims::stylize

namespace kavro_qm::detail {

std::vector<effects::Code> stylize_codes() {
    namespace s = effects::prims::stylize;
    return {{"stylize", s::stylize, {}, {}, {}},
            {"halftone", s::halftone, {}, {}, {}},
            {"texture", s::texture, {}, {}, {}}};
}

}  // namespace kavro_qm::detail
