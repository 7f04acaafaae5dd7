#pragma once
// Deflicker of a clip: its picture's brightness is measured frame by frame on a job off the UI thread (with its
// progress and a stop), and the levels are written into the clip as one undoable step; the preview and the export
// then even out each frame against its neighbours. Any clip tool that offers deflicker starts it here.

#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "kavro_core/deflicker.h"
#include "kavro_core/work/channel.h"
#include "kavro_core/work/job.h"
#include "kavro_editor/editor/look_work.h"
#include "kavro_editor/editor/target.h"

namespace kavro_editor::editor {
class Session;
}

namespace kavro_editor::editor::light_work {

/// Said to a reading of a clip asked for while another clip is being read (its light or its camera moves).
inline constexpr std::string_view BUSY = "Another clip is being read — wait for it, or stop it.";
/// Levels measured per second of source time at most (fewer when the file has fewer frames).
inline constexpr double MOST_FPS = 30;
/// The width and height the frames are measured at, at most.
inline constexpr std::uint32_t MEASURE_SIZE = 96;

/// The brightness (mean Rec. 709 luma, 0..1) of every frame of the stretch `read` shows, at the file's frame rate
/// up to `MOST_FPS`, with `strength`; `progress` goes from 0 to 1. None when fewer than two frames could be read or
/// `stop` was asked for. Blocks: for a job.
[[nodiscard]] std::optional<kavro_core::deflicker::DeflickerData> measure_light(const look_work::LookRead& read,
                                                                                double strength,
                                                                                const std::stop_token& stop,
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

    /// Starts measuring `target` (a video cut or layer) for a deflicker of `strength` (0..100). False, and said,
    /// when it cannot start: another analysis runs, the clip is gone or is no video, or its file is missing.
    bool start(Session& s, const details::Target& target, double strength);
    /// The clip being measured; none while idle.
    [[nodiscard]] const std::optional<details::Target>& target() const { return target_; }
    /// Asks the analysis to stop; its end then says so and changes nothing.
    void cancel() { job_.request_stop(); }
    [[nodiscard]] bool busy() const { return job_.started(); }
    /// How far the analysis got, 0..1.
    [[nodiscard]] float progress() const { return job_.progress(); }
    /// Waits for the analysis under way (tests, and a session that goes away).
    void finish() { job_.join(); }
    /// Takes an analysis that ended: writes the levels as one step "Remove flickers" (merge key "deflicker-on"),
    /// says a failed reading, and drops a stopped one or one whose clip went or shows another visual. Whether one
    /// ended. UI thread.
    bool poll(Session& s);

  private:
    struct Done {
        details::Target target;
        std::optional<kavro_core::deflicker::DeflickerData> data;
        std::string visual_id;
        bool stopped = false;
    };
    std::optional<details::Target> target_;
    std::shared_ptr<kavro_core::work::Channel<Done>> done_ = std::make_shared<kavro_core::work::Channel<Done>>();
    kavro_core::work::Job job_;
};

}  // namespace kavro_editor::editor::light_work
