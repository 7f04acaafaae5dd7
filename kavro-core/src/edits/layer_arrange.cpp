// Layers brought forward or sent back, and main-track cuts lifted onto layers.
#include "kavro_core/edits/keys.h"
#include "kavro_core/edits/layers.h"
#include "kavro_core/speed.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kavro_core::edits::layers {

using kavro_core::overlays::Overlay;

namespace {

// Layers closer than this only touch.
constexpr double TOUCH = 1e-9;

// A layer from 0 to 2 and one from 2 to 4 do not overlap, so they can share a lane.
bool overlap(const Overlay& a, const Overlay& b) { return b.start < a.end - TOUCH && a.start < b.end - TOUCH; }

lists::List<Overlay>::const_iterator find(const lists::List<Overlay>& layers, std::string_view id) {
    return std::find_if(layers.begin(), layers.end(), [&](const Overlay& o) { return o.id == id; });
}

bool goes_up(ArrangeStep step) { return step == ArrangeStep::BringForward || step == ArrangeStep::BringToFront; }

}  // namespace

std::string_view arrange_label(ArrangeStep step) {
    switch (step) {
        case ArrangeStep::BringForward:
            return "Bring forward";
        case ArrangeStep::SendBackward:
            return "Send backward";
        case ArrangeStep::BringToFront:
            return "Bring to front";
        case ArrangeStep::SendToBack:
            return "Send to back";
    }
    return "";
}

// Moves one layer past layers that overlap it in time; those that don't are no obstacle and are
// ignored. An unknown id, or nothing overlapping on that side, returns the list unchanged. Returns
// nothing when the result needs more than MAX_LANES lanes.
std::optional<lists::List<Overlay>> arrange_layer(const lists::List<Overlay>& layers, std::string_view id,
                                                  ArrangeStep step) {
    const auto it = find(layers, id);
    if (it == layers.end()) return layers;
    const Overlay& layer = *it;
    const bool up = goes_up(step);
    std::optional<std::uint64_t> lowest;
    std::optional<std::uint64_t> highest;
    for (const Overlay& o : layers) {
        if (o.id == id || !overlap(layer, o) || (up ? o.lane <= layer.lane : o.lane >= layer.lane)) continue;
        lowest = std::min(lowest.value_or(o.lane), o.lane);
        highest = std::max(highest.value_or(o.lane), o.lane);
    }
    if (!lowest) return layers;
    // Going up, the lowest lane found is the nearest and the highest is the front; going down it
    // is the other way round. That is why BringForward and SendToBack both take the lowest.
    const bool take_lowest = step == ArrangeStep::BringForward || step == ArrangeStep::SendToBack;
    const std::uint64_t c = take_lowest ? *lowest : *highest;

    lists::List<Overlay> out = layers;
    Overlay& moved = out.edit(static_cast<std::size_t>(it - layers.begin()));
    // Nothing lies below lane 0, so sending a layer under lane 0 has no target and always opens a
    // new lane.
    const bool target_exists = up || c > 0;
    const std::uint64_t target = up ? c + 1 : c - (c > 0 ? 1 : 0);
    const bool free = target_exists && std::none_of(layers.begin(), layers.end(), [&](const Overlay& o) {
                          return o.id != id && o.lane == target && overlap(layer, o);
                      });
    if (free) {
        moved.lane = target;
    } else {
        // Opens a lane by pushing up every other layer from `k` on. With the layer on lane 0 and
        // overlapping ones on 1 and 2, BringForward finds lane 2 taken, moves that one to 3 and
        // puts the layer on 2. Going down, `k` is `c` itself, so the layer passed ends up just
        // above.
        const std::uint64_t k = up ? c + 1 : c;
        out.edit_if([&](const Overlay& o) { return o.id != id && o.lane >= k; }, [](Overlay& o) { ++o.lane; });
        moved.lane = k;
    }
    out = overlays::compact_lanes(std::move(out));
    // Lanes are counted after compacting, so only the final arrangement is held against the limit.
    std::uint64_t lanes = 0;
    for (const Overlay& o : out) lanes = std::max(lanes, o.lane + 1);
    if (lanes > MAX_LANES) return std::nullopt;
    return out;
}

