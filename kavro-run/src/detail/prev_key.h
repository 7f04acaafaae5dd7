// The key of the previous cut's picture, shared by the picture choices of a cut and their last resort.
#pragma once

#include <kavro_run/timeline/build.h>
#include <kavro_run/timeline/place.h>

#include <map>
#include <string>
#include <string_view>

namespace kavro_run::timeline::place::detail {

// The key of the previous cut's picture, when it has one. (Not an optional view: g++ 12 takes the payload of an
// empty optional for uninitialised once the comparisons are inlined.)
struct PrevKey {
    bool has = false;
    std::string_view key;
    [[nodiscard]] bool is(std::string_view k) const { return has && key == k; }
};

inline PrevKey prev_key_of(const Cut* prev, const std::map<std::string, std::string>& groups) {
    if (!prev || !prev->visual) return {};
    return {true, picture_key(*prev->visual, groups)};
}

}  // namespace kavro_run::timeline::place::detail
