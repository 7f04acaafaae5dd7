/*
 * Changes the speed, speed curve, pitch flag and source start of video clips, both cuts and
 * overlay layers, and repairs what depends on them. The setters return the list as it came when
 * the request cannot apply or changes nothing. Those for speed and curve edit the JSON extras of a
 * copied clip and pass it, with the old clip, to finish_cut or placed_layer. These settle the
 * length or source start before re-timing the keyframes, because with a curve same_frame_at
 * depends on the final length.
 */
#include "kavro_core/edits/clip_speed.h"

#include "kavro_core/edits/cuts.h"
#include "kavro_core/edits/layers.h"
#include "kavro_core/own_track.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kavro_core::edits::clip_speed {

using kavro_core::overlays::Overlay;
using model::Item;

namespace {

constexpr double UNCHANGED = 0.000000001;
constexpr double MIN_CUT_SECONDS = own_track::MIN_CUT_SECONDS;

bool is_video_cut(const Item& cut) { return cut.shot().visual && cut.shot().visual->kind == "video"; }

double number_or(const json::Kept& kept, std::string_view key, double fallback) {
    return json::num_of(kept, key).value_or(fallback);
}

// Source seconds the clip uses from start to end, read as the source offset at its full length.
// Edits that change the length hold this amount fixed.
template <class Clip>
double source_played(const Clip& clip) {
    return speed::clip_offset_at(model::shown(clip), clip.end - clip.start);
}

// The changed cut of `cuts` with the length that plays `source_seconds`, within its media and no longer than the
// track has room for (`old_end`: where it ended before).
Item with_own_length(const lists::List<Item>& cuts, Item cut, double source_seconds, double old_end) {
    // Playing 6 source seconds at a rate of 2 takes 3 s, so a cut starting at 10 wants to end at
    // 13.
    const double wanted = cut.start + source_seconds / speed::rate_of(model::shown(cut));
    const double upper = std::min(own_track::source_end(cut).value_or(std::numeric_limits<double>::infinity()),
                                  old_end + own_track::room_to_grow(cuts));
    // The upper bound is applied last, so the media's end and the track's room win over the
    // minimum length.
    cut.end = std::min(upper, std::max(cut.start + MIN_CUT_SECONDS, wanted));
    return cut;
}

lists::List<Item> placed(lists::List<Item> cuts, std::size_t index, Item cut) {
    cuts.set(index, std::move(cut));
    return cuts;
}

// The keyframes of `cut`, now in the place of `old_cut`, re-timed from the cut as it was.
void keys_following(const Item& old_cut, Item& cut) {
    if (!old_cut.extra.contains("keys") || cut == old_cut) return;
    if (auto keys = keys_on_their_frames(model::shown(old_cut), model::shown(cut))) {
        json::set(cut.extra, "keys", std::move(*keys));
    }
}

// The keyframes of the cut now at `index` re-timed from the cut as it was.
lists::List<Item> with_keys_following(const Item& old_cut, std::size_t index, lists::List<Item> cuts) {
    // Index and equality are tested before edit, so a list without a real change is returned
    // untouched.
    if (!old_cut.extra.contains("keys") || index >= cuts.size() || cuts[index] == old_cut) return cuts;
    keys_following(old_cut, cuts.edit(index));
    return cuts;
}

// Finishes a speed or curve change of a cut: its length (the track laid out through `lay`) or source start
// fitted, then its keyframes re-timed.
lists::List<Item> finish_cut(const lists::List<Item>& cuts, std::size_t index, Item changed, Timing timing,
                             const own_track::LayOut& lay) {
    const Item& old_cut = cuts[index];
    // With OwnTrack the cut plays the same source and its length gives way. Otherwise start and
    // end stay, and fit_video_offset lowers the source start where too little media is left.
    if (timing == Timing::OwnTrack) {
        Item cut = with_own_length(cuts, std::move(changed), source_played(old_cut), old_cut.end);
        return own_track::laid_out_by(
            lay, cuts, {index, std::move(cut), [&old_cut](Item& laid) { keys_following(old_cut, laid); }});
    }
    return with_keys_following(old_cut, index, placed(cuts, index, cuts::fit_video_offset(std::move(changed))));
}

// Times are read from old_layer, so a second call after another change of end replaces the first
// result instead of shifting it again. placed_layer relies on this.
Overlay layer_with_keys(const Overlay& old_layer, Overlay layer) {
    if (!old_layer.extra.contains("keys")) return layer;
    if (auto keys = keys_on_their_frames(model::shown(old_layer), model::shown(layer))) {
        json::set(layer.extra, "keys", std::move(*keys));
    }
    return layer;
}

// The changed layer placed again: its length plays the source the old one played, and it moves to a free lane
// or stops short when it would run into the next layer on its lane.
lists::List<Overlay> placed_layer(const lists::List<Overlay>& layers, const Overlay& old_layer, Overlay layer,
                                  End end_mode, double latest_end) {
    // If the old layer played 6 source seconds and the new rate is 2, a layer starting at 4 ends
    // at 7.
    double end = json::round_us(layer.start + source_played(old_layer) / speed::rate_of(model::shown(layer)));
    if (end_mode == End::Bounded) end = std::min(end, latest_end);
    // Applied after latest_end, so a layer starting close to that limit still gets its minimum
    // length, even past it.
    end = std::max(end, json::round_us(layer.start + MIN_LAYER_SECONDS));
    layer.end = end;
    layer = layer_with_keys(old_layer, std::move(layer));

    const auto on_lane = [&](const Overlay& o) { return o.id != old_layer.id && o.lane == old_layer.lane; };
    const bool blocked = std::any_of(layers.begin(), layers.end(), [&](const Overlay& o) {
        // Layers that merely touch do not block: one ending at 5 leaves room for one starting at
        // 5.
        return on_lane(o) && o.end > layer.start + UNCHANGED && o.start < layer.end - UNCHANGED;
    });
    if (blocked) {
        if (auto lane = layers::landing_lane(layers, old_layer.lane, old_layer.id, layer.start, layer.end)) {
            layer.lane = *lane;
        } else {
            // Stops at the next layer on the lane; with none after it (a lane that already overlapped) the old end
            // is kept rather than running further into its neighbour.
            double next = std::min(layer.end, old_layer.end);
            bool found = false;
            for (const Overlay& o : layers) {
                // Only neighbours starting at or after the old start can stop the layer. With a
                // start of 2 and neighbours at 6 and 9, next becomes 6.
                if (on_lane(o) && o.start >= old_layer.start - UNCHANGED) {
                    next = found ? std::min(next, o.start) : o.start;
                    found = true;
                }
            }
            layer.end = std::max(layer.start + MIN_LAYER_SECONDS, next);
            // The end may have changed, and a curve is spread over the clip's length, so the keys
            // are worked out again.
            layer = layer_with_keys(old_layer, std::move(layer));
        }
    }
    lists::List<Overlay> out = layers;
    out.edit_if([&](const Overlay& o) { return o.id == old_layer.id; }, [&](Overlay& o) { o = layer; });
    return overlays::compact_lanes(std::move(out));
}

lists::List<Overlay>::const_iterator find(const lists::List<Overlay>& layers, std::string_view id) {
    return std::find_if(layers.begin(), layers.end(), [&](const Overlay& o) { return o.id == id; });
}

}  // namespace

