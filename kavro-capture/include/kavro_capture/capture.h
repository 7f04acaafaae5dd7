// What the recorder asks before a recording starts: the sources that can be recorded, the access the user
// granted, free space, and the one error every capture operation returns with the sentence the user sees.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

namespace kavro_capture {

/// The error of every capture operation; `text` is shown to the user unchanged.
class CaptureError {
  public:
    enum class Kind : std::uint8_t { ScreenNotAllowed, CameraNotAllowed, SourceGone, NoStorage, Unsupported, Failed };

    static CaptureError screen_not_allowed() { return CaptureError(Kind::ScreenNotAllowed, {}); }
    static CaptureError camera_not_allowed() { return CaptureError(Kind::CameraNotAllowed, {}); }
    static CaptureError source_gone() { return CaptureError(Kind::SourceGone, {}); }
    static CaptureError no_storage() { return CaptureError(Kind::NoStorage, {}); }
    static CaptureError unsupported() { return CaptureError(Kind::Unsupported, {}); }
    /// A failure with a ready sentence.
    static CaptureError failed(std::string sentence) { return CaptureError(Kind::Failed, std::move(sentence)); }

    [[nodiscard]] Kind kind() const { return kind_; }
    /// Whether this is one of the two not-allowed cases (the recorder then shows its access overlay).
    [[nodiscard]] bool not_allowed() const {
        return kind_ == Kind::ScreenNotAllowed || kind_ == Kind::CameraNotAllowed;
    }
    [[nodiscard]] std::string text() const;

    bool operator==(const CaptureError&) const = default;

  private:
    CaptureError(Kind kind, std::string sentence) : kind_(kind), sentence_(std::move(sentence)) {}
    Kind kind_;
    std::string sentence_;
};

/// One screen or window that can be recorded.
struct Source {
    enum class Kind : std::uint8_t { Screen = 0, Window = 1 };
    std::string name;         ///< "Main screen", "Screen {n}", or a window's title (its application's name when blank)
    std::string app;          ///< the owning application of a window; empty for a screen
    std::uint32_t width = 0;  ///< pixels of a full-resolution recording (even, at least 2)
    std::uint32_t height = 0;
    double x = 0.0;  ///< the frame in global points, origin at the top left of the main screen
    double y = 0.0;
    double frame_width = 0.0;
    double frame_height = 0.0;
    std::uint32_t id = 0;  ///< the screen's index or the window's id
    Kind kind = Kind::Screen;
    bool operator==(const Source&) const = default;
};

/// One video capture device.
struct Camera {
    std::string id;
    std::string name;
    bool operator==(const Camera&) const = default;
};

/// One access a screen recording may need, in the order the recorder lists them.
enum class Need : std::uint8_t { ScreenRecording, Microphone, Camera, InputMonitoring };

/// The access state of a device.
enum class Access : std::uint8_t { Allowed = 0, NotAsked = 1, Denied = 2 };

/// A pixel size fitted under a cap: scaled down (never up) to fit, each side rounded, at least 2 and even; a
/// side below 1 gives the cap itself.
[[nodiscard]] std::pair<std::uint32_t, std::uint32_t> even_size(double width, double height, std::uint32_t cap_width,
                                                                std::uint32_t cap_height);

/// The cap of the listing (in effect none) and of a recording.
inline constexpr std::uint32_t NO_CAP = 4'294'967'294u;
inline constexpr std::uint32_t RECORD_CAP_WIDTH = 3840;
inline constexpr std::uint32_t RECORD_CAP_HEIGHT = 2160;

/// A recording does not start with less free space than this.
inline constexpr std::uint64_t MIN_START_BYTES = std::uint64_t{1} << 31;

/// Bytes free for the user on the volume of `folder`; none when the path is unusable or the query fails.
[[nodiscard]] std::optional<std::uint64_t> free_bytes(const std::filesystem::path& folder);

}  // namespace kavro_capture
