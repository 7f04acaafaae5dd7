#include "kavro_render/colour/grade.h"

#include "detail/num.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace kavro_render::colour::grade {

namespace {

using detail::clamp;

constexpr std::array<const char*, 4> CURVES = {"luma", "r", "g", "b"};
constexpr std::array<const char*, 4> WHEELS = {"shadows", "midtones", "highlights", "offset"};
constexpr std::array<double, 8> CENTRES = {0, 30, 60, 120, 180, 240, 270, 300};
constexpr std::size_t BAKED_LIMIT = 16;

struct Baked {
    std::mutex lock;
    std::vector<std::pair<std::string, std::shared_ptr<const CurveTable>>> entries;  // oldest first
};

Baked& baked() {
    static Baked b;
    return b;
}

json::Value coord(double v) { return detail::number(v); }

json::Object clean(const json::Object& g) {
    json::Object out;
    if (const json::Object* hsl = detail::object_at(g, "hsl")) {
        json::Object bands;
        for (const char* band : BANDS) {
            const json::Object* b = detail::object_at(*hsl, band);
            if (!b) continue;
            json::Object kept;
            for (const char* k : {"h", "s", "l"}) {
                auto v = detail::finite(*b, k);
                if (!v) continue;
                double r = detail::round_up(clamp(*v, -100, 100), 1);
                if (r != 0) kept[k] = static_cast<std::int64_t>(r);
            }
            if (!kept.empty()) bands[band] = std::move(kept);
        }
        if (!bands.empty()) out["hsl"] = std::move(bands);
    }
    if (const json::Object* curves = detail::object_at(g, "curves")) {
        json::Object kept;
        for (const char* key : CURVES) {
            const json::Value* v = curves->if_contains(key);
            if (!v) continue;
            auto pts = clean_curve(*v);
            if (!pts) continue;
            json::Array list;
            for (auto [x, y] : *pts) list.emplace_back(json::Array{coord(x), coord(y)});
            kept[key] = std::move(list);
        }
        if (!kept.empty()) out["curves"] = std::move(kept);
    }
    if (const json::Object* wheels = detail::object_at(g, "wheels")) {
        json::Object kept;
        for (const char* key : WHEELS) {
            const json::Object* w = detail::object_at(*wheels, key);
            if (!w) continue;
            auto r = detail::finite(*w, "r"), gg = detail::finite(*w, "g"), b = detail::finite(*w, "b");
            if (!r || !gg || !b) continue;
            auto c = [](double v) { return detail::round_up(clamp(v, -1, 1), 100); };
            double cr = c(*r), cg = c(*gg), cb = c(*b);
            if (cr == 0 && cg == 0 && cb == 0) continue;
            json::Object o;
            o["r"] = detail::number(cr);
            o["g"] = detail::number(cg);
            o["b"] = detail::number(cb);
            kept[key] = std::move(o);
        }
        if (!kept.empty()) out["wheels"] = std::move(kept);
    }
    if (auto amount = detail::finite(g, "wheelAmount")) {
        double a = detail::round_up(clamp(*amount, 0, 100), 1);
        if (a < 100) out["wheelAmount"] = detail::number(a);
    }
    if (json::str_of(g, "wheelMode") == std::optional<std::string_view>("log")) out["wheelMode"] = "log";
    if (auto m = kavro_render::looks::mask_of(g)) out["mask"] = kavro_render::looks::mask_json(*m);
    return out;
}

}  // namespace

bool GradeParams::operator==(const GradeParams& o) const {
    const bool same_curves = curves == o.curves || (curves && o.curves && *curves == *o.curves);
    return hsl == o.hsl && same_curves && wheels == o.wheels && log_wheels == o.log_wheels && mask == o.mask;
}

std::optional<std::vector<Point>> clean_curve(const json::Value& value) {
    if (!value.is_array()) return std::nullopt;
    std::vector<Point> pts;
    for (const json::Value& e : value.get_array()) {
        if (!e.is_array() || e.get_array().size() < 2) continue;
        auto x = detail::finite(e.get_array()[0]);
        auto y = detail::finite(e.get_array()[1]);
        if (!x || !y) continue;
        Point p{detail::round_up(clamp(*x, 0, 1), 10000), detail::round_up(clamp(*y, 0, 1), 10000)};
        auto near =
            std::find_if(pts.begin(), pts.end(), [&](const Point& q) { return std::abs(q.first - p.first) < 0.01; });
        if (near != pts.end()) {
            *near = p;
        } else {
            pts.push_back(p);
        }
    }
    if (pts.size() < 2) return std::nullopt;
    std::stable_sort(pts.begin(), pts.end(), [](const Point& a, const Point& b) { return a.first < b.first; });
    if (pts.size() > 16) pts.resize(16);
    if (pts.size() == 2 && pts[0] == Point{0, 0} && pts[1] == Point{1, 1}) return std::nullopt;
    return pts;
}

std::optional<json::Object> grade_of(const json::Object& item) {
    const json::Object* g = detail::object_at(item, "grade");
    if (!g) return std::nullopt;
    json::Object out = clean(*g);
    if (out.empty()) return std::nullopt;
    return out;
}

void set_grade(json::Object& item, const json::Object* grade) {
    json::Object cleaned = grade ? clean(*grade) : json::Object{};
    if (cleaned.empty()) {
        json::remove(item, "grade");
    } else {
        json::set(item, "grade", std::move(cleaned));
    }
}

