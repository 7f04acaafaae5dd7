/*
 * Supplies the rules by which the shared timed edits handle overlay layers, and the layer
 * functions that call those edits. A split, move, copy, trim or removal enters through a thin
 * wrapper near the end and runs in the `timed` templates, which are given `Rules<Overlay>` for
 * what is special to layers: frame-aligned cuts, lanes, footage offsets, speed curves and
 * keyframes. Lanes for moved layers come from the same `landing_lane` that places and pastes use.
 * The wrappers hand back lists, or nothing where an edit can be refused.
 */
#include "kavro_core/edits/layers.h"

#include "detail/timed.h"
#include "kavro_core/edits/keys.h"
#include "kavro_core/frame_grid.h"
#include "kavro_core/names.h"
#include "kavro_core/speed.h"

#include <algorithm>
#include <cmath>

namespace kavro_core::edits::layers {

namespace {

using kavro_core::overlays::Overlay;

// Splitting keeps the entrance on the first piece and the exit on the second. A rebuilt animation object holds
// only that one member.
void split_animation(const Overlay& layer, Overlay& first, Overlay& second) {
    // Both pieces are expected to arrive holding the layer's animation, so a piece is touched just
    // when it must lose something. With `in` and `out` present, the first is rebuilt with `in` and
    // the second with `out`. With `in` alone, the first stays as it is and the second loses the
    // object.
    const json::Value* animation = layer.extra.if_contains("animation");
    const json::Object* a = animation != nullptr ? animation->if_object() : nullptr;
    if (a == nullptr) return;
    const json::Value* in = a->if_contains("in");
    const json::Value* out = a->if_contains("out");
    if (out != nullptr) {
        if (in != nullptr) {
            json::set(first.extra, "animation", json::Object{{"in", *in}});
        } else {
            json::remove(first.extra, "animation");
        }
    }
    if (in != nullptr) {
        if (out != nullptr) {
            json::set(second.extra, "animation", json::Object{{"out", *out}});
        } else {
            json::remove(second.extra, "animation");
        }
    }
}

// A text or shape graphic plays its entrance at the start of the first piece and its exit at the end of the
// second.
void split_graphic(const Overlay& layer, Overlay& first, Overlay& second) {
    // The kind is checked first because the `at("graphic")` below needs the member to exist.
    // Unlike the animation object, the graphic is not rebuilt: each piece loses one member and
    // keeps the rest, such as its content.
    const auto kind = model::graphic_kind(layer.visual);
    if (!kind || (*kind != "glyphworks" && *kind != "glyphworks-shape")) return;
    const json::Object& graphic = layer.visual.extra.at("graphic").get_object();
    if (!graphic.contains("in") && !graphic.contains("out")) return;
    if (graphic.contains("out")) json::remove(first.visual.extra.edit().at("graphic").get_object(), "out");
    if (graphic.contains("in")) json::remove(second.visual.extra.edit().at("graphic").get_object(), "in");
}

}  // namespace

std::string new_overlay_id() { return "ov-" + names::short_id(); }

}  // namespace kavro_core::edits::layers

namespace kavro_core::edits::timed::detail {

using kavro_core::overlays::Overlay;

// The templates instantiated further down use this specialization, and C++ requires it to be
// declared before that first use.
template <>
struct Rules<Overlay> {
    static constexpr std::size_t MOST = layers::MAX_LAYERS;
    // Layers closer than this on one lane only touch.
    static constexpr double NEIGHBOUR = 1e-9;
    static constexpr bool STAYS = true;
    static constexpr bool COMPACTS = true;

    static std::optional<Cut> split_point(const Overlay& layer, double time, double fps) {
        // The time is snapped before it is tested, since a time just inside an edge can snap onto
        // that edge and leave a piece without a frame. A layer starting at 2 and cut at 5 gives
        // {5, 3}: the track time, then the distance into the layer.
        const double t = frame_grid::snap(time, fps);
        if (!frame_grid::frame_each_side(layer.start, layer.end, t, fps)) return std::nullopt;
        return Cut{t, t - layer.start};
    }

