/*
 * Boils sound down to the lowest and highest sample in each fixed-length bucket, the data a
 * waveform is drawn from. The extremes start at 0, so a bucket's low is never above 0 and its high
 * never below. Whole channels go through one pass, while sound arriving in chunks goes through a
 * builder that carries a half-filled bucket from one call to the next. Both mix the channels into
 * one pair per bucket. A pyramid then halves the finest level again and again, for coarser zooms.
 */
#include "kavro_media/peaks.h"

#include <algorithm>
#include <cmath>

namespace kavro_media::peaks {

namespace {

// Folds samples into the running extremes; a NaN sample never compares true, so it is ignored.
void fold(const float* s, std::size_t n, float& lo, float& hi) {
    float a = lo, b = hi;
    for (std::size_t i = 0; i < n; ++i) {
        float x = s[i];
        a = x < a ? x : a;
        b = x > b ? x : b;
    }
    lo = a;
    hi = b;
}

// A NaN gives way to the other value, so one bad bucket in a supplied finest level does not spread
// upwards; the result is NaN only when both are.
float lower(float a, float b) {
    if (std::isnan(a)) return b;
    if (std::isnan(b)) return a;
    return std::min(a, b);
}
float higher(float a, float b) {
    if (std::isnan(a)) return b;
    if (std::isnan(b)) return a;
    return std::max(a, b);
}

// Samples per bucket: round(rate × seconds), halves away from zero, at least 1.
std::size_t bucket_size(std::uint32_t rate, double bucket_seconds) {
    double size = std::round(static_cast<double>(rate) * bucket_seconds);
    // An infinite, NaN or zero size becomes 1, so callers can divide by it. The cap keeps the cast
    // in range.
    return std::isfinite(size) && size >= 1 ? static_cast<std::size_t>(std::min(size, 1e15)) : 1;
}

}  // namespace

Peaks compute_peaks(Channels channels, std::uint32_t rate, double bucket_seconds) {
    Peaks p;
    std::size_t n = channels.empty() ? 0 : channels[0].size();
    std::size_t s = bucket_size(rate, bucket_seconds);
    // Taken from the rounded size, not the one asked for: at rate 1000, 0.0333 s gives 33 samples,
    // so 0.033 is stored.
    p.bucket_seconds = rate > 0 ? static_cast<double>(s) / rate : 0.0;
    // Rounds up, so a short tail gets its own bucket: 10 samples in buckets of 4 make 3, the last
    // holding 2. The first channel sets the length for all.
    std::size_t buckets = n == 0 ? 0 : (n + s - 1) / s;
    p.mins.assign(buckets, 0.0f);
    p.maxs.assign(buckets, 0.0f);
    for (const auto& ch : channels) {
        std::size_t len = std::min(ch.size(), n);
        for (std::size_t j = 0; j < buckets; ++j) {
            std::size_t from = j * s;
            if (from >= len) break;
            std::size_t to = std::min(len, from + s);
            fold(ch.data() + from, to - from, p.mins[j], p.maxs[j]);
        }
    }
    return p;
}

PeakBuilder::PeakBuilder(std::uint32_t rate, double bucket_seconds) : size_(bucket_size(rate, bucket_seconds)) {
    peaks_.bucket_seconds = rate > 0 ? static_cast<double>(size_) / rate : 0.0;
}

void PeakBuilder::add(std::span<const std::span<const float>> channels) {
    std::size_t n = channels.empty() ? 0 : channels[0].size();
    for (std::size_t at = 0; at < n;) {
        // Zero means the last bucket is full, so the next sample opens a new one. With buckets of
        // 4, a chunk of 6 fills one and leaves 2 in the next; the following chunk first adds 2
        // there.
        if (filled_ == 0) {
            peaks_.mins.push_back(0.0f);
            peaks_.maxs.push_back(0.0f);
        }
        std::size_t take = std::min(n - at, size_ - filled_);
        for (const auto& ch : channels) {
            if (at < ch.size())
                fold(ch.data() + at, std::min(take, ch.size() - at), peaks_.mins.back(), peaks_.maxs.back());
        }
        at += take;
        filled_ = (filled_ + take) % size_;
    }
}

// Nothing needs flushing, as a partly filled bucket is already in the list. The peaks are moved
// out, so the builder is spent.
Peaks PeakBuilder::finish() && { return std::move(peaks_); }

PeakPyramid PeakPyramid::build(Channels channels, std::uint32_t rate, std::uint64_t samples_per_bucket) {
    return from_finest(
        compute_peaks(channels, rate, static_cast<double>(samples_per_bucket) / std::max<std::uint32_t>(rate, 1)), rate,
        samples_per_bucket);
}

PeakPyramid PeakPyramid::from_finest(Peaks level0, std::uint32_t rate, std::uint64_t samples_per_bucket) {
    PeakPyramid pyramid;
    pyramid.samples_per_bucket = samples_per_bucket;
    pyramid.rate = rate;
    pyramid.levels.push_back(std::move(level0));
    // Each level has half the buckets, rounded up, such as 5, 3, 2, 1. It stops at one bucket or
    // at 25 levels.
    while (pyramid.levels.back().mins.size() >= 2 && pyramid.levels.size() < 25) {
        // This refers into the vector, so it must not be read after the push_back below, which may
        // move the levels.
        const Peaks& last = pyramid.levels.back();
        std::size_t m = last.mins.size();
        Peaks next;
        next.bucket_seconds = last.bucket_seconds * 2;
        next.mins.resize((m + 1) / 2);
        next.maxs.resize((m + 1) / 2);
        for (std::size_t j = 0; j < next.mins.size(); ++j) {
            // With an odd count the last bucket has no partner and is paired with itself.
            std::size_t a = 2 * j, b = std::min(2 * j + 1, m - 1);
            next.mins[j] = lower(last.mins[a], last.mins[b]);
            next.maxs[j] = higher(last.maxs[a], last.maxs[b]);
        }
        pyramid.levels.push_back(std::move(next));
    }
    return pyramid;
}

}  // namespace kavro_media::peaks
