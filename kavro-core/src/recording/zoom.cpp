// Zoom records, their JSON form and the ease curves.
#include "kavro_core/recording/zoom.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <numeric>

namespace kavro_core::recording::zoom {

namespace {

// Turns stored JSON into bounded zoom records, writes them back, and supplies the easing and the
// search used to view a moment. Reading runs from a look's "zooms" list through `read_zooms` to
// `zoom_of`, which drops an unusable entry and clamps the rest; `zoom_json` is the way back.
// `Zoom::eased` shapes progress from 0 to 1, while `ramp_of` gives the seconds it is spread over.
// `Zooms` sorts its list once and builds a tree of latest ends over that order, which
// `next_ending_after` searches.
double rounded(double v, int decimals) {
    const double f = std::pow(10.0, decimals);
    return std::round(v * f) / f;
}

std::optional<double> finite_of(const json::Object& o, std::string_view key) {
    const auto n = json::num_of(o, key);
    if (!n || !std::isfinite(*n)) return std::nullopt;
    return n;
}

std::optional<bool> bool_of(const json::Object& o, std::string_view key) {
    const auto* v = o.if_contains(key);
    if (!v || !v->is_bool()) return std::nullopt;
    return v->get_bool();
}

std::optional<Zoom> zoom_of(const json::Object& o, std::size_t index) {
    auto start = finite_of(o, "start");
    const auto end = finite_of(o, "end");
    if (!start || !end) return std::nullopt;
    Zoom z;
    z.start = std::max(*start, 0.0);
    z.end = *end;
    // Length is measured after the start is raised to 0, so -1 to 0.04 counts as 0.04 s and is
    // dropped, while -2 to 3 becomes 0 to 3.
    if (!(z.end - z.start >= 0.05)) return std::nullopt;
    const auto id = json::str_of(o, "id");
    // The fallback id uses the position in the stored list, skipped entries included: a fourth
    // entry without an id is "z3" even if the third was dropped.
    z.id = id ? std::string(*id) : "z" + std::to_string(index);
    z.scale = std::clamp(finite_of(o, "scale").value_or(1.8), 1.1, 5.0);
    z.x = std::clamp(finite_of(o, "x").value_or(0.5), 0.0, 1.0);
    z.y = std::clamp(finite_of(o, "y").value_or(0.5), 0.0, 1.0);
    z.follow = bool_of(o, "follow").value_or(false);
    z.automatic = bool_of(o, "auto").value_or(false);
    if (const auto ease = json::str_of(o, "ease");
        ease && (*ease == "spring" || *ease == "smooth" || *ease == "snappy" || *ease == "linear"))
        z.ease = std::string(*ease);
    if (const auto ramp = finite_of(o, "ramp")) z.ramp = std::clamp(*ramp, 0.2, 2.5);
    if (const auto tilt = json::str_of(o, "tilt"); tilt && (*tilt == "right" || *tilt == "left"))
        z.tilt = std::string(*tilt);
    return z;
}

double bezier(double a, double b, double u) {
    const double v = 1 - u;
    return 3 * a * u * v * v + 3 * b * u * u * v + u * u * u;
}

}  // namespace

double Zoom::eased(double progress) const {
    const double p = std::clamp(progress, 0.0, 1.0);
    if (ease == "smooth") return cubic_bezier(0.65, 0, 0.35, 1, p);
    if (ease == "snappy") return cubic_bezier(0.16, 1, 0.3, 1, p);
    if (ease == "linear") return p;
    // Other ease names take this spring curve. Dividing by its own value at p = 1, about 0.9927,
    // makes it land exactly on 1; halfway it has already reached about 0.87.
    return (1 - (1 + 7 * p) * std::exp(-7 * p)) / (1 - 8 * std::exp(-7.0));
}

// Grows with the logarithm of the scale, so deep zooms don't drag: 1.8 gives about 0.92 s, 5 about
// 1.49 s, and 1 or less 0.6 s.
double ramp_for(double scale) { return 0.6 + 0.55 * std::log(std::max(scale, 1.0)); }

// A ramp set in memory is held to the range a look can store, so a zero ramp never divides by zero.
double ramp_of(const Zoom& z) { return z.ramp ? std::clamp(*z.ramp, 0.2, 2.5) : ramp_for(z.scale); }

double cubic_bezier(double x1, double y1, double x2, double y2, double progress) {
    const double t = std::clamp(progress, 0.0, 1.0);
    double u = t;
    // Newton steps look for the `u` whose x is `t`; a nearly flat slope ends them early, as
    // dividing by it would throw `u` far off.
    for (int i = 0; i < 8; ++i) {
        const double err = bezier(x1, x2, u) - t;
        const double slope = 3 * x1 * (1 - u) * (1 - u) + 6 * (x2 - x1) * u * (1 - u) + 3 * (1 - x2) * u * u;
        if (std::abs(err) < 1e-7 || std::abs(slope) < 1e-7) break;
        u -= err / slope;
    }
    u = std::clamp(u, 0.0, 1.0);
    double lo = 0, hi = 1;
    // Bisection first tests Newton's answer and keeps it if close enough, else halves the range.
    // This needs x to rise with `u`, which holds for x1 and x2 within 0 to 1.
    for (int i = 0; i < 20; ++i) {
        const double x = bezier(x1, x2, u);
        if (std::abs(x - t) < 1e-7) break;
        (x < t ? lo : hi) = u;
        u = (lo + hi) / 2;
    }
    return bezier(y1, y2, u);
}

std::vector<Zoom> zooms_of(const json::Value& look) {
    const auto* o = look.if_object();
    return o ? zooms_of(*o) : std::vector<Zoom>{};
}

std::vector<Zoom> zooms_of(const json::Object& look) { return read_zooms(look).zooms; }

ZoomsRead read_zooms(const json::Object& look) {
    ZoomsRead out;
    const auto* list = look.if_contains("zooms");
    if (!list || !list->is_array()) return out;
    const auto& a = list->get_array();
    std::size_t i = 0;
    for (; i < a.size() && out.zooms.size() < MAX_ZOOMS; ++i)
        if (const auto* element = a[i].if_object())
            if (auto z = zoom_of(*element, i)) out.zooms.push_back(std::move(*z));
    // Counts entries not looked at once the limit was reached, not those dropped as unusable:
    // stopping at i = 10 of 12 leaves 2.
    out.left_out = a.size() - i;
    return out;
}

void sort_by_start(std::vector<Zoom>& zooms) {
    std::stable_sort(zooms.begin(), zooms.end(), [](const Zoom& a, const Zoom& b) { return a.start < b.start; });
}

json::Object zoom_json(const Zoom& z) {
    json::Object o;
    o["id"] = z.id;
    o["start"] = json::num(rounded(z.start, 3));
    o["end"] = json::num(rounded(z.end, 3));
    o["scale"] = json::num(rounded(z.scale, 2));
    o["x"] = json::num(rounded(z.x, 3));
    o["y"] = json::num(rounded(z.y, 3));
    if (z.follow) o["follow"] = true;
    if (z.automatic) o["auto"] = true;
    if (z.ease != "spring") o["ease"] = z.ease;
    if (z.ramp) o["ramp"] = json::num(rounded(*z.ramp, 2));
    if (z.tilt) o["tilt"] = *z.tilt;
    return o;
}

Zooms::Zooms(std::vector<Zoom> zooms) : list_(std::move(zooms)) {
    sort_by_start(list_);
    leaves_ = std::bit_ceil(std::max<std::size_t>(list_.size(), 1));
    latest_.assign(2 * leaves_, -std::numeric_limits<double>::infinity());
    for (std::size_t i = 0; i < list_.size(); ++i) latest_[leaves_ + i] = list_[i].end;
    // Runs downwards so both children are final before their parent. Ends 2, 9, 5 fill leaves 4 to
    // 6, leaf 7 stays at minus infinity, and nodes 2, 3 and 1 become 9, 5 and 9.
    for (std::size_t k = leaves_ - 1; k >= 1; --k) latest_[k] = std::max(latest_[2 * k], latest_[2 * k + 1]);
}

std::size_t Zooms::next_ending_after(std::size_t from, double time) const {
    if (from >= list_.size()) return list_.size();
    // Up from the leaf until a node at or right of it holds such an end, then down to its leftmost leaf that does.
    std::size_t k = leaves_ + from;
    while (!(latest_[k] >= time)) {
        // An odd node is a right child, so everything under its parent from here on is ruled out;
        // climbing from the root's right edge means no such end exists.
        while (k % 2 == 1) {
            if (k == 1) return list_.size();
            k /= 2;
        }
        ++k;
    }
    while (k < leaves_) {
        k *= 2;
        if (!(latest_[k] >= time)) ++k;
    }
    return std::min(k - leaves_, list_.size());
}

}  // namespace kavro_core::recording::zoom
