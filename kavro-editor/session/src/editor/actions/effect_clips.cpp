// Effect clips on the Effects track: adding, dropping and replacing one, and the settings its details page changes.
// Each is one step of the edit transaction; the core edits of `kavro_core::edits::effects` make the new lists.
#include "kavro_editor/editor/effect_clips.h"

#include <fmt/format.h>

#include <array>
#include <cmath>
#include <utility>

#include "editor/actions/common.h"
#include "kavro_core/edits/effects.h"
#include "kavro_core/frame_grid.h"
#include "kavro_core/keyframes.h"
#include "kavro_core/names.h"
#include "kavro_editor/editor/effects.h"
#include "kavro_editor/editor/session.h"
#include "kavro_qm/effects/resolve.h"
#include "kavro_qm/library.h"
#include "kavro_render/effects.h"
#include "kavro_render/lab/params.h"

namespace kavro_editor::editor::effects {
namespace {

namespace fx = kavro_core::edits::effects;
namespace json = kavro_core::json;
using actions::detail::find_id;
using actions::detail::replace_list;

// Length a new clip fits in when an own project holds nothing yet.
constexpr double EMPTY_OWN_ROOM = 3;
constexpr std::string_view NO_ROOM = "No room on the Effects track there";

// The merging edit that patches clip `id` under `label` ("Changed {name}" when none); `key` none makes it a plain
// step.
bool patch(Session& s, std::string_view id, std::optional<std::string_view> key, fx::EffectPatch p,
           std::optional<std::string> label = std::nullopt) {
    // Looked up in the current document for two reasons: an id that names no clip is refused
    // before any step is made, and the default label needs the clip's effect name.
    const auto* clip = find_id(s.doc.effects, id);
    if (clip == nullptr) {
        return false;
    }
    if (!label) {
        label = fmt::format("Changed {}", effect_name(clip->effect));
    }
    // The change owns its copies of the id and the patch, so it does not depend on the caller's
    // string view.
    return s.edit({.label = *label, .merge = key}, [id = std::string(id), p = std::move(p)](Snapshot snap) {
        replace_list(snap.effects, [&](const auto& list) { return fx::set_effect(list, id, p); });
        return snap;
    });
}

// The preset of an engine clip in the installed engine library, held with it.
struct Preset {
    // Declared before `preset` on purpose: members are initialised in this order, and the
    // constructor asks `library` for the preset.
    std::shared_ptr<const kavro_qm::library::QmLibrary> library = kavro_qm::library::library();
    std::shared_ptr<const kavro_qm::library::VideoEffectPreset> preset;
    explicit Preset(std::string_view effect) : preset(library->effect(effect)) {}
};

// The "qm" change that stores `values` cleaned against the clip's preset, with `seed`.
fx::QmChange qm_change(const kavro_core::effects::EffectClip& clip, const json::Object& values,
                       std::optional<double> seed) {
    // Kept in a local for the whole call, because the cleaning below gets only a raw pointer to
    // the preset.
    const Preset held(clip.effect);
    const json::Value stored(values);
    const auto cleaned = kavro_qm::effects::resolve::clean_qm_values(held.preset.get(), &stored);
    // When neither a value nor a seed is left to store, the patch carries `Clear` instead of an
    // empty object.
    if (auto content = qm_json(cleaned, seed)) {
        return json::Value(std::move(*content));
    }
    return fx::Clear{};
}

}  // namespace

double effect_room(const Session& s) {
    const auto& project = s.doc.project;
    // Written as a negated comparison so that a NaN duration counts as empty too, along with zero
    // and below. Projects that are not own ones get their duration back as it is, even when it is
    // 0.
    if (kavro_core::model::is_own(project) && !(project.duration > 0)) {
        return EMPTY_OWN_ROOM;
    }
    return project.duration;
}

std::string not_downloaded(std::string_view effect, std::string_view name) {
    return fmt::format("“{}” isn’t downloaded on this computer yet.", name.empty() ? effect_name(effect) : name);
}

std::optional<std::string> add_effect_at(Session& s, std::string_view effect, std::optional<std::uint64_t> lane,
                                         double time) {
    if (s.doc.project.kind == kavro_core::model::Kind::Lyric) {
        return std::nullopt;
    }
    // Only engine effects are looked up in the installed library; any other name goes straight on
    // to the placing.
    if (kavro_render::effects::is_engine_name(effect) && !kavro_qm::library::library()->effect(effect)) {
        s.say(not_downloaded(effect));
        return std::nullopt;
    }
    std::string id = "fx-" + kavro_core::names::short_id();
    // A time between two frames starts the clip on the frame shown there, not on the nearest frame after it.
    time = kavro_core::frame_grid::shown_start(time, s.doc.frame_rate());
    // The new list is worked out before the edit, so a lack of room is said without a step being
    // made. The edit then only puts the finished list in place.
    auto added = fx::add_effect(s.doc.effects, effect, id, lane, time, effect_room(s));
    if (!added) {
        s.say(NO_ROOM);
        return std::nullopt;
    }
    const bool applied = s.edit({.label = fmt::format("Added {}", effect_name(effect))},
                                [list = std::move(*added)](Snapshot snap) mutable {
                                    snap.effects = std::move(list);
                                    return snap;
                                });
    if (!applied) {
        return std::nullopt;
    }
    // Set only once the edit went through, so a refused add leaves the earlier pick alone.
    s.editing.pick = Pick::of_effect(id);
    return id;
}

void drop_effect(Session& s, EffectDrop drop, std::optional<std::uint64_t> lane, double time) {
    (void)add_effect_at(s, drop.effect, lane, time);
}

bool replace_effect(Session& s, std::string_view id, std::string_view effect) {
    const auto* clip = find_id(s.doc.effects, id);
    // A clip with a `kind` keeps its effect, and choosing the effect it already has makes no step.
    if (clip == nullptr || clip->kind || clip->effect == effect) {
        return false;
    }
    fx::EffectPatch p;
    p.effect = std::string(effect);
    return s.edit({.label = fmt::format("Replaced with {}", effect_name(effect))},
                  [id = std::string(id), p = std::move(p)](Snapshot snap) {
                      replace_list(snap.effects, [&](const auto& list) { return fx::set_effect(list, id, p); });
                      return snap;
                  });
}

bool set_effect_intensity(Session& s, std::string_view id, double intensity) {
    const auto* clip = find_id(s.doc.effects, id);
    // Tested before the clamp, since `std::clamp` hands a NaN back unchanged. Finite values are
    // pulled into 0 to 100: 130 is written as 100, -5 as 0.
    if (clip == nullptr || !std::isfinite(intensity)) {
        return false;
    }
    const std::array<std::pair<std::string, double>, 1> values{{{"intensity", std::clamp(intensity, 0.0, 100.0)}}};
    // The merge key holds the clip's id, so changes to two clips have different keys.
    return s.write_values(details::Effect{std::string(id)}, values,
                          fmt::format("Changed {}", effect_name(clip->effect)), fmt::format("fx-intensity-{}", id));
}

bool set_effect_speed(Session& s, std::string_view id, double speed) {
    // Only NaN and infinity are turned away here; no range is applied to the speed. An unknown id
    // is refused by `patch`.
    if (!std::isfinite(speed)) {
        return false;
    }
    fx::EffectPatch p;
    p.speed = speed;
    return patch(s, id, fmt::format("fx-speed-{}", id), std::move(p));
}

bool set_effect_apply_to(Session& s, std::string_view id, std::string_view apply_to) {
    const auto* clip = find_id(s.doc.effects, id);
    if (clip == nullptr || clip->apply_to == apply_to) {
        return false;
    }
    fx::EffectPatch p;
    p.apply_to = std::string(apply_to);
    return patch(s, id, "fx-apply", std::move(p));
}

bool set_effect_masked(Session& s, std::string_view id, bool on) {
    const auto* clip = find_id(s.doc.effects, id);
    if (clip == nullptr || kavro_core::effects::masked(*clip) == on) {
        return false;
    }
    return s.edit({.label = fmt::format("Mask of {}", effect_name(clip->effect))},
                  [id = std::string(id), on](Snapshot snap) {
                      // Found again by id because `clip` points into the session's document, while
                      // the change has to be made in the snapshot.
                      const auto* found = find_id(snap.effects, id);
                      if (found == nullptr) {
                          return snap;
                      }
                      // The position comes from the distance between the found clip and the first
                      // one, so the third clip gives 2. A clip was found, so the list has a first
                      // element to point at.
                      const auto i = static_cast<std::size_t>(found - &*snap.effects.begin());
                      auto& extra = snap.effects.edit(i).extra.edit();
                      if (on) {
                          extra["mask"] = kavro_core::effects::part_mask();
                      } else {
                          // Off takes the key away altogether instead of storing a false value
                          // under it.
                          extra.erase("mask");
                      }
                      return snap;
                  });
}

QmSettings settings_of(const kavro_core::effects::EffectClip& clip) {
    QmSettings out;
    const auto engine = kavro_core::effects::engine_settings(clip);
    // Stored values that are missing or not an object read as no values, so callers can add to
    // `values` without checking.
    if (engine.values != nullptr && engine.values->is_object()) {
        out.values = engine.values->get_object();
    }
    out.seed = engine.kept_seed;
    return out;
}

std::optional<json::Object> qm_json(const std::optional<kavro_qm::effects::Values>& values,
                                    std::optional<double> seed) {
    json::Object out;
    if (values && !values->empty()) {
        json::Object stored;
        for (const auto& [key, value] : *values) {  // a std::map: ascending key order
            stored[key] = kavro_qm::effects::to_json(value);
        }
        out["values"] = std::move(stored);
    }
    // The finite test has to come first, as casting NaN or infinity to an integer is undefined.
    // The fraction is cut towards zero: 12.9 is stored as 12, -3.7 as -3.
    if (seed && std::isfinite(*seed)) {
        out["seed"] = static_cast<std::int64_t>(std::trunc(*seed));
    }
    if (out.empty()) {
        return std::nullopt;
    }
    return out;
}

bool set_qm_value(Session& s, std::string_view id, std::string_view key, const kavro_qm::effects::Value& value,
                  std::string_view merge_key) {
    const auto* clip = find_id(s.doc.effects, id);
    if (clip == nullptr) {
        return false;
    }
    // The patch replaces the settings as a whole, so one value is changed on top of all the stored
    // ones and the seed is handed on with them.
    QmSettings settings = settings_of(*clip);
    settings.values[key] = kavro_qm::effects::to_json(value);
    fx::EffectPatch p;
    p.qm_values = qm_change(*clip, settings.values, settings.seed);
    return patch(s, id, merge_key, std::move(p));
}

bool new_variation(Session& s, std::string_view id) {
    const auto* clip = find_id(s.doc.effects, id);
    if (clip == nullptr) {
        return false;
    }
    const QmSettings settings = settings_of(*clip);
    // The next seed follows from the last, so the same seed leads to the same variation. With none
    // stored it starts from 1: 1 * 48271 + 11 = 48282, and the press after that gives 30205. The
    // remainder stays below 99991, which keeps the product exact in a double.
    const double seed = std::fmod(settings.seed.value_or(1) * 48271 + 11, 99991);
    fx::EffectPatch p;
    p.qm_values = qm_change(*clip, settings.values, seed);
    // No merge key, so each new variation is a step of its own.
    return patch(s, id, std::nullopt, std::move(p));
}

std::string qm_control_id(std::string_view id, std::string_view key) { return fmt::format("qm-{}-{}", id, key); }

bool set_effect_param(Session& s, std::string_view id, std::string_view key, const json::Value& value,
                      std::string_view merge_key) {
    const auto* clip = find_id(s.doc.effects, id);
    if (clip == nullptr || clip->kind) {
        return false;
    }
    const std::string label = fmt::format("{} settings", effect_name(clip->effect));
    const details::Target target = details::Effect{std::string(id)};
    // A keyed number is set through its key at the playhead, as every keyed value is.
    const std::string keyed = fmt::format("param.{}", key);
    const auto* keys = kavro_core::keyframes::keys_of(clip->extra).find(keyed);
    // The keyed way needs all of this: a number, at least one stored key for "param.{key}", and an
    // item from `key_item`. Otherwise the value goes into the plain params below, even for a
    // parameter that has keys.
    if (const auto number = json::as_number(value);
        number && keys != nullptr && !keys->stored.empty() && s.key_item(target)) {
        const std::array<std::pair<std::string, double>, 1> values{{{keyed, *number}}};
        return s.write_values(target, values, label, merge_key);
    }
    json::Object params;
    // Starts from the stored params so the others survive the change; anything but an object
    // counts as none.
    if (const json::Value* stored = clip->params(); stored != nullptr && stored->is_object()) {
        params = stored->get_object();
    }
    params[key] = value;
    const json::Value written(std::move(params));
    fx::EffectPatch p;
    // The whole set is cleaned, not just the changed entry, and when cleaning leaves nothing the
    // params are cleared.
    if (auto cleaned = kavro_render::lab::params::clean_param_values(&written)) {
        p.params = std::move(*cleaned);
    } else {
        p.params = fx::Clear{};
    }
    return patch(s, id, merge_key, std::move(p), label);
}

}  // namespace kavro_editor::editor::effects
