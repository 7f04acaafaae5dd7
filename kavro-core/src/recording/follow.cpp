// The centre of a zoomed view that follows the pointer: the pointer moves freely inside the middle half of the
// view, and the view moves only by the part of the motion that leaves it, closing on it as the light follow does.
#include "kavro_core/recording/track.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace kavro_core::recording::track {

namespace {

struct Step {
    double m;  // half the view's extent as a fraction of the frame

    Point clamped(Point c) const { return {std::clamp(c.x, m, 1 - m), std::clamp(c.y, m, 1 - m)}; }

    // How far the centre moves when it follows the pointer at `p` for `dt` seconds.
    Point delta(Point c, Point p, double dt) const {
        const double half = m / 2;
        const double ex = (p.x - c.x) - std::clamp(p.x - c.x, -half, half);
        const double ey = (p.y - c.y) - std::clamp(p.y - c.y, -half, half);
        const double r = 0.1 + 0.15 * std::min(std::hypot(ex, ey) / 0.15, 1.0);
        const double k = 1 - std::pow(1 - r, dt * 1000 / 25);
        return {ex * k, ey * k};
    }

    Point toward(Point c, Point p, double dt, double fraction = 1) const {
        const auto d = delta(c, p, dt);
        return clamped({c.x + d.x * fraction, c.y + d.y * fraction});
    }
};

bool same(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

Point at(const PathPoint& p) { return {p.x, p.y}; }

Path view_path(const PointerTrack& track, double start, double end, const Step& step) {
    Path path;
    const auto c = sample_at(track.follow_path, start);
    if (!c) return path;
    const auto first = step.clamped(*c);
    path.push_back({start, first.x, first.y});
    const auto& samples = track.samples;
    auto it = std::upper_bound(samples.begin(), samples.end(), start,
                               [](double v, const PathPoint& p) { return v < p.time; });
    for (; it != samples.end() && it->time <= end; ++it) {
        const auto next = step.toward(at(path.back()), at(*it), it->time - path.back().time);
        path.push_back({it->time, next.x, next.y});
    }
    if (path.back().time < end && it != samples.end()) {
        const auto& last = path.back();
        const double gap = it->time - last.time;
        const double f = std::clamp((end - last.time) / gap, 0.0, 1.0);
        const auto next = step.toward(at(last), at(*it), gap, f);
        path.push_back({end, next.x, next.y});
    }
    return path;
}

}  // namespace

std::optional<Point> PointerTrack::follow_in_view(double start, double t, double end, double scale) const {
    if (samples.empty()) return std::nullopt;
    end = std::max(end, start);
    t = std::clamp(t, start, end);
    const Step step{0.5 / std::max(scale, 1.0)};

    std::shared_ptr<const Path> path;
    {
        const std::lock_guard lock(views_lock_);
        for (const auto& [key, cached] : views_cache_)
            if (same(key.start, start) && same(key.end, end) && same(key.scale, scale)) {
                path = cached;
                break;
            }
    }
    if (!path) {
        auto made = std::make_shared<const Path>(view_path(*this, start, end, step));
        const std::lock_guard lock(views_lock_);
        if (views_cache_.size() >= 32) views_cache_.erase(views_cache_.begin());
        views_cache_.emplace_back(ViewKey{start, end, scale}, made);
        path = std::move(made);
    }
    if (path->empty()) return std::nullopt;
    const auto& last = path->back();
    if (t > last.time) return step.toward(at(last), at(samples.back()), t - last.time);
    if (path->size() == 1) return at(last);
    const auto before = static_cast<std::size_t>(
        std::lower_bound(path->begin(), path->end(), t, [](const PathPoint& p, double v) { return p.time < v; }) -
        path->begin());
    const auto i = std::max<std::size_t>(before, 1);
    const auto& a = (*path)[i - 1];
    const auto& b = (*path)[i];
    const double f = b.time > a.time ? std::clamp((t - a.time) / (b.time - a.time), 0.0, 1.0) : 1.0;
    // Clamped again: between the two ends of the view's reach the sum can round a hair past either.
    return step.clamped({a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f});
}

}  // namespace kavro_core::recording::track
