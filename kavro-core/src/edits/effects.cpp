/*
 * Adds, changes, pastes, moves, splits and trims effect clips that sit on a fixed number of lanes.
 * New clips get their time and lane from new_clip, while the timing edits forward to shared timed
 * templates. Those templates take what is special to effects from the Rules specialization near
 * the end, which is followed by their instantiation for EffectClip. Functions returning an
 * optional give none when the edit is refused; the others return the clips unchanged.
 */
#include "kavro_core/edits/effects.h"

#include "detail/timed.h"
#include "kavro_core/edits/keys.h"
#include "kavro_core/frame_grid.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace kavro_core::edits::effects {

using kavro_core::effects::EffectClip;

namespace {

// A new clip shorter than this is refused.
constexpr double SHORTEST_NEW = 0.099999999;
// Clips on one lane closer than this do not collide.
constexpr double TOUCH = 0.000001;

lists::List<EffectClip>::const_iterator find(const lists::List<EffectClip>& clips, std::string_view id) {
    return std::find_if(clips.begin(), clips.end(), [&](const EffectClip& c) { return c.id == id; });
}

bool is_part_effect(std::string_view effect) { return effect == "part-blur" || effect == "part-mosaic"; }

// A new clip at `time` on the lane `free_lane` finds, or none.
std::optional<EffectClip> new_clip(const lists::List<EffectClip>& clips, std::string id,
                                   std::optional<std::uint64_t> wanted_lane, double time, double latest_end) {
    if (clips.size() >= MAX_EFFECTS) return std::nullopt;
    // A NaN or negative limit becomes 0, which leaves no length for a clip, so the request is
    // refused below.
    const double limit = std::isnan(latest_end) ? 0.0 : std::max(latest_end, 0.0);
    const double start = json::round_us(std::isnan(time) ? 0.0 : std::clamp(time, 0.0, limit));
    // The end is cut off at the limit: with a limit of 10 and a start of 9.95 at most 0.05 s is
    // left, and no clip is made.
    const double end = json::round_us(std::min(limit, start + NEW_EFFECT_SECONDS));
    if (!(end - start >= SHORTEST_NEW)) return std::nullopt;
    // The lane is looked up with the rounded start and end, the same values the clip will carry.
    auto lane = kavro_core::effects::free_lane(clips, wanted_lane, start, end);
    if (!lane) return std::nullopt;
    EffectClip clip;
    clip.id = std::move(id);
    clip.lane = *lane;
    clip.start = start;
    clip.end = end;
    return clip;
}

// Rounds to the nearest whole number, halves upwards, after clamping: 72.5 gives 73. With whole
// bounds the result stays in range, as 100 + 0.5 floors to 100.
double whole_within(double x, double lo, double hi) { return std::floor(std::clamp(x, lo, hi) + 0.5); }

}  // namespace

// Gives a fresh clip its first intensity, 100 for part effects and names starting with "qm:" and
// 70 for the rest. Part effects also get a mask. Extras already on the clip are not cleared.
void start_as(EffectClip& clip, std::string_view effect) {
    clip.effect = std::string(effect);
    clip.intensity = effect.starts_with("qm:") || is_part_effect(effect) ? 100 : 70;
    if (is_part_effect(effect)) clip.extra["mask"] = kavro_core::effects::part_mask();
}

std::optional<lists::List<EffectClip>> add_effect(const lists::List<EffectClip>& clips, std::string_view effect,
                                                  std::string id, std::optional<std::uint64_t> wanted_lane, double time,
                                                  double latest_end) {
    if (!kavro_core::effects::is_effect_shape(effect)) return std::nullopt;
    auto clip = new_clip(clips, std::move(id), wanted_lane, time, latest_end);
    if (!clip) return std::nullopt;
    start_as(*clip, effect);
    lists::List<EffectClip> out = clips;
    out.push_back(std::move(*clip));
    return out;
}

// Makes a clip that has a kind. Its effect text comes from that kind, and set_effect will later
// refuse to rename it. start_as is not called, so the intensity stays at what a new EffectClip
// holds.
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

