/*
 * Turns effect options and the clock into colour passes, one PassSpec per call, by naming a
 * program and filling its uniforms. Options come through Cx with a fallback at the call, and the
 * effects of time, such as hue drift, colour cycling and envelopes, are worked out here as plain
 * numbers. The builders keep no state between calls, so a frame depends on its Cx alone.
 * color_codes pairs the builders with the names they are registered under.
 */
#include "kavro_qm/effects/prims/color.h"

#include <charconv>
#include <cmath>
#include <numbers>

#include "detail/codes.h"

namespace kavro_qm::effects::prims::color {

namespace {

// A spec with just the program name set; the optional and the three containers start empty, and
// callers chain uniforms on afterwards.
PassSpec full(std::string program) { return PassSpec{std::move(program), std::nullopt, {}, {}, {}}; }

std::vector<double> from(const std::array<double, 3>& c) { return {c[0], c[1], c[2]}; }

}  // namespace

// Reads the digits as one base-16 number and splits its low 24 bits into channels from 0 to 1.
// "#ff8000" becomes 0xff8000 and gives {1, 128/255, 0}. Text that does not parse gives black
// instead of an error.
std::array<double, 3> hex(std::string_view text) {
    while (!text.empty() && text.front() == '#') text.remove_prefix(1);
    // from_chars rejects a leading plus, so one is dropped by hand.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    std::uint32_t v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v, 16);
    // from_chars stops quietly at the first bad character, so "12zz" would pass as 0x12 without
    // the check on end. Empty text and values over 32 bits also end as 0.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) v = 0;
    return {((v >> 16) & 255) / 255.0, ((v >> 8) & 255) / 255.0, (v & 255) / 255.0};
}

std::vector<PassSpec> adjust(const Cx& cx) {
    double exposure = cx.num("exposure", 0), brightness = cx.num("brightness", 0), contrast = cx.num("contrast", 1);
    double saturation = cx.num("saturation", 1);
    // Both parts are in degrees and become radians here; hueSpeed adds a drift that grows with
    // time to the fixed hue.
    double hue = cx.num("hue", 0) * DEG + cx.num("hueSpeed", 0) * DEG * cx.time();
    const std::string_view pulse = cx.str("pulse", "off");
    if (pulse != "off") {
        const std::string_view shape = cx.str("pulseShape", "");
        double e = cx.envelope(shape, cx.num("pulseShapeRate", 1));
        // Flicker is shifted down by one, so an envelope of 1 leaves the picture alone and lower
        // values pull the target below its set value.
        if (shape == "flicker") e -= 1;
        // pulseAmount falls back to 0, so choosing a pulse without an amount changes nothing. With
        // e = 1 and an amount of 0.5, an exposure pulse adds 0.7.
        const double p = e * cx.num("pulseAmount", 0);
        if (pulse == "exposure") exposure += 1.4 * p;
        if (pulse == "contrast") contrast += 0.7 * p;
        if (pulse == "saturation") saturation += 1.2 * p;
        if (pulse == "brightness") brightness += 0.35 * p;
        if (pulse == "hue") hue += std::numbers::pi * p;
        // Gray multiplies where the others add: p = 1 removes the saturation whatever it was set
        // to, and p = 0 keeps it.
        if (pulse == "gray") saturation *= 1 - p;
    }
    auto pass = full("adjust");
    pass.u("uExposure", exposure)
        .u("uBrightness", brightness)
        .u("uContrast", contrast)
        .u("uSaturation", saturation)
        .u("uVibrance", cx.num("vibrance", 0))
        .u("uHue", hue)
        .u("uTemp", cx.num("temperature", 0))
        .u("uTint", cx.num("tint", 0))
        .u("uGamma", cx.num("gamma", 1))
        .u("uFade", cx.num("fade", 0));
    return {std::move(pass)};
}

std::vector<PassSpec> color_style(const Cx& cx) {
    auto pass = full("colorStyle");
    // The hue to keep and its range go out as fractions of a full turn, not radians: 90 degrees is
    // sent as 0.25.
    pass.u("uMode", cx.idx("mode"))
        .u("uMix", cx.num("mix", 1))
        .u("uLevels", cx.num("levels", 4))
        .u("uThreshold", cx.num("threshold", 0.5))
        .u("uSoft", cx.num("softness", 0))
        .uv("uC1", cx.rgb("color1", {1, 1, 1}))
        .uv("uC2", cx.rgb("color2", {1, 1, 1}))
        .uv("uC3", cx.rgb("color3", {1, 1, 1}))
        .u("uCycle", cx.num("cycle", 0) * cx.time())
        .u("uKeep", cx.num("keepHue", 0) / 360)
        .u("uKeepRange", cx.num("keepRange", 0) / 360);
    return {std::move(pass)};
}

std::vector<PassSpec> fill(const Cx& cx) {
    const double e = cx.envelope(cx.str("env", ""), cx.num("envRate", 1));
    std::vector<double> c1 = cx.rgb("color1", {1, 1, 1});
    // Looked up in the value map directly, so a missing entry or one that is not a string simply
    // leaves color1 in place.
    const auto cycle = cx.input.values->find("cycleColors");
    const auto* cycle_text = cycle == cx.input.values->end() ? nullptr : std::get_if<std::string>(&cycle->second);
    if (cycle_text != nullptr && *cycle_text != "off") {
        static const std::vector<std::string_view> RGB = {"#ff2020", "#20ff40", "#2050ff"};
        static const std::vector<std::string_view> PARTY = {"#ff2d55", "#ffcc00", "#34c759",
                                                            "#00c7ff", "#5856ff", "#ff2dcf"};
        // Any string other than "off" and "rgb" selects the six-colour list.
        const auto& palette = *cycle_text == "rgb" ? RGB : PARTY;
        const auto n = static_cast<std::int64_t>(palette.size());
        // Counts whole colour steps: rate 2 at time 1.3 gives floor(2.6) = 2, the third colour.
        // The rate is held at 0.01 or more so the cycle keeps moving, and 1e-9 stops a product
        // just under a whole number from showing the previous colour.
        const double k = std::floor(std::max(cx.num("envRate", 1), 0.01) * cx.time() + 1e-9);
        // The remainder is taken while still a double, because casting a value too large for int64
        // is undefined. NaN and infinity fall back to the first colour.
        const auto ki = std::isfinite(k) ? static_cast<std::int64_t>(std::fmod(k, double(n))) : 0;
        // fmod keeps the sign, so a negative time needs the second wrap: -1 with three colours
        // becomes index 2.
        c1 = from(hex(palette[static_cast<std::size_t>((ki % n + n) % n)]));
    }
    auto pass = full("fill");
    pass.u("uFill", cx.idx("fill"))
        .uv("uC1", c1)
        .uv("uC2", cx.rgb("color2", {0, 0, 0}))
        .u("uAngle", cx.num("angle", 0) * DEG)
        .u("uScroll", cx.num("scroll", 0) * cx.time())
        .u("uBlend", cx.idx("blend"))
        .u("uOpacity", e * cx.num("opacity", 1));
    return {std::move(pass)};
}

// The envelope scales the amount alone; size, softness, roundness and centre hold still while it
// pulses.
std::vector<PassSpec> vignette(const Cx& cx) {
    const double e = cx.envelope(cx.str("env", ""), cx.num("envRate", 1));
    auto pass = full("vignette");
    pass.u("uAmount", e * cx.num("amount", 0))
        .u("uSize", cx.num("size", 0))
        .u("uSoft", cx.num("softness", 0))
        .u("uRound", cx.num("roundness", 0))
        .uv("uColor", cx.rgb("color", {0, 0, 0}))
        .uv("uCenter", {cx.num("cx", 0), cx.num("cy", 0)});
    return {std::move(pass)};
}

}  // namespace kavro_qm::effects::prims::color

namespace kavro_qm::detail {

std::vector<effects::Code> color_codes() {
    namespace c = effects::prims::color;
    return {{"adjust", c::adjust, {}, {}, {}},
            {"colorStyle", c::color_style, {}, {}, {}},
            {"fill", c::fill, {}, {}, {}},
            {"vignette", c::vignette, {}, {}, {}}};
}

}  // namespace kavro_qm::detail
