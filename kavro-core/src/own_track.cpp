#include "kavro_core/own_track.h"

#include "kavro_core/edits/gaps.h"

#include <algorithm>
#include <bit>
#include <compare>
#include <cstdint>
#include <utility>

namespace kavro_core::own_track {

using model::Item;

json::Object neutral_motion() { return json::Object{{"zoomFrom", 1}, {"zoomTo", 1}, {"panX", 0}, {"panY", 0}}; }

namespace {
bool same_bits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }
}  // namespace

lists::List<Item> laid_out(lists::List<Item> cuts) {
    double end = 0;
    for (std::size_t k = 0; k < cuts.size(); ++k) {
        const Item& cut = cuts[k];
        const double start = end;
        // Each start is the previous end as it stands, so rounding never accumulates across the track.
        const double stop = json::round_us(end + (cut.end - cut.start));
        // A cut already in its place stays shared.
        if (!same_bits(cut.start, start) || !same_bits(cut.end, stop) || cut.index != k) {
            Item& moved = cuts.edit(k);
            moved.start = start;
            moved.end = stop;
            moved.index = k;
        }
        end = stop;
    }
    // Nothing comes before the first cut for a transition to lead from.
    if (!cuts.empty() && cuts.front().extra.contains("transitionIn")) json::remove(cuts.edit(0).extra, "transitionIn");
    return cuts;
}

lists::List<Item> packed(lists::List<Item> cuts) {
    cuts.erase_if([](const Item& cut) { return model::is_gap(cut); });
    return laid_out(std::move(cuts));
}

bool needs_packing(const lists::List<Item>& cuts) {
    auto last_cut = std::find_if(cuts.rbegin(), cuts.rend(), [](const Item& c) { return !model::is_gap(c); });
    return std::any_of(last_cut, cuts.rend(), [](const Item& c) { return model::is_gap(c); });
}

lists::List<Item> with_gaps(lists::List<Item> cuts) {
    cuts.stable_sort([](const Item& a, const Item& b) { return std::strong_order(a.start, b.start) < 0; });
    lists::List<Item> out;
    out.reserve(cuts.size() * 2);
    double end = 0;
    for (std::size_t k = 0; k < cuts.size(); ++k) {
        const Item& cut = cuts[k];
        if (cut.start > end + 0.000001) {
            Item gap = edits::gaps::as_gap(cut);
            gap.start = end;
            gap.end = cut.start;
            out.push_back(std::move(gap));
        }
        end = cut.end;
        out.push_back_from(cuts, k);
    }
    for (std::size_t k = 0; k < out.size(); ++k) {
        if (out[k].index != k) out.edit(k).index = k;
    }
    return edits::gaps::tidy_gaps(std::move(out));
}

lists::List<Item> ripple_delete(const lists::List<Item>& cuts, const std::vector<std::size_t>& positions) {
    std::vector<bool> dropped(cuts.size(), false);
    bool any = false;
    for (std::size_t p : positions) {
        if (p < cuts.size()) dropped[p] = any = true;
    }
    if (!any) return cuts;
    lists::List<Item> rest;
    rest.reserve(cuts.size());
    for (std::size_t k = 0; k < cuts.size(); ++k) {
        if (!dropped[k]) rest.push_back_from(cuts, k);
    }
    return laid_out(std::move(rest));
}

}  // namespace kavro_core::own_track
