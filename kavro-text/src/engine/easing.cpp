/*
 * Maps a progress, normally 0 to 1, to an eased value by a named curve, a cubic Bezier or steps.
 * ease chooses by the type the easing holds and falls back to ease-out for a null pointer or an
 * unknown name. Back, elastic and some Bezier curves leave the range 0 to 1, so callers must not
 * take the result as bounded.
 */
#include "kavro_text/engine/easing.h"

#include <kavro_core/json.h>
#include <boost/json/value.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kavro_text::engine::easing {

// Solves X(t) = p for the curve parameter t and returns Y(t). X must not fall as t grows, which
// holds while x1 and x2 lie in 0 to 1; ease clamps them for that reason.
double cubic_bezier(double x1, double y1, double x2, double y2, double p) {
    if (p <= 0) {
        return 0;
    }
    if (p >= 1) {
        return 1;
    }
    // Polynomial form with the end points at 0 and 1: x1 = x2 = 0.25 gives cx = 0.75, bx = -0.75
    // and ax = 1, which add up to 1 at t = 1.
    double cx = 3 * x1, bx = 3 * x2 - 6 * x1, ax = 3 * x1 - 3 * x2 + 1;
    double cy = 3 * y1, by = 3 * y2 - 6 * y1, ay = 3 * y1 - 3 * y2 + 1;
    auto X = [&](double t) { return ((ax * t + bx) * t + cx) * t; };
    auto Y = [&](double t) { return ((ay * t + by) * t + cy) * t; };
    auto dX = [&](double t) { return (3 * ax * t + 2 * bx) * t + cx; };
    double t = p;
    // Newton steps from t = p, which settle quickly where the curve is steep enough.
    for (int i = 0; i < 7; ++i) {
        double x = X(t) - p;
        if (std::fabs(x) < 0.000001) {
            return Y(t);
        }
        double d = dX(t);
        // Dividing by a slope near 0 would throw t far off, so bisection takes over.
        if (std::fabs(d) < 0.000001) {
            break;
        }
        t -= x / d;
    }
    // Bisection cannot diverge on a rising X; 30 halvings narrow the interval to about a
    // billionth.
    double lo = 0, hi = 1;
    t = p;
    for (int i = 0; i < 30; ++i) {
        double x = X(t);
        if (std::fabs(x - p) < 0.000001) {
            break;
        }
        if (x < p) {
            lo = t;
        } else {
            hi = t;
        }
        t = (lo + hi) / 2;
    }
    return Y(t);
}

namespace {

constexpr double C1 = 1.70158;
constexpr double C2 = 2.5949095;
// Has to remain C1 + 1: back-in ends on C3 - C1, which must be 1.
constexpr double C3 = 2.70158;
constexpr double C4 = 2.0943951023931953;

// Four arcs of one parabola, shifted so that they meet at height 1: at x = 1 / 2.75 both the first
// and the second give 1.
double bounce(double x) {
    constexpr double N = 7.5625;
    if (x < 1 / 2.75) {
        return N * x * x;
    }
    if (x < 2 / 2.75) {
        x -= 1.5 / 2.75;
        return N * x * x + 0.75;
    }
    if (x < 2.5 / 2.75) {
        x -= 2.25 / 2.75;
        return N * x * x + 0.9375;
    }
    x -= 2.625 / 2.75;
    return N * x * x + 0.984375;
}

double elastic_out(double p) {
    if (p <= 0) {
        return 0;
    }
    // The formula alone gives about 1.0005 at p = 1, so the end is pinned.
    if (p >= 1) {
        return 1;
    }
    return std::pow(2.0, -10 * p) * std::sin((10 * p - 0.75) * C4) + 1;
}

}  // namespace

std::optional<double> named(std::string_view name, double p) {
    using std::numbers::pi;
    if (name == "linear") return p;
    if (name == "hold") return p < 1 ? 0.0 : 1.0;
    if (name == "ease") return cubic_bezier(0.25, 0.1, 0.25, 1, p);
    if (name == "ease-in") return cubic_bezier(0.42, 0, 1, 1, p);
    if (name == "ease-out") return cubic_bezier(0, 0, 0.58, 1, p);
    if (name == "ease-in-out") return cubic_bezier(0.42, 0, 0.58, 1, p);
    if (name == "sine-in-out") return -(std::cos(pi * p) - 1) / 2;
    // The power is still about 0.001 at p = 0, hence the fixed start; expo-out does the same at
    // its end.
    if (name == "expo-in") return p <= 0 ? 0.0 : std::pow(2.0, 10 * p - 10);
    if (name == "expo-out") return p >= 1 ? 1.0 : 1 - std::pow(2.0, -10 * p);
    // Needs p in 0 to 2, since the root of a negative number is NaN.
    if (name == "circ-out") return std::sqrt(1 - (p - 1) * (p - 1));
    if (name == "back-in") return C3 * p * p * p - C1 * p * p;
    if (name == "back-out") return 1 + C3 * std::pow(p - 1, 3) + C1 * std::pow(p - 1, 2);
    if (name == "back-in-out") {
        if (p < 0.5) {
            // Both halves give 0.5 at p = 0.5, so they join without a jump.
            return (2 * p) * (2 * p) * ((C2 + 1) * 2 * p - C2) / 2;
        }
        return ((2 * p - 2) * (2 * p - 2) * ((C2 + 1) * (2 * p - 2) + C2) + 2) / 2;
    }
    if (name == "elastic-out") return elastic_out(p);
    if (name == "elastic-in") return 1 - elastic_out(1 - p);
    if (name == "bounce-out") return bounce(p);
    if (name == "bounce-in") return 1 - bounce(1 - p);
    if (name == "spring") {
        if (p <= 0) return 0.0;
        if (p >= 1) return 1.0;
        // The divisor is the numerator's value at p = 1, so the curve reaches 1 smoothly.
        return (1 - std::exp(-7 * p) * std::cos(10.5 * p)) / 1.0004336335485948;
    }
    return std::nullopt;
}

double ease(const Easing* easing, double p) {
    if (!easing) {
        // The optional can be dereferenced because named knows this name.
        return *named("ease-out", p);
    }
    if (const auto* n = std::get_if<Named>(easing)) {
        if (auto v = named(n->name, p)) {
            return *v;
        }
        return *named("ease-out", p);
    }
    if (const auto* b = std::get_if<Bezier>(easing)) {
        // NaN control points would make every value NaN; they count as 0 on the x axis like any clamp would.
        auto clamp01 = [](double v) { return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0); };
        // Only x is clamped; y may go past 0 or 1 to overshoot.
        return cubic_bezier(clamp01(b->x1), b->y1, clamp01(b->x2), b->y2, p);
    }
    const auto& s = std::get<Steps>(*easing);
    if (p >= 1) {
        return 1;
    }
    double k = std::floor(s.count + 0.5);
    // Written as a negation so that a NaN count also becomes one step.
    if (!(k >= 1)) {
        k = 1;
    }
    double q = std::isnan(p) ? 0.0 : std::max(p, 0.0);
    // With 4 steps, p = 0.6 gives floor(2.4) / 4 = 0.5.
    return std::floor(q * k) / k;
}

}  // namespace kavro_text::engine::easing
