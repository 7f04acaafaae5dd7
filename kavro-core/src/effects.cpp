/*
 * Turns a stored effects array into a list of valid clips and answers small questions about those
 * clips. sanitize_effects walks the elements in order and clean_one checks each one against the
 * clips already kept, so an earlier element wins an id or a lane over a later one. Checked values
 * go into typed members, while a short list of other keys is copied into `extra`, where params,
 * engine_settings and masked look for them. A bad element is dropped and counted; it does not fail
 * the whole list.
 */
#include "kavro_core/effects.h"

#include "kavro_core/transitions.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>

namespace kavro_core::effects {

namespace {

constexpr std::size_t ID_MAX = 64;
constexpr std::size_t EFFECT_ID_MAX = 80;
constexpr std::string_view ENGINE_PREFIX = "qm:";
// Clips may touch or overlap by this much and still share a lane.
constexpr double LANE_SLACK = 0.000001;
// Shortest span a cleaned clip keeps; a little under 0.1 s so that rounding cannot drop a 0.1 s clip.
constexpr double MIN_SPAN = 0.099999;
constexpr double DEFAULT_INTENSITY = 70;
constexpr double DEFAULT_SPEED = 100;

// The undeclared keys a cleaned clip carries over from its stored element; every other one is discarded.
constexpr std::array<std::string_view, 6> CLEAN_KEPT_KEYS = {"qm", "mask", "keys", "adjust", "filter", "params"};

bool is_lower_id_char(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; }

// Takes 1 to 64 ASCII letters, digits, hyphens or underscores. Upper case passes here, unlike in
// the effect ids that is_lower_id_char checks.
bool is_clip_id(std::string_view id) {
    if (id.empty() || id.size() > ID_MAX) return false;
    return std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    });
}

// Absent, non-numeric and infinite values all come back as none, so callers have one case to test
// before they do arithmetic.
std::optional<double> finite_number(const json::Object& o, std::string_view key) {
    std::optional<double> x = json::num_of(o, key);
    if (x && std::isfinite(*x)) return x;
    return std::nullopt;
}

// Clamps a stored number into [lo, hi] and rounds half up; `fallback` when absent, not a number or not finite.
double whole_in(const json::Object& o, std::string_view key, double lo, double hi, double fallback) {
    std::optional<double> x = finite_number(o, key);
    if (!x) return fallback;
    // Clamping comes first, and with whole bounds the rounding cannot leave the range: in 0 to
    // 100, a stored 100.4 gives 100 and 69.5 gives 70.
    return std::floor(std::clamp(*x, lo, hi) + 0.5);
}

// The result is only a wish: free_lane passes over it when it is out of range or already busy.
std::optional<std::uint64_t> wanted_lane(const json::Object& o) {
    std::optional<double> x = finite_number(o, "lane");
    if (!x) return std::nullopt;
    return json::to_count(*x);
}

// Whether a stored "lane", when there is one, is a lane an effect can take (0 to 3): another is said when the clip
// goes to the lowest free lane instead.
bool lane_usable(const json::Object& o) {
    if (!o.contains("lane")) return true;
    const std::optional<double> x = finite_number(o, "lane");
    return x && *x >= 0 && *x < static_cast<double>(LANES) && std::trunc(*x) == *x;
}

// Why an element's effect is accepted: the layer kind it is, or none for a plain effect.
struct Accepted {
    std::optional<LayerKind> kind;
    // For a plain effect this views the text of the stored element, so clean_one copies it into a
    // string for the clip.
    std::string_view effect;
};

// "kind" is judged before "effect". An adjust layer needs nothing more, a filter layer also needs
// an object under "filter", and with any other kind the element is judged by its effect id. For
// both layer kinds a stored "effect" is ignored.
std::optional<Accepted> accepted_effect(const json::Object& o) {
    std::optional<std::string_view> kind = json::str_of(o, "kind");
    if (kind == "adjust") return Accepted{LayerKind::Adjust, "adjust"};
    if (kind == "filter") {
        const json::Value* filter = o.if_contains("filter");
        if (filter != nullptr && filter->is_object()) return Accepted{LayerKind::Filter, "filter"};
        return std::nullopt;
    }
    std::optional<std::string_view> effect = json::str_of(o, "effect");
    if (effect && is_effect_shape(*effect)) return Accepted{std::nullopt, *effect};
    return std::nullopt;
}

