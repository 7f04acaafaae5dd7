#include "kavro_core/edits/effects.h"

#include "kavro_core/edits/keys.h"
#include "kavro_core/frame_grid.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace kavro_core::edits::effects {

using kavro_core::effects::EffectClip;

std::optional<lists::List<EffectClip>> split_effect_at(lists::List<EffectClip>&& clips, std::string_view id,
                                                       std::string second_id, double time, double fps) {
    // A piece past the limit would be dropped the next time the project opens.
    if (clips.size() >= MAX_EFFECTS) return std::nullopt;
    const auto it = std::find_if(clips.begin(), clips.end(), [&](const EffectClip& c) { return c.id == id; });
    if (it == clips.end()) return std::nullopt;
    const double t = frame_grid::snap(time, fps);
    if (!frame_grid::frame_each_side(it->start, it->end, t, fps)) return std::nullopt;
    EffectClip second = *it;
    second.id = std::move(second_id);
    second.start = t;
    if (const json::Value* keys = it->extra.if_contains("keys")) {
        set_keys(second.extra, shift_keys(keys, t - it->start));
    }
    const std::size_t at = static_cast<std::size_t>(it - clips.begin());
    clips.edit(at).end = t;
    clips.insert(at + 1, std::move(second));
    return std::move(clips);
}

std::optional<lists::List<EffectClip>> split_effect_at(const lists::List<EffectClip>& clips, std::string_view id,
                                                       std::string second_id, double time, double fps) {
    lists::List<EffectClip> copy = clips;
    return split_effect_at(std::move(copy), id, std::move(second_id), time, fps);
}

}  // namespace kavro_core::edits::effects

