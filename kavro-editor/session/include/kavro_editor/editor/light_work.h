#pragma once
// Deflicker of a clip: its picture's brightness is measured frame by frame on a job off the UI thread (with its
// progress and a stop), and the levels are written into the clip as one undoable step; the preview and the export
// then even out each frame against its neighbours. Any clip tool that offers deflicker starts it here.

#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "kavro_core/deflicker.h"
#include "kavro_core/work/channel.h"
#include "kavro_core/work/job.h"
#include "kavro_editor/editor/job_clip.h"
#include "kavro_editor/editor/look_work.h"
#include "kavro_editor/editor/target.h"
#include "kavro_editor/error.h"

namespace kavro_editor::editor {
class SessionClips;
}

namespace kavro_editor::editor::light_work {

/// Said to a reading of a clip asked for while another clip is being read (its light or its camera moves).
inline constexpr std::string_view BUSY = "Another clip is being read — wait for it, or stop it.";
/// The width and height the frames are measured at, at most.
inline constexpr std::uint32_t MEASURE_SIZE = 64;
/// The longest stretch of a clip read, in seconds.
inline constexpr double LONGEST_READ = 600;
/// The strength a fresh reading comes back with.
inline constexpr double FRESH_STRENGTH = 60;

/// Light levels measured per second of source time: the clip's frame rate rounded to a whole number and held to
/// 24..60; 30 for a rate that is not a finite, positive, normal number.
[[nodiscard]] double light_rate(double fps);

/// The light of the clip in `file` from `start` to `end` seconds of source time (held to the clip and to
/// `LONGEST_READ` after `start`; a span of 0 still takes two samples): at `light_rate` samples a second, each the
/// mean linear light (Rec. 709 weights of the linearised sRGB channels, 0..1) of the frame decoded at most 64 × 64;
/// a frame that does not decode repeats the level before it (0 at the start). The record has strength 60, the rate
/// and `start` as its first time; `progress` goes from 0 to 1. Errors: "This clip can’t be read here." and "Remove
/// flickers was stopped." (checked before every sample). Blocks: for a job.
[[nodiscard]] tl::expected<kavro_core::deflicker::DeflickerData, EditorError> analyze_light(
    const std::filesystem::path& file, double start, double end, const std::stop_token& stop,
    kavro_core::work::Progress& progress);

/// The one deflicker analysis under way.
class LightWork {
  public:
    LightWork() = default;
    LightWork(const LightWork&) = delete;
    LightWork& operator=(const LightWork&) = delete;
    ~LightWork();

    /// Asks for a frame when the analysis ends; none: nobody.
    std::function<void()> wake;

    /// Starts reading the light of `target` (a video cut or layer) from the start of its file for its stored
    /// length ("durationSeconds", else `LONGEST_READ`). False, and said, when it cannot start: another analysis
    /// runs, the clip is gone or is no video, or its file is missing.
    bool start(SessionClips& s, const details::Target& target);
    /// Where the clip being measured is now; none while idle, or when it is gone or changed.
    [[nodiscard]] std::optional<details::Target> target(const SessionClips& s) const;
    /// Asks the analysis to stop; its end then says so and changes nothing.
    void cancel() { job_.request_stop(); }
    [[nodiscard]] bool busy() const { return job_.started(); }
    /// How far the analysis got, 0..1.
    [[nodiscard]] float progress() const { return job_.progress(); }
    /// Waits for the analysis under way (tests, and a session that goes away).
    void finish() { job_.join(); }
    /// Takes an analysis that ended: writes the levels as one step "Remove flickers" (merge key "deflicker-on") on
    /// the clip it read wherever it now is, says a failed reading or a clip that went or changed meanwhile, and
    /// drops a stopped one. Whether one ended. UI thread.
    bool poll(SessionClips& s);

  private:
    // What an analysis was started from, and what it read: the levels land on that clip wherever it now is.
    struct Done {
        JobClip clip;
        std::optional<kavro_core::deflicker::DeflickerData> data;
        bool stopped = false;
        std::uint64_t job = 0;  // its number in the session's `JobLog`
    };
    std::optional<JobClip> asked_;  // the clip being measured
    std::shared_ptr<kavro_core::work::Channel<Done>> done_ = std::make_shared<kavro_core::work::Channel<Done>>();
    kavro_core::work::Job job_;
};

}  // namespace kavro_editor::editor::light_work