// Applies the step to each layer in turn, in an order that keeps the picked layers' own stacking.
// If any step fails, the whole change is given up.
std::optional<lists::List<Overlay>> arrange_layers(const lists::List<Overlay>& layers,
                                                   const std::vector<std::string>& ids, ArrangeStep step) {
    std::vector<std::pair<std::uint64_t, std::string>> picked;
    for (const std::string& id : ids) {
        auto it = find(layers, id);
        if (it != layers.end()) picked.emplace_back(it->lane, id);
    }
    std::stable_sort(picked.begin(), picked.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // With overlapping A, B and C from the bottom up, bringing A and B forward must start with B,
    // giving C, A, B. Starting with A would swap A and B and then swap them back.
    if (step == ArrangeStep::BringForward || step == ArrangeStep::SendToBack) {
        std::reverse(picked.begin(), picked.end());
    }
    lists::List<Overlay> out = layers;
    for (const auto& [lane, id] : picked) {
        auto next = arrange_layer(out, id, step);
        if (!next) return std::nullopt;
        out = std::move(*next);
    }
    return out;
}

// Builds a layer from a main-track cut and returns the new layers with its id. The cut itself is
// only read, so taking it off the track is left to the caller.
std::optional<std::pair<lists::List<Overlay>, std::string>> cut_to_layer(const lists::List<Overlay>& layers,
                                                                         const model::Item& cut,
                                                                         std::optional<std::uint64_t> wanted_lane,
                                                                         std::string id, double start, double limit) {
    if (layers.size() >= MAX_LAYERS || model::is_gap(cut) || !cut.shot().visual) return std::nullopt;
    const double length = cut.end - cut.start;
    // The negated comparisons also refuse a length that is NaN.
    if (!(length > 0) || !(length <= limit + TOUCH)) return std::nullopt;
    if (!std::isfinite(start)) start = cut.start;
    // A cut of length 3 with a limit of 10 and a start of 9 is pulled back to 7. The length may
    // exceed the limit by TOUCH, so the upper bound is kept from going below 0, and the end is
    // capped at the limit.
    const double s = json::round_us(std::clamp(start, 0.0, std::max(limit - length, 0.0)));
    const double e = json::round_us(std::min(s + length, limit));

    // The cut's extra data goes in first, so the fields set below win over entries of the same
    // name.
    json::Object o = cut.extra;
    const auto number = [](double x) { return std::isfinite(x) ? json::num(x) : json::Value(nullptr); };
    json::set(o, "id", json::Value(id));
    // Only a placeholder: the real lane is chosen once the cleaned layer's times are known.
    json::set(o, "lane", 0);
    json::set(o, "start", number(s));
    json::set(o, "end", number(e));
    // A cut's visual needs no "thumbnailUrl", a layer's does: a cut without one lifts with an empty one, so that
    // every cut the main track accepts can become a layer.
    json::Object visual = model::write_visual(*cut.shot().visual);
    if (const json::Value* thumb = visual.if_contains("thumbnailUrl"); thumb == nullptr || !thumb->is_string()) {
        json::set(visual, "thumbnailUrl", json::Value(""));
    }
    json::set(o, "visual", json::Value(std::move(visual)));
    json::set(o, "videoOffset", number(cut.shot().video_offset));
    // The lifted layer must not join a group through a name that came along with the cut's data.
    json::remove(o, "group");
    json::remove(o, "madeBy");
    auto layer = overlays::clean_one(json::Value(std::move(o)), limit);
    if (!layer) return std::nullopt;
    auto lane = landing_lane(layers, wanted_lane, std::nullopt, layer->start, layer->end);
    if (!lane) return std::nullopt;
    layer->lane = *lane;
    lists::List<Overlay> out = layers;
    out.push_back(std::move(*layer));
    return std::pair{overlays::compact_lanes(std::move(out)), std::move(id)};
}

}  // namespace kavro_core::edits::layers
