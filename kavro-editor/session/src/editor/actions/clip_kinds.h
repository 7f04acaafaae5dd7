// What the editor's actions say and pick for each kind of clip with its own timing (overlays, music clips, effect
// clips), so that trimming, moving and opening a new track are written once for the three.
#pragma once

#include <fmt/format.h>

#include <string>
#include <string_view>

#include "editor/actions/common.h"
#include "kavro_core/edits/music.h"
#include "kavro_core/effects.h"
#include "kavro_core/music.h"
#include "kavro_core/overlays.h"
#include "kavro_editor/editor/actions.h"
#include "kavro_editor/editor/edit/editing.h"
#include "kavro_editor/editor/edit/snapshot.h"
#include "kavro_editor/editor/effects.h"

namespace kavro_editor::editor::actions::detail {

// Gives the code that trims, moves and opens tracks one compile-time set of wording and helpers
// per clip type. The primary template is only declared, so using it with a clip type that has no
// specialization fails to compile. The specializations hold no state and share the same core names
// and parameter lists, which lets a generic caller use any of them without knowing the kind.
// `with_clip_kind` bridges from the run-time `ClipKind`: it hands the callback an empty value
// whose type carries the choice.
template <class Clip>
struct ClipTexts;

template <>
struct ClipTexts<kavro_core::overlays::Overlay> {
    using Clip = kavro_core::overlays::Overlay;
    using Lists = edit::undoable::Overlays;
    static constexpr std::string_view ID_PREFIX = "ov-";
    static edit::Pick pick(std::string id) { return edit::Pick::of_overlay(std::move(id)); }
    // Lanes count from 0 and the text counts from 1, so lane 2 reads "track 3". Without a layer
    // the text falls back to track 1.
    static std::string trimmed(const Clip* layer) {
        return fmt::format("Trim picture on track {}", layer ? layer->lane + 1 : 1);
    }
    // Names the track the clip ended up on, so it reads `landed` and leaves the clip from before
    // the move unused.
    static std::string moved(Copy copy, const Clip& /*before*/, const Clip* landed) {
        const std::uint64_t track = landed ? landed->lane + 1 : 1;
        return copy == Copy::Yes ? fmt::format("Copied to track {}", track)
                                 : fmt::format("Move picture on track {}", track);
    }
    static std::string no_room() {
        return fmt::format("At most {} tracks of pictures over the video.", MAX_OVERLAY_TRACKS);
    }
    // A view is enough because the literal lives as long as the program; text built at run time
    // would need a `std::string` return, as in `no_room`.
    static std::string_view moved_to_new_lane() { return "Moved to a new track"; }
    static std::string no_new_lane() { return no_room(); }
};

template <>
struct ClipTexts<kavro_core::music::MusicClip> {
    using Clip = kavro_core::music::MusicClip;
    using Lists = edit::undoable::Music;
    static constexpr std::string_view ID_PREFIX = "music-";
    static edit::Pick pick(std::string id) { return edit::Pick::of_music(std::move(id)); }
    // The parameter is unused but stays, so that shared code can make the same call for each kind.
    static std::string trimmed(const Clip* /*clip*/) { return "Trim music"; }
    static std::string moved(Copy copy, const Clip& /*before*/, const Clip* /*landed*/) {
        return copy == Copy::Yes ? "Copied the sound" : "Move music";
    }
    static std::string no_room() {
        return fmt::format("The Music track is full there ({} lanes). Move or delete a clip first.",
                           kavro_core::music::MUSIC_LANES);
    }
    /// The refusal of a sound of `kind` that would start less than half a second before the video's end: it names
    /// what was being added.
    static std::string too_close_to_end(kavro_core::edits::music::AddKind kind) {
        using kavro_core::edits::music::AddKind;
        // Whatever is neither a sound effect nor a voice reads as "music", and so would a kind
        // added to `AddKind` later.
        const std::string_view what = kind == AddKind::SoundEffect ? "a sound effect"
                                      : kind == AddKind::Voice     ? "a voice"
                                                                   : "music";
        return fmt::format("Too close to the end of the video for {}.", what);
    }
    static std::string_view moved_to_new_lane() { return "Moved to a new music track"; }
    static std::string no_new_lane() {
        return fmt::format("The Music track is full ({} lanes).", kavro_core::music::MUSIC_LANES);
    }
};

template <>
struct ClipTexts<kavro_core::effects::EffectClip> {
    using Clip = kavro_core::effects::EffectClip;
    using Lists = edit::undoable::Effects;
    static constexpr std::string_view ID_PREFIX = "fx-";
    static edit::Pick pick(std::string id) { return edit::Pick::of_effect(std::move(id)); }
    static std::string trimmed(const Clip* clip) {
        return fmt::format("Trimmed {}",
                           clip ? kavro_editor::editor::effects::effect_name(clip->effect) : std::string());
    }
    // The name comes from `before`, a reference that is there even when `landed` is null; a move
    // does not need the landed clip for its text.
    static std::string moved(Copy copy, const Clip& before, const Clip* /*landed*/) {
        return fmt::format("{} {}", copy == Copy::Yes ? "Copied" : "Moved",
                           kavro_editor::editor::effects::effect_name(before.effect));
    }
    static std::string no_room() { return "No room on the Effects track there"; }
    static std::string_view moved_to_new_lane() { return "Moved to a new effects track"; }
    static std::string no_new_lane() { return "No room for another Effects track."; }
};

/// Calls `f` with the texts of `kind` (a `ClipTexts<Clip>` value) and gives what it gives.
template <class F>
decltype(auto) with_clip_kind(ClipKind kind, F&& f) {
    // `f` is compiled once for each clip type, and with `decltype(auto)` its three results must
    // have the same type. Overlay leaves the switch for the last return, so a value outside the
    // listed kinds is treated as an overlay too.
    switch (kind) {
        case ClipKind::Music:
            return f(ClipTexts<kavro_core::music::MusicClip>{});
        case ClipKind::Effect:
            return f(ClipTexts<kavro_core::effects::EffectClip>{});
        case ClipKind::Overlay:
            break;
    }
    return f(ClipTexts<kavro_core::overlays::Overlay>{});
}

}  // namespace kavro_editor::editor::actions::detail
