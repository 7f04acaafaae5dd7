// The screen capture session: on X11 the whole screen of an X display (or one window) grabbed through FFmpeg's
// x11grab input; on a Wayland session the screen or window the desktop portal's ScreenCast hands out, read
// through PipeWire. The pictures are placed on the recording's timeline by its pause clock and written as an
// H.264 MP4 file by the project's video writer on the session's own thread.
#pragma once

#include "kavro_capture/camera.h"
#include "kavro_capture/capture.h"
#include "kavro_capture/clock.h"
#include "kavro_capture/portal.h"

#include <tl/expected.hpp>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kavro_capture::screen {

/// What to record.
struct Spec {
    std::filesystem::path folder;  ///< receives the files; made when missing
    std::string name;              ///< the files' base name ("{}.mp4")
    std::string display;           ///< the X display, ":0" style
    std::uint32_t fps = 30;        ///< clamped to 15–60
    bool draw_pointer = false;     ///< the editor draws the pointer: the system cursor is left out of the video
    Source::Kind kind = Source::Kind::Screen;
    std::uint32_t id = 0;    ///< the screen's index or the window's id
    bool pointer = false;    ///< samples the pointer into a track file beside the video
    bool auto_zoom = false;  ///< marked in the track: zooms follow the clicks
    bool keys = false;       ///< key presses go into the pointer track (with `pointer`)
    /// A camera recorded beside the screen into "{name}-camera.mp4" (a device id of `camera::list_cameras`);
    /// ignored when `start` is given a running camera.
    std::optional<std::string> camera = std::nullopt;
};

/// Where a recording's pictures went: what tells a held-up grabber from a slow encoder when frames are dropped.
struct Counts {
    std::uint64_t grabbed = 0;     ///< pictures the grabber (or the desktop's stream) handed over
    std::uint64_t queue_full = 0;  ///< pictures left out because that many waited for the writing thread already
    std::uint64_t queue_peak = 0;  ///< the most pictures that waited for the writing thread at once
    std::uint64_t late = 0;        ///< pictures taken half a frame or more after their slot's time
    std::uint64_t doubled = 0;     ///< second pictures for a slot already written, left out
    std::uint64_t still = 0;       ///< portal: slots repeating the last picture while the stream sent none
    std::uint64_t timed = 0;       ///< portal: pictures placed by the desktop's own time stamp
    std::uint64_t skipped = 0;     ///< portal: pictures the desktop numbered that never arrived
    double worst_late = 0.0;       ///< seconds: the latest a picture came after its slot's time
    double grab_cpu = 0.0;         ///< processor seconds of the grab thread
    double write_cpu = 0.0;        ///< processor seconds of the writing thread (conversion and the encoder's calls)
};

/// A finished recording.
struct Recorded {
    std::filesystem::path video;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    double duration = 0.0;      ///< last written frame's time less the first's
    double length = 0.0;        ///< the file's length: its frames over the frame rate
    double started = 0.0;       ///< host time of the start
    double first_frame = 0.0;   ///< timeline time of the first written frame
    std::uint64_t frames = 0;   ///< frames written
    std::uint64_t dropped = 0;  ///< frame slots filled by repeating a picture because none came in time
    Counts counts;
    std::optional<std::filesystem::path> pointer;  ///< the pointer track file, when one was asked for and written
    /// The camera file and its offset: its first frame's timeline time less the screen file's (may be negative).
    std::optional<std::pair<std::filesystem::path, double>> camera;
};

/// A running recording, owned by its starter. `stop` is called once, on a worker thread.
class Recording {
  public:
    Recording(Recording&&) noexcept;
    Recording& operator=(Recording&&) noexcept;
    ~Recording();

    /// The last failure while recording (the display went away, the file failed), or none.
    [[nodiscard]] std::optional<std::string> error() const;
    void pause();
    void resume();
    /// Seconds recorded so far, pauses excluded.
    [[nodiscard]] double elapsed() const;
    [[nodiscard]] bool is_paused() const;
    /// Frames written so far.
    [[nodiscard]] std::uint64_t frames() const;
    /// The recording's clock, shared with the pointer sampler and the microphone recorder.
    [[nodiscard]] std::shared_ptr<clock::SharedClock> clock() const;
    /// The video's size in pixels.
    [[nodiscard]] std::pair<std::uint32_t, std::uint32_t> size() const;

    /// Stops grabbing and finishes the file. The recording is spent afterwards.
    [[nodiscard]] tl::expected<Recorded, CaptureError> stop();

    struct Impl;
    explicit Recording(std::unique_ptr<Impl> impl);

  private:
    std::unique_ptr<Impl> impl_;
};

/// The key that stops a recording from any program: Control+Shift+2, taken on the whole X display while the
/// object lives (the editor's Command is the Control key here).
class StopKey {
  public:
    /// Takes the key on `display`; none when the display can't be reached or another program holds the key (the
    /// recording then runs without it).
    [[nodiscard]] static std::optional<StopKey> take(const std::string& display);
    StopKey(StopKey&&) noexcept;
    StopKey& operator=(StopKey&&) noexcept;
    ~StopKey();
    /// Whether it was pressed since the last call. On the UI thread.
    [[nodiscard]] bool pressed();

    struct Impl;

  private:
    explicit StopKey(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

/// How this session's screen is recorded (`portal::choose_now`).
[[nodiscard]] portal::Choice path_now();

/// The screens and windows of X display `display` ("Main screen" first, then "Screen {n}", then the windows);
/// the one sentence of a display that can't be reached. On the portal's path the desktop lists them itself when the
/// recording starts: "Main screen" and "A window" stand for its two choices.
[[nodiscard]] tl::expected<std::vector<Source>, CaptureError> list_sources(const std::string& display);

/// Starts recording: checks free space (at least 2 GiB), makes the folder, opens the display and the file. On the
/// portal's path the desktop is asked on the recording's thread (its refusal comes as `error`), the file is
/// opened with the first picture, and no pointer track is sampled: the pointer is drawn into the pictures. The
/// video is written in fragments of half a second, so a recording that is cut short keeps what came before.
/// With `camera` (a camera already running for the recorder's bubble) or `Spec::camera`, the camera is recorded
/// into its own file on the same clock; a camera opened here is closed at the stop, a given one keeps running.
[[nodiscard]] tl::expected<Recording, CaptureError> start(Spec spec,
                                                          std::shared_ptr<camera::CameraRun> camera = nullptr);

}  // namespace kavro_capture::screen
