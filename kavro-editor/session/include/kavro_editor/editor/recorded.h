#pragma once
// What a screen recording brings into the project beside its picture: the sound and the camera recorded with it,
// and the name a recorded sound is kept under.

#include <optional>
#include <string>

#include "kavro_core/json.h"
#include "kavro_core/model.h"
#include "kavro_core/music.h"

namespace kavro_editor::editor {

/// A sound recorded with a screen recording: its track (a file in the project's media) and its start in seconds
/// from the start of the screen video.
struct RecordedSound {
    kavro_core::music::MusicTrack track;
    double offset = 0;
};

/// A camera recorded with a screen recording: its movie, where it starts from the start of the screen movie, and
/// the first look of its layer (`kavro_core::recording::camera_look`) when the bubble was on the screen.
struct RecordedCamera {
    kavro_core::model::Visual visual;
    double offset = 0;
    std::optional<kavro_core::json::Object> look;
};

/// A fresh name for a sound recorded into the project's media folder: "music-" and 12 lower-case hex digits with
/// ".wav", the only form of a project's own sound file that a project keeps when it is opened again.
[[nodiscard]] std::string recorded_sound_file();

}  // namespace kavro_editor::editor
