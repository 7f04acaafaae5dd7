/*
 * Turns an item's grade into scaled floats and a baked curve table, and holds the curve and hue
 * helpers around them. grade_params gets its curves from baked_curves, which reads the points with
 * points_of, fits them with curve_function and keeps recent tables in a cache shared by all
 * callers. curve_point_for evaluates the same fit, so a point it adds follows the curve that is
 * baked.
 */
#include "kavro_render/colour/grade.h"

#include "detail/num.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace kavro_render::colour::grade {

namespace {

using detail::clamp;

using kavro_core::grade::CURVES;
// Hue centres in degrees on a circle. nearest_band returns a position in this list, so its order
// is part of the result.
constexpr std::array<double, 8> CENTRES = {0, 30, 60, 120, 180, 240, 270, 300};
constexpr std::size_t BAKED_LIMIT = 16;

// The lock guards entries. Tables are shared and const, so one dropped from the cache lives on for
// those still holding it.
struct Baked {
    std::mutex lock;
    std::vector<std::pair<std::string, std::shared_ptr<const CurveTable>>> entries;  // oldest first
};

Baked& baked() {
    static Baked b;
    return b;
}

}  // namespace

bool GradeParams::operator==(const GradeParams& o) const {
    // The pointers alone are not enough: curves dropped from the cache and baked again get a new
    // table with equal contents.
    const bool same_curves = curves == o.curves || (curves && o.curves && *curves == *o.curves);
    return hsl == o.hsl && same_curves && wheels == o.wheels && log_wheels == o.log_wheels && mask == o.mask;
}

std::optional<json::Object> grade_of(const json::Object& item) {
    auto g = kavro_core::grade::grade_of(item);
    if (!g) return std::nullopt;
    return kavro_core::grade::grade_json(*g);
}

// A null grade puts a default Grade.
void set_grade(json::Object& item, const json::Object* grade) {
    kavro_core::grade::put_grade(item,
                                 grade != nullptr ? kavro_core::grade::read_grade(*grade) : kavro_core::grade::Grade{});
}

std::optional<GradeParams> grade_params(const json::Object& item) {
    auto g = kavro_core::grade::grade_of(item);
    if (!g) return std::nullopt;
    return grade_params(*g);
}

GradeParams grade_params(const kavro_core::grade::Grade& g) {
    GradeParams p;
    if (g.has_hsl()) {
        std::array<float, 24> v{};
        for (std::size_t b = 0; b < BANDS.size(); ++b) {
            // Band b takes the three floats from b * 3 on; a slider of 50 becomes 0.5.
            for (std::size_t k = 0; k < 3; ++k) v[b * 3 + k] = static_cast<float>(g.hsl[b][k] / 100);
        }
        p.hsl = v;
    }
    if (g.has_wheels()) {
        // An amount of 50 halves each wheel value. The log wheels below are passed on without it.
        const double a = g.wheel_amount / 100;
        std::array<float, 12> v{};
        for (std::size_t w = 0; w < g.wheels.size(); ++w) {
            for (std::size_t k = 0; k < 3; ++k) v[w * 3 + k] = static_cast<float>(g.wheels[w][k] * a);
        }
        p.wheels = v;
    }
    if (g.has_curves()) p.curves = baked_curves(kavro_core::grade::curves_json(g));
    // Masks of these three shapes are left out, and p.mask stays empty for them.
    if (g.mask && g.mask->shape != "pen" && g.mask->shape != "brush" && g.mask->shape != "text") p.mask = g.mask;
    p.log_wheels = g.log_wheels;
    return p;
}

std::shared_ptr<const CurveTable> baked_curves(const json::Object& curves) {
    std::string key = json::to_text(curves);
    Baked& cache = baked();
    // Held through the baking as well, so two threads asking for the same new curves do not both
    // compute them.
    std::lock_guard hold(cache.lock);
    // A hit does not move its entry, so the oldest table goes first even if it is in steady use.
    for (const auto& [k, table] : cache.entries) {
        if (k == key) return table;
    }
    std::array<std::optional<CurveFunction>, 4> fns;
    for (std::size_t c = 0; c < 4; ++c) {
        const json::Value* v = curves.if_contains(CURVES[c]);
        if (!v || !v->is_array()) continue;
        std::vector<Point> pts = points_of(v->get_array());
        // A curve with fewer than two points is skipped and acts as the identity; curve_function
        // needs at least two.
        if (pts.size() >= 2) fns[c] = curve_function(pts);
    }
    auto table = std::make_shared<CurveTable>();
    for (std::size_t i = 0; i < 256; ++i) {
        const double v = static_cast<double>(i) / 255;
        // The first curve is applied to the input and its result goes into the red, green and blue
        // curves, so swapping the two steps would change the picture.
        const double l = fns[0] ? (*fns[0])(v) : v;
        for (std::size_t c = 0; c < 3; ++c) (*table)[i * 3 + c] = static_cast<float>(fns[c + 1] ? (*fns[c + 1])(l) : l);
    }
    cache.entries.emplace_back(std::move(key), table);
    if (cache.entries.size() > BAKED_LIMIT) cache.entries.erase(cache.entries.begin());
    return table;
}

std::vector<Point> points_of(const json::Array& list) {
    std::vector<Point> out;
    for (const json::Value& e : list) {
        // A malformed entry is skipped and the rest of the list still counts.
        if (!e.is_array() || e.get_array().size() < 2) continue;
        auto x = json::as_number(e.get_array()[0]);
        auto y = json::as_number(e.get_array()[1]);
        if (x && y) out.emplace_back(*x, *y);
    }
    return out;
}

