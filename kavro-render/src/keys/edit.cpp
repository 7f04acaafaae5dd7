/*
 * Edits the keyframe lists of a JSON item: sets, moves, deletes and eases keys, and stretches
 * spans over several of them. The functions on items work on a copy, reading a property's keys,
 * changing that list and writing it back, so the caller's item stays as it was. A span counts keys
 * by position, so edits that insert, move or drop keys pass the old and new lists through respan.
 * An empty optional means a list had no room for another key, and no partial result is returned.
 */
#include "kavro_render/keys/edit.h"

#include "detail/num.h"
#include "kavro_render/keys/write.h"

#include <algorithm>
#include <cmath>
#include <compare>

namespace kavro_render::keys {

namespace {

// The moved key and the moved span ends in respan both round through here, so respan finds the key
// at its new time.
double round6(double t) { return detail::round_up(t, 1e6); }

void sort_keys(Keys& k) {
    std::stable_sort(k.begin(), k.end(),
                     [](const Key& a, const Key& b) { return std::strong_order(a.time, b.time) < 0; });
}

bool inside(double time, double length) { return time >= -1e-6 && time <= length + 1e-6; }

// Of the keys outside the clip only the two nearest its edges still shape its values; the others may go.
Keys without_far_keys(const Keys& keys, double length) {
    // Relies on sorted times: the first index is overwritten up to the last key before the clip,
    // the second is set once. With length 2 and times -3, -1, 0.5, 4, 6 the keys at -1, 0.5 and 4
    // stay.
    std::optional<std::size_t> last_before, first_after;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (keys[i].time < -1e-6) last_before = i;
        if (keys[i].time > length + 1e-6 && !first_after) first_after = i;
    }
    Keys out;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (inside(keys[i].time, length) || i == last_before || i == first_after) out.push_back(keys[i]);
    }
    return out;
}

std::optional<std::size_t> first_near(const Keys& keys, double t) { return key_index_at(keys, t); }

// The step of `move_key_of` on one property, reading `item` and writing into `out`.
void move_one(const json::Object& item, json::Object& out, std::string_view name, double from, double to) {
    Keys old = keys_of(item, name);
    auto j = key_index_at(old, from);
    if (!j) return;
    Keys moved;
    // A key already at the target gives way to the moved one: moving 1 to 2 in 1, 2, 3 leaves 2,
    // 3.
    for (std::size_t i = 0; i < old.size(); ++i) {
        if (i == *j || std::abs(old[i].time - to) < KEY_TOLERANCE) continue;
        moved.push_back(old[i]);
    }
    Key k = old[*j];
    k.time = round6(to);
    moved.push_back(k);
    sort_keys(moved);
    with_prop_keys(out, name, respan(old, moved, std::pair{from, to}), std::nullopt);
}

void ease_one(const json::Object& item, json::Object& out, std::string_view name, const std::optional<Ease>& ease,
              double t) {
    Keys k = keys_of(item, name);
    auto j = key_index_at(k, t);
    if (!j || k[*j].ease == ease) return;
    k[*j].ease = ease;
    with_prop_keys(out, name, k, std::nullopt);
}

}  // namespace

// A key already at t only gets the new value and keeps its time, ease and span. Far keys are
// dropped only when the list is full, and the result is empty if that frees no place.
std::optional<Keys> set_key(const Keys& keys, std::string_view name, Trim trim, double t, double value, double length) {
    const double v = clamp_key_value(name, value);
    if (auto j = key_index_at(keys, t)) {
        Keys out = keys;
        out[*j].value = v;
        return out;
    }
    Keys out = keys;
    if (out.size() >= MAX_KEYS) {
        if (trim == Trim::Yes) out = without_far_keys(out, length);
        if (out.size() >= MAX_KEYS) return std::nullopt;
    }
    out.push_back(Key{std::nullopt, round6(t), v, 1});
    sort_keys(out);
    return respan(keys, out, std::nullopt);
}

