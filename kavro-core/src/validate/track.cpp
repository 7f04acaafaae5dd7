// Continuity of the main track and tidying of its gap cuts.
#include "kavro_core/validate.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace kavro_core::validate {

namespace {

using json::Array;
using json::Object;
using json::Value;

// A missing or non-number time is NaN, so that every comparison with it fails.
double time_of(const Value& entry, std::string_view key) {
    const Object* o = entry.if_object();
    if (o == nullptr) return std::numeric_limits<double>::quiet_NaN();
    auto x = json::num_of(*o, key);
    return x ? *x : std::numeric_limits<double>::quiet_NaN();
}

Object* gap_object(Value& entry) {
    Object* o = entry.if_object();
    return o != nullptr && json::flag_of(*o, "gap") ? o : nullptr;
}

// Absent or null reads as false, a bool as itself, anything else as true.
bool hook_intro(const Object& o) {
    const Value* v = o.if_contains("hookIntro");
    if (v == nullptr || v->is_null()) return false;
    if (v->is_bool()) return v->get_bool();
    return true;
}

}  // namespace

bool timeline_invariants_hold(const Array& items, double duration) {
    if (items.empty()) return true;
    const double first_start = time_of(items.front(), "start");
    if (!(first_start == 0)) return false;
    if (!(std::abs(time_of(items.back(), "end") - duration) <= 0.000001)) return false;
    double previous_end = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const double start = time_of(items[i], "start");
        const double end = time_of(items[i], "end");
        if (!(end > start)) return false;
        if (i > 0 && !(start == previous_end)) return false;
        previous_end = end;
    }
    return true;
}

Array tidy_gaps(Array items) {
    bool any_gap = false;
    for (Value& v : items) any_gap = any_gap || gap_object(v) != nullptr;
    if (!any_gap) return items;

    Array out(items.storage());
    out.reserve(items.size());
    for (Value& entry : items) {
        Object* previous = out.empty() ? nullptr : gap_object(out.back());
        Object* gap = gap_object(entry);
        if (gap != nullptr && previous != nullptr && hook_intro(*gap) == hook_intro(*previous)) {
            const Value* end = gap->if_contains("end");
            json::set(*previous, "end", end != nullptr ? *end : Value());
            continue;
        }
        if (Object* o = entry.if_object(); o != nullptr && (gap != nullptr || previous != nullptr)) {
            json::remove(*o, "transitionIn");
        }
        out.push_back(std::move(entry));
    }
    for (std::size_t k = 0; k < out.size(); ++k) {
        Object* o = out[k].if_object();
        if (o == nullptr) continue;
        auto index = json::num_of(*o, "index");
        if (!index || *index != static_cast<double>(k)) json::set(*o, "index", static_cast<std::int64_t>(k));
    }
    return out;
}

}  // namespace kavro_core::validate
