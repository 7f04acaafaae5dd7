#pragma once
// Which clips isolate their voice, and how: the "isolate" setting of a video cut or layer (inside its "sound"
// object) or of a music clip (among its own keys), "voice" to keep only the voice, "background" to keep the rest.
// Each change is one undoable step; the separation itself is the screen's job.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "kavro_core/clip_sound.h"
#include "kavro_core/json.h"
#include "kavro_editor/editor/target.h"

namespace kavro_editor::editor {
class SessionClips;
}

namespace kavro_editor::editor::sound_panels {

using kavro_core::clip_sound::Isolate;

/// What a clip isolates: its media file on this computer, the sound track inside it (none for music clips) and the
/// settings object that holds "isolate".
struct IsolateSource {
    std::filesystem::path path;
    std::optional<std::uint64_t> track;
    kavro_core::json::Object settings;
    bool operator==(const IsolateSource&) const = default;
};

/// The source of a video cut or layer with sound settings whose file is here; none otherwise.
[[nodiscard]] std::optional<IsolateSource> isolate_source(const SessionClips& session, const details::Target& target);
/// The source of music clip `id` whose file is here; none otherwise.
[[nodiscard]] std::optional<IsolateSource> music_isolate_source(const SessionClips& session, std::string_view id);

/// The mode a settings object stores ("isolate" other than "voice" or "background" counts as off).
[[nodiscard]] Isolate isolate_mode(const kavro_core::json::Object& settings);

/// Writes the isolation mode of a video cut or layer as one step: "Isolate voice: Keep vocal", "Isolate voice:
/// Remove vocal" or "Isolate voice off". False when nothing changed (no sound settings, or the same mode).
bool set_clip_isolate(SessionClips& session, const details::Target& target, Isolate mode);
/// The same for music clip `id`.
bool set_music_isolate(SessionClips& session, std::string_view id, Isolate mode);

}  // namespace kavro_editor::editor::sound_panels