// Turns each old span into the times of its two end keys and looks those up in the new list. With
// times 0, 1, 2 and a span of 2 on the first, inserting 0.5 moves the end from index 2 to 3, so
// the span becomes 3; deleting 1 leaves no key between, so it falls back to 1.
Keys respan(const Keys& old_keys, const Keys& new_keys, std::optional<std::pair<double, double>> move) {
    Keys out = new_keys;
    for (Key& k : out) k.span = 1;
    const std::size_t n = old_keys.size();
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t s = old_keys[i].span;
        if (s < 2) continue;
        double g = old_keys[i].time;
        double h = old_keys[std::min(i + s, n - 1)].time;
        if (move) {
            if (std::abs(g - move->first) < KEY_TOLERANCE) g = round6(move->second);
            if (std::abs(h - move->first) < KEY_TOLERANCE) h = round6(move->second);
        }
        auto j = first_near(out, g);
        auto m = first_near(out, h);
        // A lost end key also drops the span. The 8-bit field holds at most 255.
        if (j && m && *m >= *j + 2) out[*j].span = static_cast<std::uint8_t>(std::min<std::size_t>(*m - *j, 255));
    }
    normalise_spans(out);
    return out;
}

std::optional<json::Object> write_at(const json::Object& item, std::string_view name, Trim trim, double t, double value,
                                     double length) {
    json::Object out = item;
    Keys k = keys_of(item, name);
    if (k.empty()) {
        write_static(out, name, value);
        return out;
    }
    auto current = is_colour(name) ? colour_at(k, t) : value_at(k, t);
    // Comparing after clamping avoids a needless key: a value the curve already shows at t changes
    // nothing.
    if (current && clamp_key_value(name, value) == clamp_key_value(name, *current)) return out;
    auto list = set_key(k, name, trim, t, value, length);
    if (!list) return std::nullopt;
    with_prop_keys(out, name, *list, std::nullopt);
    return out;
}

// Animated properties get a key at t; the others are gathered in `base`, which is written once at
// the end. For an animated property `base` keeps the static value it had.
std::optional<json::Object> write_transform_at(const json::Object& item, const kavro_core::looks::Transform& transform,
                                               Trim trim, double t, double length) {
    kavro_core::looks::Transform base = kavro_core::looks::transform_of(item).value_or(kavro_core::looks::Transform{});
    json::Object out = item;
    bool separate = transform.scale_y.has_value();
    if (!kavro_core::looks::holds_scale_y(item) && separate) {
        // A vertical scale set apart for the first time starts out animated like the scale.
        if (keys_of(item, "scaleY").empty()) {
            Keys scale = keys_of(item, "scale");
            if (!scale.empty()) with_prop_keys(out, "scaleY", scale, std::nullopt);
        }
    }
    const std::pair<std::string_view, double> values[] = {
        {"x", transform.x},
        {"y", transform.y},
        {"scale", transform.scale},
        {"scaleY", transform.scale_y.value_or(transform.scale)},
        {"rotation", transform.rotation},
    };
    for (auto [name, v] : values) {
        // Read from `out`, not `item`, so scaleY keys copied above are seen and the new value is
        // set on that copy.
        Keys k = keys_of(out, name);
        if (name == "scaleY" && !separate) {
            if (!k.empty()) without_keys(out, {"scaleY"});
            base.scale_y.reset();
            continue;
        }
        if (!k.empty()) {
            double current = value_at(k, t).value_or(v);
            if (clamp_key_value(name, v) == clamp_key_value(name, current)) continue;
            auto list = set_key(k, name, trim, t, v, length);
            if (!list) return std::nullopt;
            with_prop_keys(out, name, *list, std::nullopt);
            continue;
        }
        if (name == "x") base.x = v;
        if (name == "y") base.y = v;
        if (name == "scale") base.scale = v;
        if (name == "scaleY") base.scale_y = v;
        if (name == "rotation") base.rotation = v;
    }
    with_transform(out, base);
    return out;
}

json::Object move_key_of(const json::Object& item, std::string_view name, double from, double to) {
    json::Object out = item;
    if (std::abs(from - to) < 1e-9) return out;
    move_one(item, out, name, from, to);
    return out;
}

json::Object move_keys_at(const json::Object& item, double from, double to) {
    json::Object out = item;
    // The negated test also returns on a NaN distance.
    if (!(std::abs(from - to) >= 1e-9)) return out;
    for (const std::string& name :
         keyed_props(kavro_core::keyframes::keys_of(item, kavro_core::keyframes::Lists::TimedOnly)))
        move_one(item, out, name, from, to);
    return out;
}

