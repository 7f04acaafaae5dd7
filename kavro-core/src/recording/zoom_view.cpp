// The view of a screen recording's zooms at a time: which zooms bear on it, how one passes on to the next, and
// where the view follows the pointer.
#include "kavro_core/recording/zoom.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <numeric>

namespace kavro_core::recording::zoom {
namespace {

std::array<double, 3> tilt_of(const Zoom& z) {
    if (z.tilt == "right") return {-12, 18, 2};
    if (z.tilt == "left") return {-12, -18, -2};
    return {0, 0, 0};
}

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