bool id_taken(const lists::List<EffectClip>& clips, std::string_view id) {
    return std::any_of(clips.begin(), clips.end(), [&](const EffectClip& c) { return c.id == id; });
}

// One stored element to a clip, or none when it is dropped. `kept` are the clips kept before it.
std::optional<EffectClip> clean_one(const json::Value& element, const lists::List<EffectClip>& kept, double duration) {
    if (!element.is_object()) return std::nullopt;
    const json::Object& o = element.get_object();

    std::optional<Accepted> accepted = accepted_effect(o);
    std::optional<std::string_view> id = json::str_of(o, "id");
    if (!accepted || !id || !is_clip_id(*id)) return std::nullopt;
    // With two elements of the same id, the one kept first stays and the later one is dropped.
    if (id_taken(kept, *id)) return std::nullopt;
    std::optional<double> start = finite_number(o, "start");
    std::optional<double> end = finite_number(o, "end");
    if (!start || !end || *start < 0) return std::nullopt;
    if (!(*start < duration)) return std::nullopt;  // also drops everything when the duration is NaN
    // Tests the span as stored; the span left after the end is cut to the duration is tested again
    // below.
    if (*end - *start < MIN_SPAN) return std::nullopt;
    // No mask is fine, but a stored null or other non-object drops the clip. That lets masked() go
    // by the presence of the key alone in cleaned clips.
    const json::Value* mask = o.if_contains("mask");
    if (mask != nullptr && !mask->is_object()) return std::nullopt;
    if (kept.size() >= SANITIZE_KEEP_LIMIT) return std::nullopt;

    // Rounding is done before the lane search, so overlaps are judged on the same times the clip
    // will carry.
    const double s = json::round_us(*start);
    const double e = json::round_us(std::min(*end, duration));
    // Cutting at the duration can leave too little: from 9.95 to 12 in a duration of 10 passes the
    // first test with 2.05 s, but only 0.05 s remains here.
    if (e - s < MIN_SPAN) return std::nullopt;
    std::optional<std::uint64_t> lane = free_lane(kept, wanted_lane(o), s, e);
    if (!lane) return std::nullopt;

    EffectClip clip;
    clip.id = std::string(*id);
    clip.lane = *lane;
    clip.start = s;
    clip.end = e;
    clip.effect = std::string(accepted->effect);
    clip.intensity = whole_in(o, "intensity", 0, 100, DEFAULT_INTENSITY);
    clip.speed = whole_in(o, "speed", 10, 300, DEFAULT_SPEED);
    // Anything other than exactly "main", including no value at all, becomes "all".
    clip.apply_to = json::str_of(o, "applyTo") == "main" ? "main" : "all";
    clip.off = json::flag_of(o, "off");
    clip.kind = accepted->kind;
    // Copying goes by key and not by kind, so a plain effect also keeps a stored "filter" or
    // "adjust".
    for (const auto& kv : o) {
        if (std::find(CLEAN_KEPT_KEYS.begin(), CLEAN_KEPT_KEYS.end(), kv.key()) != CLEAN_KEPT_KEYS.end()) {
            clip.extra.emplace(kv.key(), kv.value());
        }
    }
    return clip;
}

}  // namespace

std::string_view layer_kind_text(LayerKind k) { return k == LayerKind::Adjust ? "adjust" : "filter"; }

// A "params" that is not an object reads as absent. The pointer leads into `extra`, so it must not
// be used after that object changes or goes away.
const json::Value* params_of(const json::Object& extra) {
    const json::Value* p = extra.if_contains("params");
    return p != nullptr && p->is_object() ? p : nullptr;
}

const json::Value* EffectClip::params() const { return params_of(extra.get()); }