// Applies the usable parts of a patch to a copy of the clip, then writes it back by id. A part
// that is not finite, not a known target or not a valid effect is skipped without stopping the
// others.
lists::List<EffectClip> set_effect(const lists::List<EffectClip>& clips, std::string_view id,
                                   const EffectPatch& patch) {
    const auto it = find(clips, id);
    if (it == clips.end()) return clips;
    EffectClip c = *it;
    bool new_effect = false;
    // Naming the present effect again is not a change, so its params and qm values survive.
    if (patch.effect && !c.kind && kavro_core::effects::is_effect_shape(*patch.effect) && *patch.effect != c.effect) {
        c.effect = *patch.effect;
        new_effect = true;
    }
    if (patch.intensity && std::isfinite(*patch.intensity)) c.intensity = whole_within(*patch.intensity, 0, 100);
    if (patch.speed && std::isfinite(*patch.speed)) c.speed = whole_within(*patch.speed, 10, 300);
    if (patch.apply_to && (*patch.apply_to == "main" || *patch.apply_to == "all")) c.apply_to = *patch.apply_to;

    // Comes before the patch's own params: those sent along with a new effect are dropped, and a
    // clip with a kind holds none at all.
    if (new_effect || c.kind) {
        json::remove(c.extra, "params");
    } else if (std::holds_alternative<Clear>(patch.params)) {
        json::remove(c.extra, "params");
    } else if (const json::Object* p = std::get_if<json::Object>(&patch.params)) {
        // An empty object removes the key instead of storing it. A patch that neither clears nor
        // carries params leaves the stored ones alone.
        if (p->empty()) {
            json::remove(c.extra, "params");
        } else {
            json::set(c.extra, "params", *p);
        }
    }
    if (new_effect || std::holds_alternative<Clear>(patch.qm_values)) {
        json::remove(c.extra, "qm");
    } else if (const json::Value* q = std::get_if<json::Value>(&patch.qm_values)) {
        // Only an object with content is stored; any other value given here removes the key.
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

// Adds the copy to a working list at its old time and lane, then lets move_effect take it to the
// new time, since a move needs the clip to be in the list. The id must not be in use, because
// clips are looked up and excluded from collisions by id.
std::optional<lists::List<EffectClip>> paste_effect(const lists::List<EffectClip>& clips, const EffectClip& copied,
                                                    std::string id, double time, double latest_end) {
    if (clips.size() >= MAX_EFFECTS) return std::nullopt;
    lists::List<EffectClip> with = clips;
    EffectClip pasted = copied;
    pasted.id = std::move(id);
    with.push_back(std::move(pasted));
    // Refers to the id inside the working list, so that list must not change while lanes are being
    // tried.
    const std::string& pasted_id = with.back().id;
    // The copied clip's own lane is tried first, then 0 to 3, and the first that accepts the move
    // wins.
    for (std::optional<std::uint64_t> lane :
         {std::optional<std::uint64_t>(copied.lane), std::optional<std::uint64_t>(0), std::optional<std::uint64_t>(1),
          std::optional<std::uint64_t>(2), std::optional<std::uint64_t>(3)}) {
        if (auto out = move_effect(with, pasted_id, lane, time, latest_end)) return out;
    }
    return std::nullopt;
}

// Takes over the caller's list; the overload below copies it first for callers that still need
// theirs.
std::optional<lists::List<EffectClip>> split_effect_at(lists::List<EffectClip>&& clips, std::string_view id,
                                                       std::string second_id, double time, double fps) {
    return timed::split(std::move(clips), id, std::move(second_id), time, fps);
}

std::optional<lists::List<EffectClip>> split_effect_at(const lists::List<EffectClip>& clips, std::string_view id,
                                                       std::string second_id, double time, double fps) {
    lists::List<EffectClip> copy = clips;
    return split_effect_at(std::move(copy), id, std::move(second_id), time, fps);
}

// With no lane given the clip stays on its own. A busy lane gives none and is not swapped for
// another.
std::optional<lists::List<EffectClip>> move_effect(const lists::List<EffectClip>& clips, std::string_view id,
                                                   std::optional<std::uint64_t> lane, double start, double latest_end) {
    return timed::move(clips, id, lane, start, latest_end);
}

std::optional<lists::List<EffectClip>> copy_effect(const lists::List<EffectClip>& clips, std::string_view id,
                                                   std::optional<std::uint64_t> lane, std::string copy_id, double start,
                                                   double latest_end) {
    return timed::copy(clips, id, lane, std::move(copy_id), start, latest_end);
}

// Here a refused trim is not reported: the caller gets the same clips back.
lists::List<EffectClip> trim_effect(const lists::List<EffectClip>& clips, std::string_view id, Edge edge, double time,
                                    double latest_end) {
    return timed::trim(clips, id, edge, time, latest_end).value_or(clips);
}

lists::List<EffectClip> remove_effect(const lists::List<EffectClip>& clips, std::string_view id) {
    return timed::remove(clips, id);
}

}  // namespace kavro_core::edits::effects

namespace kavro_core::edits::timed::detail {

using kavro_core::effects::EffectClip;

// Supplies the timed templates with the limits and steps for effect clips. It has to stand before
// the instantiation below, which uses it.
template <>
struct Rules<EffectClip> {
    static constexpr std::size_t MOST = effects::MAX_EFFECTS;
    // A trim bound this close to an edge still counts as a neighbour.
    static constexpr double NEIGHBOUR = 0.000000001;
    static constexpr bool STAYS = false;
    static constexpr bool COMPACTS = false;

    // The nearest frame boundary, a half-way time going to the later one; a frame kept on each side.
    static std::optional<Cut> split_point(const EffectClip& clip, double time, double fps) {
        const double t = frame_grid::snap(time, fps);
        if (!frame_grid::frame_each_side(clip.start, clip.end, t, fps)) return std::nullopt;
        // Holds the split both as a timeline time and as seconds into the clip: a clip starting at
        // 10 and split at 14 gives 14 and 4.
        return Cut{t, t - clip.start};
    }

    // The second piece's keyframes move so each stays at its time.
    static void divide(const EffectClip& clip, EffectClip& /*first*/, EffectClip& second, Cut cut) {
        if (const json::Value* keys = clip.extra.if_contains("keys")) {
            // Key times count from the clip's start. With a split 4 s in, a key at 6 becomes 2 in
            // the second piece.
            set_keys(second.extra, shift_keys(keys, cut.into));
        }
    }

    // Keeps the length and clamps the start so that the end stays within latest_end: a 3 s clip
    // asked to start at 9 with a limit of 10 lands on 7 to 10. A clip longer than the limit starts
    // at 0 and runs past it. A NaN start is refused.
    static std::optional<Span> moved_span(const EffectClip& clip, double start, double latest_end) {
        if (std::isnan(start)) return std::nullopt;
        const double length = clip.end - clip.start;
        const double latest = std::isnan(latest_end) ? 0.0 : std::max(latest_end - length, 0.0);
        const double s = json::round_us(std::min(std::max(start, 0.0), latest));
        return Span{s, json::round_us(length + s)};
    }

    // A move never looks for another lane: the wanted one (the clip's own when none) or nothing.
    static std::optional<std::uint64_t> lane_for(const lists::List<EffectClip>& clips, const EffectClip& clip,
                                                 std::optional<std::uint64_t> wanted, Span span) {
        const std::uint64_t l = wanted.value_or(clip.lane);
        if (l >= kavro_core::effects::LANES) return std::nullopt;
        // The clip is left out by id, so it may overlap its own old place. Touching is allowed:
        // with 2 to 5 taken, a span from 5 to 8 still fits.
        const bool busy = std::any_of(clips.begin(), clips.end(), [&](const EffectClip& o) {
            return o.id != clip.id && o.lane == l && o.start < span.end - effects::TOUCH &&
                   span.start < o.end - effects::TOUCH;
        });
        if (busy) return std::nullopt;
        return l;
    }

    static void copied(EffectClip&) {}

    // Keeping 0.1 s where the neighbours allow; keyframes keep their timeline times.
    static std::optional<EffectClip> trimmed(const EffectClip& before, Edge edge, double time, double latest_end,
                                             Room room) {
        if (!std::isfinite(time)) return std::nullopt;
        EffectClip c = before;
        if (edge == Edge::End) {
            // The neighbour and latest_end are applied last, so they win over the minimum length.
            // The start does not move, so the keys need no shift.
            c.end = json::round_us(
                std::min(std::max(time, c.start + effects::MIN_TRIMMED_SECONDS), std::min(latest_end, room.latest)));
            return c;
        }
        const double s = json::round_us(std::min(std::max(time, room.earliest), c.end - effects::MIN_TRIMMED_SECONDS));
        if (s == c.start) return c;
        // Must run before c.start is overwritten, as the shift is the distance from the old start.
        // Moving it from 10 to 12 turns a key at 5 into 3, still at 15 on the timeline.
        if (const json::Value* keys = c.extra.if_contains("keys")) set_keys(c.extra, shift_keys(keys, s - c.start));
        c.start = s;
        return c;
    }

    static lists::List<EffectClip> removed(lists::List<EffectClip> clips) { return clips; }
};

}  // namespace kavro_core::edits::timed::detail

namespace kavro_core::edits::timed {
KAVRO_TIMED_INSTANTIATE(kavro_core::effects::EffectClip)
}  // namespace kavro_core::edits::timed
