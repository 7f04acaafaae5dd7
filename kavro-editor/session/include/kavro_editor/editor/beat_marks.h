#pragma once
// The beats of a music clip changed by hand: cleared, counted every other one, and marked or taken away at the
// playhead. Each change is one undoable step; one with nothing to do changes nothing and says nothing.

#include <cstdint>
#include <string_view>

namespace kavro_editor::editor {
class SessionCore;
}

namespace kavro_editor::editor::beat_marks {

/// Removes the clip's detected beats, its marks and its every-other count ("Cleared beats"); false when it has
/// neither beats nor marks (an empty list counts as having them).
bool clear_beats(SessionCore& session, std::string_view music_id);

/// Counts every second detected beat (`every` 2: "Beat 1") or every beat (anything else: "Beat 2"); false when the
/// clip already counts so.
bool set_beat_every(SessionCore& session, std::string_view music_id, std::uint32_t every);

/// Toggles a beat at the playhead: a mark added ("Marked a beat"), or the mark or beat there taken away ("Took a
/// beat away"); false off the clip, or for a mark to add while the clip holds the most it can.
bool mark_beat(SessionCore& session, std::string_view music_id);

}  // namespace kavro_editor::editor::beat_marks
