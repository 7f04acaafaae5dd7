/*
 * Turns parameter values and the frame's time into uniforms for the grain, film, analog, crt and
 * glitch shaders, one pass each. Nothing is kept between frames: the random draws made here hash a
 * numbered time step with the seed, so asking again for the same time gives the same numbers. The
 * constants among the hash parts, such as 61 and 62, keep different draws within one step apart.
 * The table at the end pairs each builder with the id the registry looks it up by.
 */
#include "kavro_qm/effects/prims/retro.h"

#include <cmath>

#include "detail/codes.h"
#include "kavro_qm/effects/glitch.h"

namespace kavro_qm::effects::prims::retro {

// Wraps the step count at 4096 so that a float uniform can hold it exactly however late the frame
// is: at 200 seconds and rate 24, step 4800 becomes 704. A NaN or infinite step gives 0.
double bucket(double t, double rate) {
    const double step = step_number(t, rate);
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
    const double s = step_number(cx.time(), options.rate);
    const double shake = cx.num("shake", 0);
    // About 40% of the steps, those drawing above 0.6, are pushed sideways by up to 0.015 either
    // way, scaled by shake and the frame's activity.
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

std::vector<PassSpec> film(const Cx& cx) {
    const double t = cx.time(), seed = cx.input.seed;
    const double f = step_number(t, cx.num("fps", 18));
    const double weave = cx.num("weave", 0), scratches = cx.num("scratches", 0);
    // Weave follows smooth noise over continuous time, so the picture drifts instead of stepping.
    // The second axis uses another seed so that the two do not move together.
    const double wx = noise1(seed, 3.1 * t) * 0.0035 * weave, wy = noise1(seed + 1, 2.3 * t) * 0.0028 * weave;
    // Redrawn on each film step: jitter 1 moves about a quarter of the steps by up to 0.03, while
    // jitter 0 sets the threshold to 1, which rand stays below.
    const double jy = rand({f, 61}, seed) > 1 - 0.25 * cx.num("jitter", 0) ? (2 * rand({f, 62}, seed) - 1) * 0.03 : 0;
    // Scratches are picked anew 2.2 times a second, so a set lasts about 0.45 seconds while each
    // position trembles per film step.
    const double epoch = std::floor(2.2 * t + 1e-9);
    // The scratches showing come first, in their order, and the program draws only those: the device would work
    // out a scratch that is not there as fully as one that is.
    std::vector<double> slots(4, -1);
    std::size_t shown = 0;
    for (std::size_t j = 0; j < 4; ++j) {
        const double jd = double(j);
        // The first two candidates are twice as likely as the others: scratches at 0.5 gives
        // chances of 0.45 and 0.225. The negated test also skips a candidate when the chance is
        // NaN.
        if (!(rand({epoch, jd, 64}, seed) < scratches * (j < 2 ? 0.9 : 0.45))) continue;
        const double x = rand({epoch, jd, 65}, seed) + (2 * rand({f, jd, 66}, seed) - 1) * 0.002;
        // A negative slot means empty, so a scratch that trembles below 0 is left out for that
        // step.
        if (x >= 0) slots[shown++] = x;
    }
    const double burn = cx.num("burn", 0), frame_line = cx.num("frameLine", 0);
    PassSpec pass{"film", std::nullopt, {}, {}, {}};
    pass.uv("uOffset", {wx, wy + jy})
        .u("uFlicker", 1 + (2 * rand({f, 63}, seed) - 1) * 0.12 * cx.num("flicker", 0))
        .u("uDust", cx.num("dust", 0))
        .uv("uScratch", slots)
        .u("uScratches", double(shown))
        .u("uScratchAlpha", 0.25 + 0.3 * scratches)
        .u("uBurn", burn)
        .u("uBurning", burn > 0 ? 1 : 0)
        .u("uFrameLine", frame_line)
        .u("uRolling", frame_line > 0 ? 1 : 0)
        .u("uDustColor", cx.idx("dustColor"))
        .u("uBucket", std::isfinite(f) ? std::fmod(f, 4096.0) : 0);
    return {std::move(pass)};
}

std::vector<PassSpec> analog(const Cx& cx) {
    const double t = cx.time(), seed = cx.input.seed;
    const double s = cx.envelope(cx.str("signal", ""), cx.num("signalRate", 0.5));
    // The seed picks where the tracking position starts: seed 200 leaves 6 of 97, about 0.062.
    const double start = std::fmod(seed, 97.0) / 97;
    const double track = 0.23 * t * cx.num("trackingSpeed", 0) + (std::isfinite(start) ? start : 0);
    PassSpec pass{"analog", std::nullopt, {}, {}, {}};
    // An envelope of 0 to 1 becomes 0.5 to 1, so tracking keeps half its strength at the
    // envelope's low point. Subtracting the floor keeps uTrackY in 0 to 1 for a negative speed
    // too.
    pass.u("uTracking", (0.5 * s + 0.5) * cx.num("tracking", 0))
        .u("uTrackY", track - std::floor(track))
        .u("uJitter", cx.num("jitter", 0))
        .u("uBleed", cx.num("bleed", 0))
        .u("uShift", cx.num("shift", 0))
        .u("uSoft", cx.num("softness", 0))
        .u("uNoise", cx.num("noise", 0))
        .u("uStatic", std::min(cx.num("static", 0) * s, 1.0))
        .u("uSat", cx.num("saturation", 0.85))
        .u("uHead", cx.num("headSwitch", 0))
        .u("uRoll", std::fmod(0.5 * t * cx.num("roll", 0), 1.0))
        .u("uInterlace", cx.num("interlace", 0))
        .u("uDropouts", cx.num("dropouts", 0))
        .uv("uTint", cx.rgb("tint", {1, 1, 1}))
        .u("uTintAmount", cx.num("tintAmount", 0))
        .u("uBucket", bucket(t, 30));
    return {std::move(pass)};
}

std::vector<PassSpec> crt(const Cx& cx) {
    const double t = cx.time();
    PassSpec pass{"crt", std::nullopt, {}, {}, {}};
    // Brightness is redrawn 30 times a second and strays at most 8% from 1 at flicker 1.
    pass.u("uCurve", cx.num("curvature", 0))
        .u("uScan", cx.num("scanlines", 0))
        .u("uLines", cx.num("lines", 300))
        .u("uMask", cx.num("mask", 0))
        .u("uGlow", cx.num("glow", 0))
        .u("uVignette", cx.num("vignette", 0))
        .u("uBright", 1 + (2 * rand({std::floor(30 * t + 1e-9), 71}, cx.input.seed) - 1) * 0.08 * cx.num("flicker", 0))
        .u("uConv", cx.num("convergence", 0))
        .u("uScroll", t * cx.num("scroll", 0));
    return {std::move(pass)};
}

}  // namespace kavro_qm::effects::prims::retro

namespace kavro_qm::detail {

std::vector<effects::Code> retro_codes() {
    namespace r = effects::prims::retro;
    // The empty slots make Prim report no taps, no remap and no overlay for these ids.
    return {{"grain", r::grain, {}, {}, {}},
            {"film", r::film, {}, {}, {}},
            {"analog", r::analog, {}, {}, {}},
            {"crt", r::crt, {}, {}, {}},
            {"glitch", r::glitch, {}, {}, {}}};
}

}  // namespace kavro_qm::detail
