/*
 * Supplies the effects that work on time: echo lists offsets into the past for the frames it
 * blends, and timeRemap picks another source time and draws nothing. Both are computed from the
 * current input alone, so frames may be asked for in any order.
 */
#include "kavro_qm/effects/prims/time.h"

#include <cmath>

#include "detail/codes.h"

namespace kavro_qm::effects::prims::time {

std::vector<PassSpec> echo(const Cx& cx) {
    PassSpec pass{"echo", std::nullopt, {}, {}, {}};
    pass.u("uMode", cx.idx("mode")).u("uDecay", cx.num("decay", 0.65)).u("uStrength", cx.num("strength", 1));
    return {std::move(pass)};
}

std::optional<std::vector<double>> echo_taps(const Cx& cx) {
    // Rounds to the nearest whole count. The finite test and the clamp come before the cast, which
    // is undefined for NaN or a number too large for an int.
    const double taps = std::floor(cx.num("taps", 4) + 0.5);
    const auto n = std::isfinite(taps) ? static_cast<int>(std::clamp(taps, 0.0, 64.0)) : 0;
    double s = cx.num("spacing", 0.06);
    if (cx.str("mode", "") == "strobe") s *= 2;
    std::vector<double> out;
    // Four taps spaced 0.06 apart give -0.06, -0.12, -0.18 and -0.24; strobe doubles each of them.
    for (int k = 1; k <= n; ++k) out.push_back(-s * k);
    return out;
}

// Prim::passes calls its builder without testing for one, so an effect with no drawing still needs
// this.
std::vector<PassSpec> none(const Cx&) { return {}; }

double remap(const Cx& cx) {
    const double t = cx.input.duration * cx.input.progress;
    const std::string_view mode = cx.str("mode", "stutter");
    const double fps = cx.num("fps", 8);
    auto stutter = [&] {
        const double f = std::max(fps, 0.5);
        // At 8 fps, time 0.3 is held at 0.25. The small addend keeps a time on a step's edge from
        // rounding into the step before.
        return std::floor(t * f + 1e-6) / f;
    };
    if (mode == "reverse-bounce") {
        const double r = std::fmod(t, 1.2);
        // Each 1.2 seconds plays 0.8 forward, then runs back over it at double speed in the last
        // 0.4: time 1.0 reads 0.4.
        return std::max(t - r + std::min(r, 0.8) - (r > 0.8 ? (r - 0.8) * 2.5 * 0.8 : 0), 0.0);
    }
    if (mode == "freeze") {
        const double a = cx.num("freezeAt", 0) * cx.input.duration;
        const double b = a + cx.num("freezeLength", 0) * cx.input.duration;
        // With the hold from 3 to 5 seconds, time 4 reads 3 and time 6 reads 4, so play resumes
        // where it stopped.
        return t < a ? t : t < b ? a : t - (b - a);
    }
    if (mode == "choppy") {
        const double u = 1 / std::max(fps, 1.0), m = 3 * cx.num("irregularity", 0) + 1;
        double start = 0;
        // Holds are walked from zero on every call because no position is stored. Irregularity 0
        // makes each hold one unit, and 1 makes it one to four. The cap bounds the work, after
        // which even stepping takes over.
        for (int k = 0; k < 10000; ++k) {
            const double hold = u * (1 + std::floor(m * rand({double(k), 3}, cx.input.seed)));
            if (t < start + hold) return start;
            start += hold;
        }
        return stutter();
    }
    if (mode == "skip") {
        const double f = std::floor(24 * t);
        // On a 24 per second grid every third frame repeats the one before it: 0, 1, 1, 3, 4, 4.
        return std::fmod(f, 3) == 2 ? (f - 1) / 24 : f / 24;
    }
    return stutter();
}

}  // namespace kavro_qm::effects::prims::time

namespace kavro_qm::detail {

std::vector<effects::Code> time_codes() {
    namespace t = effects::prims::time;
    return {{"echo", t::echo, t::echo_taps, {}, {}}, {"timeRemap", t::none, {}, t::remap, {}}};
}

}  // namespace kavro_qm::detail
