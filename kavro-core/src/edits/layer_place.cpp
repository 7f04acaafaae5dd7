// Layers placed and pasted, and the lane every placement lands on.
#include "kavro_core/edits/layers.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace kavro_core::edits::layers {

using kavro_core::overlays::Overlay;

namespace {

// Layers closer than this on one lane only touch.
constexpr double TOUCH = 1e-9;

// Both tests leave out TOUCH, so a layer ending at 5.0 and a span starting at 5.0 can share a
// lane.
bool overlaps(const Overlay& o, double start, double end) { return o.end > start + TOUCH && o.start < end - TOUCH; }

// The bin's trimmed range of a video, taken off the visual: {offset, length}.
std::optional<std::pair<double, double>> take_bin_range(model::Visual& visual) {
    // The bin is copied before it is removed, because `held` points into the object that loses it.
    // It goes whatever the visual's kind; just a video goes on to have its range read.
    json::Value bin = nullptr;
    if (const json::Value* held = visual.extra.if_contains("bin")) bin = *held;
    json::remove(visual.extra, "bin");
    if (visual.kind != "video") return std::nullopt;
    const json::Object* b = bin.if_object();
    const json::Value* r = b != nullptr ? b->if_contains("range") : nullptr;
    const json::Object* range = r != nullptr ? r->if_object() : nullptr;
    if (range == nullptr) return std::nullopt;
    auto in = json::num_of(*range, "in");
    auto out = json::num_of(*range, "out");
    if (!in || !out) return std::nullopt;
    // An `in` of 2 and an `out` of 5 give {2, 3}. An `out` before `in` gives a negative length,
    // which `place_drop` replaces.
    return std::pair{*in, *out - *in};
}

std::optional<lists::List<Overlay>> appended(const lists::List<Overlay>& layers, Overlay layer,
                                             std::optional<std::uint64_t> wanted) {
    // The layer is not in the list yet, so there is no id to ignore. Its lane has to be set before
    // the lanes are compacted.
    auto lane = landing_lane(layers, wanted, std::nullopt, layer.start, layer.end);
    if (!lane) return std::nullopt;
    layer.lane = *lane;
    lists::List<Overlay> out = layers;
    out.push_back(std::move(layer));
    return overlays::compact_lanes(std::move(out));
}

}  // namespace

// A missing, non-finite, zero or negative duration falls back to the default, so a damaged video
// still gets a usable length.
double own_length(const model::Visual& visual) {
    if (visual.kind == "video") {
        auto d = json::num_of(visual.extra, "durationSeconds");
        if (d && std::isfinite(*d) && *d > 0) return *d;
    }
    return DEFAULT_LAYER_SECONDS;
}

// Searches upward from the wanted lane, never below it. With lanes 0 and 1 in use and 0 wanted, a
// clash on 0 alone gives 1 and a clash on both gives 2, a new top lane. No wanted lane, or one at
// or past the top, also gives 2.
std::optional<std::uint64_t> landing_lane(const lists::List<Overlay>& layers, std::optional<std::uint64_t> wanted,
                                          std::optional<std::string_view> ignore, double start, double end) {
    std::uint64_t top = 0;
    for (const Overlay& o : layers) top = std::max(top, o.lane + 1);
    const auto other = [&](const Overlay& o) { return !ignore || o.id != *ignore; };

    std::uint64_t chosen = top;
    if (wanted && *wanted < top) {
        for (std::uint64_t lane = *wanted; lane < top; ++lane) {
            const bool taken = std::any_of(layers.begin(), layers.end(), [&](const Overlay& o) {
                return other(o) && o.lane == lane && overlaps(o, start, end);
            });
            if (!taken) {
                chosen = lane;
                break;
            }
        }
    }
    // The limit counts distinct lanes, not the highest number: lanes 0 and 5 with 6 chosen make
    // three. The ignored layer is leaving its lane, so that lane counts just when another layer or
    // the choice uses it.
    std::set<std::uint64_t> lanes{chosen};
    for (const Overlay& o : layers) {
        if (other(o)) lanes.insert(o.lane);
    }
    if (lanes.size() > MAX_LANES) return std::nullopt;
    return chosen;
}

std::optional<std::pair<lists::List<Overlay>, std::string>> place_drop(const lists::List<Overlay>& layers,
                                                                       model::Visual visual,
                                                                       std::optional<std::uint64_t> wanted_lane,
                                                                       double time, double limit, std::string id) {
    // Written as a negation so that a NaN limit is refused along with zero and negative ones.
    if (layers.size() >= MAX_LAYERS || !(limit > 0)) return std::nullopt;
    double offset = 0;
    double length = 0;
    if (auto range = take_bin_range(visual)) {
        std::tie(offset, length) = *range;
    } else {
        length = own_length(visual);
    }
    // A damaged bin range must not make a layer that runs backwards or starts before its footage.
    if (!std::isfinite(offset) || offset < 0) offset = 0;
    if (!std::isfinite(length) || length <= 0) length = own_length(visual);
    length = std::min(length, limit);

    double start = std::isfinite(time) ? std::clamp(time, 0.0, limit) : 0.0;
    // A drop at the very end would leave almost nothing to see, so it is pulled back to end at the
    // limit: limit 10, length 3 and time 10 start it at 7. Earlier drops keep their start and are
    // cut at the limit below.
    if (start > limit - PULL_BACK) start = std::max(limit - length, 0.0);
    start = json::round_us(start);

    Overlay layer;
    layer.id = id;
    layer.start = start;
    layer.end = json::round_us(std::min(start + length, limit));
    layer.visual = std::move(visual);
    layer.video_offset = offset;
    auto out = appended(layers, std::move(layer), wanted_lane);
    if (!out) return std::nullopt;
    return std::pair{std::move(*out), std::move(id)};
}

std::optional<std::pair<lists::List<Overlay>, std::string>> paste_overlay(const lists::List<Overlay>& layers,
                                                                          const Overlay& copied, std::string id,
                                                                          double time, double limit) {
    if (layers.size() >= MAX_LAYERS || !(limit > 0)) return std::nullopt;
    double length = copied.end - copied.start;
    if (!std::isfinite(length) || length < 0) return std::nullopt;
    length = std::min(length, limit);
    const double t = std::isfinite(time) ? time : 0.0;
    // Unlike a drop, a paste moves earlier to keep its length: limit 10, length 4 and time 8 give
    // 6 to 10. The length was already capped at the limit, so `limit - length` is not negative.
    const double start = json::round_us(std::max(0.0, std::min(t, limit - length)));
    Overlay layer = copied;
    layer.id = id;
    layer.start = start;
    layer.end = json::round_us(std::min(start + length, limit));
    // The copied layer's own lane is the wanted one; if it is taken over this span, the paste
    // lands higher.
    auto out = appended(layers, std::move(layer), copied.lane);
    if (!out) return std::nullopt;
    return std::pair{std::move(*out), std::move(id)};
}

}  // namespace kavro_core::edits::layers
