/*
 * Parses keyframes from a clip's JSON, evaluates ease curves and writes key lists back. Reading
 * goes from read_keys to read_list, which skips unreadable entries, sorts by time and then makes
 * the spans consistent, so later lookups can rely on order and on spans that do not overlap.
 * Writing through put_keys drops empty lists and removes the whole keyframes member once nothing
 * is left. ClipKeys holds the parsed lists, and its lookups return pointers or references into
 * itself.
 */
#include "kavro_core/keyframes.h"

#include "kavro_core/look_num.h"

#include <algorithm>
#include <cmath>
#include <compare>

namespace kavro_core::keyframes {

namespace {

using look_num::clamp;

// A total order on doubles, so sorting stays well defined for any values; it places -0.0 before
// 0.0.
bool time_less(const Key& a, const Key& b) { return std::strong_order(a.time, b.time) < 0; }

std::uint8_t span_of(const json::Value* s) {
    if (s == nullptr) return 1;
    // Only a JSON integer from 2 to 49 counts as a span. Anything else, such as 3.0, 1 or 50,
    // reads as 1, which means the ease covers a single segment.
    if (s->is_int64() && s->get_int64() >= 2 && s->get_int64() <= 49) return static_cast<std::uint8_t>(s->get_int64());
    if (s->is_uint64() && s->get_uint64() >= 2 && s->get_uint64() <= 49)
        return static_cast<std::uint8_t>(s->get_uint64());
    return 1;
}

PropKeys read_list(std::string_view name, const json::Array& list, Lists lists) {
    PropKeys p;
    p.name = name;
    // Set from the raw list, so it stays true even when no entry turns out readable.
    p.listed = !list.empty();
    const bool both = lists == Lists::Both;
    if (both) p.stored.reserve(list.size());
    p.timed.reserve(list.size());
    for (const json::Value& e : list) {
        const json::Object* o = e.if_object();
        if (o == nullptr) continue;
        // One pass over the key's members instead of a search per field: this runs for every key of every
        // keyed property each time a plain clip is resolved.
        const json::Value* time = nullptr;
        const json::Value* value = nullptr;
        const json::Value* ease = nullptr;
        const json::Value* span = nullptr;
        for (const auto& member : *o) {
            const std::string_view key = member.key();
            if (key == TIME) {
                time = &member.value();
            } else if (key == VALUE) {
                value = &member.value();
            } else if (key == EASE) {
                ease = &member.value();
            } else if (key == SPAN) {
                span = &member.value();
            }
        }
        const auto t = time ? look_num::finite(*time) : std::nullopt;
        const auto v = value ? look_num::finite(*value) : std::nullopt;
        // A key without a finite time and value is skipped, and the rest of the list is still
        // used.
        if (!t || !v) continue;
        Key k;
        k.time = *t;
        k.value = *v;
        // An ease that cannot be read leaves the key without one, which makes its segment linear.
        if (ease) k.ease = Ease::from_json(*ease);
        k.span = span_of(span);
        if (both) p.stored.push_back(k);
        // Keys with extreme times stay in the stored list but take no part in evaluation.
        if (std::abs(k.time) <= MAX_KEY_TIME) p.timed.push_back(k);
    }
    // Stored lists are written sorted; sorting is only needed for lists edited by hand.
    if (!std::is_sorted(p.timed.begin(), p.timed.end(), time_less))
        std::stable_sort(p.timed.begin(), p.timed.end(), time_less);
    // Must follow the sort, because a span counts positions in the sorted list. The stored list
    // keeps its spans as read.
    normalise_spans(p.timed);
    return p;
}

}  // namespace

// ---- Ease -------------------------------------------------------------------------------------

std::optional<Ease> Ease::from_json(const json::Value& v) {
    if (v.is_string()) {
        std::string_view s = v.get_string();
        if (s == "in") return in();
        if (s == "out") return out();
        if (s == "inOut") return in_out();
        return std::nullopt;
    }
    // A custom curve is the two control points of a cubic Bézier as four finite numbers; one bad
    // number rejects the whole ease.
    if (!v.is_array() || v.get_array().size() != 4) return std::nullopt;
    std::array<double, 4> p{};
    for (std::size_t i = 0; i < 4; ++i) {
        auto n = look_num::finite(v.get_array()[i]);
        if (!n) return std::nullopt;
        p[i] = *n;
    }
    // Horizontal positions stay within 0 to 1, so the curve never runs back in time and has one
    // value per moment. Vertical ones may reach -0.5 and 1.5, which allows overshoot. Rounding
    // keeps three decimals.
    auto r = [](double x, double lo, double hi) { return look_num::round_away(clamp(x, lo, hi), 1000); };
    return custom(r(p[0], 0, 1), r(p[1], -0.5, 1.5), r(p[2], 0, 1), r(p[3], -0.5, 1.5));
}

json::Value Ease::to_json() const {
    switch (kind) {
        case Kind::In:
            return "in";
        case Kind::Out:
            return "out";
        case Kind::InOut:
            return "inOut";
        case Kind::Custom:
            break;
    }
    // Uses the same limits and rounding as from_json, so points set by other code are written in
    // the form a later read would give.
    auto r = [](double x, double lo, double hi) {
        return look_num::number(look_num::round_away(clamp(x, lo, hi), 1000));
    };
    return json::Array{r(points[0], 0, 1), r(points[1], -0.5, 1.5), r(points[2], 0, 1), r(points[3], -0.5, 1.5)};
}

// Maps progress to eased progress. At 0.5, "in" gives 0.125 and "out" gives 0.875. For "inOut",
// 0.25 gives 0.0625 and 0.75 gives 0.9375, and the two halves meet at 0.5.
double Ease::apply(double p) const {
    switch (kind) {
        case Kind::In:
            return p * p * p;
        case Kind::Out:
            return 1 - (1 - p) * (1 - p) * (1 - p);
        case Kind::InOut: {
            if (p < 0.5) return 4 * p * p * p;
            double u = 2 - 2 * p;
            return 1 - u * u * u / 2;
        }
        case Kind::Custom:
            break;
    }
    return cubic_bezier(points, p);
}

// The curve runs from (0, 0) to (1, 1) and is given by a parameter s, not by time. So s is solved
// from bx(s) = p first, and by(s) is then the eased value, which may lie outside 0 to 1.
double cubic_bezier(const std::array<double, 4>& pts, double p) {
    const auto [x1, y1, x2, y2] = pts;
    p = std::isnan(p) ? 0 : clamp(p, 0, 1);
    auto bx = [&](double s) { return 3 * x1 * s * (1 - s) * (1 - s) + 3 * x2 * s * s * (1 - s) + s * s * s; };
    auto dx = [&](double s) { return 3 * x1 * (1 - s) * (1 - s) + 6 * (x2 - x1) * s * (1 - s) + 3 * (1 - x2) * s * s; };
    auto by = [&](double s) { return 3 * y1 * s * (1 - s) * (1 - s) + 3 * y2 * s * s * (1 - s) + s * s * s; };
    double s = p;
    // Newton's method, which usually settles in a few steps. It stops where the slope is almost
    // flat, as at s = 0 when x1 is 0, since dividing by it would throw s far off.
    for (int step = 0; step < 8; ++step) {
        double d = dx(s);
        if (std::abs(d) < 1e-6) break;
        s = clamp(s - (bx(s) - p) / d, 0, 1);
    }
    // If Newton's method has not come close enough, halving the interval finds s. This works
    // because bx never falls while x1 and x2 lie within 0 to 1.
    if (std::abs(bx(s) - p) > 1e-5) {
        double lo = 0, hi = 1;
        for (int step = 0; step < 40; ++step) {
            s = (lo + hi) / 2;
            if (bx(s) < p) {
                lo = s;
            } else {
                hi = s;
            }
        }
    }
    return by(s);
}

// ---- Lists ------------------------------------------------------------------------------------

void normalise_spans(Keys& keys) {
    const std::size_t n = keys.size();
    std::size_t covered = 0;
    for (std::size_t i = 0; i < n; ++i) {
        // Keys strictly inside a span lose their own, but the key at its end may head the next
        // one.
        if (i < covered) {
            keys[i].span = 1;
            continue;
        }
        // A span is cut to the keys that follow it. Spans 3, 2, 1, 4, 1 become 3, 1, 1, 1, 1: the
        // first covers two inner keys, and the fourth has only one key after it.
        std::size_t s = std::min<std::size_t>(keys[i].span, n - i - 1);
        keys[i].span = static_cast<std::uint8_t>(s < 1 ? 1 : s);
        if (keys[i].span >= 2) covered = i + keys[i].span;
    }
}

// The pointer leads into props, so it is valid only while this ClipKeys lives and its list is not
// changed.
const PropKeys* ClipKeys::find(std::string_view name) const {
    for (const PropKeys& p : props) {
        if (p.name == name) return &p;
    }
    return nullptr;
}

const Keys& ClipKeys::timed(std::string_view name) const {
    // A shared empty list lets callers take a reference without checking whether the property has
    // keys.
    static const Keys none;
    const PropKeys* p = find(name);
    return p != nullptr ? p->timed : none;
}

ClipKeys read_keys(const json::Value* keys, Lists lists) {
    ClipKeys out;
    const json::Object* o = keys != nullptr ? keys->if_object() : nullptr;
    if (o == nullptr) return out;
    // Set for any object, even an empty one. A null pointer or another JSON type leaves it unset.
    out.present = true;
    out.props.reserve(o->size());
    for (const auto& kv : *o) {
        // Members that are not arrays are passed over, so they do not show up in props.
        if (const json::Array* list = kv.value().if_array()) out.props.push_back(read_list(kv.key(), *list, lists));
    }
    return out;
}

ClipKeys keys_of(const json::Object& item, Lists lists) { return read_keys(item.if_contains(KEYS), lists); }

// Parses just the one list asked for and returns it by value, so it does not depend on the item's
// lifetime.
Keys timed_of(const json::Object& item, std::string_view name) {
    const json::Object* keys = look_num::object_at(item, KEYS);
    const json::Value* list = keys != nullptr ? keys->if_contains(name) : nullptr;
    if (list == nullptr || !list->is_array()) return {};
    return read_list(name, list->get_array(), Lists::TimedOnly).timed;
}

const ClipKeys& keys_of(const json::Kept& item) {
    // The item's view holds the parsed keyframes, which is why a reference can be returned here
    // while the overload for a plain object returns a value.
    return item.view<ClipKeys>([](const json::Object& o) { return keys_of(o); });
}

bool rotation_keyed(const json::Object& item) {
    // The keys are read into a value held here: what `find` points into must outlive the look at it.
    const ClipKeys keys = keys_of(item);
    const PropKeys* rotation = keys.find("rotation");
    // True for a non-empty list even if none of its entries is usable.
    return rotation != nullptr && rotation->listed;
}

bool holds_keys(const json::Kept& item) { return item.contains(KEYS); }

// Tests only that the member exists; it may be empty or not an object.
bool holds_keys(const json::Object& item) { return item.contains(KEYS); }

// ---- Writing ----------------------------------------------------------------------------------

namespace {

// Members that are empty or not arrays are left out, so each write through put also tidies lists
// it was not asked to change.
json::Object listed_only(json::Object keys) {
    json::Object kept;
    kept.reserve(keys.size());
    for (auto& member : keys) {
        const json::Array* list = member.value().if_array();
        if (list != nullptr && !list->empty()) kept.emplace(member.key(), std::move(member.value()));
    }
    return kept;
}

template <class Item>
void put(Item& item, json::Object keys) {
    json::Object kept = listed_only(std::move(keys));
    // An empty object would still make holds_keys true, so the member itself is removed.
    if (kept.empty()) {
        json::remove(item, KEYS);
    } else {
        json::set(item, KEYS, std::move(kept));
    }
}

}  // namespace

json::Object key_json(const Key& key) {
    json::Object o;
    o[TIME] = look_num::number(key.time);
    o[VALUE] = look_num::number(key.value);
    if (key.ease) o[EASE] = key.ease->to_json();
    // A span of 1 is left out, since a missing span reads back as 1. A missing ease likewise reads
    // as linear.
    if (key.span >= 2) o[SPAN] = static_cast<std::int64_t>(key.span);
    return o;
}

void put_keys(json::Object& item, json::Object keys) { put(item, std::move(keys)); }
void put_keys(json::Kept& item, json::Object keys) { put(item, std::move(keys)); }

void put_prop_keys(json::Object& item, std::string_view name, const Keys& keys) {
    json::Object all;
    // Works on a copy of the stored object, so the lists of other properties are carried over.
    if (const json::Object* k = look_num::object_at(item, KEYS)) all = *k;
    if (keys.empty()) {
        json::remove(all, name);
    } else {
        json::Array list;
        list.reserve(keys.size());
        // Keys are written in the order given; sorting happens when they are read.
        for (const Key& k : keys) list.emplace_back(key_json(k));
        json::set(all, name, std::move(list));
    }
    put_keys(item, std::move(all));
}

const json::Value* stored_keys(const json::Object& item) { return item.if_contains(KEYS); }

// Gives the raw JSON, unsorted and unchecked, and null when the item has no keys object or no such
// member.
const json::Value* stored_list(const json::Object& item, std::string_view name) {
    const json::Object* k = look_num::object_at(item, KEYS);
    return k != nullptr ? k->if_contains(name) : nullptr;
}

void remove_prop_keys(json::Object& item, const std::vector<std::string>& names) {
    const json::Object* k = look_num::object_at(item, KEYS);
    // Without a keys object the item is left untouched, even if the member holds something else.
    if (!k) return;
    json::Object all = *k;
    for (const std::string& name : names) json::remove(all, name);
    put_keys(item, std::move(all));
}

void drop_list(json::Kept& item, std::string_view name) {
    const json::Value* keys = item.if_contains(KEYS);
    // Checks through read-only access first, so edit is called only when there is a list to erase.
    if (keys == nullptr || !keys->is_object() || !keys->get_object().contains(name)) return;
    // Erases in place without going through put_keys, so the keys object stays even if this was
    // its last list.
    item.edit().at(KEYS).get_object().erase(name);
}

}  // namespace kavro_core::keyframes