namespace kavro_core::edits::effects {

namespace {

// A new clip shorter than this is refused.
constexpr double SHORTEST_NEW = 0.099999999;
// Clips on one lane closer than this do not collide.
constexpr double TOUCH = 0.000001;
// A trim bound this close to an edge still counts as a neighbour.
constexpr double NEIGHBOUR = 0.000000001;

lists::List<EffectClip>::const_iterator find(const lists::List<EffectClip>& clips, std::string_view id) {
    return std::find_if(clips.begin(), clips.end(), [&](const EffectClip& c) { return c.id == id; });
}

bool is_part_effect(std::string_view effect) { return effect == "part-blur" || effect == "part-mosaic"; }

// A new clip at `time` on the lane `free_lane` finds, or none.
std::optional<EffectClip> new_clip(const lists::List<EffectClip>& clips, std::string id,
                                   std::optional<std::uint64_t> wanted_lane, double time, double latest_end) {
    if (clips.size() >= MAX_EFFECTS) return std::nullopt;
    const double limit = std::isnan(latest_end) ? 0.0 : std::max(latest_end, 0.0);
    const double start = json::round_us(std::isnan(time) ? 0.0 : std::clamp(time, 0.0, limit));
    const double end = json::round_us(std::min(limit, start + NEW_EFFECT_SECONDS));
    if (!(end - start >= SHORTEST_NEW)) return std::nullopt;
    auto lane = kavro_core::effects::free_lane(clips, wanted_lane, start, end);
    if (!lane) return std::nullopt;
    EffectClip clip;
    clip.id = std::move(id);
    clip.lane = *lane;
    clip.start = start;
    clip.end = end;
    return clip;
}

double whole_within(double x, double lo, double hi) { return std::floor(std::clamp(x, lo, hi) + 0.5); }

}  // namespace

std::optional<lists::List<EffectClip>> add_effect(const lists::List<EffectClip>& clips, std::string_view effect,
                                                  std::string id, std::optional<std::uint64_t> wanted_lane, double time,
                                                  double latest_end) {
    if (!kavro_core::effects::is_effect_shape(effect)) return std::nullopt;
    auto clip = new_clip(clips, std::move(id), wanted_lane, time, latest_end);
    if (!clip) return std::nullopt;
    clip->effect = std::string(effect);
    clip->intensity = effect.starts_with("qm:") || is_part_effect(effect) ? 100 : 70;
    if (is_part_effect(effect)) clip->extra["mask"] = kavro_core::effects::part_mask();
    lists::List<EffectClip> out = clips;
    out.push_back(std::move(*clip));
    return out;
}

std::optional<lists::List<EffectClip>> add_layer(const lists::List<EffectClip>& clips,
                                                 kavro_core::effects::LayerKind kind, std::optional<KeptEntry> entry,
                                                 std::string id, std::optional<std::uint64_t> wanted_lane, double time,
                                                 double latest_end) {
    auto clip = new_clip(clips, std::move(id), wanted_lane, time, latest_end);
    if (!clip) return std::nullopt;
    clip->effect = std::string(kavro_core::effects::layer_kind_text(kind));
    clip->kind = kind;
    if (entry) clip->extra[entry->key] = std::move(entry->value);
    lists::List<EffectClip> out = clips;
    out.push_back(std::move(*clip));
    return out;
}

lists::List<EffectClip> set_effect(const lists::List<EffectClip>& clips, std::string_view id,
                                   const EffectPatch& patch) {
    const auto it = find(clips, id);
    if (it == clips.end()) return clips;
    EffectClip c = *it;
    bool new_effect = false;
    if (patch.effect && !c.kind && kavro_core::effects::is_effect_shape(*patch.effect) && *patch.effect != c.effect) {
        c.effect = *patch.effect;
        new_effect = true;
    }
    if (patch.intensity && std::isfinite(*patch.intensity)) c.intensity = whole_within(*patch.intensity, 0, 100);
    if (patch.speed && std::isfinite(*patch.speed)) c.speed = whole_within(*patch.speed, 10, 300);
    if (patch.apply_to && (*patch.apply_to == "main" || *patch.apply_to == "all")) c.apply_to = *patch.apply_to;

    if (new_effect || c.kind) {
        json::remove(c.extra, "params");
    } else if (std::holds_alternative<Clear>(patch.params)) {
        json::remove(c.extra, "params");
    } else if (const json::Object* p = std::get_if<json::Object>(&patch.params)) {
        if (p->empty()) {
            json::remove(c.extra, "params");
        } else {
            json::set(c.extra, "params", *p);
        }
    }
    if (new_effect || std::holds_alternative<Clear>(patch.qm_values)) {
        json::remove(c.extra, "qm");
    } else if (const json::Value* q = std::get_if<json::Value>(&patch.qm_values)) {
        if (q->is_object() && !q->get_object().empty()) {
            json::set(c.extra, "qm", *q);
        } else {
            json::remove(c.extra, "qm");
        }
    }
    lists::List<EffectClip> out = clips;
    out.edit_if([&](const EffectClip& x) { return x.id == id; }, [&](EffectClip& x) { x = c; });
    return out;
}

std::optional<lists::List<EffectClip>> move_effect(const lists::List<EffectClip>& clips, std::string_view id,
                                                   std::optional<std::uint64_t> lane, double start, double latest_end) {
    const auto it = find(clips, id);
    if (it == clips.end() || std::isnan(start)) return std::nullopt;
    const double length = it->end - it->start;
    const double latest = std::isnan(latest_end) ? 0.0 : std::max(latest_end - length, 0.0);
    const double s = json::round_us(std::min(std::max(start, 0.0), latest));
    const double e = json::round_us(length + s);
    const std::uint64_t l = lane.value_or(it->lane);
    if (l >= kavro_core::effects::LANES || !std::isfinite(s) || !std::isfinite(e)) return std::nullopt;
    const bool busy = std::any_of(clips.begin(), clips.end(), [&](const EffectClip& o) {
        return o.id != id && o.lane == l && o.start < e - TOUCH && s < o.end - TOUCH;
    });
    if (busy) return std::nullopt;
    lists::List<EffectClip> out = clips;
    EffectClip& moved = out.edit(static_cast<std::size_t>(it - clips.begin()));
    moved.lane = l;
    moved.start = s;
    moved.end = e;
    return out;
}

std::optional<lists::List<EffectClip>> copy_effect(const lists::List<EffectClip>& clips, std::string_view id,
                                                   std::optional<std::uint64_t> lane, std::string copy_id, double start,
                                                   double latest_end) {
    const auto it = find(clips, id);
    if (it == clips.end() || clips.size() >= MAX_EFFECTS) return std::nullopt;
    lists::List<EffectClip> with = clips;
    EffectClip copy = *it;
    copy.id = std::move(copy_id);
    with.push_back(std::move(copy));
    return move_effect(with, with.back().id, lane, start, latest_end);
}

std::optional<lists::List<EffectClip>> paste_effect(const lists::List<EffectClip>& clips, const EffectClip& copied,
                                                    std::string id, double time, double latest_end) {
    if (clips.size() >= MAX_EFFECTS) return std::nullopt;
    lists::List<EffectClip> with = clips;
    EffectClip pasted = copied;
    pasted.id = std::move(id);
    with.push_back(std::move(pasted));
    const std::string& pasted_id = with.back().id;
    for (std::optional<std::uint64_t> lane :
         {std::optional<std::uint64_t>(copied.lane), std::optional<std::uint64_t>(0), std::optional<std::uint64_t>(1),
          std::optional<std::uint64_t>(2), std::optional<std::uint64_t>(3)}) {
        if (auto out = move_effect(with, pasted_id, lane, time, latest_end)) return out;
    }
    return std::nullopt;
}

lists::List<EffectClip> trim_effect(const lists::List<EffectClip>& clips, std::string_view id, Edge edge, double time,
                                    double latest_end) {
    const auto it = find(clips, id);
    if (it == clips.end() || !std::isfinite(time)) return clips;
    EffectClip c = *it;
    const auto neighbour = [&](const EffectClip& o) { return o.id != id && o.lane == c.lane; };
    if (edge == Edge::End) {
        double bound = latest_end;
        for (const EffectClip& o : clips) {
            if (neighbour(o) && o.start >= c.end - NEIGHBOUR) bound = std::min(bound, o.start);
        }
        c.end = json::round_us(std::min(std::max(time, c.start + MIN_TRIMMED_SECONDS), bound));
    } else {
        double bound = 0;
        for (const EffectClip& o : clips) {
            if (neighbour(o) && o.end <= c.start + NEIGHBOUR) bound = std::max(bound, o.end);
        }
        const double s = json::round_us(std::min(std::max(time, bound), c.end - MIN_TRIMMED_SECONDS));
        if (const json::Value* keys = c.extra.if_contains("keys")) set_keys(c.extra, shift_keys(keys, s - c.start));
        c.start = s;
    }
    if (c.start == it->start && c.end == it->end) return clips;
    lists::List<EffectClip> out = clips;
    out.set(static_cast<std::size_t>(it - clips.begin()), std::move(c));
    return out;
}

lists::List<EffectClip> remove_effect(const lists::List<EffectClip>& clips, std::string_view id) {
    lists::List<EffectClip> out;
    out.reserve(clips.size());
    for (const EffectClip& c : clips) {
        if (c.id != id) out.push_back(c);
    }
    return out;
}

}  // namespace kavro_core::edits::effects
