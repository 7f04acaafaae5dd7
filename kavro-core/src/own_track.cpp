#include "kavro_core/own_track.h"

#include "kavro_core/edits/gaps.h"

#include <algorithm>
#include <cmath>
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

namespace {

// The marked range of a bin record as (in, out), when it holds numbers "in" and "out".
std::optional<std::pair<double, double>> marked_range(const json::Value* bin) {
    if (bin == nullptr || !bin->is_object()) return std::nullopt;
    const json::Value* range = bin->as_object().if_contains("range");
    if (range == nullptr || !range->is_object()) return std::nullopt;
    const auto in = json::num_of(range->as_object(), "in");
    const auto out = json::num_of(range->as_object(), "out");
    // A range that is empty or runs backwards marks nothing usable: the clip's own length serves instead.
    if (!in || !out || !(*out > *in)) return std::nullopt;
    return std::pair{*in, *out};
}

}  // namespace

std::vector<Item> insert_own_cut(std::vector<Item> cuts, model::Visual visual, std::optional<std::size_t> position,
                                 double default_length) {
    const std::size_t p = std::min(position.value_or(cuts.size()), cuts.size());
    const bool video = visual.kind == "video";

    std::optional<json::Value> bin;
    if (const json::Value* kept = visual.extra.if_contains("bin")) bin = *kept;
    json::remove(visual.extra, "bin");

    double length = default_length;
    double offset = 0;
    const auto range = video ? marked_range(bin ? &*bin : nullptr) : std::nullopt;
    if (range) {
        length = std::min(json::round_us(range->second - range->first), LONGEST_INSERT);
        offset = range->first;
    } else if (video) {
        const auto d = json::num_of(visual.extra, "durationSeconds");
        if (d && std::isfinite(*d) && *d > 0) length = std::min(*d, LONGEST_INSERT);
    }

    Item cut;
    cut.start = p == 0 ? 0 : cuts[p - 1].end;
    cut.end = json::round_us(cut.start + length);
    cut.phrase_index = 0;
    cut.video_offset = offset;
    cut.visual = std::move(visual);
    cut.motion = neutral_motion();
    if (video) cut.extra = json::Object{{"sound", json::Object{{"volumeDb", 0}}}};
    const double shift = cut.end - cut.start;

    for (std::size_t k = p; k < cuts.size(); ++k) {
        cuts[k].start = json::round_us(cuts[k].start + shift);
        cuts[k].end = json::round_us(cuts[k].end + shift);
    }
    cuts.insert(cuts.begin() + static_cast<std::ptrdiff_t>(p), std::move(cut));
    for (std::size_t k = 0; k < cuts.size(); ++k) cuts[k].index = k;
    return cuts;
}

}  // namespace kavro_core::own_track
