// The beat grid of a piece of music: the steady period and phase that fit its onsets best, refitted over ever longer
// spans and snapped to nearby onsets.
#include "kavro_media/beats.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>
#include <vector>

namespace kavro_media::beats {

namespace {

struct Grid {
    double p = 0;
    double phi = 0;
};

// Least-squares refit of the grid through the onsets near its lines; none when it does not qualify.
std::optional<Grid> refit(std::span<const Beat> beats, Grid g) {
    std::vector<std::pair<double, double>> pairs;
    for (const Beat& b : beats) {
        double k = std::floor((b.time - g.phi) / g.p + 0.5);
        if (std::abs(b.time - (g.phi + g.p * k)) < 0.05) pairs.emplace_back(k, b.time);
    }
    if (pairs.size() < 3) return std::nullopt;
    double kb = 0, tb = 0;
    for (auto [k, t] : pairs) {
        kb += k;
        tb += t;
    }
    kb /= static_cast<double>(pairs.size());
    tb /= static_cast<double>(pairs.size());
    double sxy = 0, sxx = 0;
    for (auto [k, t] : pairs) {
        sxy += (k - kb) * (t - tb);
        sxx += (k - kb) * (k - kb);
    }
    if (!(sxx > 0)) return std::nullopt;
    double p = sxy / sxx;
    if (p < 0.3 || p > 1.1) return std::nullopt;
    return Grid{p, tb - kb * p};
}

}  // namespace

namespace {

// Onsets are scored in windows of this many seconds, each with its own phase: across a longer span the
// 2.5 ms steps of the period search drift off the onsets (a 0.5 s beat is tried as 0.49833 or 0.50083 s, a
// whole beat apart after five minutes) and a wrong tempo whose lines meet the onsets by chance wins.
constexpr double SPAN = 10.0;

// Hits of the grid lines (p, phi) on the onsets, weighted by closeness and by `weight` of each onset.
template <class Weight>
double hits_of(std::span<const Beat> beats, double p, double phi, Weight weight, double* hits = nullptr) {
    double sum = 0;
    for (const Beat& b : beats) {
        double d = std::abs(b.time - (phi + p * std::floor((b.time - phi) / p + 0.5)));
        if (d < 0.05) {
            if (hits != nullptr) *hits += 1;
            sum += (1 - d / 0.05) * weight(b);
        }
    }
    return sum;
}

// The period and the phase of the first window that score best; a later pair must score strictly higher.
Grid search(std::span<const Beat> beats) {
    double mean = 0;
    for (const Beat& b : beats) mean += b.strength;
    double w = 0.5 * mean / static_cast<double>(beats.size());
    std::vector<std::span<const Beat>> windows;
    for (std::size_t from = 0; from < beats.size();) {
        std::size_t to = from;
        while (to < beats.size() && beats[to].time < beats[from].time + SPAN) ++to;
        windows.push_back(beats.subspan(from, to - from));
        from = to;
    }
    Grid best;
    double best_score = -std::numeric_limits<double>::infinity();
    for (double p = 1.0 / 3.0; p <= 1.000000001; p += 0.0025) {
        double score = 0;
        double first_phi = 0;
        for (std::size_t i = 0; i < windows.size(); ++i) {
            auto win = windows[i];
            auto expected = std::max(std::floor((win.back().time - win.front().time) / p) + 1, 1.0);
            double top = -std::numeric_limits<double>::infinity();
            for (double phi = 0; phi < p; phi += 0.01) {
                double hits = 0;
                double sum = hits_of(
                    win, p, phi, [](const Beat& b) { return b.strength; }, &hits);
                double s = sum - w * std::max(expected - hits, 0.0);
                if (s > top) {
                    top = s;
                    if (i == 0) first_phi = phi;
                }
            }
            score += top;
        }
        if (score > best_score) {
            best_score = score;
            best = {p, first_phi};
        }
    }
    return best;
}

// Refits the grid through onsets of a span that doubles each time, so that the period is known well enough
// for the next span before its onsets are counted, and ends with two refits over every onset.
Grid follow(std::span<const Beat> beats, Grid g) {
    double first = beats.front().time;
    double last = beats.back().time;
    for (double reach = first + SPAN; reach < last; reach = first + 2 * (reach - first)) {
        auto upto = static_cast<std::size_t>(
            std::upper_bound(beats.begin(), beats.end(), reach, [](double t, const Beat& b) { return t < b.time; }) -
            beats.begin());
        if (auto f = refit(beats.first(upto), g)) g = *f;
    }
    if (auto f = refit(beats, g)) {
        g = *f;
        if (auto again = refit(beats, g)) g = *again;
    }
    return g;
}

// Moves a grid that sits on off-beat material (hats, claps, a swung second note) to the phase of the same
// period whose onsets carry clearly more of the low end, where the kick and the bass mark the beat.
Grid onto_the_beat(std::span<const Beat> beats, Grid g) {
    auto bass = [](const Beat& b) { return b.bass; };
    double here = hits_of(beats, g.p, g.phi, bass);
    double best = here;
    double shift = 0;
    for (double d = 0.01; d < g.p - 0.005; d += 0.01) {
        double s = hits_of(beats, g.p, g.phi + d, bass);
        if (s > best) {
            best = s;
            shift = d;
        }
    }
    if (!(best > 2 * here)) return g;
    Grid moved{g.p, g.phi + shift};
    if (auto f = refit(beats, moved)) {
        moved = *f;
        if (auto again = refit(beats, moved)) moved = *again;
    }
    return moved;
}

}  // namespace

std::vector<double> beat_grid(std::span<const Beat> beats, double duration) {
    if (beats.size() < 4) return {};
    double first = beats.front().time;
    double last = beats.back().time;
    Grid best = onto_the_beat(beats, follow(beats, search(beats)));

    std::vector<double> raw;
    double end = std::min(duration, last + 1e-6);
    for (double k = std::ceil((first - 0.05 - best.phi) / best.p);; k += 1) {
        double d = best.phi + best.p * k;
        if (!(d <= end + 0.05) || raw.size() >= 4000) break;
        if (d <= -0.05) continue;
        // A line just before the start is the beat at the start: onsets are found up to a hop early.
        d = std::max(d, 0.0);
        double point = d;
        double nearest = 0.04;
        bool found = false;
        for (const Beat& b : beats) {
            double dist = std::abs(b.time - d);
            if (dist <= 0.04 && (!found || dist < nearest)) {
                nearest = dist;
                point = b.time;
                found = true;
            }
        }
        raw.push_back(std::floor(point * 1000 + 0.5) / 1000);
    }
    std::vector<double> grid;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (i == 0 || raw[i] > raw[i - 1]) grid.push_back(raw[i]);
    }
    return grid;
}

}  // namespace kavro_media::beats
