#pragma once
// Separating a video clip's sound onto the Music track and putting it back. The sound is decoded, cleaned and
// written to "media/music-{id}.wav" by a job off the UI thread; once a frame `poll` takes the finished file and
// places it as a music clip at the clip's time, switching the clip's own sound off, as one undo step. Putting it
// back is a plain edit. Lining a clip up with the voiceover works the same way: a job decodes both sounds and
// finds where they match, and `poll` moves the clip as one undo step.

#include "kavro_editor/error.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "kavro_core/json.h"
#include "kavro_core/work/channel.h"
#include "kavro_core/work/job.h"
#include "kavro_editor/editor/job_clip.h"
#include "kavro_editor/editor/sound_panels.h"

namespace kavro_editor::editor::sound_panels {

/// A sound file written by a separation: its place inside the project and its length in seconds.
struct Separated {
    std::filesystem::path file;
    std::string url;  ///< "media/music-{12 hex digits}.wav"
    double seconds = 0;
};
/// What a separation job ends with: the file, or the sentence to say.
using SeparateResult = tl::expected<Separated, EditorError>;

/// What a sync job ends with: the matched time (a layer's new start, or a cut's new source offset, in seconds,
/// before rounding), or the sentence to say.
using SyncResult = tl::expected<double, EditorError>;

class SoundWork {
  public:
    SoundWork() = default;
    SoundWork(const SoundWork&) = delete;
    SoundWork& operator=(const SoundWork&) = delete;
    /// Waits for the jobs under way; a separation that will never be placed leaves no file.
    ~SoundWork();

    /// Starts separating the target's sound on a job; false with a sentence said when it cannot start (too long,
    /// not at normal speed, no file), false and nothing said for a target that is no video clip.
    bool separate(SessionClips& session, const Target& target);
    /// Starts lining the target up with the project's voiceover ("voiceover.wav" in its folder) by their sound, on
    /// a job: a layer moves along the timeline, a cut keeps its place and its source offset moves. False with a
    /// sentence said when it cannot start (no sound of its own, not at normal speed, no voiceover).
    bool sync_with_voice(SessionClips& session, const Target& target);
    /// Once a frame on the UI thread: places a finished separation as the step "Separated the clip's sound", or a
    /// finished sync as "Synced the clip with the voice", or says why it could not be. True when a step was made.
    bool poll(SessionClips& session);
    /// Waits for a running sync's answer and places it as `poll` does; never on the UI thread (tests and tools).
    bool finish_sync(SessionClips& session);
    /// Waits for a running separation's job to end, so that the next `poll` takes it; never on the UI thread's
    /// frame (tests and tools).
    void finish_separate() { job_.join(); }
    /// Whether a separation is running.
    [[nodiscard]] bool busy() const { return asked_.has_value(); }
    /// Whether a sync is running.
    [[nodiscard]] bool syncing() const { return sync_asked_.has_value(); }

  private:
    // What a separation was started from: its sound lands on that clip wherever it now is.
    struct Asked {
        JobClip clip;
        std::string title;
        std::uint64_t job = 0;  ///< its number in the session's `JobLog`
    };
    // What a sync was started from: the clip must still be there, unchanged in time, when its answer comes (the
    // voice it was matched with lies under its place).
    struct SyncAsked {
        JobClip clip;
        std::uint64_t job = 0;
    };
    bool poll_separate(SessionClips& session);
    bool poll_sync(SessionClips& session);
    bool place_sync(SessionClips& session, SyncResult result);

    std::optional<Asked> asked_;
    kavro_core::work::Channel<SeparateResult> results_;
    kavro_core::work::Job job_;  // after the channel it sends on
    std::optional<SyncAsked> sync_asked_;
    kavro_core::work::Channel<SyncResult> sync_results_;
    kavro_core::work::Job sync_job_;  // after the channel it sends on
};

/// The clip music clip `music_id` was separated from, or the sentence why there is none to put it back on.
[[nodiscard]] tl::expected<Target, EditorError> separated_target(const SessionClips& session,
                                                                 std::string_view music_id);

/// Puts a separated sound back on its clip and removes the music clip, as the step "Put the sound back on the
/// clip"; says why not and gives false when it cannot.
bool attach_separated(SessionClips& session, std::string_view music_id);

}  // namespace kavro_editor::editor::sound_panels
