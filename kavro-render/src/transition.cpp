// The classic transitions' drawing steps.

#include "kavro_render/transition.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kavro_render::transition {
namespace {

// Two decimals, halves away from zero.
double round2(double v) { return std::round(v * 100) / 100; }

ClassicStep from_side() { return ClassicStep{}; }

ClassicStep to_side() {
    ClassicStep s;
    s.side = 1;
    return s;
}

// Like the helpers after it, takes the step by value and returns the changed copy, so calls can be
// nested and the shared F and T below stay untouched.
ClassicStep with_opacity(ClassicStep s, double opacity) {
    s.opacity = opacity;
    return s;
}

ClassicStep moved(ClassicStep s, double x, double y) {
    s.move = {x, y};
    return s;
}

ClassicStep clipped(ClassicStep s, StepClip clip) {
    s.clip = clip;
    return s;
}

ClassicStep scaled(ClassicStep s, double scale) {
    s.scale = scale;
    return s;
}

}  // namespace

// Builds the steps for progress p in a frame of w by h. Names not matched below fall through to a
// plain cross-fade.
ClassicDraw classic_draw(std::string_view name, double p, double w, double h) {
    // A NaN progress draws as the start of the transition rather than poisoning every number below.
    p = std::isnan(p) ? 0.0 : std::clamp(p, 0.0, 1.0);
    // Rises from 0 to 1 at the midpoint and falls back to 0, so effects scaled by it vanish at
    // both ends; p = 0.25 gives 0.5.
    const double g = 2 * std::min(p, 1 - p);
    ClassicDraw d;
    auto& s = d.steps;
    const auto F = from_side();
    const auto T = to_side();
    if (name == "blur") {
        auto f = F;
        // At w = 1920 and p = 0.25 the outgoing side is blurred by 8 and the incoming one by 24,
        // at opacity 0.25.
        f.blur = round2(w / 60 * p);
        auto t = with_opacity(T, p);
        t.blur = round2(w / 60 * (1 - p));
        s = {f, t};
    } else if (name == "fadeBlack" || name == "fadeWhite") {
        // Only one side is drawn at a time. Both halves reach opacity 0 at p = 0.5, where the
        // background alone shows.
        s = {p < 0.5 ? with_opacity(F, 1 - 2 * p) : with_opacity(T, 2 * p - 1)};
        if (name == "fadeWhite") d.background = {1, 1, 1};
    } else if (name == "slideLeft") {
        s = {F, moved(T, w * (1 - p), 0)};
    } else if (name == "slideRight") {
        s = {F, moved(T, -w * (1 - p), 0)};
    } else if (name == "pushLeft") {
        s = {moved(F, -w * p, 0), moved(T, w * (1 - p), 0)};
    } else if (name == "pushUp") {
        s = {moved(F, 0, -h * p), moved(T, 0, h * (1 - p))};
    } else if (name == "wipeRight") {
        s = {F, clipped(T, ClipLeftOf{w * p})};
    } else if (name == "wipeDown") {
        s = {F, clipped(T, ClipAbove{h * p})};
    } else if (name == "softWipe") {
        // The first value runs from -0.25w to w, so the band, a quarter of the width, starts off
        // the frame and the wipe still completes at p = 1.
        s = {F, clipped(T, ClipSoftEdge{1.25 * w * p - 0.25 * w, 0.25 * w})};
    } else if (name == "circleOpen") {
        // Half the diagonal is the distance from the centre to a corner, so the circle covers the
        // frame exactly at p = 1: about 1101 for 1920x1080.
        s = {F, clipped(T, ClipCircle{p * std::sqrt(w * w + h * h) / 2})};
    } else if (name == "zoomIn") {
        // The incoming side is listed first and stays opaque, since here it is the outgoing side
        // that fades.
        s = {scaled(T, 1.35 - 0.35 * p), with_opacity(scaled(F, 1 + 0.9 * p), 1 - p)};
    } else if (name == "zoomOut") {
        s = {scaled(T, 0.75 + 0.25 * p), with_opacity(scaled(F, 1 - 0.3 * p), 1 - p)};
    } else if (name == "spin") {
        auto step = scaled(p < 0.5 ? F : T, 1 + 0.6 * g);
        // The sign flips as the sides swap at the midpoint: the outgoing picture leaves at a
        // quarter turn one way and the incoming one arrives from a quarter turn the other way.
        step.turn = (p < 0.5 ? 1 : -1) * g * std::numbers::pi / 2;
        step.blur = round2(w * g / 80);
        s = {step};
    } else if (name == "whipPan") {
        // Squaring g makes the pan start and end gently and move fastest at the swap. At w = 1000
        // it is at -150 for p = 0.25, then jumps from near -600 to 600 as the sides change.
        auto step = moved(p < 0.5 ? F : T, (p < 0.5 ? -0.6 : 0.6) * w * g * g, 0);
        step.blur = round2(w / 30 * g);
        s = {step};
    } else {
        s = {F, with_opacity(T, p)};
    }
    return d;
}

}  // namespace kavro_render::transition
