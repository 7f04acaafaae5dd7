#pragma once
// The rules the edit transaction applies to every change: the names of timeline rows, which locked row a change
// touches, whether the main track has a gap to close, how far the captions reach, and clips named in words.

#include <optional>
#include <string>
#include <vector>

#include "kavro_core/editor_doc.h"
#include "kavro_core/model.h"
#include "kavro_editor/editor/edit/editing.h"
#include "kavro_editor/editor/edit/snapshot.h"

namespace kavro_editor::editor::edit {

/// The row's name in messages: "Captions", "Pictures" (the main track), "Voice", "Overlay {}", "Music {}" and
/// "Effects {}" with the lane counted from 1.
[[nodiscard]] std::string track_name(const TrackId& row);

/// The first locked row the change from `before` to `after` touches: the main track when any cut changed, else
/// the lowest touched overlay lane, music lane, effects lane that is locked. The caption and voice rows never
/// stop a change.
[[nodiscard]] std::optional<TrackId> locked_track_of(const Snapshot& before, const Snapshot& after,
                                                     const TrackSet& locked);

/// True when a gap cut lies before the last cut that is not a gap (gaps at the end do not count).
[[nodiscard]] bool content_gaps(const kavro_core::lists::List<kavro_core::model::Item>& cuts);

/// A layer, music clip or effect clip in words: "the text “CHAPTER TWO”" (a text by its words), "the text on track 1"
/// (charts, Glyphworks items and texts without words),
/// "the sticker on track 2" (other graphics), "the picture on track 3" (photos and videos), "the sound “Song”" and
/// "the effect on effect track 1".
[[nodiscard]] std::string clip_words(const kavro_core::overlays::Overlay& layer);
[[nodiscard]] std::string clip_words(const kavro_core::music::MusicClip& clip);
[[nodiscard]] std::string clip_words(const kavro_core::effects::EffectClip& clip);

/// Where the captions of the main caption track and of every caption language end, in seconds (0 without any).
[[nodiscard]] double captions_end(const Snapshot& s);

/// Where the layers, effect clips, music clips and captions end, in seconds (not-a-number ends skipped).
[[nodiscard]] double layers_end(const Snapshot& s);

/// Gives an opened own video's main track the length every edit gives it: as far as its last picture or what lies
/// past it needs (`room::with_layer_room` to `layers_end`), so that the first edit after opening changes only what
/// it says. What changed the length is said in `doc.said`. False, changing nothing, when the video has that length
/// already.
bool give_layer_room(kavro_core::editor_doc::EditorDoc& doc);

}  // namespace kavro_editor::editor::edit