// `values` points into the clip and is handed on without a type check. `kept_seed` is the number
// as stored, while `seed` takes it only when finite and otherwise keeps its default.
EngineSettings engine_settings(const EffectClip& clip) {
    EngineSettings out;
    const json::Value* qm = clip.extra.if_contains("qm");
    if (qm == nullptr || !qm->is_object()) return out;
    const json::Object& o = qm->get_object();
    out.values = o.if_contains("values");
    out.kept_seed = json::num_of(o, "seed");
    if (out.kept_seed && std::isfinite(*out.kept_seed)) out.seed = *out.kept_seed;
    return out;
}

SanitizedEffects sanitize_effects(const json::Value* stored, double duration) {
    SanitizedEffects out;
    // Nothing stored is an ordinary empty list with no drop, whereas a value that is not an array
    // counts as one dropped item.
    if (stored == nullptr) return out;
    if (!stored->is_array()) {
        out.dropped = 1;
        return out;
    }
    const json::Array& list = stored->get_array();
    const std::size_t looked = std::min(list.size(), SANITIZE_LOOK_LIMIT);
    out.dropped = list.size() - looked;  // left out unread
    for (std::size_t i = 0; i < looked; ++i) {
        std::optional<EffectClip> clip = clean_one(list[i], out.clips, duration);
        if (clip) {
            // get_object is valid here because clean_one returns a clip only for an element that
            // is an object.
            if (!lane_usable(list[i].get_object())) {
                out.said.changes.push_back(fmt::format(
                    "{} was saved on a lane that can\u2019t be used, so it is on the lowest lane where it fits.",
                    kept_clips::capital(kept_clips::effect_name(list[i]))));
            }
            out.clips.push_back(std::move(*clip));
        } else {
            ++out.dropped;
            out.said.leave_out(kept_clips::effect_name(list[i]));
        }
    }
    return out;
}

bool is_effect_shape(std::string_view id) {
    // The limit of 80 applies to the run without the engine prefix. A plain id must start with a
    // letter, but the part after "qm:" need not: "qm:3d-glow" passes, while "3d-glow" fails the
    // plain test.
    auto lower_run = [](std::string_view s) {
        return !s.empty() && s.size() <= EFFECT_ID_MAX && std::all_of(s.begin(), s.end(), is_lower_id_char);
    };
    if (lower_run(id) && id.front() >= 'a' && id.front() <= 'z') return true;
    if (id.starts_with(ENGINE_PREFIX) && lower_run(id.substr(ENGINE_PREFIX.size()))) return true;
    return transitions::is_downloaded_id(id);
}

std::optional<std::uint64_t> free_lane(const lists::List<EffectClip>& clips, std::optional<std::uint64_t> wanted,
                                       double start, double end) {
    auto busy = [&](std::uint64_t lane) {
        return std::any_of(clips.begin(), clips.end(), [&](const EffectClip& c) {
            // The slack keeps clips that merely touch from clashing: one ending at 5 and one
            // starting at 5 share a lane, since 5 < 4.999999 is false.
            return c.lane == lane && c.start < end - LANE_SLACK && start < c.end - LANE_SLACK;
        });
    };
    // A usable wish wins even when a lower lane is free; otherwise the lowest free lane is taken,
    // or none when all are busy.
    if (wanted && *wanted < LANES && !busy(*wanted)) return wanted;
    for (std::uint64_t lane = 0; lane < LANES; ++lane) {
        if (!busy(lane)) return lane;
    }
    return std::nullopt;
}

json::Object part_mask() {
    json::Object mask;
    mask.emplace("shape", "rect");
    mask.emplace("x", 0);
    mask.emplace("y", 0);
    mask.emplace("w", 0.6);
    mask.emplace("h", 0.3);
    mask.emplace("rotation", 0);
    mask.emplace("feather", 10);
    return mask;
}

bool masked(const EffectClip& clip) { return clip.extra.contains("mask"); }

std::optional<double> shown_intensity(const json::Object& shown_values) {
    return json::num_of(shown_values, "intensity");
}

}  // namespace kavro_core::effects
