#include "kavro_qm/effects/prims/blur.h"

#include <algorithm>
#include <cmath>

#include "detail/codes.h"

namespace kavro_qm::effects::prims::blur {

double anim_factor(const Cx& cx) {
    const std::string_view shape = cx.str("anim", "constant");
    if (shape == "constant") return 1;
    return cx.envelope(shape, cx.num("animRate", 1));
}

namespace {

// The size a blur of `px` pixels is worked out at (see `blur`).
double smaller_size(double px) { return px > 48 ? 0.25 : px > 6 ? 0.5 : 1.0; }

}  // namespace

std::vector<PassSpec> blur(const Cx& cx) {
    double r = cx.num("radius", 0) * anim_factor(cx);
    if (!(r >= 0.0004)) return {};
    const std::string_view kind = cx.str("kind", "gaussian");
    const double theta = cx.num("angle", 0) * DEG;
    std::array<double, 2> a{1, 0}, b{0, 1};
    if (kind == "horizontal") {
        b = a;
    } else if (kind == "vertical") {
        a = b;
    } else if (kind == "directional") {
        a = b = {std::cos(theta), std::sin(theta)};
    }
    // A blur of more than 6 pixels is worked out at half the size (of more than 48, at a quarter), where its
    // kernel still spans more than a pixel either way: scaled back, it stays above 46 dB against the blur worked
    // out at full size on a speckled picture, and its two passes read a quarter of the pixels (26 full-size reads
    // per pixel made a blur of 13 pixels four times as slow as a look pass on the software device).
    const std::optional<double> scale = smaller_size(r * cx.input.size[1]);
    if (kind == "horizontal" || kind == "vertical" || kind == "directional") r *= 0.7;
    auto passes = separable(a, b, std::nullopt, r, scale);
    // Without a mask the blurred picture is the result as it stands: the mask pass would copy it unchanged.
    if (cx.idx("mask") == 0) return passes;
    PassSpec mask{"blurMask", std::nullopt, {}, {}, {}};
    mask.input("uInput", LayerInput{})
        .input("uBlur", PassOutput{1})
        .u("uMode", cx.idx("mask"))
        .u("uFocus", cx.num("focus", 0))
        .u("uSize", cx.num("focusSize", 0))
        .u("uFeather", cx.num("feather", 0));
    passes.push_back(std::move(mask));
    return passes;
}

std::vector<PassSpec> radial_blur(const Cx& cx) {
    const double amount = cx.num("amount", 0) * anim_factor(cx);
    if (!(amount >= 0.002)) return {};
    // The 24 steps along each ray are drawn as 8 fine steps and then 3 coarse steps of 8 over their result: eleven
    // reads a pixel instead of 24 (a spin is exact, its angles add up; a zoom's scales multiply, off by at most
    // amount² · 0.12 of the distance to the centre, the coarse scales being measured from the middle fine step).
    // Where the fine steps reach more than a few pixels (measured half a frame height from the centre) they are
    // drawn at half the size: on the software device each full-size read of a pixel costs most of a look pass, and
    // the coarse pass reads its three steps at full size. At 1080p a zoom of 0.15 then costs 1.35 look passes
    // instead of 2.45; it stays within 40 dB of the one-go blur on a picture of sharp tiles (50 dB all at full size).
    const double reach = amount * 7 / 23 * 0.5 * cx.input.size[1];
    std::vector<PassSpec> out;
    for (const double coarse : {0.0, 1.0}) {
        const bool smaller = coarse == 0 && reach > 4;
        PassSpec pass{"radialBlur", smaller ? std::optional<double>(0.5) : std::nullopt, {}, {}, {}};
        pass.u("uMode", cx.idx("mode"))
            .u("uCoarse", coarse)
            .u("uAmount", amount)
            .uv("uCenter", {cx.num("cx", 0), cx.num("cy", 0)});
        out.push_back(std::move(pass));
    }
    return out;
}

std::vector<PassSpec> sharpen(const Cx& cx) {
    const auto it = cx.input.values->find("amount");
    if (it == cx.input.values->end()) return {};
    const bool number = std::holds_alternative<double>(it->second) || std::holds_alternative<bool>(it->second);
    if (!number || !(cx.num("amount", 0) >= 0.001)) return {};
    PassSpec pass{"sharpen", std::nullopt, {}, {}, {}};
    pass.u("uAmount", cx.num("amount", 0)).u("uRadius", cx.num("radius", 0));
    return {std::move(pass)};
}

std::vector<PassSpec> glow(const Cx& cx) {
    const double e = cx.envelope(cx.str("pulse", ""), cx.num("pulseRate", 1));
    const double k = cx.num("intensity", 0) * (1 - (1 - e) * cx.num("pulseDepth", 0));
    const double rg = cx.num("radius", 0);
    const auto tint = cx.rgb("tint", {1, 1, 1});
    std::vector<PassSpec> out;
    PassSpec extract{"glowExtract", 0.5, {}, {}, {}};
    extract.u("uSource", cx.idx("source"))
        .u("uThreshold", cx.num("threshold", 0))
        .u("uKnee", cx.num("knee", 0))
        .u("uTintMode", cx.idx("tintMode"))
        .uv("uTint", tint)
        .u("uSat", cx.num("saturation", 1));
    out.push_back(std::move(extract));
    // The near glow is worked out at half the size, or at a quarter past 12 pixels, where its kernel still spans
    // three pixels (on the software device its two passes at half size cost half a look pass); the far glow at a
    // quarter, or at an eighth past 96 pixels, where its kernel still spans more than two pixels between taps.
    const double px = rg * cx.input.size[1];
    const double near = 0.35 * px > 12 ? 0.25 : 0.5, far = px > 96 ? 0.125 : 0.25;
    for (auto& p : separable({1, 0}, {0, 1}, std::nullopt, 0.35 * rg, near)) out.push_back(std::move(p));
    for (auto& p : separable({1, 0}, {0, 1}, PassOutput{2}, rg, far)) out.push_back(std::move(p));
    // Without diffusion the composite needs only the glows' sum 0.55 a + 0.9 b: where both glows are worked out at
    // one size, the far glow's last pass mixes the near glow in (over 1.45, so that it stays within 0..1), and the
    // full-size composite reads one picture of the glow instead of two (on the software device each read costs a
    // fifth of a look pass). At different sizes the near glow would lose its detail to the far glow's size.
    const double diffusion = cx.num("diffusion", 0);
    const bool summed = diffusion == 0 && near == far;
    if (summed) out.back().input("uAdd", PassOutput{2}).u("uAdding", 1).u("uAddMix", 0.55 / 1.45);
    PassSpec composite{"glowComposite", std::nullopt, {}, {}, {}};
    composite.input("uInput", LayerInput{})
        .input("uGlowA", PassOutput{2})
        .input("uGlowB", PassOutput{4})
        .u("uIntensity", k)
        .u("uBlend", cx.idx("blend"))
        .u("uDiffusion", diffusion)
        .u("uDarken", cx.num("darken", 0))
        .u("uSource", cx.idx("source"))
        .u("uLine", cx.str("source", "") == "edges" ? std::min(k, 1.5) : 0.0)
        .u("uLineMode", cx.idx("tintMode"))
        .uv("uTint", tint)
        .u("uThreshold", cx.num("threshold", 0))
        .u("uKnee", cx.num("knee", 0))
        .u("uSat", cx.num("saturation", 1))
        .u("uSummed", summed ? 1 : 0);
    out.push_back(std::move(composite));
    return out;
}

}  // namespace kavro_qm::effects::prims::blur

namespace kavro_qm::detail {

std::vector<effects::Code> blur_codes() {
    namespace b = effects::prims::blur;
    return {{"blur", b::blur, {}, {}, {}},
            {"radialBlur", b::radial_blur, {}, {}, {}},
            {"sharpen", b::sharpen, {}, {}, {}},
            {"glow", b::glow, {}, {}, {}}};
}

}  // namespace kavro_qm::detail
