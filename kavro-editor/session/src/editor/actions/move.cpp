// Moving or copying one music clip, effect clip or overlay to another time and track, as a drag ends.
#include <fmt/format.h>

#include "editor/actions/common.h"
#include "kavro_core/edits/effects.h"
#include "kavro_core/edits/layers.h"
#include "kavro_core/edits/music.h"
#include "kavro_core/music.h"
#include "kavro_core/names.h"
#include "kavro_editor/editor/effects.h"
#include "kavro_editor/editor/session.h"

namespace kavro_editor::editor {
namespace {

// Installs `list` as one step; true when the edit was made.
template <class T>
bool install_list(Session& state, const std::string& label, edit::List<T> Snapshot::*member, edit::List<T> list) {
    return state.edit(label, [member, list = std::move(list)](Snapshot s) mutable {
        s.*member = std::move(list);
        return s;
    });
}

}  // namespace

bool Session::move_music_to(std::string_view id, std::optional<std::uint64_t> lane, Copy copy, double start) {
    namespace mu = kavro_core::edits::music;
    const double limit = latest_end();
    if (actions::detail::find_id(doc.music, id) == nullptr) {
        return false;
    }
    std::string copy_id = "music-" + kavro_core::names::short_id();
    auto moved = copy == Copy::Yes ? mu::copy_clip(doc.music, id, lane, copy_id, start, limit)
                                   : mu::move_clip(doc.music, id, lane, start, limit);
    if (!moved) {
        say(fmt::format("The Music track is full there ({} lanes). Move or delete a clip first.",
                        kavro_core::music::MUSIC_LANES));
        return false;
    }
    if (!install_list(*this, copy == Copy::Yes ? "Copied the sound" : "Move music", &Snapshot::music,
                      std::move(*moved))) {
        return false;
    }
    editing.pick = Pick::of_music(copy == Copy::Yes ? copy_id : std::string(id));
    return true;
}

bool Session::move_effect_to(std::string_view id, std::optional<std::uint64_t> lane, Copy copy, double start) {
    namespace fx = kavro_core::edits::effects;
    const double limit = latest_end();
    const auto* clip = actions::detail::find_id(doc.effects, id);
    if (clip == nullptr) {
        return false;
    }
    const std::string name = effects::effect_name(clip->effect);
    std::string copy_id = "fx-" + kavro_core::names::short_id();
    auto moved = copy == Copy::Yes ? fx::copy_effect(doc.effects, id, lane, copy_id, start, limit)
                                   : fx::move_effect(doc.effects, id, lane, start, limit);
    if (!moved) {
        say("No room on the Effects track there");
        return false;
    }
    if (!install_list(*this, fmt::format("{} {}", copy == Copy::Yes ? "Copied" : "Moved", name), &Snapshot::effects,
                      std::move(*moved))) {
        return false;
    }
    editing.pick = Pick::of_effect(copy == Copy::Yes ? copy_id : std::string(id));
    return true;
}

bool Session::move_overlay_to(std::string_view id, std::optional<std::uint64_t> lane, Copy copy, double start) {
    namespace ly = kavro_core::edits::layers;
    const double limit = latest_end();
    if (actions::detail::find_id(doc.overlays, id) == nullptr) {
        return false;
    }
    std::string copy_id = "ov-" + kavro_core::names::short_id();
    auto moved = copy == Copy::Yes ? ly::copy_overlay(doc.overlays, id, lane, copy_id, start, limit)
                                   : ly::move_overlay(doc.overlays, id, lane, start, limit);
    if (!moved) {
        say(fmt::format("At most {} tracks of pictures over the video.", actions::detail::MAX_OVERLAY_TRACKS));
        return false;
    }
    const std::string placed = copy == Copy::Yes ? copy_id : std::string(id);
    const auto* landed = actions::detail::find_id(*moved, placed);
    const std::uint64_t track = landed ? landed->lane + 1 : 1;
    const std::string label =
        copy == Copy::Yes ? fmt::format("Copied to track {}", track) : fmt::format("Move picture on track {}", track);
    if (!install_list(*this, label, &Snapshot::overlays, std::move(*moved))) {
        return false;
    }
    editing.pick = Pick::of_overlay(placed);
    return true;
}

}  // namespace kavro_editor::editor
