// Numbers of a JSON tree set to values JSON cannot hold, for the tests and the fuzzer of validation (it needs no
// GoogleTest).
#pragma once

#include "kavro_core/json.h"

#include <cstddef>

namespace kavro_test {

/// Sets the k-th number of the tree (depth first, in key order) to `x`, counting `k` down as it passes numbers;
/// false when the tree has fewer numbers.
inline bool poison(kavro_core::json::Value& v, std::size_t& k, double x) {
    if (v.is_array()) {
        for (kavro_core::json::Value& e : v.get_array()) {
            if (poison(e, k, x)) return true;
        }
        return false;
    }
    if (v.is_object()) {
        for (auto& kv : v.get_object()) {
            if (poison(kv.value(), k, x)) return true;
        }
        return false;
    }
    if (!v.is_number() || k-- != 0) return false;
    v = x;
    return true;
}

}  // namespace kavro_test
