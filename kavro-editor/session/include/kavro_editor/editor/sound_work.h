#pragma once
// Separating a video clip's sound onto the Music track and putting it back. The sound is decoded, cleaned and
// written to "media/music-{id}.wav" by a job off the UI thread; once a frame `poll` takes the finished file and
// places it as a music clip at the clip's time, switching the clip's own sound off, as one undo step. Putting it
// back is a plain edit.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "kavro_core/json.h"
#include "kavro_core/work/channel.h"
#include "kavro_core/work/job.h"
#include "kavro_editor/editor/sound_panels.h"

namespace kavro_editor::editor::sound_panels {

/// A sound file written by a separation: its place inside the project and its length in seconds.
struct Separated {
    std::filesystem::path file;
    std::string url;  ///< "media/music-{12 hex digits}.wav"
    double seconds = 0;
};
/// What a separation job ends with: the file, or the sentence to say.
using SeparateResult = tl::expected<Separated, std::string>;

class SoundWork {
  public:
    SoundWork() = default;
    SoundWork(const SoundWork&) = delete;
    SoundWork& operator=(const SoundWork&) = delete;

    /// Starts separating the target's sound on a job; false with a sentence said when it cannot start (too long,
    /// not at normal speed, no file), false and nothing said for a target that is no video clip.
    bool separate(SessionClips& session, const Target& target);
    /// Once a frame on the UI thread: places a finished separation as the step "Separated the clip's sound", or
    /// says why it could not be. True when a step was made.
    bool poll(SessionClips& session);
    /// Whether a separation is running.
    [[nodiscard]] bool busy() const { return asked_.has_value(); }

  private:
    struct Asked {
        Target target;
        std::string visual_id;
        double start = 0, end = 0, offset = 0;
        std::string title;
        std::optional<kavro_core::json::Object> sound;
        std::optional<kavro_core::json::Value> volume_keys;
    };
    std::optional<Asked> asked_;
    kavro_core::work::Channel<SeparateResult> results_;
    kavro_core::work::Job job_;  // after the channel it sends on
};

/// The clip music clip `music_id` was separated from, or the sentence why there is none to put it back on.
[[nodiscard]] tl::expected<Target, std::string> separated_target(const SessionClips& session,
                                                                 std::string_view music_id);

/// Puts a separated sound back on its clip and removes the music clip, as the step "Put the sound back on the
/// clip"; says why not and gives false when it cannot.
bool attach_separated(SessionClips& session, std::string_view music_id);

}  // namespace kavro_editor::editor::sound_panels
