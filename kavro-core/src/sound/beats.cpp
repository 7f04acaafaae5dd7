/*
 * Works out a tempo from beat times and lets a user toggle marks and beats on a music clip.
 * mark_beat_at asks beat_near what lies close to a time, then removes that entry or, if nothing is
 * near, adds a mark.
 */
#include "kavro_core/sound/beats.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace kavro_core::sound::beats {
namespace {

// The entry of `list` nearest to `u` within NEAR (the first on a tie), looking at every `step`-th entry only.
std::optional<double> nearest(const std::vector<double>& list, double u, std::size_t step) {
    std::optional<double> best;
    double distance = NEAR;
    for (std::size_t i = 0; i < list.size(); i += step) {
        const double d = std::abs(list[i] - u);
        if (d <= NEAR && (!best || d < distance)) {
            best = list[i];
            distance = d;
        }
    }
    return best;
}

}  // namespace

std::optional<double> bpm_of(std::span<const double> times) {
    if (times.size() < 2) {
        return std::nullopt;
    }
    std::vector<double> gaps;
    gaps.reserve(times.size() - 1);
    for (std::size_t i = 1; i < times.size(); ++i) {
        gaps.push_back(times[i] - times[i - 1]);
    }
    std::sort(gaps.begin(), gaps.end(), [](double a, double b) { return std::strong_order(a, b) < 0; });
    // Upper median, so a single missed beat does not shift the tempo: times 0, 0.5, 1 and 2 have
    // gaps 0.5, 0.5 and 1, which give 60 / 0.5 = 120.
    const double m = gaps[gaps.size() / 2];
    // Written as a negation so that NaN is rejected along with zero and negative gaps.
    if (!(m > 0)) {
        return std::nullopt;
    }
    return std::floor(60 / m + 0.5);
}

std::optional<NearBeat> beat_near(const music::MusicClip& clip, double t) {
    // Converts t to a position in the music, where marks and beats are kept: start 10, offset 3
    // and t = 12 give 5.
    const double u = clip.offset + (t - clip.start);
    // Marks come first, so a mark within reach wins even over a closer beat.
    if (clip.marks) {
        if (const auto at = nearest(*clip.marks, u, 1)) {
            return NearBeat{NearBeat::Kind::Mark, *at};
        }
    }
    if (clip.beats) {
        const std::size_t step = clip.beat_every == 2 ? 2 : 1;
        if (const auto at = nearest(*clip.beats, u, step)) {
            return NearBeat{NearBeat::Kind::Beat, *at};
        }
    }
    return std::nullopt;
}

std::optional<music::MusicClip> mark_beat_at(const music::MusicClip& clip, double t) {
    if (t < clip.start - 1e-6 || t > clip.end + 1e-6) {
        return std::nullopt;
    }
    music::MusicClip out = clip;
    const auto near = beat_near(clip, t);
    if (!near) {
        // The limit blocks adding only; with a full list an entry can still be removed.
        if (clip.marks && clip.marks->size() >= MAX_MARKS) {
            return std::nullopt;
        }
        auto& marks = out.marks ? *out.marks : out.marks.emplace();
        // Rounded to a millionth, then sorted in, so the list stays in ascending order.
        marks.push_back(std::floor((t - clip.start + clip.offset) * 1'000'000 + 0.5) / 1'000'000);
        std::sort(marks.begin(), marks.end(), [](double a, double b) { return std::strong_order(a, b) < 0; });
        return out;
    }
    auto& list = near->kind == NearBeat::Kind::Mark ? out.marks : out.beats;
    // Exact comparison works because near->at is an unchanged copy of an entry in this list. Equal
    // duplicates go with it.
    std::erase(*list, near->at);
    // An emptied list is unset, so having none and having removed the last look the same.
    if (list->empty()) {
        list.reset();
    }
    return out;
}

}  // namespace kavro_core::sound::beats