// Reads a key as a flag: missing, null, false, an integer zero and an empty string are off, while
// arrays and objects are on even when empty.
bool has(const json::Kept& kept, std::string_view key) {
    const json::Value* v = kept.if_contains(key);
    if (v == nullptr || v->is_null()) return false;
    if (v->is_bool()) return v->as_bool();
    if (v->is_int64()) return v->as_int64() != 0;
    if (v->is_uint64()) return v->as_uint64() != 0;
    if (v->is_string()) return !v->as_string().empty();
    return true;
}

bool is_clip_layer(const Overlay& layer) {
    return layer.visual.kind == "video" && !model::graphic_kind(layer.visual) && !layer.extra.contains("lyricText");
}

std::optional<speed::SpeedCurve> curve_preset(std::string_view name) {
    for (const speed::SpeedCurve& c : speed::curve_presets()) {
        if (c.name == name) return c;
    }
    return std::nullopt;
}

json::Object curve_value(const speed::SpeedCurve& curve) {
    json::Array points;
    points.reserve(curve.points.size());
    for (const speed::CurvePoint& p : curve.points)
        points.push_back(json::Array{json::num(p.position), json::num(p.speed)});
    return json::Object{{"name", curve.name}, {"points", std::move(points)}};
}

// Area under the speed curve from position 0 to 1, summed as trapezoids between neighbouring
// points, which must be in order of position. Points (0, 1), (0.5, 3) and (1, 1) give 1 + 1 = 2,
// which then goes through stored_speed.
double average_speed(const speed::SpeedCurve& curve) {
    double area = 0;
    const auto& pts = curve.points;
    for (std::size_t k = 1; k < pts.size(); ++k) {
        const speed::CurvePoint& a = pts[k - 1];
        const speed::CurvePoint& b = pts[k];
        if (b.position < 1) {
            area += (b.position - a.position) * (a.speed + b.speed) / 2;
            continue;
        }
        // A segment may run past 1, so its speed is interpolated at 1: from (0.5, 1) to (1.5, 3)
        // that is 2. Two points at one position would divide by zero, hence the separate case.
        const double at_one = b.position == a.position
                                  ? b.speed
                                  : a.speed + (b.speed - a.speed) * (1 - a.position) / (b.position - a.position);
        area += (1 - a.position) * (a.speed + at_one) / 2;
        break;
    }
    if (!std::isfinite(area)) return 1;
    return stored_speed(area);
}