    // Footage continues on the second piece at the source time reached, a speed curve divided between the pieces.
    static void divide(const Overlay& layer, Overlay& first, Overlay& second, Cut cut) {
        // Everything is read from the uncut `layer`, so changes to one piece can't disturb what
        // the other is given.
        const double w = cut.into;
        const auto shown = model::shown(layer);
        if (shown.is_clip()) {
            second.video_offset = layer.video_offset + speed::clip_offset_at(shown, w);
            if (auto curve = speed::curve_of(shown)) {
                // The curve is divided by fraction, not seconds: a cut 3 s into a 12 s layer
                // divides it at 0.25.
                auto [head, tail] = speed::split_curve(*curve, w / (layer.end - layer.start));
                json::set(first.extra, "curve", speed::write_curve(head));
                json::set(second.extra, "curve", speed::write_curve(tail));
            }
        }
        // Keyframe times count from the layer's start, so the second piece needs them shifted by
        // the cut: a key 5 s in, with the cut at 3 s, belongs 2 s into it.
        if (const json::Value* keys = layer.extra.if_contains("keys")) {
            set_keys(second.extra, shift_keys(keys, w));
        }
        layers::split_animation(layer, first, second);
        layers::split_graphic(layer, first, second);
    }

    // A move keeps the length and gives up the asked start instead: limit 10, length 4 and start 8
    // give 6 to 10. A layer longer than the limit starts at 0 and is cut at the limit. A
    // non-finite start leaves the layer where it was.
    static std::optional<Span> moved_span(const Overlay& layer, double start, double limit) {
        const double length = layer.end - layer.start;
        if (!std::isfinite(start)) start = layer.start;
        const double latest = length > limit ? 0.0 : limit - length;
        // std::clamp needs lo <= hi; a NaN limit leaves the layer at 0.
        const double s = json::round_us(std::max(0.0, std::min(start, latest)));
        return Span{s, json::round_us(std::min(s + length, limit))};
    }

    // The layer's own id is ignored; otherwise a short move along its lane would collide with its
    // old place and push it up a lane.
    static std::optional<std::uint64_t> lane_for(const lists::List<Overlay>& layers, const Overlay& layer,
                                                 std::optional<std::uint64_t> wanted, Span span) {
        return layers::landing_lane(layers, wanted, layer.id, span.start, span.end);
    }

    static void copied(Overlay& copy) { json::remove(copy.extra, "group"); }

    static lists::List<Overlay> compact(lists::List<Overlay> layers) {
        return overlays::compact_lanes(std::move(layers));
    }

    // Stopped by `limit` and, for footage, by the end of its media; at least 0.5 s long where the room allows.
    static double trimmed_end(const Overlay& layer, double time, double limit, Room room) {
        double cap = std::min(limit, room.latest);
        const auto shown = model::shown(layer);
        if (shown.is_clip()) {
            // Footage left is turned into track time by the rate: a 10 s video with offset 2 at
            // rate 2 can last 4 s from the layer's start.
            cap = std::min(
                cap, layer.start + (layers::own_length(layer.visual) - layer.video_offset) / speed::rate_of(shown));
        }
        // The cap wins over the shortest length. For a start of 3 and a cap of 10, a time of 1
        // gives 3.5; with a cap of 3.2, the end is 3.2 at most, even though that is under 0.5 s.
        return json::round_us(std::min(std::max(time, std::min(layer.start + layers::MIN_TRIMMED_SECONDS, cap)), cap));
    }

    static double trimmed_start(const Overlay& layer, double time, Room room) {
        double bound = room.earliest;
        const auto shown = model::shown(layer);
        if (shown.is_clip()) {
            const double rate = speed::rate_of(shown);
            // The start stops at the room's edge, where the offset would run out, or where the
            // layer would outlast its media. An offset of 2 at rate 2 lets a layer starting at 5
            // reach back to 4 at most.
            bound = std::max(
                {bound, layer.start - layer.video_offset / rate, layer.end - layers::own_length(layer.visual) / rate});
        }
        // When the shortest length and the bound conflict, the bound wins, so the start is never
        // moved back past it to gain length.
        return json::round_us(
            std::min(std::max(time, bound), std::max(bound, layer.end - layers::MIN_TRIMMED_SECONDS)));
    }