std::optional<GradeParams> grade_params(const json::Object& item) {
    auto g = grade_of(item);
    if (!g) return std::nullopt;
    GradeParams p;
    if (const json::Object* hsl = detail::object_at(*g, "hsl")) {
        std::array<float, 24> v{};
        for (std::size_t b = 0; b < BANDS.size(); ++b) {
            const json::Object* band = detail::object_at(*hsl, BANDS[b]);
            if (!band) continue;
            const char* keys[] = {"h", "s", "l"};
            for (std::size_t k = 0; k < 3; ++k)
                v[b * 3 + k] = static_cast<float>(detail::finite(*band, keys[k]).value_or(0) / 100);
        }
        p.hsl = v;
    }
    if (const json::Object* wheels = detail::object_at(*g, "wheels")) {
        const double a = detail::finite(*g, "wheelAmount").value_or(100) / 100;
        std::array<float, 12> v{};
        for (std::size_t w = 0; w < WHEELS.size(); ++w) {
            const json::Object* wheel = detail::object_at(*wheels, WHEELS[w]);
            if (!wheel) continue;
            const char* keys[] = {"r", "g", "b"};
            for (std::size_t k = 0; k < 3; ++k)
                v[w * 3 + k] = static_cast<float>(detail::finite(*wheel, keys[k]).value_or(0) * a);
        }
        p.wheels = v;
    }
    if (const json::Object* curves = detail::object_at(*g, "curves")) p.curves = baked_curves(*curves);
    if (g->contains("mask")) {
        auto m = kavro_render::looks::mask_of(*g);
        if (m && m->shape != "pen" && m->shape != "brush" && m->shape != "text") p.mask = std::move(m);
    }
    p.log_wheels = json::str_of(*g, "wheelMode") == std::optional<std::string_view>("log");
    return p;
}

std::shared_ptr<const CurveTable> baked_curves(const json::Object& curves) {
    std::string key = json::to_text(curves);
    Baked& cache = baked();
    std::lock_guard hold(cache.lock);
    for (const auto& [k, table] : cache.entries) {
        if (k == key) return table;
    }
    std::array<std::optional<CurveFunction>, 4> fns;
    for (std::size_t c = 0; c < 4; ++c) {
        const json::Value* v = curves.if_contains(CURVES[c]);
        if (!v || !v->is_array()) continue;
        std::vector<Point> pts = points_of(v->get_array());
        if (pts.size() >= 2) fns[c] = curve_function(pts);
    }
    auto table = std::make_shared<CurveTable>();
    for (std::size_t i = 0; i < 256; ++i) {
        const double v = static_cast<double>(i) / 255;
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
        if (!e.is_array() || e.get_array().size() < 2) continue;
        auto x = json::as_number(e.get_array()[0]);
        auto y = json::as_number(e.get_array()[1]);
        if (x && y) out.emplace_back(*x, *y);
    }
    return out;
}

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
    for (std::size_t i = 1; i + 1 < n; ++i) m[i] = d[i - 1] * d[i] <= 0 ? 0 : (d[i - 1] + d[i]) / 2;
    for (std::size_t k = 0; k + 1 < n; ++k) {
        if (d[k] == 0) {
            m[k] = 0, m[k + 1] = 0;
            continue;
        }
        const double a = m[k] / d[k], b = m[k + 1] / d[k], s = a * a + b * b;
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
    if (x <= xs[0]) return ys[0];
    if (x >= xs[n - 1]) return ys[n - 1];
    std::size_t k = 0;
    while (k + 2 < n && x > xs[k + 1]) ++k;
    const double h = xs[k + 1] - xs[k];
    if (!(h > 0)) return clamp(ys[k + 1], 0, 1);
    const double t = (x - xs[k]) / h, t2 = t * t, t3 = t2 * t;
    const double y = (2 * t3 - 3 * t2 + 1) * ys[k] + (t3 - 2 * t2 + t) * h * tangents[k] +
                     (-2 * t3 + 3 * t2) * ys[k + 1] + (t3 - t2) * h * tangents[k + 1];
    return clamp(y, 0, 1);
}

std::optional<std::vector<Point>> curve_point_for(int channel, std::array<std::uint8_t, 3> colour,
                                                  const std::vector<Point>& points) {
    if (points.size() > 15 || points.size() < 2) return std::nullopt;
    const double r = colour[0] / 255.0, g = colour[1] / 255.0, b = colour[2] / 255.0;
    const double v = channel == 0 ? 0.2126 * r + 0.7152 * g + 0.0722 * b : channel == 1 ? r : channel == 2 ? g : b;
    const double x = detail::round_up(v, 10000);
    for (auto [px, py] : points) {
        if (std::abs(px - x) < 0.01) return std::nullopt;
    }
    const double y = detail::round_up(clamp(curve_function(points)(x), 0, 1), 10000);
    std::vector<Point> out = points;
    out.emplace_back(x, y);
    std::stable_sort(out.begin(), out.end(), [](const Point& a, const Point& b) { return a.first < b.first; });
    return out;
}

std::optional<std::size_t> nearest_band(double r, double g, double b) {
    const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
    if (!(mx > 0) || (mx - mn) / mx < 0.04) return std::nullopt;
    const double delta = mx - mn;
    const double h = mx == r ? (g - b) / delta : mx == g ? (b - r) / delta + 2 : (r - g) / delta + 4;
    const double hue = std::fmod(h * 60 + 360, 360);
    std::size_t best = 0;
    double best_d = 1e9;
    for (std::size_t i = 0; i < CENTRES.size(); ++i) {
        const double diff = std::abs(hue - CENTRES[i]);
        const double dist = std::min(diff, 360 - diff);
        if (dist < best_d) best = i, best_d = dist;
    }
    return best;
}

}  // namespace kavro_render::colour::grade
