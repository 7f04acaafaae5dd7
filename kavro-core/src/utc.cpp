/*
 * Converts between time points, Unix milliseconds and RFC 3339 text. Output is in UTC with three
 * decimals, while the parser also takes other offsets and converts them to UTC, giving nothing for
 * text it can't read in full.
 */
#include "kavro_core/utc.h"

#include <fmt/format.h>

namespace kavro_core::utc {

namespace {

using namespace std::chrono;

// Fails when fewer than n characters remain, so callers can probe past the end. After a failure
// out may hold part of the number.
bool digits(std::string_view s, std::size_t at, std::size_t n, int& out) {
    if (at + n > s.size()) return false;
    out = 0;
    for (std::size_t i = at; i < at + n; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        out = out * 10 + (s[i] - '0');
    }
    return true;
}

}  // namespace

Clock system_clock() {
    return [] { return std::chrono::system_clock::now(); };
}

// floor rounds towards the past, also before 1970: half a millisecond before the epoch is -1,
// where a plain cast would give 0.
std::int64_t unix_ms(Time t) { return floor<milliseconds>(t).time_since_epoch().count(); }

Time from_unix_ms(std::int64_t ms) { return Time(duration_cast<Time::duration>(milliseconds(ms))); }

std::string rfc3339_ms(Time t) {
    auto ms = floor<milliseconds>(t);
    // Flooring to the day keeps the time of day from going negative: -1 ms is written as
    // 1969-12-31T23:59:59.999Z.
    auto day = floor<days>(ms);
    year_month_day ymd(day);
    hh_mm_ss<milliseconds> tod(ms - day);
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}Z", static_cast<int>(ymd.year()),
                       static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()), tod.hours().count(),
                       tod.minutes().count(), tod.seconds().count(), tod.subseconds().count());
}

std::optional<Time> parse_rfc3339(std::string_view s) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0;
    // The size test must come before the first direct index: 19 characters of date and time and at
    // least one for the zone.
    if (!digits(s, 0, 4, y) || s.size() < 20 || s[4] != '-' || !digits(s, 5, 2, mo) || s[7] != '-' ||
        !digits(s, 8, 2, d) || (s[10] != 'T' && s[10] != 't' && s[10] != ' ') || !digits(s, 11, 2, h) || s[13] != ':' ||
        !digits(s, 14, 2, mi) || s[16] != ':' || !digits(s, 17, 2, sec)) {
        return std::nullopt;
    }
    year_month_day ymd{year(y), month(static_cast<unsigned>(mo)), day(static_cast<unsigned>(d))};
    // A leap second (":60") is accepted and counted as the last second of its minute.
    if (!ymd.ok() || h > 23 || mi > 59 || sec > 60) return std::nullopt;
    std::size_t i = 19;
    nanoseconds fraction{0};
    if (i < s.size() && s[i] == '.') {
        ++i;
        std::size_t start = i;
        std::int64_t ns = 0;
        // The first decimal is worth 100,000,000 ns, so ".25" adds up to 250 ms. After nine digits
        // the scale is 0, and further ones are read but add nothing.
        std::int64_t scale = 100'000'000;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
            ns += (s[i] - '0') * scale;
            scale /= 10;
            ++i;
        }
        if (i == start) return std::nullopt;
        fraction = nanoseconds(ns);
    }
    minutes offset{0};
    if (i < s.size() && (s[i] == 'Z' || s[i] == 'z')) {
        ++i;
    } else if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        int oh = 0, om = 0;
        if (!digits(s, i + 1, 2, oh) || i + 3 >= s.size() || s[i + 3] != ':' || !digits(s, i + 4, 2, om) || oh > 23 ||
            om > 59) {
            return std::nullopt;
        }
        // i still points at the sign here; it moves on only afterwards.
        offset = minutes(oh * 60 + om) * (s[i] == '-' ? -1 : 1);
        i += 6;
    } else {
        return std::nullopt;
    }
    if (i != s.size()) return std::nullopt;
    auto local = sys_days(ymd) + hours(h) + minutes(mi) + seconds(std::min(sec, 59)) + fraction;
    // Local time is ahead of UTC by the offset, so it is subtracted: 10:00+02:00 becomes 08:00Z.
    return time_point_cast<Time::duration>(local - offset);
}

}  // namespace kavro_core::utc
