#pragma once
// What the edits ask of each clip list as a whole (where its clips start and end), read once from a document so
// that the first edit after an opening indexes no list: the opening's job reads it, the session keeps it.

#include "kavro_core/editor_doc.h"
#include "kavro_core/edits/link.h"
#include "kavro_editor/editor/edit/snapshot.h"

namespace kavro_editor::editor::edit {

/// The three clip lists of a document, each with the index of where its clips lie.
struct KnownClips {
    List<kavro_core::overlays::Overlay> layers;
    kavro_core::edits::link::ClipIndex layer_index;
    List<kavro_core::music::MusicClip> music;
    kavro_core::edits::link::ClipIndex music_index;
    List<kavro_core::effects::EffectClip> effects;
    kavro_core::edits::link::ClipIndex effect_index;

    /// Reads every clip of `doc`'s lists; any thread (the opening's job does it).
    [[nodiscard]] static KnownClips of(const kavro_core::editor_doc::EditorDoc& doc);
};

}  // namespace kavro_editor::editor::edit
