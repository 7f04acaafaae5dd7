// TTML timing: the document's timing parameters, time expressions and the times of an element inside a parallel
// time container. Every sum and product is checked or saturates; a time expression is never negative.
#include <fmt/format.h>

#include <numeric>

#include "detail/text.h"
#include "vellumrig_captions/ttml.h"

namespace vellumrig_captions::ttml {
namespace {

using vellumrig_time::saturate;
using vellumrig_time::TICKS_PER_HOUR;
using vellumrig_time::TICKS_PER_MS;
using vellumrig_time::TICKS_PER_SECOND;

constexpr std::int64_t I64_MAX = std::numeric_limits<std::int64_t>::max();

// An empty string passes, which lets decimal_ticks take a missing integer or fraction as zero.
// Callers that need at least one digit check for emptiness themselves.
bool all_digits(std::string_view s) {
    for (const char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// One to `max_digits` ASCII digits.
std::optional<std::int64_t> digits(std::string_view s, std::size_t max_digits) {
    if (s.empty() || s.size() > max_digits || !all_digits(s)) return std::nullopt;
    std::int64_t v = 0;
    // No overflow check is needed while callers pass limits of 6 or 15, since 15 digits fit well
    // within 64 bits. A limit above 18 would need one.
    for (const char c : s) v = v * 10 + (c - '0');
    return v;
}

// Callers do their arithmetic in 128 bits and narrow once here, so a time too large for a Tick
// becomes nullopt and does not wrap.
std::optional<Tick> fitted(__int128 v) {
    if (v < 0 || v > I64_MAX) return std::nullopt;
    return static_cast<Tick>(v);
}

// Reduces a fraction by the greatest common divisor of its parts (at least 1).
std::pair<std::int64_t, std::int64_t> reduced(std::int64_t num, std::int64_t den) {
    const std::int64_t g = std::max<std::int64_t>(std::gcd(num, den), 1);
    return {num / g, den / g};
}

Tick add(Tick a, Tick b) { return saturate(static_cast<__int128>(a) + b); }

// Accepts hours:minutes:seconds with an optional fourth part for frames. At 30 frames per second
// "00:00:01:15" is one second plus 15 frame lengths.
std::optional<Tick> clock_time(std::string_view v, const TimingParams& p) {
    std::vector<std::string_view> parts;
    for (std::size_t from = 0;;) {
        const std::size_t colon = v.find(':', from);
        parts.push_back(v.substr(from, colon == std::string_view::npos ? colon : colon - from));
        if (colon == std::string_view::npos) break;
        from = colon + 1;
    }
    // A trailing colon adds an empty last part, which digits then refuses, so "00:00:01:" fails
    // although it has four parts.
    if (parts.size() != 3 && parts.size() != 4) return std::nullopt;
    const auto hours = digits(parts[0], 6);
    const auto minutes = digits(parts[1], 6);
    const std::size_t dot = parts[2].find('.');
    const auto seconds = digits(parts[2].substr(0, dot), 6);
    if (!hours || !minutes || !seconds || !vellumrig_time::clock_fields(*minutes, *seconds)) return std::nullopt;
    const std::string_view fraction = dot == std::string_view::npos ? std::string_view() : parts[2].substr(dot + 1);
    const auto secs = decimal_ticks(parts[2].substr(0, dot), fraction, TICKS_PER_SECOND);
    if (!secs) return std::nullopt;
    // Widening the hours first makes the whole product 128-bit; fitted does the range check at the
    // end.
    __int128 value = (static_cast<__int128>(*hours) * 3600 + *minutes * 60) * TICKS_PER_SECOND + *secs;
    if (parts.size() == 4) {
        const std::size_t fdot = parts[3].find('.');
        const auto frames = digits(parts[3].substr(0, fdot), 6);
        // The limit is the frame rate before its multiplier: with a rate of 30 and a multiplier of
        // "1000 1001", frame 29 is accepted and 30 is refused.
        if (!frames || *frames >= p.whole_frame_rate) return std::nullopt;
        std::int64_t sub = 0;
        if (fdot != std::string_view::npos && fdot + 1 < parts[3].size()) {
            const auto s = digits(parts[3].substr(fdot + 1), 6);
            if (!s || *s >= p.subframe_rate) return std::nullopt;
            sub = *s;
        }
        const __int128 f = p.effective_rate.tick_of(1);
        // Multiplying before dividing keeps the subframe's share of a frame: subframe 1 at a rate
        // of 2 adds half a frame, rounded down. The max keeps the divisor from being zero.
        value += *frames * f + sub * f / std::max<std::int64_t>(p.subframe_rate, 1);
    }
    return fitted(value);
}

// Splits at the first ASCII letter: "1.5s" gives integer "1", fraction "5" and metric "s". The
// metric is compared whole, so "ms" is not taken for "m", and an unknown or absent one leaves
// ticks empty and fails.
std::optional<Tick> offset_time(std::string_view v, const TimingParams& p) {
    std::size_t m = 0;
    while (m < v.size() && !((v[m] >= 'a' && v[m] <= 'z') || (v[m] >= 'A' && v[m] <= 'Z'))) ++m;
    const std::string_view number = v.substr(0, m);
    const std::string_view metric = v.substr(m);
    const std::size_t dot = number.find('.');
    const std::string_view integer = number.substr(0, dot);
    const std::string_view fraction = dot == std::string_view::npos ? std::string_view() : number.substr(dot + 1);
    // The cap of 15 digits also guarantees that digits(integer, 15) in the frame branch has a
    // value to dereference.
    if (integer.size() > 15 || !all_digits(integer)) return std::nullopt;
    std::optional<__int128> ticks;
    if (metric == "h") {
        ticks = decimal_ticks(integer, fraction, TICKS_PER_HOUR);
    } else if (metric == "m") {
        ticks = decimal_ticks(integer, fraction, TICKS_PER_SECOND * 60);
    } else if (metric == "s") {
        ticks = decimal_ticks(integer, fraction, TICKS_PER_SECOND);
    } else if (metric == "ms") {
        ticks = decimal_ticks(integer, fraction, TICKS_PER_MS);
    } else if (metric == "f") {
        const std::int64_t frames = integer.empty() ? 0 : *digits(integer, 15);
        const Tick whole = p.effective_rate.tick_of(frames);
        // The fraction is a share of one frame, so "10.5f" is the time of frame 10 plus half the
        // length of a frame.
        const auto part = decimal_ticks("0", fraction, p.effective_rate.tick_of(1));
        if (whole == I64_MAX || !part) return std::nullopt;
        ticks = static_cast<__int128>(whole) + *part;
    } else if (metric == "t") {
        // Ticks divided by the rate tick_num / tick_den give seconds, so the value is multiplied
        // by tick_den first and divided by tick_num last. At a rate of 50/1, "25t" is half a
        // second.
        const auto scaled = decimal_ticks(integer, fraction, static_cast<__int128>(p.tick_den) * TICKS_PER_SECOND);
        if (!scaled || p.tick_num < 1) return std::nullopt;
        ticks = *scaled / p.tick_num;
    }
    if (!ticks) return std::nullopt;
    return fitted(*ticks);
}

CaptionError bad_parameter(std::string_view name, std::size_t line) {
    return CaptionError{CaptionError::Kind::Invalid, "TTML", line,
                        fmt::format("invalid TTML timing parameter {}", name)};
}

}  // namespace

// Compares the local name alone, so a prefix plays no part, and the first match wins. The result
// is a view and must not outlive the text it points to.
std::optional<std::string_view> attribute(std::span<const Attribute> attributes, std::string_view local) {
    for (const Attribute& a : attributes)
        if (a.local == local) return a.value;
    return std::nullopt;
}

// Zero, signs and values beyond 64 bits are all refused, so a result can serve as a divisor.
std::optional<std::int64_t> positive_integer(std::string_view text) {
    text = detail::trim(text);
    if (text.empty() || !all_digits(text)) return std::nullopt;
    std::int64_t v = 0;
    for (const char c : text)
        if (__builtin_mul_overflow(v, 10, &v) || __builtin_add_overflow(v, c - '0', &v)) return std::nullopt;
    if (v < 1) return std::nullopt;
    return v;
}

// Computes integer * unit + fraction * unit / 10^digits, rounding the second term down: "1" and
// "5" with a unit of 1000 give 1000 + 5 * 1000 / 10 = 1500.
std::optional<__int128> decimal_ticks(std::string_view integer, std::string_view fraction, __int128 unit) {
    if (!all_digits(integer) || !all_digits(fraction) || fraction.size() > 12) return std::nullopt;
    __int128 whole = 0;
    for (const char c : integer)
        if (__builtin_mul_overflow(whole, 10, &whole) || __builtin_add_overflow(whole, c - '0', &whole))
            return std::nullopt;
    __int128 value = 0;
    if (__builtin_mul_overflow(whole, unit, &value)) return std::nullopt;
    if (fraction.empty()) return value;
    __int128 f = 0;
    __int128 scale = 1;
    // At most 12 fraction digits reach this loop, so neither f nor scale can overflow.
    for (const char c : fraction) f = f * 10 + (c - '0'), scale *= 10;
    __int128 part = 0;
    if (__builtin_mul_overflow(f, unit, &part) || __builtin_add_overflow(value, part / scale, &value))
        return std::nullopt;
    return value;
}

std::optional<Tick> parse_time(std::string_view value, const TimingParams& params) {
    value = detail::trim(value);
    if (value.empty()) return std::nullopt;
    return value.find(':') != std::string_view::npos ? clock_time(value, params) : offset_time(value, params);
}

tl::expected<TimingParams, CaptionError> timing(std::span<const Attribute> tt, std::size_t line) {
    TimingParams p;
    const auto frame_rate_text = attribute(tt, "frameRate");
    std::int64_t frame_rate = 30;
    if (frame_rate_text) {
        const auto v = positive_integer(*frame_rate_text);
        if (!v) return tl::make_unexpected(bad_parameter("frameRate", line));
        frame_rate = *v;
    }
    std::int64_t mul_num = 1, mul_den = 1;
    if (const auto text = attribute(tt, "frameRateMultiplier")) {
        const auto tokens = detail::words(*text);
        const auto a = tokens.size() == 2 ? positive_integer(tokens[0]) : std::nullopt;
        const auto b = tokens.size() == 2 ? positive_integer(tokens[1]) : std::nullopt;
        if (!a || !b) return tl::make_unexpected(bad_parameter("frameRateMultiplier", line));
        mul_num = *a, mul_den = *b;
    }
    std::int64_t effective = 0;
    if (__builtin_mul_overflow(frame_rate, mul_num, &effective))
        return tl::make_unexpected(bad_parameter("frameRateMultiplier", line));
    // A rate of 30 with the multiplier "1000 1001" becomes 30000/1001, kept as an exact fraction.
    const auto [rate_num, rate_den] = reduced(effective, mul_den);
    p.effective_rate = {rate_num, rate_den};
    if (const auto text = attribute(tt, "subFrameRate")) {
        const auto v = positive_integer(*text);
        if (!v) return tl::make_unexpected(bad_parameter("subFrameRate", line));
        p.subframe_rate = *v;
    }
    if (const auto text = attribute(tt, "tickRate")) {
        const auto v = positive_integer(*text);
        if (!v) return tl::make_unexpected(bad_parameter("tickRate", line));
        p.tick_num = *v, p.tick_den = 1;
    } else if (frame_rate_text) {
        std::int64_t num = 0;
        if (__builtin_mul_overflow(rate_num, p.subframe_rate, &num))
            return tl::make_unexpected(bad_parameter("subFrameRate", line));
        // Without tickRate, a stated frameRate sets the tick rate to effective rate times subframe
        // rate: 25 and 2 give 50/1. With neither attribute, the defaults of TimingParams stay.
        std::tie(p.tick_num, p.tick_den) = reduced(num, rate_den);
    }
    p.whole_frame_rate = frame_rate;
    return p;
}

// Tests presence only; an attribute whose time cannot be parsed still counts.
bool has_timing(std::span<const Attribute> element) {
    return attribute(element, "begin") || attribute(element, "end") || attribute(element, "dur");
}

// begin and end count from the parent's begin, dur from the element's own. In a parent from 10 s
// to 20 s, begin 2 s, end 9 s and dur 5 s give 12 s to 17 s, the earlier of 19 s and 17 s.
ElementTimes times(std::span<const Attribute> element, const TimeWindow& parent, const TimingParams& params,
                   std::vector<std::string>& warnings) {
    ElementTimes out;
    const auto read = [&](std::string_view name) -> std::optional<Tick> {
        const auto text = attribute(element, name);
        if (!text) return std::nullopt;
        const auto t = parse_time(*text, params);
        if (!t) {
            warnings.push_back(fmt::format("bad time expression \"{}\"", *text));
            // Must run before bad is set, so that first_bad keeps the first failure while every
            // failure adds a warning.
            if (!out.bad) out.first_bad = std::string(*text);
            out.bad = true;
        }
        return t;
    };
    const auto begin = read("begin");
    const auto end = read("end");
    const auto dur = read("dur");
    if (begin) out.begin = add(parent.begin, *begin);
    const Tick from = out.begin.value_or(parent.begin);
    if (end) out.end = add(parent.begin, *end);
    if (dur) out.end = out.end ? std::min(*out.end, add(from, *dur)) : add(from, *dur);
    if (out.end && parent.end) out.end = std::min(*out.end, *parent.end);
    // With neither a usable end nor dur the element lasts as long as its parent, and stays open if
    // the parent has no end.
    if (!out.end) out.end = parent.end;
    return out;
}

}  // namespace vellumrig_captions::ttml
