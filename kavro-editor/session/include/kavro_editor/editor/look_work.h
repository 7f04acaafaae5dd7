#pragma once
// One-click colour of clips: "Auto adjust" sets a clip's seven basic Adjust values from its own picture, colour
// match sets them so that a clip looks like a reference cut. The pictures are read and measured on a job off the UI
// thread; `poll` makes the one undoable step when they are in.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kavro_core/work/channel.h"
#include "kavro_core/work/job.h"
#include "kavro_editor/editor/job_clip.h"
#include "kavro_editor/editor/target.h"
#include "kavro_render/colour/auto_look.h"

namespace kavro_editor::editor {
class SessionClips;
}

namespace kavro_editor::editor::look_work {

using kavro_render::colour::auto_look::LookStats;

/// What reading a clip's picture needs, taken on the UI thread: the clip, its file, whether it is a video, and the
/// stretch of the file it shows.
struct LookRead {
    details::Target target;
    std::filesystem::path file;
    bool video = false;
    double offset = 0;  ///< seconds into the file at the clip's start
    double span = 0;    ///< the clip's length on the timeline
    /// When set, reads and measures the pictures itself instead of the file (an adjustment layer has no picture
    /// of its own: what lies under it is drawn). Runs on the job.
    std::function<std::optional<kavro_render::colour::auto_look::LookStats>()> measure;
};

/// The read of a cut (by index, with a visual) or a layer (by id); none for an effect, a gap or a clip whose file
/// is not on this computer.
[[nodiscard]] std::optional<LookRead> look_read(const SessionClips& s, const details::Target& target);
/// Ten frames of a video across the clip (320 points at most), or the one still picture, measured (any thread);
/// none when nothing could be read.
[[nodiscard]] std::optional<LookStats> read_stats(const LookRead& read);
/// The targets of every main-track cut that has a picture and is not a gap, in track order.
[[nodiscard]] std::vector<details::Target> every_cut(const SessionClips& s);

/// The one colour read under way.
class LookWork {
  public:
    LookWork() = default;
    LookWork(const LookWork&) = delete;
    LookWork& operator=(const LookWork&) = delete;
    ~LookWork();

    /// Asks for a frame when a read ends; none: nobody.
    std::function<void()> wake;

    /// Reads the targets' pictures for an auto adjust labelled `label`. False (and said) while a read runs.
    bool auto_adjust(SessionClips& s, const std::vector<details::Target>& targets, std::string label);
    /// The same for one read made by the caller.
    bool auto_adjust_read(SessionClips& s, LookRead read, std::string label);
    /// Reads the target's and the reference cut's pictures to match the one to the other.
    bool colour_match(SessionClips& s, const details::Target& target, std::uint64_t reference);
    [[nodiscard]] bool busy() const { return job_.started(); }
    /// Waits for a read under way (tests, and a session that goes away).
    void finish();
    /// Takes a read that ended: says what it found and makes the step. Whether one ended. UI thread.
    bool poll(SessionClips& s);

  private:
    // What a read was started from, and what it found: each clip's values land on that clip wherever it now is.
    struct Done {
        std::string label;
        bool many = false;                 // the ask named two or more clips
        std::optional<JobClip> reference;  // a colour match to this cut
        std::vector<std::pair<JobClip, std::optional<LookStats>>> read;
        std::size_t unread = 0;  // clips asked for that had no picture to read
        std::optional<LookStats> reference_stats;
        std::uint64_t job = 0;  // its number in the session's `JobLog`
    };
    bool start(SessionClips& s, std::vector<LookRead> reads, std::size_t unread, Done done,
               std::optional<LookRead> reference);
    // Makes the step of a finished read; its label, none (and said why) when it made none.
    std::optional<std::string> land(SessionClips& s, const Done& done);
    std::shared_ptr<kavro_core::work::Channel<Done>> done_ = std::make_shared<kavro_core::work::Channel<Done>>();
    kavro_core::work::Job job_;
};

}  // namespace kavro_editor::editor::look_work
