// The voice isolation setting of clips: read and written with the same rules as every other clip sound setting.
#include "kavro_editor/editor/sound_isolate.h"

#include "kavro_core/media_files.h"
#include "kavro_core/music.h"
#include "kavro_editor/editor/edit/snapshot.h"
#include "kavro_editor/editor/session_clips.h"
#include "kavro_editor/editor/sound_panels.h"

namespace kavro_editor::editor::sound_panels {
namespace {

namespace json = kavro_core::json;

// None breaks out of the switch and shares the final return with any value outside the
// enumerators.
std::string_view label_of(Isolate mode) {
    switch (mode) {
        case Isolate::Voice:
            return "Isolate voice: Keep vocal";
        case Isolate::Background:
            return "Isolate voice: Remove vocal";
        case Isolate::None:
            break;
    }
    return "Isolate voice off";
}

// Sets or removes "isolate" in a settings object.
void put_mode(json::Object& settings, Isolate mode) {
    json::remove(settings, "isolate");
    if (mode != Isolate::None) json::set(settings, "isolate", mode == Isolate::Voice ? "voice" : "background");
}

}  // namespace

// Reading through sound_settings_of gives the mode by the same parsing as the other sound
// settings.
Isolate isolate_mode(const json::Object& settings) {
    return kavro_core::clip_sound::sound_settings_of(settings).isolate;
}

// Needs the target's sound, its visual and a local file; nullopt when one of them is missing. The
// sound's chain goes along with the file, and the audio track is read from that chain.
std::optional<IsolateSource> isolate_source(const SessionClips& session, const details::Target& target) {
    const auto sound = sound_now(session, target);
    if (!sound) return std::nullopt;
    const auto* visual = session.visual_of(target);
    if (visual == nullptr) return std::nullopt;
    auto file = kavro_core::media_files::local_file(session.doc.folder, *visual);
    if (!file) return std::nullopt;
    return IsolateSource{std::move(*file), kavro_core::clip_sound::sound_settings_of(sound->chain).track, sound->chain};
}

// A music clip passes no track choice, and its settings are the whole set of its kept keys rather
// than a separate chain. An unknown id or a file that can't be found gives nullopt.
std::optional<IsolateSource> music_isolate_source(const SessionClips& session, std::string_view id) {
    for (const auto& m : session.doc.music) {
        if (m.id != id) continue;
        auto file = kavro_core::media_files::music_file(session.doc.folder, m.track.source, m.track.url);
        if (!file) return std::nullopt;
        return IsolateSource{std::move(*file), std::nullopt, m.extra.get()};
    }
    return std::nullopt;
}

bool set_clip_isolate(SessionClips& session, const details::Target& target, Isolate mode) {
    auto now = sound_now(session, target);
    // Choosing the mode that is already set ends here, so it makes no step.
    if (!now || isolate_mode(now->chain) == mode) return false;
    // The mode goes into a copy of the current sound, and the volume is passed on unchanged, so
    // the other settings survive the write.
    put_mode(now->chain, mode);
    return set_sound(session, target, label_of(mode), std::nullopt, sound_value(*now, now->volume_db));
}

// The clip is looked up inside the edit. An unknown id or an unchanged mode returns the snapshot
// as it came.
bool set_music_isolate(SessionClips& session, std::string_view id, Isolate mode) {
    return session.edit({.label = label_of(mode)}, [&](Snapshot snap) {
        for (std::size_t i = 0; i < snap.music.size(); ++i) {
            if (snap.music[i].id != id) continue;
            // The kept keys are changed in a copy and wrapped again, and the clip is opened for
            // editing only once the mode is known to differ.
            json::Object extra = snap.music[i].extra.get();
            if (isolate_mode(extra) == mode) break;
            put_mode(extra, mode);
            snap.music.edit(i).extra = json::Kept(std::move(extra));
            break;
        }
        return snap;
    });
}

}  // namespace kavro_editor::editor::sound_panels
