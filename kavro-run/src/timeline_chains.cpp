// The chains of cut points a stretch of speech is cut at: the points in order, and the chain of cuts that keeps
// every piece between the shortest and the longest length.
#include "detail/cut_tolerances.h"

#include <kavro_run/timeline/cuts.h>

#include <algorithm>
#include <limits>

namespace kavro_run::timeline::cuts {

using detail::EPS;
using detail::MERGE;

// Sorts the points by time and folds each point that lies within MERGE of the last kept one into
// it. The kept time does not move, so a run of close points cannot drift together, and neighbours
// in the result are more than MERGE apart.
std::vector<Point> unique_sorted(std::vector<Point> points) {
    std::stable_sort(points.begin(), points.end(), [](const Point& a, const Point& b) { return a.at < b.at; });
    std::vector<Point> out;
    out.reserve(points.size());
    for (const Point& p : points) {
        if (!out.empty() && p.at <= out.back().at + MERGE) {
            // One merged point outside a word is enough to make the kept point count as outside a
            // word.
            out.back().in_word = out.back().in_word && p.in_word;
            continue;
        }
        out.push_back(p);
    }
    return out;
}

std::optional<Chain> chain(std::span<const Point> points, double start, double end, double min, double max,
                           double target) {
    std::vector<Point> nodes;
    nodes.reserve(points.size() + 2);
    nodes.push_back({start, false});
    for (const Point& p : points)
        if (p.at > start + EPS && p.at < end - EPS) nodes.push_back(p);
    nodes.push_back({end, false});
    constexpr double INF = std::numeric_limits<double>::infinity();
    const std::size_t n = nodes.size();
    std::vector<double> cost(n, INF), error(n, INF);
    std::vector<std::size_t> prev(n, 0);
    cost[0] = 0;
    error[0] = 0;
    for (std::size_t j = 1; j < n; ++j) {
        const double w = nodes[j].in_word && j + 1 != n ? 1 : 0;
        // Walking back from the nearest node makes the length only grow, so the first one that is
        // too long ends the scan.
        for (std::size_t u = j; u-- > 0;) {
            const double len = nodes[j].at - nodes[u].at;
            if (len > max + EPS) break;
            if (len < min - EPS || cost[u] == INF) continue;
            const double c = cost[u] + w;
            const double e = error[u] + (len - target) * (len - target);
            if (c < cost[j] || (c == cost[j] && e < error[j])) {
                cost[j] = c;
                error[j] = e;
                prev[j] = u;
            }
        }
    }
    if (cost[n - 1] == INF) return std::nullopt;
    Chain out;
    out.in_word = static_cast<std::size_t>(cost[n - 1]);
    // Node 0 is the start itself, so the walk back stops there without adding it.
    for (std::size_t j = prev[n - 1]; j != 0; j = prev[j]) out.times.push_back(nodes[j].at);
    std::reverse(out.times.begin(), out.times.end());
    return out;
}

// Bisects the shortest allowed length upwards as long as a chain exists with no change in the
// number of cuts inside words.
std::optional<Chain> longest_shortest(std::span<const Point> points, double start, double end, double min, double max,
                                      double target) {
    auto first = chain(points, start, end, min, max, target);
    if (!first) return std::nullopt;
    double lo = min, hi = max;
    while (hi - lo > MERGE) {
        const double mid = (lo + hi) / 2;
        const auto c = chain(points, start, end, mid, max, target);
        if (c && c->in_word == first->in_word)
            lo = mid;
        else
            hi = mid;
    }
    // lo is the last length that passed, or min itself when none did.
    if (auto c = chain(points, start, end, lo, max, target)) return c;
    return first;
}

}  // namespace kavro_run::timeline::cuts
