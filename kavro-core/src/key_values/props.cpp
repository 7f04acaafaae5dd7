/*
 * Reads keyframe lists, works out a property's value at a time, and decides which property names
 * can be keyed. Values come from value_at, which finds the two keys around t and first asks
 * span_value whether a multi-key ease covers them; colour_at runs the same path once per colour
 * channel. Both count on lists sorted by time, as keyframes::timed_of returns them. The name
 * checks draw on the catalogue, the adjust keys and the "param." pattern, and the catalogue also
 * sets the limits and rounding in clamp_key_value.
 */
#include "kavro_core/key_values/props.h"

#include "kavro_core/adjust.h"
#include "kavro_core/look_num.h"
#include "key_values/colour_names.h"

#include <algorithm>
#include <cmath>
#include <compare>
#include <limits>

namespace kavro_core::key_values {

namespace {

using look_num::clamp;

// factor is the number of steps per unit kept when a value is rounded: 100 keeps two decimals, 1
// keeps whole numbers.
struct Range {
    std::string_view name;
    double lo, hi, factor;
};

// Colours are keyed as one packed number, so their upper limit is 16777215, which is 0xFFFFFF.
constexpr Range CATALOGUE[] = {
    {"x", -2, 2, 1e6},
    {"y", -2, 2, 1e6},
    {"scale", 0.05, 5, 1e4},
    {"scaleY", 0.05, 5, 1e4},
    {"rotation", -3600, 3600, 100},
    {"opacity", 0, 1, 100},
    {"volume", -60, 20, 10},
    {"pan", -100, 100, 1},
    {"intensity", 0, 100, 1},
    {"mask.x", -1, 1, 1e4},
    {"mask.y", -1, 1, 1e4},
    {"mask.w", 0.01, 4, 1e4},
    {"mask.h", 0.01, 4, 1e4},
    {"mask.rotation", -3600, 3600, 10},
    {"mask.feather", 0, 100, 1},
    {"mask.radius", 0, 100, 1},
    {"chroma.intensity", 0, 100, 1},
    {"chroma.shadow", 0, 100, 1},
    {"chroma.feather", 0, 100, 1},
    {"filter.strength", 0, 100, 1},
    {"text.color", 0, 16777215, 1},
    {"text.stroke", 0, 16777215, 1},
    {"text.background", 0, 16777215, 1},
    {"shape.fill", 0, 16777215, 1},
    {"shape.stroke", 0, 16777215, 1},
    {"text.size", 8, 600, 1},
    {"text.bgOpacity", 0, 1, 100},
    {"text.bgRadius", 0, 80, 1},
};

bool is_adjust_name(std::string_view name) {
    if (!name.starts_with("adjust.")) return false;
    name.remove_prefix(7);
    return adjust::index(name).has_value();
}

double lerp_keys(const Keys& k, std::size_t a, std::size_t b, double t) {
    // Two keys at the same time give d = 1, the later key's value, which also avoids dividing by
    // zero.
    double d = k[b].time <= k[a].time ? 1 : clamp((t - k[a].time) / (k[b].time - k[a].time), 0, 1);
    return k[a].value + (k[b].value - k[a].value) * d;
}

// The segment from key i - 1 to key i lies inside a span headed by key m: the head's ease re-times the whole
// piecewise-linear path from m to the span's end.
std::optional<double> span_value(const Keys& k, std::size_t i, double t) {
    const std::size_t n = k.size();
    // A head reaches at most 255 keys ahead, so older keys cannot cover the segment.
    const std::size_t lowest = i > 256 ? i - 256 : 0;
    // Walks back from key i - 1, so the nearest head that reaches key i wins. A span that ends
    // exactly on key i still covers the segment.
    for (std::size_t m = i; m-- > lowest;) {
        if (k[m].span < 2 || m + k[m].span < i) continue;
        const std::size_t e = std::min<std::size_t>(m + k[m].span, n - 1);
        if (k[e].time <= k[m].time) return std::nullopt;
        double p = clamp((t - k[m].time) / (k[e].time - k[m].time), 0, 1);
        double q = k[m].ease ? k[m].ease->apply(p) : p;
        // The ease bends time, not value. With keys at 0, 1 and 2, a span of 2 on the first and
        // ease "in", t = 1.5 gives p = 0.75, q = 0.421875 and eased = 0.84375, so the result still
        // lies between the first two keys.
        double eased = k[m].time + (k[e].time - k[m].time) * q;
        // If no inner key is at or past the eased time, the last segment is used. An ease that
        // overshoots the span is held at the head's or the end's value, because lerp_keys clamps
        // its fraction.
        std::size_t j = e;
        for (std::size_t c = m + 1; c < e; ++c) {
            if (k[c].time >= eased) {
                j = c;
                break;
            }
        }
        return lerp_keys(k, j - 1, j, eased);
    }
    return std::nullopt;
}

}  // namespace

// ---- Reading ----------------------------------------------------------------------------------

Keys keys_of(const json::Object& item, std::string_view name) { return keyframes::timed_of(item, name); }

// The reference points into the keyframes held by the item, or to a shared empty list when the
// name has none, so it must not outlive the item.
const Keys& keys_of(const json::Kept& item, std::string_view name) { return keyframes::keys_of(item).timed(name); }

// The first key within the tolerance wins; a NaN time matches none.
std::optional<std::size_t> key_index_at(const Keys& keys, double t) {
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (std::abs(keys[i].time - t) < KEY_TOLERANCE) return i;
    }
    return std::nullopt;
}

