/*
 * Turns monotonic host times into timeline times with the pauses cut out. PauseClock does the
 * arithmetic on a start, an open pause and a list of finished ones; SharedClock guards one such
 * clock with a mutex, and its snapshot() hands out a copy to use without the lock.
 */
#include "kavro_capture/clock.h"

#include <algorithm>
#include <ctime>

namespace kavro_capture::clock {

double host_now() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

void PauseClock::start(double t) {
    began = t;
    paused.reset();
    pauses.clear();
}

std::optional<double> PauseClock::timeline_time(double t) const {
    if (!began || t < *began) return std::nullopt;
    if (paused && t >= *paused) return std::nullopt;
    double cut = 0.0;
    for (const auto& [b, e] : pauses) {
        // A pause includes its begin but not its end: started at 10 and paused from 12 to 15, time
        // 13 has no place and 15 maps to 2.
        if (b <= t && t < e) return std::nullopt;
        if (e <= t) cut += e - b;
    }
    return t - *began - cut;
}

void SharedClock::start(double t) {
    std::lock_guard lock(mutex_);
    clock_.start(t);
}

void SharedClock::pause(double now) {
    std::lock_guard lock(mutex_);
    if (clock_.began && !clock_.paused) clock_.paused = now;
}

void SharedClock::resume(double now) {
    std::lock_guard lock(mutex_);
    if (!clock_.paused) return;
    const double begin = *clock_.paused;
    clock_.paused.reset();
    // A resume time before the pause began gives an empty pause, not a negative cut.
    clock_.pauses.emplace_back(begin, std::max(now, begin));
}

double SharedClock::elapsed(double now) const {
    std::lock_guard lock(mutex_);
    if (!clock_.began) return 0.0;
    // During a pause the end stays at its begin, so the elapsed time stands still.
    const double end = std::max(clock_.paused.value_or(now), *clock_.began);
    double cut = 0.0;
    for (const auto& [b, e] : clock_.pauses) cut += e - b;
    return std::max(end - *clock_.began - cut, 0.0);
}

bool SharedClock::is_paused() const {
    std::lock_guard lock(mutex_);
    return clock_.paused.has_value();
}

PauseClock SharedClock::snapshot() const {
    std::lock_guard lock(mutex_);
    return clock_;
}

}  // namespace kavro_capture::clock
