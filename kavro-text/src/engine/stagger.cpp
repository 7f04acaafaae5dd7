/*
 * Turns a list of units into ranks for a chosen stagger order, where units with equal sort keys
 * share a rank. Keys are computed in input order, a sorted copy is stripped of repeats, and a
 * key's position in that shorter list becomes its unit's rank. Centres 0.1, 0.5 and 0.9 under
 * CenterOut give keys 0.4, 0 and 0.4, hence ranks 1, 0, 1 and a top of 1.
 */
#include "kavro_text/engine/stagger.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace kavro_text::engine::stagger {

Ranks stagger_ranks(std::span<const StaggerUnit> units, StaggerOrder order) {
    std::vector<double> keys;
    keys.reserve(units.size());
    for (const auto& u : units) {
        double k = 0;
        switch (order) {
            case StaggerOrder::Forward:
                k = static_cast<double>(u.index);
                break;
            case StaggerOrder::Reverse:
                k = -static_cast<double>(u.index);
                break;
            case StaggerOrder::Ltr:
                k = u.center;
                break;
            case StaggerOrder::Rtl:
                k = -u.center;
                break;
            case StaggerOrder::CenterOut:
                // Rounding to three decimals lets units mirrored about 0.5 tie despite
                // floating-point error.
                k = std::floor(std::fabs(u.center - 0.5) * 1000 + 0.5) / 1000;
                break;
            case StaggerOrder::EdgesIn:
                k = std::floor(std::fabs(u.center - 0.5) * 1000 + 0.5) / -1000;
                break;
            case StaggerOrder::Random:
                k = u.random;
                break;
        }
        keys.push_back(k);
    }
    // The IEEE total order puts every NaN at an end, so sorting never misbehaves on one.
    std::vector<double> sorted = keys;
    std::stable_sort(sorted.begin(), sorted.end(), [](double a, double b) {
        auto ia = std::bit_cast<std::int64_t>(a), ib = std::bit_cast<std::int64_t>(b);
        // For a negative value this flips the bits below the sign, because a larger magnitude must
        // sort lower; positive values pass unchanged.
        ia ^= static_cast<std::int64_t>(static_cast<std::uint64_t>(ia >> 63) >> 1);
        ib ^= static_cast<std::int64_t>(static_cast<std::uint64_t>(ib >> 63) >> 1);
        return ia < ib;
    });
    std::vector<double> kept;
    for (double k : sorted) {
        if (kept.empty() || !(k == kept.back())) {
            kept.push_back(k);
        }
    }
    Ranks out;
    out.ranks.reserve(keys.size());
    for (double k : keys) {
        auto it = std::find(kept.begin(), kept.end(), k);  // NaN equals nothing: rank 0
        out.ranks.push_back(it == kept.end() ? 0 : static_cast<std::size_t>(it - kept.begin()));
    }
    out.top = kept.empty() ? 0 : kept.size() - 1;
    return out;
}

}  // namespace kavro_text::engine::stagger