    // A moved start moves the footage offset (following a speed curve) and keeps the keyframes on their times.
    static std::optional<Overlay> trimmed(const Overlay& before, Edge edge, double time, double limit, Room room) {
        if (!std::isfinite(time)) return std::nullopt;
        Overlay layer = before;
        if (edge == Edge::End) {
            layer.end = trimmed_end(before, time, limit, room);
            return layer;
        }
        const double s = trimmed_start(before, time, room);
        const double d = s - layer.start;
        // An unmoved start returns early, so neither the offset nor the keyframes are rewritten.
        if (d == 0) return layer;
        const auto shown = model::shown(before);
        if (shown.is_clip()) {
            // Going earlier uncovers footage from before the curve begins, so the overall rate is
            // used: offset 4, rate 2 and a start 1 s earlier give 2. Going later follows the curve
            // through the part cut away. The start was rounded, which can put the result a hair
            // below 0, hence the floor.
            const double moved = d < 0 ? layer.video_offset + speed::rate_of(shown) * d
                                       : layer.video_offset + speed::clip_offset_at(shown, d);
            layer.video_offset = json::round_us(std::max(moved, 0.0));
        }
        set_keys(layer.extra, shift_keys(layer.extra.if_contains("keys"), d));
        layer.start = s;
        return layer;
    }

    static lists::List<Overlay> removed(lists::List<Overlay> layers) {
        return overlays::clean_groups(overlays::compact_lanes(std::move(layers)));
    }
};

}  // namespace kavro_core::edits::timed::detail

namespace kavro_core::edits::timed {
KAVRO_TIMED_INSTANTIATE(kavro_core::overlays::Overlay)
}  // namespace kavro_core::edits::timed

namespace kavro_core::edits::layers {

std::optional<std::pair<lists::List<Overlay>, std::string>> split_overlay_at(lists::List<Overlay>&& layers,
                                                                             std::string_view id, std::string second_id,
                                                                             double time, double fps) {
    // The id is moved into the split, so a copy is kept to return with the list.
    std::string second = second_id;
    auto out = timed::split(std::move(layers), id, std::move(second_id), time, fps);
    if (!out) return std::nullopt;
    return std::make_pair(std::move(*out), std::move(second));
}

std::optional<std::pair<lists::List<Overlay>, std::string>> split_overlay_at(const lists::List<Overlay>& layers,
                                                                             std::string_view id, std::string second_id,
                                                                             double time, double fps) {
    lists::List<Overlay> copy = layers;
    // `std::move` selects the rvalue overload; passing `copy` as a plain name would pick this
    // const overload again and recurse without end.
    return split_overlay_at(std::move(copy), id, std::move(second_id), time, fps);
}

std::optional<lists::List<Overlay>> move_overlay(const lists::List<Overlay>& layers, std::string_view id,
                                                 std::optional<std::uint64_t> wanted_lane, double start, double limit) {
    return timed::move(layers, id, wanted_lane, start, limit);
}

std::optional<lists::List<Overlay>> copy_overlay(const lists::List<Overlay>& layers, std::string_view id,
                                                 std::optional<std::uint64_t> wanted_lane, std::string copy_id,
                                                 double start, double limit) {
    return timed::copy(layers, id, wanted_lane, std::move(copy_id), start, limit);
}

lists::List<Overlay> trim_overlay(const lists::List<Overlay>& layers, std::string_view id, Edge edge, double time,
                                  double limit) {
    // A refused trim, such as one to a non-finite time, gives back the list as it was, so callers
    // can't tell it from a trim that changed nothing.
    return timed::trim(layers, id, edge, time, limit).value_or(layers);
}

lists::List<Overlay> remove_overlay(const lists::List<Overlay>& layers, std::string_view id) {
    return timed::remove(layers, id);
}

lists::List<Overlay> with_lane_at(lists::List<Overlay> layers, std::uint64_t lane) {
    return timed::open_lane(std::move(layers), lane);
}

}  // namespace kavro_core::edits::layers
