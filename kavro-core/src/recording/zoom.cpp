// Zoom records, their JSON form, the ease curves and the view at a time.
#include "kavro_core/recording/zoom.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace kavro_core::recording::zoom {

namespace {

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
    if (!(z.end - z.start >= 0.05)) return std::nullopt;
    const auto id = json::str_of(o, "id");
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

std::array<double, 3> tilt_of(const Zoom& z) {
    if (z.tilt == "right") return {-12, 18, 2};
    if (z.tilt == "left") return {-12, -18, -2};
    return {0, 0, 0};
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
    return (1 - (1 + 7 * p) * std::exp(-7 * p)) / (1 - 8 * std::exp(-7.0));
}

double ramp_for(double scale) { return 0.6 + 0.55 * std::log(std::max(scale, 1.0)); }

// A ramp set in memory is held to the range a look can store, so a zero ramp never divides by zero.
double ramp_of(const Zoom& z) { return z.ramp ? std::clamp(*z.ramp, 0.2, 2.5) : ramp_for(z.scale); }

double cubic_bezier(double x1, double y1, double x2, double y2, double progress) {
    const double t = std::clamp(progress, 0.0, 1.0);
    double u = t;
    for (int i = 0; i < 8; ++i) {
        const double err = bezier(x1, x2, u) - t;
        const double slope = 3 * x1 * (1 - u) * (1 - u) + 6 * (x2 - x1) * u * (1 - u) + 3 * (1 - x2) * u * u;
        if (std::abs(err) < 1e-7 || std::abs(slope) < 1e-7) break;
        u -= err / slope;
    }
    u = std::clamp(u, 0.0, 1.0);
    double lo = 0, hi = 1;
    for (int i = 0; i < 20; ++i) {
        const double x = bezier(x1, x2, u);
        if (std::abs(x - t) < 1e-7) break;
        (x < t ? lo : hi) = u;
        u = (lo + hi) / 2;
    }
    return bezier(y1, y2, u);
}

std::vector<Zoom> zooms_of(const json::Value& look) {
    std::vector<Zoom> out;
    const auto* o = look.if_object();
    if (!o) return out;
    const auto* list = o->if_contains("zooms");
    if (!list || !list->is_array()) return out;
    const auto& a = list->get_array();
    for (std::size_t i = 0; i < a.size(); ++i)
        if (const auto* element = a[i].if_object())
            if (auto z = zoom_of(*element, i)) out.push_back(std::move(*z));
    return out;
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

ZoomState state_at(const std::vector<Zoom>& zooms, const track::PointerTrack* track, double t) {
    if (zooms.empty()) return {};
    std::vector<std::size_t> order(zooms.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return zooms[a].start < zooms[b].start; });
    struct Chain {
        std::size_t a, b;
    };
    std::vector<Chain> chains;
    // Per zoom: whether it passes on to a later one, and the zoom it waits for. A zoom is in at most two chains
    // (as the first and as the second), so these let each zoom be judged without looking through every chain.
    std::vector<char> passes_on(zooms.size(), 0);
    std::vector<std::optional<std::size_t>> waits_for(zooms.size());
    for (std::size_t i = 0; i + 1 < order.size(); ++i)
        if (zooms[order[i + 1]].start - zooms[order[i]].end <= 1.5) {
            chains.push_back({order[i], order[i + 1]});
            passes_on[order[i]] = 1;
            waits_for[order[i + 1]] = order[i];
        }

    const auto centre = [&](const Zoom& z) {
        if (track && z.follow) {
            const double r = ramp_of(z);
            if (const auto c = track->follow_in_view(z.start - r, t, z.end + r, z.scale)) return *c;
        }
        return track::Point{z.x, z.y};
    };

    for (const auto& ch : chains) {
        const auto& a = zooms[ch.a];
        const auto& b = zooms[ch.b];
        if (a.end <= t && t <= a.end + 1) {
            const double f = cubic_bezier(0.1, 0, 0.2, 1, t - a.end);
            const auto ca = centre(a), cb = centre(b);
            const double sa = std::max(a.scale, 0.001), sb = std::max(b.scale, 0.001);
            const auto ta = tilt_of(a), tb = tilt_of(b);
            ZoomState s{ca.x + (cb.x - ca.x) * f, ca.y + (cb.y - ca.y) * f, sa * std::pow(sb / sa, f), 1, {}};
            for (int k = 0; k < 3; ++k) s.tilt[k] = ta[k] + (tb[k] - ta[k]) * f;
            return s;
        }
    }
    for (const auto& ch : chains) {
        const auto& a = zooms[ch.a];
        const auto& b = zooms[ch.b];
        if (a.end + 1 < t && t < b.end) {
            const auto cb = centre(b);
            return {cb.x, cb.y, b.scale, 1, tilt_of(b)};
        }
    }

    std::optional<std::size_t> winner;
    double best = 0;
    for (std::size_t i = 0; i < zooms.size(); ++i) {
        const auto& z = zooms[i];
        const bool left = passes_on[i] && t > z.end;
        const bool waiting = waits_for[i] && t < zooms[*waits_for[i]].end + 1;
        if (left || waiting) continue;
        const double r = ramp_of(z);
        if (t < z.start - r || t > z.end + r) continue;
        double amount = 1;
        if (t < z.start)
            amount = z.eased((t - (z.start - r)) / r);
        else if (t > z.end)
            amount = 1 - z.eased((t - z.end) / r);
        if (!(amount > 0)) continue;
        const bool better = !winner || amount > best || (amount == best && z.start > zooms[*winner].start);
        if (better) {
            winner = i;
            best = amount;
        }
    }
    if (!winner) return {};
    const auto& z = zooms[*winner];
    const auto c = centre(z);
    const double s = std::pow(std::max(z.scale, 0.001), best);
    const double pull = (1 - best) / std::max(s, 0.001);
    auto tilt = tilt_of(z);
    for (auto& v : tilt) v *= best;
    return {c.x - (c.x - 0.5) * pull, c.y - (c.y - 0.5) * pull, s, best, tilt};
}

}  // namespace kavro_core::recording::zoom