// Keeps both keys in step: a curve is stored with its average speed, and no curve removes both,
// which the setters read as speed 1.
void with_curve(json::Kept& kept, const std::optional<speed::SpeedCurve>& curve) {
    if (curve) {
        json::set(kept, "curve", curve_value(*curve));
        json::set(kept, "speed", json::num(average_speed(*curve)));
        return;
    }
    json::remove(kept, "curve");
    json::remove(kept, "speed");
}

// Finds the time in new_clip that shows the source moment old_clip shows at t, both counted from
// the clip's own start. At speed 1 and offset 0, t = 4 shows source second 4, which a clip at
// speed 2 with the same offset reaches at 2. The result is not clamped, so it can fall outside the
// clip.
double same_frame_at(const model::Shown& old_clip, const model::Shown& new_clip, double t) {
    const double s = old_clip.video_offset() + speed::clip_offset_at(old_clip, t);
    const double offset = new_clip.video_offset();
    // With a curve the time is searched for by bisection, which relies on the source position not
    // falling as time grows.
    if (speed::curve_of(new_clip)) {
        const auto source_at = [&](double x) { return offset + speed::clip_offset_at(new_clip, x); };
        const double step = (new_clip.end() - new_clip.start()) + 1;
        const double g = (s - offset) / speed::rate_of(new_clip);
        // The bounds move outwards until the source moment lies between them; the finite checks
        // end the loops if it is never reached.
        double lo = g - step;
        while (source_at(lo) > s && std::isfinite(lo)) lo -= step;
        double hi = g + step;
        while (source_at(hi) < s && std::isfinite(hi)) hi += step;
        // Each pass halves the interval, so 60 passes bring a 22 s bracket far below a
        // microsecond.
        for (int k = 0; k < 60; ++k) {
            const double mid = (lo + hi) / 2;
            (source_at(mid) < s ? lo : hi) = mid;
        }
        return json::round_us((lo + hi) / 2);
    }
    return (s - offset) / speed::speed_of(new_clip);
}

