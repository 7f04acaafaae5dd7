/*
 * Turns project data into what the home shows: filtered and sorted lists, and words for sizes and
 * times. sort_projects() builds on name_order() and on helpers that give each value a total order,
 * while by_shape() filters through shape_class(). when_words() parses a stamp, compares it with
 * local midnight and picks relative words or a date. Nothing here keeps state between calls, but
 * the day and date results depend on the machine's time zone.
 */
#include "kavro_editor/home/view.h"

#include "kavro_core/text.h"
#include "kavro_core/utc.h"
#include "kavro_editor/storage.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <fmt/format.h>
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

#include "kavro_core/frames.h"

namespace kavro_editor::home::view {
namespace {

constexpr std::array<std::string_view, 12> MONTHS = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The code points of a name lower-cased with the full mapping (one character may become several).
std::u32string lowered(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    // Plain ASCII names skip the Unicode conversion. The cast matters where char is signed: bytes
    // from 0x80 up would be negative and pass as ASCII.
    if (std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        for (const char c : s) {
            out.push_back(static_cast<char32_t>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
        }
        return out;
    }
    const std::u16string wide = kavro_core::text::utf16(s);
    const auto wide_len = static_cast<int32_t>(wide.size());
    // Lower-casing can lengthen a text, so the buffer has three units for each input unit and a
    // few spare. Too small a buffer would be reported as a failure.
    std::u16string lower(static_cast<std::size_t>(wide_len) * 3 + 4, u'\0');
    UErrorCode status = U_ZERO_ERROR;
    const int32_t lower_len =
        u_strToLower(lower.data(), static_cast<int32_t>(lower.size()), wide.data(), wide_len, "", &status);
    if (U_FAILURE(status)) {
        // `out` is still empty here, so a name that cannot be lowered sorts like an empty one.
        return out;
    }
    for (int32_t i = 0; i < lower_len;) {
        UChar32 c = 0;
        // U16_NEXT moves `i` forward itself and joins surrogate pairs, which is why the loop
        // header has no step.
        U16_NEXT(lower.data(), i, lower_len, c);
        out.push_back(static_cast<char32_t>(c));
    }
    return out;
}

bool is_digit(char32_t c) { return c >= U'0' && c <= U'9'; }

std::strong_ordering compare_bytes(std::string_view a, std::string_view b) { return a.compare(b) <=> 0; }

// The total order of 64-bit floats (negative zero before positive zero, not-a-number values at the ends).
std::int64_t total_key(double d) {
    // Read as integers, negative floats sort backwards, so all their bits but the sign are
    // flipped. Negative zero becomes -1 and positive zero is 0. Plain < on floats would break the
    // sort's ordering rules as soon as a value is not a number.
    auto bits = std::bit_cast<std::int64_t>(d);
    return bits ^ static_cast<std::int64_t>(static_cast<std::uint64_t>(bits >> 63) >> 1);
}

// Rounds halves away from zero.
std::int64_t round_away(double v) { return static_cast<std::int64_t>(std::round(v)); }

std::tm local_tm(std::int64_t ms) {
    // Rounds down for times before 1970 as well: -1 ms gives second -1, where plain division would
    // give 0.
    const std::time_t secs = static_cast<std::time_t>(ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000));
    std::tm tm{};
    localtime_r(&secs, &tm);
    return tm;
}

// The instant of local midnight starting the day of `now`; none when that local time does not exist or is
// ambiguous.
std::optional<std::int64_t> start_of_day_ms(std::int64_t now_ms) {
    const std::tm today = local_tm(now_ms);
    std::optional<std::time_t> found;
    int hits = 0;
    // Midnight is tried both as standard and as summer time, because around a clock change either,
    // both or neither can be right.
    for (const int dst : {0, 1}) {
        std::tm probe = today;
        probe.tm_hour = 0;
        probe.tm_min = 0;
        probe.tm_sec = 0;
        probe.tm_isdst = dst;
        const std::time_t t = std::mktime(&probe);
        if (t == static_cast<std::time_t>(-1)) {
            continue;
        }
        std::tm back{};
        localtime_r(&t, &back);
        // mktime shifts a time that does not fit the flag, for example to 01:00, so the result is
        // converted back and kept only if it still reads as midnight of the same day.
        if (back.tm_year == today.tm_year && back.tm_yday == today.tm_yday && back.tm_hour == 0 && back.tm_min == 0 &&
            back.tm_sec == 0) {
            // Both tries may give the same instant, which must count once.
            if (!found || *found != t) {
                ++hits;
            }
            found = t;
        }
    }
    // No hit means the clock skipped midnight; two mean it came twice.
    if (hits != 1) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(*found) * 1000;
}

}  // namespace

std::string_view sort_label(SortKey key) {
    for (const auto& row : SORT_LABELS) {
        if (row.key == key) {
            return row.label;
        }
    }
    return "Last edited";
}

ShapeFilter shape_class(const std::optional<std::string>& frame) {
    const auto r = kavro_core::frames::ratio(frame ? std::string_view(*frame) : std::string_view("16:9"));
    // Comparing with exactly 1 below works because equal sides divide to exactly 1. An absent
    // frame is taken as 16:9 and so counts as horizontal.
    const double a = r.width / r.height;
    return a > 1 ? ShapeFilter::Horizontal : a == 1 ? ShapeFilter::Square : ShapeFilter::Vertical;
}

// Compares names without regard to case and takes runs of digits as numbers, so "Clip 2" comes
// before "clip 10". Names such as "a1" and "a01" compare equal, and the caller has to settle such
// ties.
std::strong_ordering name_order(std::string_view a_text, std::string_view b_text) {
    const std::u32string a = lowered(a_text);
    const std::u32string b = lowered(b_text);
    std::size_t i = 0;
    std::size_t j = 0;
    while (true) {
        if (i >= a.size() || j >= b.size()) {
            // The name that ends first comes first, as "clip" before "clip 2"; if both end
            // together they are equal.
            return (i >= a.size() ? 0 : 1) <=> (j >= b.size() ? 0 : 1);
        }
        if (is_digit(a[i]) && is_digit(b[j])) {
            std::size_t ie = i;
            std::size_t je = j;
            while (ie < a.size() && is_digit(a[ie])) {
                ++ie;
            }
            while (je < b.size() && is_digit(b[je])) {
                ++je;
            }
            // Leading zeros are passed over. The run with more digits left is then the larger
            // number, and equal lengths are decided digit by digit. Nothing is converted to an
            // integer, so long runs cannot overflow.
            std::size_t is = i;
            std::size_t js = j;
            while (is < ie && a[is] == U'0') {
                ++is;
            }
            while (js < je && b[js] == U'0') {
                ++js;
            }
            if (const auto by_len = (ie - is) <=> (je - js); by_len != 0) {
                return by_len;
            }
            for (std::size_t k = 0; k < ie - is; ++k) {
                if (const auto c = a[is + k] <=> b[js + k]; c != 0) {
                    return c;
                }
            }
            i = ie;
            j = je;
            continue;
        }
        if (const auto c = a[i] <=> b[j]; c != 0) {
            return c;
        }
        ++i;
        ++j;
    }
}

void sort_projects(std::vector<HomeProject>& list, SortKey key, bool ascending) {
    std::stable_sort(list.begin(), list.end(), [&](const HomeProject& a, const HomeProject& b) {
        std::strong_ordering r = std::strong_ordering::equal;
        switch (key) {
            case SortKey::Edited:
                // Stamps are compared as text, which follows time only while they are written in
                // the same format and zone.
                r = compare_bytes(a.updated_at, b.updated_at);
                break;
            case SortKey::Name:
                r = name_order(a.name, b.name);
                break;
            case SortKey::Length:
                r = total_key(a.duration) <=> total_key(b.duration);
                break;
            case SortKey::Size:
                r = a.folder_size <=> b.folder_size;  // an absent size is smaller than any present one
                break;
        }
        if (!ascending) {
            // Only the chosen key is reversed. The tie-break comes after this, so equal entries
            // stay newest first in both directions.
            r = 0 <=> r;
        }
        if (r == 0) {
            // The arguments are swapped on purpose, to put the newer project first.
            r = compare_bytes(b.updated_at, a.updated_at);
        }
        return r < 0;
    });
}

std::vector<HomeProject> by_shape(std::span<const HomeProject> list, ShapeFilter filter) {
    std::vector<HomeProject> out;
    out.reserve(list.size());
    for (const auto& p : list) {
        if (filter == ShapeFilter::All || shape_class(p.frame) == filter) {
            out.push_back(p);
        }
    }
    return out;
}

std::string size_words(std::optional<std::uint64_t> bytes) {
    return bytes ? storage::size_words(*bytes) : std::string("\xE2\x80\x94");
}

std::string relative(std::int64_t moment_ms, std::int64_t now_ms) {
    const std::int64_t s = round_away(static_cast<double>(moment_ms - now_ms) / 1000.0);
    const std::int64_t abs_s = s < 0 ? -s : s;
    if (abs_s < 60) {
        return "now";
    }
    std::int64_t n = 0;
    const char* one = "";
    const char* many = "";
    if (abs_s < 3600) {
        n = round_away(static_cast<double>(s) / 60.0);
        one = "minute";
        many = "minutes";
    } else if (abs_s < 86'400) {
        n = round_away(static_cast<double>(s) / 3600.0);
        one = "hour";
        many = "hours";
    } else {
        n = round_away(static_cast<double>(s) / 86'400.0);
        one = "day";
        many = "days";
        // Covers from 24 up to just under 36 hours ago, as 1.5 days already rounds to 2.
        if (n == -1) {
            return "yesterday";
        }
        if (n == 1) {
            return "tomorrow";
        }
    }
    if (n == 0) {
        return "now";
    }
    if (n > 0) {
        return fmt::format("in {} {}", n, n == 1 ? one : many);
    }
    return fmt::format("{} {} ago", -n, n == -1 ? one : many);
}

std::optional<std::int64_t> parse_stamp_ms(std::string_view s) {
    const auto t = kavro_core::utc::parse_rfc3339(s);
    if (!t) return std::nullopt;
    return kavro_core::utc::unix_ms(*t);
}

// Gives relative words for today and later, "yesterday" for the 24 hours before local midnight,
// and a date for anything older. A stamp that cannot be parsed gives an empty text.
std::string when_words(std::string_view stamp, Instant now) {
    const auto at = parse_stamp_ms(stamp);
    if (!at) {
        return "";
    }
    const std::int64_t now_ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    // When midnight is unclear this falls back to 1970, so later stamps get relative words that
    // day.
    const std::int64_t today = start_of_day_ms(now_ms).value_or(0);
    // The calendar day decides, not the hours passed: at 00:30, a stamp from 23:50 reads
    // "yesterday" though it is 40 minutes old.
    if (*at >= today) {
        return relative(*at, now_ms);
    }
    if (*at >= today - 86'400'000) {
        return "yesterday";
    }
    const std::tm then = local_tm(*at);
    const std::tm current = local_tm(now_ms);
    const auto month = MONTHS[static_cast<std::size_t>(std::clamp(then.tm_mon, 0, 11))];
    // The year is left out when it is the current one, as in "5 Mar" against "5 Mar 2021".
    if (then.tm_year == current.tm_year) {
        return fmt::format("{} {}", then.tm_mday, month);
    }
    return fmt::format("{} {} {}", then.tm_mday, month, then.tm_year + 1900);
}

// The names written here are the ones lane_sizes_from_names() reads back, so both must change
// together.
std::map<std::string, std::string> lane_size_names(const std::map<std::string, TrackSize>& sizes) {
    std::map<std::string, std::string> out;
    for (const auto& [key, size] : sizes) {
        out[key] = size == TrackSize::Short ? "short" : size == TrackSize::Tall ? "tall" : "default";
    }
    return out;
}

// An entry with an unknown name is left out instead of becoming the default size, so the result
// can have fewer keys than the input.
std::map<std::string, TrackSize> lane_sizes_from_names(const std::map<std::string, std::string>& names) {
    std::map<std::string, TrackSize> out;
    for (const auto& [key, name] : names) {
        if (name == "short") {
            out[key] = TrackSize::Short;
        } else if (name == "default") {
            out[key] = TrackSize::Default;
        } else if (name == "tall") {
            out[key] = TrackSize::Tall;
        }
    }
    return out;
}

}  // namespace kavro_editor::home::view
