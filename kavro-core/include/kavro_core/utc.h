// UTC times as the program's documents write them: RFC 3339 text with milliseconds and "Z", whole
// milliseconds since 1970, and the clock callback that stores and shelves are given.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kavro_core::utc {

using Time = std::chrono::system_clock::time_point;

/// The current time; the application passes the system clock, tests a fixed or stepping one.
using Clock = std::function<Time()>;

/// The system clock as a `Clock`.
[[nodiscard]] Clock system_clock();

/// Whole milliseconds since 1970-01-01 00:00:00 UTC (negative before 1970, rounded down).
[[nodiscard]] std::int64_t unix_ms(Time t);

/// The time of whole milliseconds since 1970.
[[nodiscard]] Time from_unix_ms(std::int64_t ms);

/// "2025-03-04T10:20:30.123Z": RFC 3339 in UTC with milliseconds (the sub-millisecond part dropped).
[[nodiscard]] std::string rfc3339_ms(Time t);

/// Reads an RFC 3339 date-time with any offset ("Z", "z", "+02:00", "-05:30") and an optional fraction
/// of any length; "T", "t" or a space between date and time. None for anything else.
[[nodiscard]] std::optional<Time> parse_rfc3339(std::string_view text);

}  // namespace kavro_core::utc
