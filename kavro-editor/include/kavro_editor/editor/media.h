#pragma once
// The editor's preview side: the media cache (thumbnails, peaks, web pictures), the preview player and the
// soundtrack mixer. Until the player and the sound output are built these hold their state only: no decoder, no
// audio device and no worker is started, and nothing is drawn.

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kavro_core/editor_doc.h"
#include "kavro_core/timeline/scene.h"

namespace kavro_editor::editor {

/// The editor's media cache. Thumbnails are not made yet.
class EditorMedia {
  public:
    /// Whether a thumbnail texture for the source is ready; never in this build.
    [[nodiscard]] bool has_thumb(std::string_view) const { return false; }
};

/// A picture of the current frame asked to be saved: PNG bytes and a suggested file name.
struct FramePicture {
    std::vector<unsigned char> png;
    std::string name;
};

/// The preview player. No renderer yet: it keeps only the frame-picture request.
struct Player {
    std::optional<FramePicture> frame_picture;
};

/// The soundtrack mixer's state shared with the audio callback: the play position in samples, the rate and the
/// running flag, written with plain stores of whole values.
class Sound {
  public:
    /// With `silent` no output device is opened; the rate is 48,000 Hz. No output device is opened in this build
    /// either way, so the play clock runs on the wall clock.
    explicit Sound(bool silent) : silent_(silent) {}

    [[nodiscard]] double sample_rate() const { return 48000.0; }
    /// Whether the output stream is open.
    [[nodiscard]] bool ready() const { return false; }
    [[nodiscard]] bool silent() const { return silent_; }

    /// Asks for the soundtrack to be mixed again from the project with the muted rows left out; returns at once.
    /// There is no mixer in this build yet: the request is only counted.
    void remix(const kavro_core::editor_doc::EditorDoc&, const kavro_core::timeline::scene::TrackSet&) { ++remixes_; }
    /// Remixes asked for so far.
    [[nodiscard]] std::uint64_t remixes() const { return remixes_; }

    std::atomic<double> position{0};  ///< samples
    std::atomic<double> rate{1.0};
    std::atomic<bool> running{false};

  private:
    bool silent_;
    std::uint64_t remixes_ = 0;
};

}  // namespace kavro_editor::editor
