// Zoom records, their JSON form, the ease curves and the view at a time.
#include "kavro_core/recording/zoom.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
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
    for (std::size_t k = leaves_ - 1; k >= 1; --k) latest_[k] = std::max(latest_[2 * k], latest_[2 * k + 1]);
}

std::size_t Zooms::next_ending_after(std::size_t from, double time) const {
    if (from >= list_.size()) return list_.size();
    // Up from the leaf until a node at or right of it holds such an end, then down to its leftmost leaf that does.
    std::size_t k = leaves_ + from;
    while (!(latest_[k] >= time)) {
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

namespace {

// A zoom bears on a time only from its start less its ramp (at most 2.5 s) to its end plus the longer of its ramp
// and the second a passing-on takes; a margin of 3 s holds them all.
constexpr double REACH = 3;

// The zooms of a list in start order, ties in list order: the list itself when it is in that order already, so a
// frame's view orders nothing and allocates nothing. Only the zooms from `lo` to `hi` can bear on the time asked
// about; every one between them is judged.
class InOrder {
  public:
    InOrder(const std::vector<Zoom>& zooms, double t) : zooms_(zooms) {
        const auto earlier = [](const Zoom& a, const Zoom& b) { return a.start < b.start; };
        if (!std::is_sorted(zooms.begin(), zooms.end(), earlier)) {
            order_.resize(zooms.size());
            std::iota(order_.begin(), order_.end(), std::size_t{0});
            std::stable_sort(order_.begin(), order_.end(),
                             [&](std::size_t a, std::size_t b) { return zooms[a].start < zooms[b].start; });
        }
        double latest_end = -1;
        lo_ = size();
        for (std::size_t p = 0; p < size(); ++p) {
            latest_end = std::max(latest_end, (*this)[p].end);
            if (latest_end >= t - REACH) {
                lo_ = p;
                break;
            }
        }
        std::size_t a = lo_, b = size();
        while (a < b) {
            const std::size_t m = a + (b - a) / 2;
            if ((*this)[m].start <= t + REACH)
                a = m + 1;
            else
                b = m;
        }
        hi_ = a;
    }
    [[nodiscard]] std::size_t size() const { return zooms_.size(); }
    [[nodiscard]] const Zoom& operator[](std::size_t p) const { return order_.empty() ? zooms_[p] : zooms_[order_[p]]; }
    [[nodiscard]] std::size_t lo() const { return lo_; }
    [[nodiscard]] std::size_t hi() const { return hi_; }
    /// The next position from `p` on to judge.
    [[nodiscard]] std::size_t next(std::size_t p) const { return p; }

  private:
    const std::vector<Zoom>& zooms_;
    std::vector<std::size_t> order_;
    std::size_t lo_ = 0, hi_ = 0;
};

// A look's zooms, of which only those that start by `t` + 3 s and end by `t` − 3 s at the latest are judged, each
// found in logarithmic time. Those skipped could not bear on `t`, so the view is the one `InOrder` gives.
class Indexed {
  public:
    Indexed(const Zooms& zooms, double t) : zooms_(zooms), reach_(t - REACH) {
        const auto after = std::upper_bound(zooms.begin(), zooms.end(), t + REACH,
                                            [](double time, const Zoom& z) { return time < z.start; });
        lo_ = zooms.next_ending_after(0, reach_);
        hi_ = std::max(lo_, static_cast<std::size_t>(after - zooms.begin()));
    }
    [[nodiscard]] std::size_t size() const { return zooms_.size(); }
    [[nodiscard]] const Zoom& operator[](std::size_t p) const { return zooms_[p]; }
    [[nodiscard]] std::size_t lo() const { return lo_; }
    [[nodiscard]] std::size_t hi() const { return hi_; }
    [[nodiscard]] std::size_t next(std::size_t p) const { return zooms_.next_ending_after(p, reach_); }

  private:
    const Zooms& zooms_;
    double reach_;
    std::size_t lo_ = 0, hi_ = 0;
};

/// Whether the zoom at `p` passes on to the next one without zooming out.
template <class View>
bool passes_on(const View& in, std::size_t p) {
    return p + 1 < in.size() && in[p + 1].start - in[p].end <= 1.5;
}

struct Held {
    std::size_t at = 0;  ///< position in start order
    double amount = 0;
};

// The zoom that shows most at `t` of those not passing on to or waiting for a neighbour; of two equally far in,
// the later.
template <class View>
std::optional<Held> held_at(const View& in, double t) {
    std::optional<Held> winner;
    for (std::size_t p = in.next(in.lo()); p < in.hi(); p = in.next(p + 1)) {
        const auto& z = in[p];
        const bool left = passes_on(in, p) && t > z.end;
        const bool waiting = p > 0 && passes_on(in, p - 1) && t < in[p - 1].end + 1;
        if (left || waiting) continue;
        const double r = ramp_of(z);
        if (t < z.start - r || t > z.end + r) continue;
        double amount = 1;
        if (t < z.start)
            amount = z.eased((t - (z.start - r)) / r);
        else if (t > z.end)
            amount = 1 - z.eased((t - z.end) / r);
        if (!(amount > 0)) continue;
        if (!winner || amount > winner->amount || (amount == winner->amount && z.start > in[winner->at].start))
            winner = Held{p, amount};
    }
    return winner;
}

template <class View>
ZoomState view_at(const View& in, const track::PointerTrack* track, double t) {
    const auto centre = [&](const Zoom& z) {
        if (track && z.follow) {
            const double r = ramp_of(z);
            if (const auto c = track->follow_in_view(z.start - r, t, z.end + r, z.scale)) return *c;
        }
        return track::Point{z.x, z.y};
    };

    // Passing from one zoom to the next: a zoom that is left for its neighbour, and the neighbour once there.
    for (std::size_t p = in.next(in.lo()); p < in.hi(); p = in.next(p + 1)) {
        if (!passes_on(in, p)) continue;
        const auto& a = in[p];
        const auto& b = in[p + 1];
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
    for (std::size_t p = in.next(std::max<std::size_t>(in.lo(), 1)); p < in.hi(); p = in.next(p + 1)) {
        if (!passes_on(in, p - 1)) continue;
        const auto& a = in[p - 1];
        const auto& b = in[p];
        if (a.end + 1 < t && t < b.end) {
            const auto cb = centre(b);
            return {cb.x, cb.y, b.scale, 1, tilt_of(b)};
        }
    }
    const auto held = held_at(in, t);
    if (!held) return {};
    const auto& z = in[held->at];
    const double best = held->amount;
    const auto c = centre(z);
    const double s = std::pow(std::max(z.scale, 0.001), best);
    const double pull = (1 - best) / std::max(s, 0.001);
    auto tilt = tilt_of(z);
    for (auto& v : tilt) v *= best;
    return {c.x - (c.x - 0.5) * pull, c.y - (c.y - 0.5) * pull, s, best, tilt};
}

}  // namespace

ZoomState state_at(const std::vector<Zoom>& zooms, const track::PointerTrack* track, double t) {
    if (zooms.empty()) return {};
    return view_at(InOrder(zooms, t), track, t);
}

ZoomState state_at(const Zooms& zooms, const track::PointerTrack* track, double t) {
    if (zooms.empty()) return {};
    return view_at(Indexed(zooms, t), track, t);
}

}  // namespace kavro_core::recording::zoom
