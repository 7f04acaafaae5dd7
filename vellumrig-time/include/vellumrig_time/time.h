// The time base of caption files: ticks of 1/254,016,000,000 s, in which a frame at every common rate (23.976 to
// 120) is a whole number, rational frame rates and timecode arithmetic with drop-frame. Pure functions; arithmetic
// uses 128-bit intermediates and saturates instead of overflowing.
#pragma once

#include <cstdint>

namespace vellumrig_time {

/// A signed count of 1/254,016,000,000 of a second.
using Tick = std::int64_t;

inline constexpr Tick TICKS_PER_SECOND = 254'016'000'000;
inline constexpr Tick TICKS_PER_MS = 254'016'000;
inline constexpr Tick TICKS_PER_HOUR = TICKS_PER_SECOND * 3600;

/// `num` frames per `den` seconds (30000/1001 for 29.97). A rate with `num` < 1 or `den` < 1 is invalid; every
/// operation taking a rate uses 24000/1001 in its place.
struct FrameRate {
    std::int64_t num = 24'000;
    std::int64_t den = 1'001;

    /// The nearest common rate within 0.005 (23.976, 24, 25, 29.97, 30, 48, 50, 59.94, 60, 119.88, 120), else the
    /// rate in thousandths reduced (12.5 → 25/2). NaN gives 0/1, which is invalid.
    [[nodiscard]] static FrameRate from_f64(double fps);

    [[nodiscard]] bool valid() const { return num >= 1 && den >= 1; }
    /// This rate, or 24000/1001 when it is invalid.
    [[nodiscard]] FrameRate or_default() const { return valid() ? *this : FrameRate{}; }
    /// Whole frames per second: num / den rounded up, at least 1 (30 for 29.97).
    [[nodiscard]] std::int64_t nominal() const;
    /// The first tick of frame `frame` (rounded up).
    [[nodiscard]] Tick tick_of(std::int64_t frame) const;

    bool operator==(const FrameRate&) const = default;
};

struct TimecodeFields {
    std::int64_t hours = 0;  ///< not reduced modulo 24
    std::int64_t minutes = 0;
    std::int64_t seconds = 0;
    std::int64_t frames = 0;
    bool negative = false;  ///< the count was negative; the fields give its absolute value

    bool operator==(const TimecodeFields&) const = default;
};

enum class Drop { No, Yes };

/// Whether a clock or timecode's minutes and seconds are ones a clock shows (0 to 59): a reader refuses a time
/// with any other rather than carrying it into the next minute or hour.
[[nodiscard]] constexpr bool clock_fields(std::int64_t minutes, std::int64_t seconds) {
    return minutes >= 0 && minutes <= 59 && seconds >= 0 && seconds <= 59;
}

/// Whether `tc` is a timecode at `rate`, read whole: not negative, minutes and seconds 0 to 59 and frames 0 to one
/// below the nominal rate (0 to 29 at 29.97). A reader refuses any other rather than carrying it into the next
/// second, minute or hour; a format whose hour field has a ceiling checks that itself.
[[nodiscard]] bool is_timecode(const TimecodeFields& tc, FrameRate rate);

/// The frame count of a timecode. Drop-frame applies only at 30000/1001, 60000/1001 and 120000/1001.
[[nodiscard]] std::int64_t fields_to_frames(std::int64_t h, std::int64_t m, std::int64_t s, std::int64_t f,
                                            FrameRate rate, Drop drop);
/// The timecode of a frame count; the inverse of `fields_to_frames` for counts ≥ 0.
[[nodiscard]] TimecodeFields frames_to_fields(std::int64_t n, FrameRate rate, Drop drop);

/// Clamps a 128-bit value to the 64-bit range.
[[nodiscard]] std::int64_t saturate(__int128 v);

}  // namespace vellumrig_time