// Fits a monotone cubic, one that does not overshoot between its points. Needs at least two points
// in rising x order: with none, n - 1 would wrap around, and nothing here sorts them.
CurveFunction curve_function(const std::vector<Point>& points) {
    CurveFunction f;
    const std::size_t n = points.size();
    for (auto [x, y] : points) f.xs.push_back(x), f.ys.push_back(y);
    std::vector<double> d(n - 1);
    // A segment of zero width (two points at one x) counts as flat, so no division by zero reaches a tangent.
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const double h = f.xs[i + 1] - f.xs[i];
        d[i] = h > 0 ? (f.ys[i + 1] - f.ys[i]) / h : 0;
    }
    std::vector<double>& m = f.tangents;
    m.assign(n, 0);
    m[0] = d[0];
    m[n - 1] = d[n - 2];
    // Where the slope changes sign or is flat, the tangent is 0, so a peak stays at its point.
    // Slopes of 1 and 3 give 2.
    for (std::size_t i = 1; i + 1 < n; ++i) m[i] = d[i - 1] * d[i] <= 0 ? 0 : (d[i - 1] + d[i]) / 2;
    for (std::size_t k = 0; k + 1 < n; ++k) {
        // Both ends of a level segment get a zero tangent, or the curve would bulge between two
        // equal values.
        if (d[k] == 0) {
            m[k] = 0, m[k + 1] = 0;
            continue;
        }
        const double a = m[k] / d[k], b = m[k + 1] / d[k], s = a * a + b * b;
        // Tangents too steep for their segment are scaled back to a radius of 3. With a = 3 and b
        // = 4, s is 25 and t is 0.6, leaving 1.8 and 2.4. The next segment then starts from the
        // m[k + 1] written here, so the loop must run in order.
        if (s > 9) {
            const double t = 3 / std::sqrt(s);
            m[k] = t * a * d[k];
            m[k + 1] = t * b * d[k];
        }
    }
    return f;
}

double CurveFunction::operator()(double x) const {
    const std::size_t n = xs.size();
    if (n == 0) return clamp(x, 0, 1);
    // Outside the points the curve stays level at the end values.
    if (x <= xs[0]) return ys[0];
    if (x >= xs[n - 1]) return ys[n - 1];
    std::size_t k = 0;
    while (k + 2 < n && x > xs[k + 1]) ++k;
    const double h = xs[k + 1] - xs[k];
    if (!(h > 0)) return clamp(ys[k + 1], 0, 1);
    const double t = (x - xs[k]) / h, t2 = t * t, t3 = t2 * t;
    // The cubic Hermite form: t = 0 gives ys[k] and t = 1 gives ys[k + 1]. The tangents are slopes
    // per unit of x, hence the factor h.
    const double y = (2 * t3 - 3 * t2 + 1) * ys[k] + (t3 - 2 * t2 + t) * h * tangents[k] +
                     (-2 * t3 + 3 * t2) * ys[k + 1] + (t3 - t2) * h * tangents[k + 1];
    return clamp(y, 0, 1);
}

std::optional<std::vector<Point>> curve_point_for(int channel, std::array<std::uint8_t, 3> colour,
                                                  const std::vector<Point>& points) {
    // Leaves room for one more, so the result has at most 16 points.
    if (points.size() > 15 || points.size() < 2) return std::nullopt;
    const double r = colour[0] / 255.0, g = colour[1] / 255.0, b = colour[2] / 255.0;
    const double v = channel == 0 ? 0.2126 * r + 0.7152 * g + 0.0722 * b : channel == 1 ? r : channel == 2 ? g : b;
    const double x = detail::round_up(v, 10000);
    for (auto [px, py] : points) {
        // Too close to an existing point in x: the segment between them would be almost without
        // width.
        if (std::abs(px - x) < 0.01) return std::nullopt;
    }
    // Taken from the present curve, so that adding the point hardly changes the picture until it
    // is moved.
    const double y = detail::round_up(clamp(curve_function(points)(x), 0, 1), 10000);
    std::vector<Point> out = points;
    out.emplace_back(x, y);
    // Puts the new point in its place by x, the order curve_function relies on.
    std::stable_sort(out.begin(), out.end(), [](const Point& a, const Point& b) { return a.first < b.first; });
    return out;
}

std::optional<std::size_t> nearest_band(double r, double g, double b) {
    const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
    // Black would divide by zero, and below 4% saturation the hue is mostly noise, so neither has
    // a band.
    if (!(mx > 0) || (mx - mn) / mx < 0.04) return std::nullopt;
    const double delta = mx - mn;
    const double h = mx == r ? (g - b) / delta : mx == g ? (b - r) / delta + 2 : (r - g) / delta + 4;
    // Red 1 and blue 0.5 without green give -30; adding 360 before fmod makes that 330.
    const double hue = std::fmod(h * 60 + 360, 360);
    std::size_t best = 0;
    double best_d = 1e9;
    for (std::size_t i = 0; i < CENTRES.size(); ++i) {
        const double diff = std::abs(hue - CENTRES[i]);
        // The shorter way round the circle: hue 350 is 10 from the centre at 0, not 350, and so
        // belongs to band 0 and not to the one at 300.
        const double dist = std::min(diff, 360 - diff);
        if (dist < best_d) best = i, best_d = dist;
    }
    return best;
}

}  // namespace kavro_render::colour::grade