// Walks an object of named key lists and passes the t of the keys through same_frame_at, copying
// other fields as they are. Returns none when the clip has no keys object, and the callers then
// leave the extras alone.
std::optional<json::Object> keys_on_their_frames(const model::Shown& old_clip, const model::Shown& new_clip) {
    const json::Value* keys = old_clip.extra().if_contains("keys");
    if (keys == nullptr || !keys->is_object()) return std::nullopt;
    json::Object out;
    for (const auto& member : keys->get_object()) {
        json::Array moved;
        if (const json::Array* list = member.value().if_array()) {
            for (const json::Value& key : *list) {
                moved.push_back(key);
                json::Object* o = moved.back().if_object();
                json::Value* t = o != nullptr ? o->if_contains("t") : nullptr;
                const auto time = t != nullptr ? json::as_number(*t) : std::nullopt;
                // A key without a numeric t is kept unchanged, so the list keeps its length and
                // order.
                if (time) *t = json::num(same_frame_at(old_clip, new_clip, *time));
            }
        }
        out.emplace(member.key(), std::move(moved));
    }
    return out;
}

lists::List<Item> set_speed(const lists::List<Item>& cuts, std::size_t index, Timing timing, double speed,
                            const own_track::LayOut& lay) {
    if (index >= cuts.size() || !is_video_cut(cuts[index]) || !std::isfinite(speed)) return cuts;
    const double s = stored_speed(speed);
    const Item& old_cut = cuts[index];
    // Compared in stored form, so a request that stored_speed turns into the present value changes
    // nothing. A cut with a curve goes on even then, because the curve still has to be removed.
    if (!has(old_cut.extra, "curve") && number_or(old_cut.extra, "speed", 1) == s) return cuts;
    Item changed = old_cut;
    json::set(changed.extra, "speed", json::num(s));
    json::remove(changed.extra, "curve");
    // Normal speed is stored as a missing key, matching the fallback of 1 above, and pitch is
    // removed with it.
    if (s == 1) {
        json::remove(changed.extra, "speed");
        json::remove(changed.extra, "pitch");
    }
    return finish_cut(cuts, index, std::move(changed), timing, lay);
}

// A missing or unknown name clears the curve and speed; with no curve to clear, the cuts come back
// unchanged.
lists::List<Item> set_curve(const lists::List<Item>& cuts, std::size_t index, std::optional<std::string_view> name,
                            Timing timing, const own_track::LayOut& lay) {
    if (index >= cuts.size() || !is_video_cut(cuts[index])) return cuts;
    const Item& old_cut = cuts[index];
    const json::Value* current = old_cut.extra.if_contains("curve");
    const bool has_current = current != nullptr && !current->is_null();
    std::optional<speed::SpeedCurve> preset;
    if (name) {
        preset = curve_preset(*name);
        if (!preset && !has_current) return cuts;
        if (preset && has_current && speed::clean_curve(*current) == preset) return cuts;
    } else if (!has_current) {
        return cuts;
    }
    Item changed = old_cut;
    with_curve(changed.extra, preset);
    return finish_cut(cuts, index, std::move(changed), timing, lay);
}

lists::List<Item> set_pitch(const lists::List<Item>& cuts, std::size_t index, bool on) {
    if (index >= cuts.size() || !is_video_cut(cuts[index]) || has(cuts[index].extra, "pitch") == on) return cuts;
    Item changed = cuts[index];
    if (on) {
        json::set(changed.extra, "pitch", true);
    } else {
        json::remove(changed.extra, "pitch");
    }
    return placed(cuts, index, std::move(changed));
}

// Moves which part of the source is shown while start, end and keyframes stay. std::clamp needs
// start_room to be 0 or more.
lists::List<Item> set_clip_start(const lists::List<Item>& cuts, std::size_t index, double offset) {
    if (index >= cuts.size() || !is_video_cut(cuts[index]) || !std::isfinite(offset)) return cuts;
    const double upper = speed::start_room(cuts[index]);
    const double o = json::round_us(std::clamp(offset, 0.0, upper));
    if (std::abs(o - cuts[index].shot().video_offset) < UNCHANGED) return cuts;
    lists::List<Item> out = cuts;
    out.edit(index).edit_shot().video_offset = o;
    return out;
}

