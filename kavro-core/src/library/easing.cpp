/*
 * Turns a stored easing into a name, a bezier or a step count, and gives nothing for other shapes;
 * names are not checked.
 */
#include "kavro_core/library/easing.h"

namespace kavro_core::library::easing {

std::optional<Easing> easing_of(const json::Value& value) {
    if (value.is_string()) return Named{std::string(value.as_string())};
    if (!value.is_object()) return std::nullopt;
    const json::Object& o = value.as_object();
    if (const json::Value* b = o.if_contains("bezier"); b && b->is_array() && b->as_array().size() == 4) {
        double v[4];
        int n = 0;
        for (const json::Value& e : b->as_array()) {
            if (auto x = json::as_number(e)) v[n++] = *x;
        }
        // The size test above bounds the writes to v. Four entries with a non-number among them
        // end here, while an array of another length falls through to "steps".
        if (n < 4) return std::nullopt;
        return Bezier{v[0], v[1], v[2], v[3]};
    }
    if (const json::Value* s = o.if_contains("steps")) {
        if (auto n = json::as_number(*s)) return Steps{*n};
    }
    return std::nullopt;
}

}  // namespace kavro_core::library::easing
