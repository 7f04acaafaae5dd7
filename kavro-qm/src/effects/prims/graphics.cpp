/*
 * Builds frame, line, sci-fi and overlay passes, with entrance, float and step timing computed
 * here. Most of the work is a single pass of uniforms, but some frame modes put a blurred
 * background ahead of it. hud works in two halves: its pass blends a Painted input, and
 * hud_overlay draws onto a canvas through the painter the options name. graphics_codes registers
 * both halves together in one entry.
 */
#include "kavro_qm/effects/prims/graphics.h"

#include <cmath>

#include "detail/codes.h"
#include "kavro_qm/effects/prims/painters.h"

namespace kavro_qm::effects::prims::graphics {

namespace {

double clamp01(double x) { return std::clamp(x, 0.0, 1.0); }
double cube(double x) { return x * x * x; }

}  // namespace

std::vector<PassSpec> frame(const Cx& cx) {
    const std::string_view mode = cx.str("mode", "letterbox"), animate = cx.str("animate", "none");
    const double p = cx.input.progress, t = cx.time();
    // k is how far the frame has arrived, from 0 to 1, and f is the float offset. An unknown
    // animate value leaves the frame fully in place.
    double k = 1, f = 0;
    if (animate == "in") {
        // Eases out over the first 40% of progress: p = 0.2 gives 1 - 0.5³ = 0.875.
        k = 1 - cube(1 - clamp01(p / 0.4));
    } else if (animate == "out") {
        // Leaves over the last 40%, fastest at first: p = 0.8 gives 0.5³ = 0.125.
        k = cube(1 - clamp01((p - 0.6) / 0.4));
    } else if (animate == "in-out") {
        // The smaller ramp wins; between 0.3 and 0.7 both are 1, so the frame rests fully in.
        k = std::min(1 - cube(1 - clamp01(p / 0.3)), cube(1 - clamp01((p - 0.7) / 0.3)));
    } else if (animate == "float") {
        f = std::sin(1.4 * t) * 0.012;
    }
    // Float swings the set rotation between 0.7 and 1.3 times its value, so a rotation of 0 stays
    // 0.
    const double rot = cx.num("rotation", 0) * DEG * (animate == "float" ? 1 + 0.3 * std::sin(0.9 * t) : 1);
    PassSpec pass{"frame", std::nullopt, {}, {}, {}};
    // As k goes from 0 to 1 the size grows from nothing, and the scale settles from 0.25 above its
    // set value: 1.03 to 0.78 by default.
    pass.u("uMode", cx.idx("mode"))
        .u("uSize", cx.num("size", 0) * k)
        .uv("uColor", cx.rgb("color", {0, 0, 0}))
        .u("uRadius", cx.num("radius", 0))
        .u("uScale", cx.num("scale", 0.78) + (1 - k) * 0.25)
        .u("uRot", rot)
        .u("uShadow", cx.num("shadow", 0))
        .u("uDim", cx.num("bgDim", 0))
        .u("uFloat", f);
    // These four modes take a blurred background as a second input; the others are done with one
    // pass.
    if (mode != "polaroid" && mode != "card" && mode != "stack" && mode != "split-bg") return {std::move(pass)};
    const double blur = cx.num("bgBlur", 0);
    // std::max would hand a NaN first argument straight back, so NaN is tested separately.
    const double r = std::isnan(blur) ? 0.004 : std::max(blur, 0.004);
    // The radius is a fraction of the height: 0.05 is 54 pixels at 1080 and picks 0.25, but 36 at
    // 720 and picks 0.5.
    auto passes = separable({1, 0}, {0, 1}, std::nullopt, r, r * cx.input.size[1] > 48 ? 0.25 : 0.5);
    // PassOutput names its source by position, so the blur passes must stay at the front of the
    // list and the frame pass go in after them.
    pass.input("uInput", LayerInput{}).input("uBg", PassOutput{1});
    passes.push_back(std::move(pass));
    return passes;
}

std::vector<PassSpec> lines(const Cx& cx) {
    const double t = cx.time();
    // Holds one value between steps, so the pattern jumps rate times per unit of time instead of
    // sliding. The wrap at 4096 below keeps the uniform small; at rate 12 it comes round after
    // about 341.
    const double step = std::floor(t * cx.num("rate", 12));
    PassSpec pass{"lines", std::nullopt, {}, {}, {}};
    pass.u("uMode", cx.idx("mode"))
        .uv("uC1", cx.rgb("color", {1, 1, 1}))
        .uv("uC2", cx.rgb("color2", {1, 1, 1}))
        .u("uDensity", cx.num("density", 70))
        .u("uClear", cx.num("clear", 0))
        .u("uThick", cx.num("thickness", 0))
        .u("uBucket", std::isfinite(step) ? std::fmod(step, 4096.0) : 0)
        .u("uAngle", (cx.num("angle", 0) + cx.num("spin", 0) * t) * DEG)
        .u("uOpacity", cx.num("opacity", 0))
        .u("uT", t);
    return {std::move(pass)};
}

std::vector<PassSpec> scifi(const Cx& cx) {
    const double t = cx.time();
    PassSpec pass{"scifi", std::nullopt, {}, {}, {}};
    // uT follows the speed option while uRawT stays on the plain clock, so changing speed leaves
    // whatever uses uRawT alone.
    pass.u("uMode", cx.idx("mode"))
        .uv("uC1", cx.rgb("color", {1, 1, 1}))
        .uv("uC2", cx.rgb("color2", {1, 1, 1}))
        .u("uDensity", cx.num("density", 0))
        .u("uT", t * cx.num("speed", 1))
        .u("uRawT", t)
        .u("uScale", cx.num("scale", 1))
        .u("uOpacity", cx.num("opacity", 0))
        .u("uDarken", cx.num("darken", 0))
        .u("uDirection", cx.idx("direction"));
    return {std::move(pass)};
}

std::vector<PassSpec> hud(const Cx& cx) {
    PassSpec pass{"overlay", std::nullopt, {}, {}, {}};
    pass.input("uOverlay", Painted{}).u("uOpacity", cx.num("opacity", 1)).u("uBlend", cx.idx("blend"));
    return {std::move(pass)};
}

void hud_overlay(Canvas& canvas, const Cx& cx, double w, double h) {
    painters::paint(cx.str("painter", "rec"), canvas, cx, w, h);
}

}  // namespace kavro_qm::effects::prims::graphics

namespace kavro_qm::detail {

std::vector<effects::Code> graphics_codes() {
    namespace g = effects::prims::graphics;
    // hud is the one entry that fills the last slot; without hud_overlay there, its Painted input
    // would have no painter.
    return {{"scifi", g::scifi, {}, {}, {}},
            {"lines", g::lines, {}, {}, {}},
            {"frame", g::frame, {}, {}, {}},
            {"hud", g::hud, {}, {}, g::hud_overlay}};
}

}  // namespace kavro_qm::detail
