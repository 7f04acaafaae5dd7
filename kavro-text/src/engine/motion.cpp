/*
 * Builds motions from JSON definitions that the registry has split into parts. Entrances and exits
 * become one time-ordered key track per animated property, loops become oscillators around a base
 * value, and a definition that lacks what its kind needs yields nothing. MotionBook stores the
 * results by id as shared, read-only motions, from which the sampler later computes poses.
 */
#include "kavro_text/engine/motion.h"

#include "kavro_core/library/registry.h"
#include "kavro_core/title_model/values.h"

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kavro_text::engine::motion {

using kavro_core::title_model::detail::field;
using kavro_core::title_model::detail::number;
using model::MotionTarget;
namespace registry = kavro_core::library::registry;

// A name's position is the property index used in tracks, in the POSE constants and in the
// sampler's FIELDS, so all must keep one order. The index also feeds the random seeds, so moving a
// name changes random values.
const std::array<std::string_view, POSE_SIZE> PROP_KEYS = {
    "opacity",       "x",        "y",        "scale", "scaleX", "scaleY", "rotate", "skewX",      "flipX",
    "flipY",         "blur",     "reveal",   "glow",  "glitch", "rgb",    "hue",    "brightness", "shine",
    "gradientShift", "tracking", "scramble", "fill"};

namespace {

// The targets a definition lists, when it lists any.
std::optional<std::vector<MotionTarget>> targets_of(const registry::MotionParts& definition) {
    const auto& listed = definition.targets;
    // No list and an empty list differ: without a list the slot's target is accepted, while an
    // empty list matches none and leaves the motion's own target.
    if (!listed) return std::nullopt;
    std::vector<MotionTarget> out;
    for (const std::string_view t : *listed) out.push_back(model::target_named(t));
    return out;
}

Origin origin_of(std::optional<std::string_view> s) {
    if (!s) return Origin::Center;
    if (*s == "top") return Origin::Top;
    if (*s == "bottom") return Origin::Bottom;
    if (*s == "baseline") return Origin::Baseline;
    if (*s == "left") return Origin::Left;
    if (*s == "right") return Origin::Right;
    return Origin::Center;
}

std::optional<Reveal> reveal_of(std::optional<std::string_view> s) {
    if (!s) return std::nullopt;
    if (*s == "left") return Reveal::Left;
    if (*s == "right") return Reveal::Right;
    // "up" grows from the bottom edge upwards, "down" from the top edge downwards.
    if (*s == "up") return Reveal::Bottom;
    if (*s == "down") return Reveal::Top;
    if (*s == "center") return Reveal::CenterX;
    if (*s == "center-y") return Reveal::CenterY;
    return std::nullopt;
}

// Turns keyframes, which each hold several properties, into tracks that each hold one property
// over time.
std::optional<Motion> phase_of(const registry::MotionParts& o, std::string id, bool is_in) {
    PhaseMotion m;
    m.id = std::move(id);
    m.is_in = is_in;
    std::optional<easing::Easing> e;
    if (o.easing != nullptr) e = easing::easing_of(*o.easing);
    // A missing or unreadable easing gets the default for its direction.
    m.easing = e ? *e : easing::Easing{easing::Named{is_in ? "expo-out" : "ease-in"}};
    // A missing list makes the definition void; an empty one still gives a motion, without tracks.
    if (o.keyframes == nullptr) return std::nullopt;
    // Each keyframe read once; its place in the list seeds its random values.
    std::vector<registry::KeyframeParts> list;
    list.reserve(o.keyframes->size());
    for (const auto& k : *o.keyframes) list.push_back(registry::keyframe_of(k));
    for (std::size_t p = 0; p < POSE_SIZE; ++p) {
        std::vector<TrackKey> keys;
        for (std::size_t j = 0; j < list.size(); ++j) {
            const registry::KeyframeParts& k = list[j];
            // An unusable keyframe is skipped but keeps its number j, so the seeds of the others
            // don't shift.
            if (k.pose == nullptr || !k.at) continue;
            const auto* pv = field(*k.pose, PROP_KEYS[p]);
            if (pv == nullptr) continue;
            auto value = prop_value_of(*pv);
            if (!value) continue;
            TrackKey key;
            key.value = *value;
            key.at = std::clamp(*k.at, 0.0, 1.0);
            if (k.ease != nullptr) key.ease = easing::easing_of(*k.ease);
            // Keyframe 2 of "x", property 1, gets 6 + 101 + 17 = 124, so properties and keyframes
            // draw different random values.
            key.seed = 3.0 * static_cast<double>(j) + (101.0 * static_cast<double>(p) + 17);
            keys.push_back(std::move(key));
        }
        // A property without keys gets no track and stays at rest in the sampled pose.
        if (keys.empty()) continue;
        // Must be stable: two keys at the same time form a jump, and their listed order says which
        // side comes first.
        std::stable_sort(keys.begin(), keys.end(), [](const TrackKey& a, const TrackKey& b) { return a.at < b.at; });
        const TrackKey rest{Fixed{rest_value(p)}, std::nullopt, is_in ? 1.0 : 0.0, 0};
        // An entrance has to finish at rest and an exit has to begin there. An entrance with only
        // x = 40 at time 0 thus gains a resting key at 1 and slides home; the added key has no
        // ease, so the motion's own applies.
        if (is_in && keys.back().at < 1) keys.push_back(rest);
        if (!is_in && keys.front().at > 0) keys.insert(keys.begin(), rest);
        m.tracks.emplace_back(p, std::move(keys));
    }
    if (o.staggered) {
        const auto& order = o.staggered->order;
        m.stagger =
            model::StaggerSpec{order ? model::order_of(*order) : model::StaggerOrder::Forward, o.staggered->amount};
    }
    m.reveal = reveal_of(o.reveal);
    m.duration = o.played_duration;
    m.mask = o.mask;
    m.cursor = o.cursor;
    m.target = model::target_named(o.moves);
    m.targets = targets_of(o);
    m.origin = origin_of(o.origin);
    return Motion{std::move(m)};
}

// Needs a positive period and a props object; otherwise there is no loop.
std::optional<Motion> loop_of(const registry::MotionParts& o, std::string id) {
    const auto period = o.played_period;
    if (!period || *period <= 0) return std::nullopt;
    const boost::json::object* base = o.base;
    if (o.props == nullptr) return std::nullopt;
    const auto& props = *o.props;
    LoopMotion m;
    m.id = std::move(id);
    m.period = *period;
    for (std::size_t p = 0; p < POSE_SIZE; ++p) {
        LoopTrack track;
        track.prop = p;
        const auto* member = field(props, PROP_KEYS[p]);
        if (member != nullptr) {
            if (member->is_array()) {
                // Unreadable oscillators are dropped and the rest close up. The sampler seeds by
                // the place in this shortened list.
                for (const auto& e : member->get_array())
                    if (auto osc = oscillator_of(e)) track.oscillators.push_back(std::move(*osc));
            } else if (auto osc = oscillator_of(*member)) {
                track.oscillators.push_back(std::move(*osc));
            }
        }
        if (base != nullptr) track.base = number(field(*base, PROP_KEYS[p]));
        // A track is kept even with no oscillators, so that a base value alone can hold a property
        // away from rest.
        if (track.base || member != nullptr) m.tracks.push_back(std::move(track));
    }
    if (o.order) m.order = model::order_of(*o.order);
    m.target = model::target_named(o.moves);
    m.targets = targets_of(o);
    m.origin = origin_of(o.origin);
    return Motion{std::move(m)};
}

// The motion a definition read once defines: an entrance or exit, a loop, or none.
std::optional<Motion> motion_from(const registry::MotionParts& parts) {
    if (!parts.id || !parts.phase) return std::nullopt;
    const std::string_view phase = *parts.phase;
    if (phase == "in" || phase == "out") return phase_of(parts, std::string(*parts.id), phase == "in");
    if (phase == "loop") return loop_of(parts, std::string(*parts.id));
    return std::nullopt;
}

}  // namespace

void MotionBook::put(std::string id, Motion motion) {
    // A later motion with the same id replaces the earlier one in the book, while holders of the
    // old pointer keep their motion alive.
    map_[std::move(id)] = std::make_shared<const Motion>(std::move(motion));
}

// Definitions without an id or without a usable motion are passed over, so one bad entry does not
// spoil the book.
MotionBook MotionBook::from_values(std::span<const boost::json::value> values) {
    MotionBook book;
    for (const auto& v : values) {
        const registry::MotionParts parts = registry::motion_of(v);
        if (!parts.id) continue;
        if (auto m = motion_from(parts)) book.put(std::string(*parts.id), std::move(*m));
    }
    return book;
}

MotionPtr MotionBook::get(std::string_view id) const {
    // Spares building a string for the lookup when there is nothing to find.
    if (map_.empty()) return nullptr;
    const auto it = map_.find(std::string(id));
    return it == map_.end() ? nullptr : it->second;
}

std::optional<Motion> motion_of(const boost::json::value& value) { return motion_from(registry::motion_of(value)); }

// A plain number is fixed; anything else must read as a random range, whose draw is left to the
// sampler.
std::optional<PropValue> prop_value_of(const boost::json::value& value) {
    if (const auto n = number(&value)) return Fixed{*n};
    const auto r = registry::random_range_of(value);
    if (!r) return std::nullopt;
    return Rand{r->low, r->high};
}

std::optional<Oscillator> oscillator_of(const boost::json::value& value) {
    if (!value.is_object()) return std::nullopt;
    const registry::OscillatorParts o = registry::oscillator_of(value);
    // The amplitude is the one part an oscillator cannot do without.
    if (o.amp == nullptr) return std::nullopt;
    auto amp = prop_value_of(*o.amp);
    if (!amp) return std::nullopt;
    Oscillator osc;
    osc.amp = *amp;
    static constexpr std::pair<std::string_view, WaveKind> WAVES[] = {
        {"triangle", WaveKind::Triangle}, {"square", WaveKind::Square}, {"saw", WaveKind::Saw},
        {"pulse", WaveKind::Pulse},       {"bounce", WaveKind::Bounce}, {"hop", WaveKind::Hop},
        {"noise", WaveKind::Noise},       {"jitter", WaveKind::Jitter}, {"flicker", WaveKind::Flicker},
        {"elastic", WaveKind::Elastic}};
    if (o.wave) {
        // A name not in the table, "sine" included, leaves the oscillator's default wave in place.
        for (const auto& [name, kind] : WAVES)
            if (*o.wave == name) osc.wave = kind;
    }
    // These may stay unset; sample_loop then takes 1 cycle and a phase of 0.
    osc.cycles = o.cycles;
    osc.phase = o.phase;
    osc.unit_phase = o.unit_phase;
    osc.random_phase = o.random_phase;
    return osc;
}

}  // namespace kavro_text::engine::motion
