#include "kavro_core/adjust.h"

#include "kavro_core/look_num.h"

namespace kavro_core::adjust {

std::pair<double, double> range(std::string_view key) {
    constexpr std::string_view ONE_SIDED[] = {"hdr",    "backlight", "colorBoost", "dehaze", "soften",
                                              "detail", "sharpen",   "clarity",    "fade",   "grain"};
    for (std::string_view k : ONE_SIDED) {
        if (k == key) return {0, 100};
    }
    return {-50, 50};
}

Adjust read_adjust(const json::Object& adjust) {
    Adjust a;
    for (std::size_t i = 0; i < KEYS.size(); ++i) {
        if (auto n = look_num::finite(adjust, KEYS[i])) {
            auto [lo, hi] = range(KEYS[i]);
            a.values[i] = look_num::clamp(*n, lo, hi);
        }
    }
    if (auto b = look_num::finite(adjust, BRILLIANCE)) a.brilliance = look_num::clamp(*b, -50, 50);
    return a;
}

Adjust adjust_of(const json::Object& item) {
    const json::Object* a = look_num::object_at(item, ADJUST);
    return a != nullptr ? read_adjust(*a) : Adjust{};
}

json::Object adjust_json(const Adjust& a) {
    json::Object out;
    auto put = [&](std::string_view key, double v) {
        const double r = look_num::round_up(v, 1);
        if (r != 0) out[key] = static_cast<std::int64_t>(r);
    };
    for (std::size_t i = 0; i < KEYS.size(); ++i) put(KEYS[i], a.values[i]);
    put(BRILLIANCE, a.brilliance);
    return out;
}

std::optional<json::Object> cleaned_adjust(const json::Object& item) {
    const json::Object* a = look_num::object_at(item, ADJUST);
    if (a == nullptr) return std::nullopt;
    json::Object out = adjust_json(read_adjust(*a));
    if (out.empty()) return std::nullopt;
    return out;
}

void put_adjust(json::Object& item, const Adjust& adjust) {
    json::Object stored = adjust_json(adjust);
    if (stored.empty()) {
        json::remove(item, ADJUST);
    } else {
        json::set(item, ADJUST, std::move(stored));
    }
}

}  // namespace kavro_core::adjust