json::Object delete_key_of(const json::Object& item, std::string_view name, double t) {
    json::Object out = item;
    Keys old = keys_of(item, name);
    auto j = key_index_at(old, t);
    if (!j) return out;
    // Taken before the erase: when the last key goes, its value stays on as the static one.
    const double value = old[*j].value;
    Keys rest = old;
    rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(*j));
    rest = respan(old, rest, std::nullopt);
    with_prop_keys(out, name, rest, rest.empty() ? std::optional<double>(value) : std::nullopt);
    return out;
}

Keys remove_key_at(const Keys& keys, double t) {
    auto j = key_index_at(keys, t);
    if (!j) return keys;
    Keys rest = keys;
    rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(*j));
    return respan(keys, rest, std::nullopt);
}

json::Object remove_keys_at(const json::Object& item, const std::vector<std::string>& names,
                            const ParamDefault& param_default, double t, double length) {
    json::Object out = item;
    for (const std::string& name : names) {
        Keys k = keys_of(out, name);
        if (!key_index_at(k, t)) continue;
        const double shown = shown_value(out, name, param_default, t);
        Keys rest = remove_key_at(k, t);
        // Keys left only outside the clip are dropped too. With length 2 and keys at 1 and 5,
        // removing the one at 1 empties the list and keeps the value shown at 1 as static.
        bool any_inside =
            std::any_of(rest.begin(), rest.end(), [&](const Key& key) { return inside(key.time, length); });
        if (any_inside) {
            with_prop_keys(out, name, rest, std::nullopt);
        } else {
            with_prop_keys(out, name, {}, shown);
        }
    }
    return out;
}

// One key at t among the names turns the whole call into a removal; otherwise each name gets a key
// holding the value it shows at t.
std::optional<json::Object> toggle_keys_at(const json::Object& item, const std::vector<std::string>& names,
                                           const ParamDefault& param_default, double t, double length) {
    for (const std::string& name : names) {
        if (key_index_at(keys_of(item, name), t)) return remove_keys_at(item, names, param_default, t, length);
    }
    json::Object out = item;
    const Trim trim = std::isfinite(length) ? Trim::Yes : Trim::No;
    for (const std::string& name : names) {
        const double v = shown_value(item, name, param_default, t);
        auto list = set_key(keys_of(item, name), name, trim, t, v, length);
        if (!list) return std::nullopt;
        with_prop_keys(out, name, *list, std::nullopt);
    }
    return out;
}

json::Object set_ease_of(const json::Object& item, std::string_view name, const std::optional<Ease>& ease, double t) {
    json::Object out = item;
    ease_one(item, out, name, ease, t);
    return out;
}

json::Object set_ease_at(const json::Object& item, const std::optional<Ease>& ease, double t) {
    json::Object out = item;
    for (const std::string& name :
         keyed_props(kavro_core::keyframes::keys_of(item, kavro_core::keyframes::Lists::TimedOnly)))
        ease_one(item, out, name, ease, t);
    return out;
}

json::Object set_span_of(const json::Object& item, std::string_view name, std::size_t span, double t) {
    json::Object out = item;
    Keys k = keys_of(item, name);
    auto found = key_index_at(k, t);
    if (!found) return out;
    const std::size_t j = *found, n = k.size();
    // j is a valid index, so n - j - 1 cannot wrap. Of 5 keys, the one at index 1 can span at most
    // 3, and the one at index 3 stays at 1.
    const std::size_t most = n - j - 1 >= 2 ? std::min<std::size_t>(n - j - 1, 255) : 1;
    const std::size_t w = span == 0 ? 1 : std::min(span, most);
    if (w == k[j].span) return out;
    // Earlier spans reaching past this key are cut to end at it: a span of 4 from index 0 becomes
    // 2 when j is 2, and 1 when j is 1.
    for (std::size_t i = 0; i < j; ++i) {
        if (k[i].span >= 2 && i + k[i].span > j)
            k[i].span = static_cast<std::uint8_t>(j - i < 2 ? 1 : std::min<std::size_t>(j - i, 255));
    }
    k[j].span = static_cast<std::uint8_t>(w);
    // Keys covered by the new span lose their own, so spans do not overlap.
    for (std::size_t i = j + 1; i < j + w && i < n; ++i) k[i].span = 1;
    normalise_spans(k);
    with_prop_keys(out, name, k, std::nullopt);
    return out;
}

}  // namespace kavro_render::keys
