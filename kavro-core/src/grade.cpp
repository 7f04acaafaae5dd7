/*
 * Converts colour grades between their stored JSON and the Grade struct. Reading is forgiving:
 * values that are missing or of the wrong kind are skipped and leave the defaults, while numbers
 * out of range are clamped. Writing leaves out parts that hold nothing, and put_grade removes the
 * whole key for an empty grade. A changed rule on one side therefore needs its match on the other,
 * or a grade will not survive being saved and read again.
 */
#include "kavro_core/grade.h"

#include "kavro_core/look_num.h"

#include <algorithm>
#include <cmath>

namespace kavro_core::grade {

namespace {

using look_num::clamp;
using look_num::finite;
using look_num::object_at;
using look_num::round_up;

// These keys are part of the stored form: renaming one would make grades saved earlier read back
// without that part.
constexpr std::string_view HSL = "hsl";
constexpr std::string_view CURVES_KEY = "curves";
constexpr std::string_view WHEELS_KEY = "wheels";
constexpr std::string_view WHEEL_AMOUNT = "wheelAmount";
constexpr std::string_view WHEEL_MODE = "wheelMode";
constexpr std::string_view MASK = "mask";
constexpr std::array<std::string_view, 3> HSL_PARTS = {"h", "s", "l"};
constexpr std::array<std::string_view, 3> RGB = {"r", "g", "b"};

bool zeros(const std::array<double, 3>& v) { return v[0] == 0 && v[1] == 0 && v[2] == 0; }

void read_hsl(const json::Object& hsl, Grade& g) {
    for (std::size_t b = 0; b < BANDS.size(); ++b) {
        const json::Object* band = object_at(hsl, BANDS[b]);
        if (!band) continue;
        for (std::size_t k = 0; k < HSL_PARTS.size(); ++k) {
            // Each part stands alone, so a band may carry just one of them. Clamping comes first,
            // which keeps the later cast to an integer in grade_json within range.
            if (auto v = finite(*band, HSL_PARTS[k])) g.hsl[b][k] = round_up(clamp(*v, -100, 100), 1);
        }
    }
}

void read_wheels(const json::Object& wheels, Grade& g) {
    for (std::size_t w = 0; w < WHEELS.size(); ++w) {
        const json::Object* wheel = object_at(wheels, WHEELS[w]);
        if (!wheel) continue;
        auto r = finite(*wheel, RGB[0]), gg = finite(*wheel, RGB[1]), b = finite(*wheel, RGB[2]);
        // Unlike a band, a wheel needs all three channels: one missing or unusable channel drops
        // the wheel.
        if (!r || !gg || !b) continue;
        auto c = [](double v) { return round_up(clamp(v, -1, 1), 100); };
        g.wheels[w] = {c(*r), c(*gg), c(*b)};
    }
}

}  // namespace

bool Grade::has_hsl() const {
    return std::any_of(hsl.begin(), hsl.end(), [](const auto& b) { return !zeros(b); });
}
bool Grade::has_curves() const {
    return std::any_of(curves.begin(), curves.end(), [](const auto& c) { return !c.empty(); });
}
bool Grade::has_wheels() const {
    return std::any_of(wheels.begin(), wheels.end(), [](const auto& w) { return !zeros(w); });
}
// Compares with a default Grade rather than joining the three tests above, so whatever else takes
// part in equality counts too.
bool Grade::empty() const { return *this == Grade{}; }

// Turns a stored list into a usable curve, or nothing when the list is no array, holds fewer than
// two usable points or only describes the straight line from corner to corner.
std::optional<std::vector<Point>> clean_curve(const json::Value& value) {
    if (!value.is_array()) return std::nullopt;
    std::vector<Point> pts;
    for (const json::Value& e : value.get_array()) {
        // Bad entries are skipped one by one, and elements after the second are ignored.
        if (!e.is_array() || e.get_array().size() < 2) continue;
        auto x = finite(e.get_array()[0]);
        auto y = finite(e.get_array()[1]);
        if (!x || !y) continue;
        Point p{round_up(clamp(*x, 0, 1), 10000), round_up(clamp(*y, 0, 1), 10000)};
        // A point less than 0.01 in x from one already kept replaces it, so the later entry wins:
        // after 0.5, a point at 0.505 takes its place instead of adding a nearly vertical step.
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
    // Done after the sort, so it is the points with the largest x that are dropped, not the last
    // ones listed.
    if (pts.size() > 16) pts.resize(16);
    // The straight line changes nothing, so it is treated as no curve and doesn't make a grade
    // count as filled.
    if (pts.size() == 2 && pts[0] == Point{0, 0} && pts[1] == Point{1, 1}) return std::nullopt;
    return pts;
}

Grade read_grade(const json::Object& grade) {
    Grade g;
    const json::Object* o = &grade;
    if (const json::Object* hsl = object_at(*o, HSL)) read_hsl(*hsl, g);
    if (const json::Object* curves = object_at(*o, CURVES_KEY)) {
        for (std::size_t c = 0; c < CURVES.size(); ++c) {
            const json::Value* v = curves->if_contains(CURVES[c]);
            if (!v) continue;
            if (auto pts = clean_curve(*v)) g.curves[c] = std::move(*pts);
        }
    }
    if (const json::Object* wheels = object_at(*o, WHEELS_KEY)) read_wheels(*wheels, g);
    if (auto amount = finite(*o, WHEEL_AMOUNT)) g.wheel_amount = round_up(clamp(*amount, 0, 100), 1);
    // A missing mode and any text other than "log" both read as false.
    g.log_wheels = json::str_of(*o, WHEEL_MODE) == std::optional<std::string_view>("log");
    g.mask = looks::mask_of(*o);
    return g;
}

// An absent grade and one that reads as all defaults give the same empty result, so callers have a
// single case to handle.
std::optional<Grade> grade_of(const json::Object& item) {
    const json::Object* stored = object_at(item, GRADE);
    if (stored == nullptr) return std::nullopt;
    Grade g = read_grade(*stored);
    if (g.empty()) return std::nullopt;
    return g;
}

const std::optional<Grade>& grade_of(const json::Kept& item) {
    return item.view<std::optional<Grade>>([](const json::Object& o) { return grade_of(o); });
}

json::Object curves_json(const Grade& g) {
    json::Object kept;
    for (std::size_t c = 0; c < CURVES.size(); ++c) {
        // An empty list stands for an untouched curve; clean_curve never returns one.
        if (g.curves[c].empty()) continue;
        json::Array list;
        for (auto [x, y] : g.curves[c]) list.emplace_back(json::Array{look_num::number(x), look_num::number(y)});
        kept[CURVES[c]] = std::move(list);
    }
    return kept;
}

json::Object grade_json(const Grade& g) {
    json::Object out;
    json::Object bands;
    for (std::size_t b = 0; b < BANDS.size(); ++b) {
        json::Object kept;
        for (std::size_t k = 0; k < HSL_PARTS.size(); ++k) {
            // Zeros are left out, and a band without parts is too: {0, -20, 0} is stored as just
            // "s": -20.
            if (g.hsl[b][k] != 0) kept[HSL_PARTS[k]] = static_cast<std::int64_t>(g.hsl[b][k]);
        }
        if (!kept.empty()) bands[BANDS[b]] = std::move(kept);
    }
    if (!bands.empty()) out[HSL] = std::move(bands);
    if (json::Object curves = curves_json(g); !curves.empty()) out[CURVES_KEY] = std::move(curves);
    json::Object wheels;
    for (std::size_t w = 0; w < WHEELS.size(); ++w) {
        if (zeros(g.wheels[w])) continue;
        json::Object o;
        // Zero channels are written here as well, because read_wheels drops a wheel that lacks
        // one.
        for (std::size_t k = 0; k < RGB.size(); ++k) o[RGB[k]] = look_num::number(g.wheels[w][k]);
        wheels[WHEELS[w]] = std::move(o);
    }
    if (!wheels.empty()) out[WHEELS_KEY] = std::move(wheels);
    // The full amount is left out, so the key appears just for a reduced one.
    if (g.wheel_amount < 100) out[WHEEL_AMOUNT] = look_num::number(g.wheel_amount);
    if (g.log_wheels) out[WHEEL_MODE] = "log";
    if (g.mask) out[MASK] = looks::mask_json(*g.mask);
    return out;
}

void put_grade(json::Object& item, const Grade& grade) {
    // Removing the key keeps an untouched item free of an empty object.
    if (grade.empty()) {
        json::remove(item, GRADE);
    } else {
        json::set(item, GRADE, grade_json(grade));
    }
}

}  // namespace kavro_core::grade
