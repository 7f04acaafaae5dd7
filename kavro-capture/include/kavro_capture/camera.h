// A camera on Linux: a V4L2 capture device read through FFmpeg's video4linux2 input on the run's own thread. It
// gives the recorder a small square preview for its camera bubble and, while a screen recording runs, writes a
// camera video beside the screen video on the recording's pause clock.
#pragma once

#include "kavro_capture/capture.h"
#include "kavro_capture/clock.h"

#include <tl/expected.hpp>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace kavro_capture::camera {

/// The side of the preview picture in pixels.
inline constexpr std::uint32_t PREVIEW_SIDE = 320;
/// The frame rate the camera file is written at.
inline constexpr std::uint32_t CAMERA_FPS = 30;

/// The latest picture of a camera, for its bubble.
struct Preview {
    std::vector<std::uint8_t> pixels;  ///< side × side × 4 bytes, RGBA, rows top to bottom, every alpha 255
    std::uint64_t serial = 0;          ///< the camera's frame count at this picture: a new value for every picture
    std::uint32_t side = PREVIEW_SIDE;
};

/// What FFmpeg opens as the camera: an input format and its address, with options. A device is
/// {"video4linux2", "/dev/video0"}; a test feeds frames through another input (a lavfi graph) on the same path.
struct Input {
    std::string format;
    std::string url;
    std::vector<std::pair<std::string, std::string>> options;
};

/// A finished camera file and the timeline time of its first frame.
struct Finished {
    std::filesystem::path file;
    double first_frame = 0.0;
};

/// The video capture devices under `dev` (the `video` devices that capture pictures), by device number; the
/// device path is the camera's id and its card name its name.
[[nodiscard]] std::vector<Camera> list_cameras(const std::filesystem::path& dev = "/dev");

/// The centred square of an RGBA picture (`stride` bytes a row) as a `side` × `side` RGBA picture, nearest
/// neighbour; pixels that would lie past `rgba` stay opaque white.
[[nodiscard]] std::vector<std::uint8_t> square_preview(std::span<const std::uint8_t> rgba, std::uint32_t width,
                                                       std::uint32_t height, std::size_t stride, std::uint32_t side);

/// One running camera, shared by the recorder (its bubble) and a screen recording (its file). Every call is safe
/// from any thread.
class CameraRun {
  public:
    /// Opens camera `id` (a path listed by `list_cameras`): "The camera couldn't start (…)" when it can't be
    /// read, the camera-not-allowed case when the device refuses this user.
    [[nodiscard]] static tl::expected<std::shared_ptr<CameraRun>, CaptureError> open(const std::string& id);
    /// Opens any input as a camera, on the same path as a device.
    [[nodiscard]] static tl::expected<std::shared_ptr<CameraRun>, CaptureError> open_input(const Input& input);

    CameraRun(const CameraRun&) = delete;
    CameraRun& operator=(const CameraRun&) = delete;
    ~CameraRun();

    /// Starts writing a camera file at `file` on `clock`: no frame before its start or during a pause, the
    /// file's time 0 being its own first frame. The writer is made at the first frame after this call.
    void begin(const std::filesystem::path& file, std::shared_ptr<clock::SharedClock> clock);
    /// Stops writing and finishes the file; none when no frame was written since `begin`.
    [[nodiscard]] tl::expected<std::optional<Finished>, CaptureError> finish();
    /// Stops the camera; the preview freezes. A closed run is not opened again.
    void close();
    /// A copy of the latest preview; none before the first picture.
    [[nodiscard]] std::optional<Preview> preview() const;
    /// Why the camera file stopped being written (it couldn't be made or written, the camera went away), or none.
    [[nodiscard]] std::optional<std::string> error() const;
    /// Frames received so far.
    [[nodiscard]] std::uint64_t frames() const;

    struct Impl;
    explicit CameraRun(std::unique_ptr<Impl> impl);

  private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace kavro_capture::camera
