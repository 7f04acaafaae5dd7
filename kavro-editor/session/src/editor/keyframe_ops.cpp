// Keyframes of the whole selection: the target the timeline's keyframe button and the key-everything command work
// on, the list of what a clip can key, and adding or removing every key at the playhead in one step.
#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <variant>

#include "kavro_core/keyframes.h"
#include "kavro_core/looks.h"
#include "kavro_core/looks/mask.h"
#include "kavro_core/model.h"
#include "kavro_core/music.h"
#include "kavro_editor/editor/keyframes.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/sound_panels.h"
#include "kavro_render/colour/adjust.h"
#include "kavro_render/keys.h"
#include "kavro_render/keys/edit.h"

namespace kavro_editor::editor {
namespace {

namespace json = kavro_core::json;
namespace rkeys = kavro_render::keys;
using details::Target;

void add_once(std::vector<std::string>& names, std::string name) {
    if (std::find(names.begin(), names.end(), name) == names.end()) {
        names.push_back(std::move(name));
    }
}

/// The keyed properties with a key within the same-time tolerance of local time `t`.
std::vector<std::string> keyed_at(const json::Object& values, double t) {
    std::vector<std::string> out;
    for (std::string& name : keyframes::keyed_names(values)) {
        if (rkeys::key_index_at(rkeys::keys_of(values, name), t)) {
            out.push_back(std::move(name));
        }
    }
    return out;
}

/// The same of a record's kept values, from their keyframes as read once for the tree (no JSON read).
std::vector<std::string> keyed_at(const json::Kept& values, double t) {
    std::vector<std::string> out;
    const kavro_core::keyframes::ClipKeys& all = kavro_core::keyframes::keys_of(values);
    for (std::string& name : rkeys::keyed_props(all)) {
        if (rkeys::key_index_at(all.timed(name), t)) {
            out.push_back(std::move(name));
        }
    }
    return out;
}

}  // namespace

std::optional<Target> SessionClips::selected_key_target() const {
    const edit::Pick& pick = editing.pick;
    if (pick.effect) {
        for (const auto& fx : doc.effects) {
            if (fx.id == *pick.effect && !fx.kind) {
                return details::Effect{fx.id};
            }
        }
    }
    if (pick.overlay) {
        return details::Layer{*pick.overlay};
    }
    if (pick.cut && *pick.cut < doc.project.items.size() && !kavro_core::model::is_gap(doc.project.items[*pick.cut])) {
        return details::Cut{*pick.cut};
    }
    return std::nullopt;
}

std::vector<std::string> SessionClips::every_keyable(const Target& target, const json::Object& values) const {
    std::vector<std::string> names;
    if (std::holds_alternative<details::Effect>(target)) {
        names.emplace_back("intensity");
        if (const auto mask = kavro_core::looks::mask_of(values)) {
            names.emplace_back("mask.x");
            names.emplace_back("mask.y");
            for (std::string& size : keyframes::group_props("mask.size", values)) {
                names.push_back(std::move(size));
            }
            names.emplace_back("mask.rotation");
            names.emplace_back("mask.feather");
            if (mask->shape == "rect") {
                names.emplace_back("mask.radius");
            }
        }
    } else {
        names = {"x", "y", "scale", "rotation", "opacity"};
        if (kavro_core::looks::holds_scale_y(values)) {
            names.emplace_back("scaleY");
        }
        const auto adjust = kavro_render::colour::adjust::adjust_of(values);
        for (const std::string_view key : rkeys::keyable_adjust_keys()) {
            const json::Value* v = adjust ? adjust->if_contains(key) : nullptr;
            if (v != nullptr && v->is_number() && v->to_number<double>() != 0) {
                names.push_back(fmt::format("adjust.{}", key));
            }
        }
    }
    for (std::string& name : keyframes::keyed_names(values)) {
        add_once(names, std::move(name));
    }
    return names;
}

std::string_view SessionClips::key_button_state() const {
    const auto target = selected_key_target();
    if (!target && editing.pick.music) {
        // A music clip keys its volume, at the playhead's time in its music.
        const auto& clips = doc.music;
        const auto clip = std::find_if(clips.begin(), clips.end(), [&](const kavro_core::music::MusicClip& m) {
            return m.id == *editing.pick.music;
        });
        if (clip == clips.end()) {
            return "none";
        }
        const keyframes::GroupState st = sound_panels::music_volume_key_state(*this, clip->id);
        return !st.on ? "off" : st.state == 2 ? "remove" : "add";
    }
    if (!target) {
        return "none";
    }
    const auto word = [this](const auto& values, double start, double end) -> std::string_view {
        const keyframes::Moment m = moment_on(start, end);
        if (!m.on) {
            return "off";
        }
        return keyed_at(values, m.local).empty() ? "add" : "remove";
    };
    // The toolbar asks every frame: a cut's values are read where they stand, not copied into a key item (a cut
    // keyed on ten values, fifty keys each, copied 500 keys a frame), and its keys as read once for its tree.
    if (const auto* c = std::get_if<details::Cut>(&*target)) {
        const auto& items = doc.project.items;
        return c->index < items.size() ? word(items[c->index].extra, items[c->index].start, items[c->index].end)
                                       : "none";
    }
    const auto item = key_item(*target);
    return item ? word(item->values, item->start, item->end) : "none";
}

bool SessionClips::key_everything(const Target& target) {
    auto item = key_item(target);
    if (!item) {
        return false;
    }
    const keyframes::Moment m = moment_on(item->start, item->end);
    if (!m.on) {
        say(keyframes::OFF_RECORD);
        return false;
    }
    const rkeys::ParamDefault fallback = [this](std::string_view name) { return param_default(name).value_or(0); };
    json::Object map = std::move(item->values);
    for (const std::string& name : every_keyable(target, map)) {
        // A key already at the playhead holds the value shown there, so keying it again changes nothing.
        if (rkeys::key_index_at(rkeys::keys_of(map, name), m.local)) {
            continue;
        }
        auto next = rkeys::toggle_keys_at(map, {name}, fallback, m.local, m.length);
        if (!next) {
            say(fmt::format("At most {} keyframes on one value.", rkeys::MAX_KEYS));
            return false;
        }
        map = std::move(*next);
    }
    return edit({.label = fmt::format("Keyframe on {}", key_what(target))}, key_put(target, std::move(map)));
}

bool SessionClips::toggle_keys_at_playhead() {
    const auto target = selected_key_target();
    if (!target && editing.pick.music) {
        return sound_panels::toggle_music_volume_key(*this, *editing.pick.music).has_value();
    }
    auto item = target ? key_item(*target) : std::nullopt;
    if (!item) {
        return false;
    }
    const keyframes::Moment m = moment_on(item->start, item->end);
    if (!m.on) {
        say(keyframes::OFF_RECORD);
        return false;
    }
    const std::vector<std::string> names = keyed_at(item->values, m.local);
    if (names.empty()) {
        return key_everything(*target);
    }
    const rkeys::ParamDefault fallback = [this](std::string_view name) { return param_default(name).value_or(0); };
    json::Object map = rkeys::remove_keys_at(item->values, names, fallback, m.local, m.length);
    return edit({.label = fmt::format("Removed a keyframe from {}", key_what(*target))},
                key_put(*target, std::move(map)));
}

}  // namespace kavro_editor::editor
