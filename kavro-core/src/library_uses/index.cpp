#include "kavro_core/library_uses/index.h"

#include <charconv>
#include <chrono>

namespace kavro_core::library_uses {
namespace {

// `n` digits at `at` as a number; none when any is not a digit.
std::optional<int> digits(std::string_view text, std::size_t at, std::size_t n) {
    if (at + n > text.size()) return std::nullopt;
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data() + at, text.data() + at + n, value);
    if (ec != std::errc{} || end != text.data() + at + n) return std::nullopt;
    return value;
}

}  // namespace

std::optional<std::int64_t> rfc3339_ms_of(std::string_view t) {
    using namespace std::chrono;
    // YYYY-MM-DDTHH:MM:SS, then an optional fraction, then Z or ±HH:MM.
    if (t.size() < 20 || t[4] != '-' || t[7] != '-' || (t[10] != 'T' && t[10] != 't' && t[10] != ' ') || t[13] != ':' ||
        t[16] != ':') {
        return std::nullopt;
    }
    const auto y = digits(t, 0, 4), mo = digits(t, 5, 2), d = digits(t, 8, 2);
    const auto h = digits(t, 11, 2), mi = digits(t, 14, 2), s = digits(t, 17, 2);
    if (!y || !mo || !d || !h || !mi || !s || *h > 23 || *mi > 59 || *s > 60) return std::nullopt;
    const year_month_day date{year(*y), month(static_cast<unsigned>(*mo)), day(static_cast<unsigned>(*d))};
    if (!date.ok()) return std::nullopt;
    std::size_t at = 19;
    std::int64_t ms = 0;
    if (at < t.size() && t[at] == '.') {
        std::size_t n = 0;
        for (++at; at < t.size() && t[at] >= '0' && t[at] <= '9'; ++at, ++n) {
            if (n < 3) ms = ms * 10 + (t[at] - '0');
        }
        if (n == 0) return std::nullopt;
        for (; n < 3; ++n) ms *= 10;
    }
    std::int64_t offset_min = 0;
    if (at < t.size() && (t[at] == 'Z' || t[at] == 'z')) {
        ++at;
    } else if (at < t.size() && (t[at] == '+' || t[at] == '-')) {
        const auto oh = digits(t, at + 1, 2), om = digits(t, at + 4, 2);
        if (!oh || !om || at + 3 >= t.size() || t[at + 3] != ':' || *oh > 23 || *om > 59) return std::nullopt;
        offset_min = (t[at] == '-' ? -1 : 1) * (*oh * 60 + *om);
        at += 6;
    } else {
        return std::nullopt;
    }
    if (at != t.size()) return std::nullopt;
    const auto days_since = sys_days(date).time_since_epoch().count();
    return ((static_cast<std::int64_t>(days_since) * 24 + *h) * 60 + *mi - offset_min) * 60'000 +
           static_cast<std::int64_t>(*s) * 1000 + ms;
}

FactsMap index_facts(const json::Value& index, std::string_view kind) {
    FactsMap out;
    const auto* items = index.is_object() ? index.get_object().if_contains("items") : nullptr;
    if (items == nullptr || !items->is_array()) return out;
    for (const auto& row : items->get_array()) {
        if (!row.is_object()) continue;
        const auto& o = row.get_object();
        if (json::str_of(o, "kind") != kind) continue;
        std::string key;
        if (const auto app = json::str_of(o, "appId"); app && !app->empty()) {
            key = std::string(*app);
        } else if (const auto id = json::str_of(o, "id"); id && !id->empty()) {
            key = "dl:" + std::string(*id);
        } else {
            continue;
        }
        Facts facts;
        if (const auto made = json::str_of(o, "createdAt")) facts.created_ms = rfc3339_ms_of(*made).value_or(0);
        if (const auto* uses = o.if_contains("uses")) {
            if (uses->is_uint64()) facts.uses = uses->get_uint64();
            if (uses->is_int64() && uses->get_int64() >= 0) facts.uses = static_cast<std::uint64_t>(uses->get_int64());
        }
        out.emplace(std::move(key), facts);
    }
    return out;
}

}  // namespace kavro_core::library_uses