std::optional<double> value_at(const Keys& k, double t) {
    const std::size_t n = k.size();
    if (n == 0) return std::nullopt;
    // Outside the keys the nearest end value holds, and NaN counts as before the first key. Past
    // these two returns there are at least two keys and t lies strictly between the first and
    // last.
    if (std::isnan(t) || t <= k.front().time) return k.front().value;
    if (t >= k.back().time) return k.back().value;
    // Finds the first key from index 1 on whose time is not below t. Key i - 1 is then strictly
    // earlier than t, so the division below never has a zero divisor. Of several inner keys
    // sharing time t, the first one gives the value at t.
    std::size_t lo = 1, hi = n - 1;
    while (lo < hi) {
        std::size_t mid = (lo + hi) / 2;
        if (k[mid].time < t) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    const std::size_t i = lo;
    if (auto v = span_value(k, i, t)) return v;
    const Key& a = k[i - 1];
    const Key& b = k[i];
    double p = clamp((t - a.time) / (b.time - a.time), 0, 1);
    // Here the ease bends the value, so a custom curve may carry it past either key; callers that
    // need limits apply them afterwards.
    double q = a.ease ? a.ease->apply(p) : p;
    return a.value + (b.value - a.value) * q;
}

// Blends red, green and blue separately, since blending the packed number would carry between
// channels. Halfway from 0xFF0000 to 0x0000FF, red and blue are both 127.5, round to 128 and give
// 0x800080.
std::optional<double> colour_at(const Keys& keys, double t) {
    if (keys.empty()) return std::nullopt;
    double result = 0;
    Keys channel = keys;
    for (int shift : {16, 8, 0}) {
        for (std::size_t i = 0; i < keys.size(); ++i) {
            double v = keys[i].value;
            // Converting NaN, a negative or a too large double to an integer is undefined, so such
            // values are pinned to 0 or the 32-bit maximum first.
            std::uint64_t whole = !(v > 0) ? 0 : v >= 4294967295.0 ? 4294967295u : static_cast<std::uint64_t>(v);
            channel[i].value = static_cast<double>((whole >> shift) & 0xFF);
        }
        auto c = value_at(channel, t);
        if (!c) return std::nullopt;
        // An overshooting ease can leave 0 to 255, and without the clamp it would spill into the
        // next channel.
        double code = clamp(std::floor(*c + 0.5), 0, 255);
        result += code * static_cast<double>(1u << shift);
    }
    return result;
}

// Turns "#ff8000" into 16744448. Short forms such as "#f80" are refused by the length check.
std::optional<double> pack_hex(std::string_view text) {
    if (text.size() != 7 || text[0] != '#') return std::nullopt;
    std::string_view digits = text.substr(1);
    // The standard unsigned parse takes one leading "+".
    if (digits[0] == '+') digits.remove_prefix(1);
    if (digits.empty()) return std::nullopt;
    std::uint32_t v = 0;
    for (char c : digits) {
        const int d = look_num::hex_digit(c);
        if (d < 0) return std::nullopt;
        v = v * 16 + static_cast<std::uint32_t>(d);
    }
    return static_cast<double>(v);
}

// ---- Names ------------------------------------------------------------------------------------

bool is_param(std::string_view name) {
    if (!name.starts_with("param.")) return false;
    name.remove_prefix(6);
    // The length is measured without the prefix, so the part after "param." may have 1 to 40
    // characters.
    if (name.empty() || name.size() > 40) return false;
    auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
    if (!letter(name[0])) return false;
    return std::all_of(name.begin(), name.end(), [&](char c) { return letter(c) || (c >= '0' && c <= '9'); });
}

bool is_colour(std::string_view name) {
    return std::find(COLOUR_NAMES.begin(), COLOUR_NAMES.end(), name) != COLOUR_NAMES.end();
}

bool is_prop(std::string_view name) {
    for (const Range& r : CATALOGUE) {
        if (r.name == name) return true;
    }
    return is_adjust_name(name) || is_param(name);
}

const std::array<std::string_view, 20>& keyable_adjust_keys() { return adjust::KEYS; }

std::vector<std::string> keyed_props(const json::Object& keys) {
    std::vector<std::string> out;
    for (const auto& kv : keys) {
        // A non-empty array is enough, even if none of its entries can be read as a key.
        if (is_prop(kv.key()) && kv.value().is_array() && !kv.value().get_array().empty()) out.emplace_back(kv.key());
    }
    return out;
}

namespace {

std::vector<double> times_in(const keyframes::ClipKeys& all, const std::vector<std::string>& names, double length) {
    std::vector<double> out;
    for (const std::string& name : names) {
        for (const Key& k : all.timed(name)) {
            // The edges get a little slack, so a key at -0.0000005 still counts, and its time is
            // returned unclamped.
            if (!(k.time >= -1e-6 && k.time <= length + 1e-6)) continue;
            bool near =
                std::any_of(out.begin(), out.end(), [&](double t) { return std::abs(t - k.time) < KEY_TOLERANCE; });
            // Of times closer than the tolerance, the one met first is kept, so the order of names
            // can decide which.
            if (!near) out.push_back(k.time);
        }
    }
    std::sort(out.begin(), out.end(), [](double a, double b) { return std::strong_order(a, b) < 0; });
    return out;
}

}  // namespace

std::vector<std::string> keyed_props(const keyframes::ClipKeys& keys) {
    std::vector<std::string> out;
    for (const auto& p : keys.props) {
        if (p.listed && is_prop(p.name)) out.push_back(p.name);
    }
    return out;
}

std::vector<double> key_times_of(const json::Object& item, const std::vector<std::string>& names, double length) {
    return times_in(keyframes::keys_of(item, keyframes::Lists::TimedOnly), names, length);
}

std::vector<double> key_times(const json::Object& item, double length) {
    return key_times(keyframes::keys_of(item, keyframes::Lists::TimedOnly), length);
}

std::vector<double> key_times(const keyframes::ClipKeys& all, double length) {
    if (!all.present) return {};
    return times_in(all, keyed_props(all), length);
}

std::size_t keys_after(const json::Object& item, std::string_view name, double t) {
    Keys k = keys_of(item, name);
    auto j = key_index_at(k, t);
    // Gives 0 both for the last key and when there is no key at t.
    return j ? k.size() - *j - 1 : 0;
}

std::uint8_t span_of(const json::Object& item, std::string_view name, double t) {
    Keys k = keys_of(item, name);
    auto j = key_index_at(k, t);
    return j ? k[*j].span : 1;
}

double clamp_key_value(std::string_view name, double value) {
    // These limits serve names outside the catalogue and the adjust set, such as "param." names:
    // within a million either way, four decimals.
    double lo = -1e6, hi = 1e6, factor = 1e4;
    bool found = false;
    for (const Range& r : CATALOGUE) {
        if (r.name == name) {
            lo = r.lo, hi = r.hi, factor = r.factor;
            found = true;
            break;
        }
    }
    if (!found && is_adjust_name(name)) {
        std::tie(lo, hi) = kavro_core::adjust::range(name.substr(7));
        factor = 1;
    }
    // A value that is no number would be stored as null and lost: it takes the in-range value nearest 0.
    if (std::isnan(value)) value = 0;
    double v = std::max(value, lo);
    // Halves round upward: a pan of -2.5 becomes -2 and 2.5 becomes 3. An opacity of 0.876 becomes
    // 87.6, then 88, then 0.88.
    return std::floor(factor * std::min(v, hi) + 0.5) / factor + 0.0;
}

}  // namespace kavro_core::key_values