// Fits a cut that has already been altered in cuts; old_cut is its earlier state. The same visual
// with another rate or curve gets the length that plays the same source. Another visual keeps its
// length unless that is below the minimum or runs past the media.
lists::List<Item> fit_own_timing(const lists::List<Item>& cuts, std::size_t index, const Item& old_cut) {
    if (index >= cuts.size() || !is_video_cut(cuts[index])) return cuts;
    const Item& cut = cuts[index];
    if (old_cut.shot().visual && old_cut.shot().visual->id == cut.shot().visual->id) {
        const json::Value* a = old_cut.extra.if_contains("curve");
        const json::Value* b = cut.extra.if_contains("curve");
        const bool same_curve = (a == nullptr && b == nullptr) || (a != nullptr && b != nullptr && *a == *b);
        if (speed::rate_of(model::shown(old_cut)) == speed::rate_of(model::shown(cut)) && same_curve) return cuts;
        return own_track::laid_out_with(cuts, {index, with_own_length(cuts, cut, source_played(old_cut), cut.end), {}});
    }
    const double lower = cut.start + MIN_CUT_SECONDS;
    // Raising the bound to lower keeps the range valid when the media is shorter than the minimum
    // cut. A cut from 10 to 15 whose source ends at 13 is cut back to 13.
    const double upper = std::max(lower, own_track::source_end(cut).value_or(std::numeric_limits<double>::infinity()));
    if (cut.end - lower >= -UNCHANGED && cut.end - upper <= UNCHANGED) return cuts;
    lists::List<Item> out = cuts;
    out.edit(index).end = std::min(upper, std::max(lower, cut.end));
    return own_track::laid_out(std::move(out));
}

lists::List<Overlay> set_overlay_speed(const lists::List<Overlay>& layers, std::string_view id, End end, double speed,
                                       double latest_end) {
    const auto it = find(layers, id);
    if (it == layers.end() || !is_clip_layer(*it) || !std::isfinite(speed)) return layers;
    const double s = stored_speed(speed);
    if (!has(it->extra, "curve") && number_or(it->extra, "speed", 1) == s) return layers;
    // Edited as a copy, since placed_layer still needs the old layer for its source length, lane
    // and keys.
    Overlay changed = *it;
    json::set(changed.extra, "speed", json::num(s));
    json::remove(changed.extra, "curve");
    if (s == 1) {
        json::remove(changed.extra, "speed");
        json::remove(changed.extra, "pitch");
    }
    return placed_layer(layers, *it, std::move(changed), end, latest_end);
}

lists::List<Overlay> set_overlay_curve(const lists::List<Overlay>& layers, std::string_view id,
                                       std::optional<std::string_view> name, End end, double latest_end) {
    const auto it = find(layers, id);
    if (it == layers.end() || !is_clip_layer(*it)) return layers;
    const std::optional<speed::SpeedCurve> preset = name ? curve_preset(*name) : std::nullopt;
    const json::Value* current = it->extra.if_contains("curve");
    if (current != nullptr) {
        if (preset && speed::clean_curve(*current) == preset) return layers;
        if (!preset && current->is_null()) return layers;
    } else if (!preset) {
        return layers;
    }
    Overlay changed = *it;
    with_curve(changed.extra, preset);
    // A preset drops pitch from a layer, whereas set_curve leaves that key on a cut.
    if (preset) json::remove(changed.extra, "pitch");
    return placed_layer(layers, *it, std::move(changed), end, latest_end);
}

lists::List<Overlay> set_overlay_pitch(const lists::List<Overlay>& layers, std::string_view id, bool on) {
    const auto it = find(layers, id);
    if (it == layers.end() || !is_clip_layer(*it) || has(it->extra, "pitch") == on) return layers;
    lists::List<Overlay> out = layers;
    Overlay& layer = out.edit(static_cast<std::size_t>(it - layers.begin()));
    if (on) {
        const auto s = json::num_of(layer.extra, "speed");
        // Pitch can be switched on only if the speed differs from 1 or there is a curve. The input
        // list is returned here, not the copy.
        if ((!s || *s == 1) && !has(layer.extra, "curve")) return layers;
        json::set(layer.extra, "pitch", true);
    } else {
        json::remove(layer.extra, "pitch");
    }
    return out;
}

}  // namespace kavro_core::edits::clip_speed
