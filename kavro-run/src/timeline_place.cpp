#include <kavro_core/json.h>
#include <kavro_core/mulberry.h>
#include <kavro_run/timeline/place.h>

#include <boost/json.hpp>

#include <cmath>
#include <vector>

namespace kavro_run::timeline::place {

const Visual& pick_near_best(std::span<const Visual> pictures, std::uint32_t& state) {
    const Visual& best = pictures.front();
    std::vector<const Visual*> near;
    if (!vision(best)) {
        for (const Visual& p : pictures)
            if (!vision(p)) near.push_back(&p);
    } else if (const auto t = tier(best)) {
        for (const Visual& p : pictures)
            if (tier(p) == t) near.push_back(&p);
    } else {
        const double s = kavro_core::json::num_of(*vision(best), "score").value_or(std::nan(""));
        for (const Visual& p : pictures) {
            const auto* v = vision(p);
            const auto ps = v ? kavro_core::json::num_of(*v, "score") : std::nullopt;
            if (ps && *ps >= s - 1) near.push_back(&p);
        }
    }
    const double r = kavro_core::mulberry::next(state);
    if (near.empty()) return best;
    const auto n = near.size();
    const auto at = std::min(n - 1, static_cast<std::size_t>(std::floor(r * static_cast<double>(n))));
    return *near[at];
}

}  // namespace kavro_run::timeline::place
