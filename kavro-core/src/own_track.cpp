#include "kavro_core/own_track.h"

#include "kavro_core/edits/gaps.h"

#include <algorithm>
#include <compare>
#include <utility>

namespace kavro_core::own_track {

using model::Item;

json::Object neutral_motion() { return json::Object{{"zoomFrom", 1}, {"zoomTo", 1}, {"panX", 0}, {"panY", 0}}; }

std::vector<Item> laid_out(std::vector<Item> cuts) {
    double end = 0;
    for (std::size_t k = 0; k < cuts.size(); ++k) {
        Item& cut = cuts[k];
        const double length = cut.end - cut.start;
        cut.start = end;
        // Each start is the previous end as it stands, so rounding never accumulates across the track.
        cut.end = json::round_us(end + length);
        cut.index = k;
        end = cut.end;
    }
    // Nothing comes before the first cut for a transition to lead from.
    if (!cuts.empty()) json::remove(cuts.front().extra, "transitionIn");
    return cuts;
}

std::vector<Item> packed(std::vector<Item> cuts) {
    std::erase_if(cuts, [](const Item& cut) { return model::is_gap(cut); });
    return laid_out(std::move(cuts));
}

bool needs_packing(const std::vector<Item>& cuts) {
    auto last_cut = std::find_if(cuts.rbegin(), cuts.rend(), [](const Item& c) { return !model::is_gap(c); });
    return std::any_of(last_cut, cuts.rend(), [](const Item& c) { return model::is_gap(c); });
}

std::vector<Item> with_gaps(std::vector<Item> cuts) {
    std::stable_sort(cuts.begin(), cuts.end(),
                     [](const Item& a, const Item& b) { return std::strong_order(a.start, b.start) < 0; });
    std::vector<Item> out;
    out.reserve(cuts.size() * 2);
    double end = 0;
    for (Item& cut : cuts) {
        if (cut.start > end + 0.000001) {
            Item gap = edits::gaps::as_gap(cut);
            gap.start = end;
            gap.end = cut.start;
            out.push_back(std::move(gap));
        }
        end = cut.end;
        out.push_back(std::move(cut));
    }
    for (std::size_t k = 0; k < out.size(); ++k) out[k].index = k;
    return edits::gaps::tidy_gaps(std::move(out));
}

std::vector<Item> ripple_delete(const std::vector<Item>& cuts, const std::vector<std::size_t>& positions) {
    std::vector<bool> dropped(cuts.size(), false);
    bool any = false;
    for (std::size_t p : positions) {
        if (p < cuts.size()) dropped[p] = any = true;
    }
    if (!any) return cuts;
    std::vector<Item> rest;
    rest.reserve(cuts.size());
    for (std::size_t k = 0; k < cuts.size(); ++k) {
        if (!dropped[k]) rest.push_back(cuts[k]);
    }
    return laid_out(std::move(rest));
}

}  // namespace kavro_core::own_track
