/*
 * Converts between frame counts, ticks and timecode fields for rational frame rates. An invalid
 * rate is replaced by 24000/1001 inside the calculations, so callers need not check first.
 * Products are formed in 128 bits and narrowed through saturate. Both timecode directions take
 * their drop count from the same helper, which keeps them inverse to each other.
 */
#include "vellumrig_time/time.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <numeric>

namespace vellumrig_time {
namespace {

constexpr std::int64_t MAX = std::numeric_limits<std::int64_t>::max();

struct Common {
    double value;
    FrameRate rate;
};

// Neighbouring rates are at least 0.02 apart and from_f64 accepts a distance below 0.005, so at
// most one entry can match and the order does not matter.
constexpr Common COMMON[] = {
    {24000.0 / 1001, {24'000, 1001}},
    {24, {24, 1}},
    {25, {25, 1}},
    {30000.0 / 1001, {30'000, 1001}},
    {30, {30, 1}},
    {48, {48, 1}},
    {50, {50, 1}},
    {60000.0 / 1001, {60'000, 1001}},
    {60, {60, 1}},
    {120000.0 / 1001, {120'000, 1001}},
    {120, {120, 1}},
};

// Frames dropped per minute when drop-frame applies at this rate, else 0.
std::int64_t dropped_per_minute(FrameRate rate, Drop drop) {
    if (drop != Drop::Yes || rate.den != 1001) return 0;
    const FrameRate r{rate.num <= 0 ? 24'000 : rate.num, 1001};
    const std::int64_t nominal = r.nominal();
    // A nominal rate of 30 gives 2, 60 gives 4 and 120 gives 8; 24 is no multiple of 30 and gives
    // 0.
    return nominal % 30 == 0 ? nominal / 15 : 0;
}

}  // namespace

std::int64_t saturate(__int128 v) {
    if (v > MAX) return MAX;
    if (v < std::numeric_limits<std::int64_t>::min()) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(v);
}

FrameRate FrameRate::from_f64(double fps) {
    if (std::isnan(fps)) return {0, 1};
    for (const auto& c : COMMON)
        if (std::abs(fps - c.value) < 0.005) return c.rate;
    const double scaled = std::round(fps * 1000);
    // Converting a double outside the 64-bit range is undefined, so the limits are tested first,
    // just inside 2^63; infinities end here too. The lower limit is -MAX because the absolute
    // value of the true minimum does not fit.
    const std::int64_t n = scaled >= 9.2e18 ? MAX : scaled <= -9.2e18 ? -MAX : static_cast<std::int64_t>(scaled);
    // For example, 12.5 becomes 12500, the divisor is 500 and the result 25/2. A value that rounds
    // to zero ends as 0/1.
    const std::int64_t g = n == 0 ? 1000 : std::gcd(n == -MAX ? MAX : std::abs(n), std::int64_t{1000});
    return {n / g, 1000 / g};
}

std::int64_t FrameRate::nominal() const {
    const FrameRate r = or_default();
    const __int128 q = (static_cast<__int128>(r.num) + r.den - 1) / r.den;
    return std::max<std::int64_t>(1, saturate(q));
}

Tick FrameRate::tick_of(std::int64_t frame) const {
    const FrameRate r = or_default();
    const __int128 p = static_cast<__int128>(frame) * TICKS_PER_SECOND * r.den;
    __int128 q = p / r.num;
    if (p % r.num != 0 && p > 0) ++q;  // division cuts toward zero; round up for positive values
    return saturate(q);
}

bool is_timecode(const TimecodeFields& tc, FrameRate rate) {
    return !tc.negative && tc.hours >= 0 && clock_fields(tc.minutes, tc.seconds) && tc.frames >= 0 &&
           tc.frames < rate.nominal();
}

std::int64_t fields_to_frames(std::int64_t h, std::int64_t m, std::int64_t s, std::int64_t f, FrameRate rate,
                              Drop drop) {
    const __int128 r = rate.nominal();
    __int128 total = (static_cast<__int128>(h) * 3600 + static_cast<__int128>(m) * 60 + s) * r + f;
    if (const std::int64_t d = dropped_per_minute(rate, drop); d != 0) {
        const __int128 minutes = static_cast<__int128>(h) * 60 + m;
        // Numbers are skipped in every minute except each tenth. At 29.97, 00:01:00;02 is 1802 - 2
        // = 1800, and ten minutes are 18000 - 2 * 9 = 17982.
        total -= d * (minutes - minutes / 10);
    }
    return saturate(total);
}

TimecodeFields frames_to_fields(std::int64_t n, FrameRate rate, Drop drop) {
    const __int128 r = rate.nominal();
    // Widened before the sign changes, since the smallest 64-bit value has no positive
    // counterpart.
    __int128 a = n < 0 ? -static_cast<__int128>(n) : static_cast<__int128>(n);
    TimecodeFields out;
    out.negative = n < 0;
    const __int128 per_minute = 60 * r;
    if (const std::int64_t d = dropped_per_minute(rate, drop); d != 0) {
        const __int128 per_ten = 10 * per_minute - 9 * d;
        const __int128 q = a / per_ten;
        const __int128 rem = a % per_ten;
        a += 9 * d * q;
        // The first minute of a ten-minute block is full and the other nine are short by d;
        // subtracting d lines up the division. At 29.97, frame 1799 gives 1797 / 1798 = 0 and
        // stays 00:00:59;29, while 1800 gives 1 and becomes 1802, read as 00:01:00;02.
        if (rem > d) a += d * ((rem - d) / (per_minute - d));
    }
    out.hours = saturate(a / (3600 * r));
    out.minutes = static_cast<std::int64_t>((a / per_minute) % 60);
    out.seconds = static_cast<std::int64_t>((a / r) % 60);
    out.frames = static_cast<std::int64_t>(a % r);
    return out;
}

}  // namespace vellumrig_time
