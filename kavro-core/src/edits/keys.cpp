/*
 * Moves the times of keyframes by a fixed amount and writes the result back into an item's extra
 * data. The two functions chain: no keys in means an empty optional, which removes the stored
 * entry.
 */
#include "kavro_core/edits/keys.h"

#include "kavro_core/keyframes.h"

#include <cmath>

namespace kavro_core::edits {

// A positive `delta` makes times earlier: with 1.5, a key at 2 goes to 0.5 and one at 1 to -0.5,
// which is kept. Keys without a numeric "t" are copied unchanged. The result is a copy, so `keys`
// may point into the object that set_keys then changes.
std::optional<json::Object> shift_keys(const json::Value* keys, double delta) {
    if (keys == nullptr || !keys->is_object()) return std::nullopt;
    const json::Object& in = keys->get_object();
    if (delta == 0) return in;

    json::Object out;
    out.reserve(in.size());
    for (const auto& member : in) {
        json::Array moved;
        if (const json::Array* list = member.value().if_array()) {
            moved.reserve(list->size());
            for (const json::Value& key : *list) {
                moved.push_back(key);
                json::Object* o = moved.back().if_object();
                if (o == nullptr) continue;
                json::Value* t = o->if_contains("t");
                const std::optional<double> time = t != nullptr ? json::as_number(*t) : std::nullopt;
                if (!time) continue;
                const double shifted = *time - delta;
                // Always a floating-point number here, whatever form the time had.
                *t = std::isfinite(shifted) ? json::Value(shifted) : json::Value(nullptr);
            }
        }
        // A member that is not an array comes out as an empty array here, while a zero `delta`
        // returns it untouched.
        out.emplace(member.key(), std::move(moved));
    }
    return out;
}

void set_keys(json::Kept& extra, std::optional<json::Object> keys) {
    if (keys) {
        keyframes::put_keys(extra, std::move(*keys));
    } else {
        json::remove(extra, keyframes::KEYS);
    }
}

}  // namespace kavro_core::edits
