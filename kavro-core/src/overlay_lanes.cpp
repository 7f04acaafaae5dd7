// The layers' lanes and groups kept tidy: lanes compacted or moved, and groups of a single layer undone.
#include "kavro_core/overlays.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <unordered_map>
#include <vector>

namespace kavro_core::overlays {

namespace {

// Orders doubles as IEEE 754 totalOrder does: -0 before +0, NaNs at the ends by sign.
std::int64_t total_order_key(double x) {
    auto bits = std::bit_cast<std::int64_t>(x);
    return bits ^ static_cast<std::int64_t>(static_cast<std::uint64_t>(bits >> 63) >> 1);
}

// Sorts an index by key and moves each layer once: layers are large, their keys are not.
void sort_by_lane_and_start(lists::List<Overlay>& list) {
    struct Key {
        std::uint64_t lane;
        std::int64_t start;
        std::size_t at;
    };
    std::vector<Key> keys;
    keys.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) keys.push_back({list[i].lane, total_order_key(list[i].start), i});
    std::stable_sort(keys.begin(), keys.end(),
                     [](const Key& a, const Key& b) { return a.lane != b.lane ? a.lane < b.lane : a.start < b.start; });
    lists::List<Overlay> sorted;
    sorted.reserve(list.size());
    for (const Key& k : keys) sorted.push_back_from(list, k.at);
    list = std::move(sorted);
}

}  // namespace

lists::List<Overlay> compact_lanes(lists::List<Overlay> list) {
    std::vector<std::uint64_t> used;
    used.reserve(list.size());
    for (const Overlay& o : list) used.push_back(o.lane);
    std::sort(used.begin(), used.end());
    used.erase(std::unique(used.begin(), used.end()), used.end());
    for (std::size_t i = 0; i < list.size(); ++i) {
        const auto lane =
            static_cast<std::uint64_t>(std::lower_bound(used.begin(), used.end(), list[i].lane) - used.begin());
        if (lane != list[i].lane) list.edit(i).lane = lane;
    }
    sort_by_lane_and_start(list);
    return list;
}

lists::List<Overlay> move_lane(const lists::List<Overlay>& list, std::uint64_t from, std::uint64_t to) {
    lists::List<Overlay> out = lists::move_lane(list, from, to);
    sort_by_lane_and_start(out);
    return out;
}

lists::List<Overlay> clean_groups(lists::List<Overlay> list) {
    std::unordered_map<std::string_view, std::size_t> carriers;
    for (const Overlay& o : list) {
        if (auto g = o.group()) ++carriers[*g];
    }
    // Decide every layer before editing any: removing a key moves kept values, and the views above with them.
    std::vector<bool> lone(list.size(), false);
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (auto g = list[i].group()) lone[i] = carriers[*g] < 2;
    }
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (lone[i]) json::remove(list.edit(i).extra, "group");
    }
    return list;
}

}  // namespace kavro_core::overlays
